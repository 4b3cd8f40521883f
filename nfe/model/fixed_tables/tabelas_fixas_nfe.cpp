/*
 * Hands the registry the description lists of the NF-e enumerations, pairing each enumeration with
 * its list through one local template. The registry belongs to the caller and nothing is kept
 * here.
 */
#include "nfe/model/fixed_tables/tabelas_fixas_nfe.h"

#include "core/enums/tipos_fiscal.h"
#include "core/fixed_tables/registro_tabelas_fixas.h"
#include "nfe/model/codes/documento.h"
#include "nfe/model/codes/impostos.h"

namespace kvt::nfe {
namespace {

// Each list must hold one text per member; Registrar checks it too, this
// names the list that drifted.
template <typename E, std::size_t N>
void Registrar(core::RegistroTabelasFixas& registro, const std::array<std::string_view, N>& descricoes) {
  // N is deduced from the list, so adding a member without its text stops the build. Only the
  // length is compared: a list in the wrong order would still compile.
  static_assert(static_cast<int>(N) == EnumCount<E>(), "description list and enumeration differ in length");
  registro.Registrar<E>(descricoes);
}

}  // namespace

void RegistrarTabelasFixasNFe(core::RegistroTabelasFixas& registro) {
  // The enumeration is named explicitly because the list is plain text and does not tell which
  // type it describes.
  Registrar<TnfeOrigemMercadoria>(registro, core::DescricoesOrigemMercadoria);
  Registrar<TnfeCSTIcms>(registro, core::DescricoesCSTIcms);
  Registrar<TnfeCSOSNIcms>(registro, core::DescricoesCSOSNIcms);
  Registrar<TnfeDeterminacaoBaseIcms>(registro, core::DescricoesDeterminacaoBaseIcms);
  Registrar<TnfeDeterminacaoBaseIcmsST>(registro, core::DescricoesDeterminacaoBaseIcmsST);
  Registrar<TnfeTipoNFe>(registro, core::DescricoesTipoNFe);
  Registrar<TnfeTipoEmissao>(registro, core::DescricoesTipoEmissao);
  Registrar<TnfeFinalidadeNFe>(registro, core::DescricoesFinalidadeNFe);
  Registrar<TnfeCRT>(registro, core::DescricoesCRT);
}

}  // namespace kvt::nfe

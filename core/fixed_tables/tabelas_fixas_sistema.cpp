/*
 * Enters core's enumerations, paired with their description lists, into the registry the caller
 * passes. Each call checks at compile time that the list has one text per member, then goes
 * through Adicionar, which throws std::logic_error for a name already present. The order of the
 * calls becomes the registry's order, and AssinaturaTabelasFixas hashes the fillers in that order.
 * Moving a line therefore changes the signature, and the next update rewrites the table even
 * though no text changed.
 */
#include "core/fixed_tables/tabelas_fixas_sistema.h"

#include "core/enums/tipos.h"
#include "core/enums/tipos_cadastro.h"
#include "core/enums/tipos_estoque.h"
#include "core/enums/tipos_financeiro.h"
#include "core/enums/tipos_frota.h"
#include "core/enums/tipos_funcionario.h"
#include "core/enums/tipos_impressoras_nf.h"
#include "core/fixed_tables/registro_tabelas_fixas.h"

namespace kvt::core {

// Run it once per registry: a second run throws at the first enumeration. The registry keeps views
// of the lists, not copies, so the arrays must outlive it.
void RegistrarTabelasFixasSistema(RegistroTabelasFixas& r) {
  r.Registrar<TOrigemDocumento>(DescricoesOrigemDocumento);
  r.Registrar<TDiasSemana>(DescricoesDiasSemana);
  r.Registrar<TMeses>(DescricoesMeses);

  r.Registrar<TTipoOperacao>(DescricoesTipoOperacao);
  r.Registrar<TTipoCheque>(DescricoesTipoCheque);
  r.Registrar<TStatusCheque>(DescricoesStatusCheque);
  r.Registrar<TStatusConta>(DescricoesStatusConta);
  r.Registrar<TIntervaloVencimento>(DescricoesIntervaloVencimento);
  r.Registrar<TTiposVencimento>(DescricoesTiposVencimento);
  r.Registrar<TBandeirasCartoes>(DescricoesBandeirasCartoes);

  r.Registrar<TTipoPessoa>(DescricoesTipoPessoa);
  r.Registrar<TTipoLogradouro>(DescricoesTipoLogradouro);
  r.Registrar<TLogAuditoria>(DescricoesLogAuditoria);
  r.Registrar<TTipoFeriado>(DescricoesTipoFeriado);
  r.Registrar<TTiposDocumentosExames>(DescricoesTiposDocumentosExames);
  r.Registrar<TTipoEndereco>(DescricoesTipoEndereco);
  r.Registrar<TEstadoCivil>(DescricoesEstadoCivil);

  r.Registrar<TTiposFaltaFauncionario>(DescricoesTiposFaltaFauncionario);
  r.Registrar<TTipoComissaoCargo>(DescricoesTipoComissaoCargo);
  r.Registrar<TTipoRegistroMarcacao>(DescricoesTipoRegistroMarcacao);

  r.Registrar<TTipoValorDestino>(DescricoesTipoValorDestino);
  r.Registrar<TTipoManutencaoFrota>(DescricoesTipoManutencaoFrota);
  r.Registrar<TSituacaoVeiculoFrota>(DescricoesSituacaoVeiculoFrota);
  r.Registrar<TStatusAgendamentoPassageiro>(DescricoesStatusAgendamentoPassageiro);
  r.Registrar<TTiposCombustiveis>(DescricoesTiposCombustiveis);

  r.Registrar<TTipoEstoque>(DescricoesTipoEstoque);
  r.Registrar<TTipoProduto>(DescricoesTipoProduto);

  r.Registrar<TMarcasImpressorasNF>(DescricoesMarcasImpressorasNF);
  r.Registrar<TModelosEpsonNF>(DescricoesModelosEpsonNF);
}

}  // namespace kvt::core

#include "nfe/services/certificates/tabela_certificados.h"

#include <nlohmann/json.hpp>

#include "core/errors/excecoes_web_service.h"
#include "core/security/segredos_selados.h"
#include "core/tables/registro_tabelas.h"

namespace kvt::nfe {

// The sealed form of the largest PKCS#12 must fit the column (sealing adds
// the prefix, the nonce and the tag, and Base64 grows by a third).
static_assert(static_cast<int>(core::kPrefixoSelado.size()) + 4 * ((24 + 16 + TBD_CertificadosNFe::kBytesPKCS12 + 2) / 3) <=
              TBD_CertificadosNFe::kCaracteresPKCS12);

namespace {

// Every column of a certificate row is read from the PKCS#12 by its import
// (the serial it is found by, the holder, the validity, the sealed file):
// a row written any other way would hand over a forged or broken
// certificate.
[[noreturn]] void RecusarEscritaGenerica() {
  throw core::TExcecoesWebService(
      "Os certificados digitais (%s) são gravados somente pela importação do certificado "
      "(kvtserver --importar-certificado).",
      TBD_CertificadosNFe::kTabela);
}

}  // namespace

void TBD_CertificadosNFe::Registrar(core::RegistroTabelas& registro) {
  core::GanchosEscrita ganchos;
  ganchos.ConsistirInsert = [](core::RequestContext&, nlohmann::ordered_json&) -> bool { RecusarEscritaGenerica(); };
  ganchos.ConsistirUpdate = [](core::RequestContext&, int, nlohmann::ordered_json&) -> bool {
    RecusarEscritaGenerica();
  };
  registro.Registrar<TBD_CertificadosNFe>().Selada(kPKCS12, kBytesPKCS12).Ganchos(std::move(ganchos));
}

}  // namespace kvt::nfe

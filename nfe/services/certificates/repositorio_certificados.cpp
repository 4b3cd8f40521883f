/*
 * Keeps PKCS#12 certificates in TCERTIFICADOS_NFE, one sealed file per serial number, and opens
 * them again. Import reads the serial, holder and validity from the certificate itself and stores
 * them beside the sealed bytes. Lookup goes the other way: it normalises the serial, unseals the
 * bytes, opens them with the caller's password and compares the serial inside with the one asked
 * for.
 */
#include "nfe/services/certificates/repositorio_certificados.h"

#include "core/db/connection.h"
#include "core/db/leitura_decisiva.h"
#include "core/db/transaction_scope.h"
#include "core/params/parametros.h"
#include "core/security/segredos_selados.h"
#include "core/text/ascii.h"
#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/services/certificates/tabela_certificados.h"

namespace kvt::nfe {

TDadosCertificado ImportarCertificado(core::db::Connection& conexao, std::string_view pkcs12,
                                      const TSenhaProtegida& senha) {
  // The column is sized for the sealed form of at most kBytesPKCS12 bytes, so a larger file is
  // refused before it is opened.
  if (pkcs12.size() > static_cast<std::size_t>(TBD_CertificadosNFe::kBytesPKCS12)) {
    throw EKVTDFeException("Arquivo PKCS#12 do Certificado Digital grande demais");
  }
  const TDadosCertificado dados = TCertificadoOpenSSL::DoPKCS12(pkcs12, senha).Dados();
  core::Parametros p;
  p.ParamByName("SERIE").SetText(dados.NumeroSerie);
  // Only the listing reads this column, so a subject of 450 bytes kept as its first 400 does not
  // affect finding or opening the certificate.
  p.ParamByName("SUBJECT").SetText(dados.SubjectName().substr(0, 400));
  p.ParamByName("CNPJ").SetText(dados.CNPJ());
  p.ParamByName("VALIDADE").SetDateTime(dados.DataVenc);
  // The file is sealed as received, still under its own password, so opening it later takes both
  // the secrets key and that password.
  p.ParamByName("PKCS12").SetText(core::SelarSegredo(pkcs12));
  core::db::TransactionScope transacao(conexao);
  conexao.Execute(
      "UPDATE OR INSERT INTO TCERTIFICADOS_NFE (TNUMERO_SERIE, TSUBJECT, TCNPJ, DVALIDADE, TPKCS12) "
      "VALUES (:SERIE, :SUBJECT, :CNPJ, :VALIDADE, :PKCS12) MATCHING (TNUMERO_SERIE)",
      &p);
  transacao.Commit();
  return dados;
}

std::vector<CertificadoGuardado> ListarCertificados(core::db::Connection& conexao) {
  // The sealed file is left out, so listing needs no password; the indexes 0 to 3 below follow
  // this column order.
  const core::db::RowSet linhas =
      conexao.Query("SELECT TNUMERO_SERIE, TSUBJECT, TCNPJ, DVALIDADE FROM TCERTIFICADOS_NFE ORDER BY TNUMERO_SERIE");
  std::vector<CertificadoGuardado> certificados;
  for (std::size_t r = 0; r < linhas.RecordCount(); ++r) {
    certificados.push_back({linhas.AsText(r, 0), linhas.AsText(r, 1), linhas.AsText(r, 2), linhas.AsDateTime(r, 3)});
  }
  return certificados;
}

std::optional<TCertificadoOpenSSL> ProcurarCertificadoPorSerie(core::db::Connection& conexao,
                                                               std::string_view numeroSerie,
                                                               const TSenhaProtegida& senha) {
  const std::string serie = NormalizarNumeroSerie(numeroSerie);
  if (serie.empty()) throw EKVTDFeException("Número de Série do Certificado Digital não especificado !");
  core::Parametros p;
  p.ParamByName("SERIE").SetText(serie);
  const std::string selado = core::db::LerDecisivo(conexao, [&] {
    return conexao.ScalarText("SELECT TPKCS12 FROM TCERTIFICADOS_NFE WHERE TNUMERO_SERIE = :SERIE", &p);
  });
  // Empty text counts as no certificate and gives nullopt, while a blank serial, a wrong password
  // or a mismatched serial raises.
  if (selado.empty()) return std::nullopt;
  TCertificadoOpenSSL certificado = TCertificadoOpenSSL::DoPKCS12(core::AbrirSegredo(selado), senha);
  // A row edited by hand must not hand over another company's certificate.
  if (certificado.Dados().NumeroSerie != serie) throw EKVTDFeException("Certificado Digital não encontrado!");
  return certificado;
}

TCertificadoOpenSSL CarregarCertificadoPorSerie(core::db::Connection& conexao, std::string_view numeroSerie,
                                                const TSenhaProtegida& senha) {
  std::optional<TCertificadoOpenSSL> certificado = ProcurarCertificadoPorSerie(conexao, numeroSerie, senha);
  if (!certificado) throw EKVTDFeException("Certificado Digital não encontrado!");
  // Moves the certificate out of the local optional, as returning the dereferenced value would ask
  // for a copy.
  return std::move(*certificado);
}

}  // namespace kvt::nfe

#include <cstdint>
#include <exception>

#include "commerce/invoices/notas_fiscais.h"
#include "commerce/invoices/numeracao_nota.h"
#include "commerce/invoices/server_nota_fiscal.h"
#include "commerce/invoices/transmissao_nfe.h"
#include "core/db/leitura_decisiva.h"
#include "core/db/transaction_scope.h"
#include "core/errors/excecoes_web_service.h"
#include "core/log/server_log.h"
#include "core/params/parametros.h"
#include "core/tables/sql_nomeado.h"

namespace kvt::commerce {
namespace {

// Mails the authorised invoice to its recipient. The invoice is stored
// already: a mail that cannot go is logged and does not undo it.
void EnviarEmailAutorizada(TdmServerNotaFiscal& modulo, int nota, const std::string& chaveAcesso) {
  try {
    modulo.EnviarEmailNFe(nota, "");
  } catch (const std::exception& e) {
    core::AddLog("NF-e %s autorizada e gravada; o e-mail ao destinatário não foi enviado: %s", chaveAcesso, e.what());
  }
}

}  // namespace

bool TdmServerNotaFiscal::UpdateTransmitirNotaFiscal(int ANotaFiscal) {
  const std::string chaveAcesso = TransmitirNFe(Contexto(), ANotaFiscal);
  EnviarEmailAutorizada(*this, ANotaFiscal, chaveAcesso);
  return true;
}

std::string TdmServerNotaFiscal::UpdateGerarXMLNFe(int ANotaFiscal) { return GerarXMLNFe(Contexto(), ANotaFiscal); }

bool TdmServerNotaFiscal::UpdateGravarDadosTransmissao(int ANotaFiscal, core::DateTime /*ADataHoraEmissao*/,
                                                       int AStatus, const std::string& AChaveNFe,
                                                       const std::string& AXMLNFe) {
  // The emission moment stored is the signed note's own (dhEmi): the
  // argument stays in the path clients send and is not used. A repeat of a
  // result stored before answers as the first did, without a second mail.
  const bool gravada = GravarDadosTransmissaoNFe(Contexto(), ANotaFiscal, AStatus, AChaveNFe, AXMLNFe);
  if (gravada && !AChaveNFe.empty()) EnviarEmailAutorizada(*this, ANotaFiscal, AChaveNFe);
  return true;
}

int TdmServerNotaFiscal::UpdateCriarLoteNFe(int ANotaFiscal) {
  core::db::TransactionScope t(Contexto().Conexao());
  core::Parametros p;
  p.ParamByName("CHAVE").SetInteger(ANotaFiscal);
  if (!core::db::ExisteDecisivo(Contexto().Conexao(), "SELECT 1 FROM TNOTA_FISCAL WHERE CHAVE = :CHAVE", &p)) {
    throw core::TExcecoesWebService("Nota fiscal %d não encontrada.", ANotaFiscal);
  }
  const int lote = CriarLoteNFe(Contexto(), ANotaFiscal);
  t.Commit();
  return lote;
}

int TdmServerNotaFiscal::ProximoNumeroNFe(int AEmpresa, int AModelo, int ASerie) {
  return ProximoNumeroNota(Contexto(), AEmpresa, AModelo, ASerie);
}

// Signing happens inside the transmission; nothing is signed apart.
bool TdmServerNotaFiscal::AssinarNotaFiscal(int) { return false; }

void TdmServerNotaFiscal::RegistrarTransmissao(rest::ClasseModulo<TdmServerNotaFiscal>& classe) {
  using M = TdmServerNotaFiscal;
  classe.Metodo<&M::UpdateTransmitirNotaFiscal>("UpdateTransmitirNotaFiscal")
      .Metodo<&M::UpdateGerarXMLNFe>("UpdateGerarXMLNFe")
      .Metodo<&M::UpdateGravarDadosTransmissao>("UpdateGravarDadosTransmissao")
      .Metodo<&M::UpdateCriarLoteNFe>("UpdateCriarLoteNFe")
      .Metodo<&M::ProximoNumeroNFe>("ProximoNumeroNFe")
      .Metodo<&M::AssinarNotaFiscal>("AssinarNotaFiscal");
}

}  // namespace kvt::commerce

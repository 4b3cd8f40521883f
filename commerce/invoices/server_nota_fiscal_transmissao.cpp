#include <cstdint>
#include <exception>

#include "commerce/invoices/notas_fiscais.h"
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

namespace {

// The first number from `numero` on that no voided range of the company's
// model and series holds: a voided number can never be used.
int ForaDasInutilizadas(core::RequestContext& ctx, int empresa, int modelo, int serie, int numero) {
  core::Parametros p;
  p.ParamByName("EMPRESA").SetInteger(empresa);
  p.ParamByName("MODELO").SetInteger(modelo);
  p.ParamByName("SERIE").SetInteger(serie);
  for (;;) {
    p.ParamByName("NUMERO").SetInteger(numero);
    const std::int64_t fim = ctx.Conexao().ScalarInteger(
        "SELECT COALESCE(MAX(NNUMERO_FINAL), 0) FROM TINUTILIZACAO_NUMERACAO_NFE\r\n"
        " WHERE NCHEMPRESA = :EMPRESA AND NMODELO = :MODELO AND NSERIE = :SERIE\r\n"
        "   AND :NUMERO BETWEEN NNUMERO_INICIAL AND NNUMERO_FINAL",
        &p);
    if (fim < numero) return numero;
    numero = static_cast<int>(fim) + 1;
  }
}

}  // namespace

int TdmServerNotaFiscal::ProximoNumeroNFe(int AEmpresa, int AModelo, int ASerie) {
  // Numbers run per model and series (the invoices' unique index): the
  // next one of that series leaves no gap that would have to be voided.
  core::Parametros p;
  p.ParamByName("EMPRESA").SetInteger(AEmpresa);
  p.ParamByName("MODELO").SetInteger(AModelo);
  p.ParamByName("SERIE").SetInteger(ASerie);
  const int proximo = core::ObterInteiroClasseMetodo(Contexto(), "TBD_NotaFiscal.SQLProximoNumeroNF", &p);
  return ForaDasInutilizadas(Contexto(), AEmpresa, AModelo, ASerie, proximo == 0 ? 1 : proximo);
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

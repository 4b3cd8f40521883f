// The batch that settles card receivables of fleet postings: a trip paid by
// card is posted as an open receivable of one instalment, and this turns it
// into a card instalment waiting for the operator's deposit, the account
// settled by its own payment.

#include <exception>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/context/request_context.h"
#include "core/dataset/kvt_client_dataset.h"
#include "core/db/transaction_scope.h"
#include "core/enums/tipos.h"
#include "core/errors/excecoes_web_service.h"
#include "core/errors/mensagem_excecao.h"
#include "core/json/dataset_json.h"
#include "core/log/server_log.h"
#include "core/params/parametros.h"
#include "core/types/date_time.h"
#include "finance/accounts/financeiro.h"
#include "finance/accounts/textos_financeiro.h"
#include "finance/origins/origens_documento.h"
#include "finance/posting/quitacao.h"
#include "finance/posting/server_financeiro.h"

namespace kvt::finance {
namespace {

// Trips posted before this day were settled by hand when card receivables
// came in; the batch leaves them alone.
const core::DateTime kInicioQuitacaoCartao = core::DateTime::FromDate(2016, 8, 1);

// One row per open one-instalment card receivable of a fleet posting,
// already shaped as the card instalment that pays it (CHAVE 0: a new card
// row); the account's own columns ride along under other names. The fee is
// the operator's debit fee, or its one-instalment option (the first by
// key). An operator is found through the payment type it serves; should
// two serve one type, the first by key takes it.
constexpr const char* kSqlContasCartao =
    "SELECT CAST(0 AS INTEGER) CHAVE, CR.CHAVE CONTA, CR.NCHEMPRESA EMPRESA, CR.NDOCORIGEM LANCAMENTO_FROTA,\r\n"
    "       CR.NTIPOCOBRANCA, CR.NVALOR, CR.NCONTABANCARIA, CR.DTCOMPETENCIA,\r\n"
    "       CAST(1 AS INTEGER) NPARCELAS, CAST(1 AS INTEGER) NPARCELA, CR.NVALOR NVALORPARCELA,\r\n"
    "       CR.DTCOMPETENCIA DTLANCAMENTO,\r\n"
    "       DATEADD(COALESCE(O.NDIAPAGAMENTO, 0) DAY TO CR.DTCOMPETENCIA) DTPREVISTADEBITO,\r\n"
    "       CAST('F' AS VARCHAR(1)) LEFETIVADO, CAST(1 AS INTEGER) NTIPO, O.CHAVE NCHOPERADORA_CARTAO,\r\n"
    "       COALESCE(O.LDEBITO, 0) LDEBITO, TP.NOPERACAOBANCARIA, TP.NOPERACAOBANCARIA_ESTORNO,\r\n"
    "       IIF(COALESCE(O.LDEBITO, 0) = 1, O.NTAXA_DEBITO_OPERADORA,\r\n"
    "           (SELECT FIRST 1 PO.NTAXA_OPERADORA FROM TPARCELAS_OPERADORA_CARTAO PO\r\n"
    "             WHERE PO.NCHOPERADORA_CARTAO = O.CHAVE ORDER BY PO.CHAVE)) NTAXA_OPERADORA,\r\n"
    "       CAST(0 AS DOUBLE PRECISION) NTAXA_JUROS, CR.NCHEMPRESA NCHEMPRESA\r\n"
    "  FROM TCONTASRECEBER CR\r\n"
    " INNER JOIN TTIPOSPAGAMENTO TP ON TP.CHAVE = CR.NTIPOCOBRANCA AND TP.NMODALIDADE = 2\r\n"
    " INNER JOIN TOPERADORAS_CARTAO O ON O.CHAVE = (SELECT MIN(O2.CHAVE) FROM TOPERADORAS_CARTAO O2\r\n"
    "                                                WHERE O2.NCHTIPO_PAGAMENTO = TP.CHAVE)\r\n"
    " WHERE CR.NTIPODOCORIGEM = :ORIGEM AND COALESCE(CR.NSTATUS, 1) IN (0, 1) AND CR.NQTDPARCELA = 1\r\n"
    " ORDER BY CR.CHAVE";

// Whether the receivable came from a fleet posting the batch settles.
bool DeLancamentoFrotaQuitavel(core::RequestContext& ctx, int lancamento) {
  const ServicosFrota& frota = Origens().Frota();
  if (!frota.InicioLancamentoFrota) return false;
  const std::optional<core::DateTime> inicio = frota.InicioLancamentoFrota(ctx, lancamento);
  return inicio && inicio->DatePart() >= kInicioQuitacaoCartao;
}

}  // namespace

void TdmServerFinanceiro::QuitarContasCartao() {
  core::RequestContext& ctx = Contexto();
  core::Parametros p;
  p.ParamByName("ORIGEM").SetInteger(core::tdUtilizacaoFrota);
  core::TKVTClientDataSet contas(ctx.Conexao().Query(kSqlContasCartao, &p));
  if (contas.IsEmpty()) return;
  // Each card row is handed on as a dataset of its own: the field list of
  // the whole set with that one row.
  const nlohmann::ordered_json todas = nlohmann::ordered_json::parse(core::KVTClientDataSetToJson(contas.Linhas()));
  const nlohmann::ordered_json& campos = todas.at(0);
  const nlohmann::ordered_json& linhas = todas.at(1);

  std::string falhas;
  std::size_t indice = 0;
  for (contas.First(); !contas.Eof(); contas.Next(), ++indice) {
    const int conta = contas.GetInt("CONTA");
    if (!DeLancamentoFrotaQuitavel(ctx, contas.GetInt("LANCAMENTO_FROTA"))) continue;
    core::db::TransactionScope transacao(ctx.Conexao());
    try {
      const nlohmann::ordered_json cartao = nlohmann::ordered_json::array({campos, {linhas.at(indice)}});
      const int tipoPagamento = contas.GetInt("NTIPOCOBRANCA");
      const double valor = contas.GetExt("NVALOR");
      const int contaBancaria = contas.GetInt("NCONTABANCARIA");
      const int pagamento = LancarPagamentoQuitacao(ctx, contas.GetInt("EMPRESA"), kContaReceber, conta, tipoPagamento,
                                                    valor, contaBancaria, &cartao, nullptr, 0);
      if (pagamento == 0) {
        throw core::TExcecoesWebService("Ocorreu um erro ao lançar os tipos de pagamento de quitação.");
      }
      // A payment whose bank movements were refused settles nothing.
      if (!EfetuarPagamento(kContaReceber, conta, contas.GetDH("DTCOMPETENCIA"), "", std::to_string(conta), valor,
                            valor, 0, 0, false, contaBancaria, 0)) {
        throw core::TExcecoesWebService("Ocorreu um erro ao quitar a %s nº %d.", NomeTipoConta(kContaReceber), conta);
      }
      transacao.Commit();
    } catch (const std::exception& e) {
      // Inside a caller's transaction one account cannot be given up alone.
      if (!transacao.OwnsTransaction()) throw;
      transacao.Rollback();
      core::AddLog("Quitação da conta a receber %d de cartão recusada: %s", conta, e.what());
      falhas += (falhas.empty() ? "" : "; ") + std::string("nº ") + std::to_string(conta) + ": " +
                core::MensagemDaExcecao(e);
    }
  }
  if (!falhas.empty()) {
    throw core::TExcecoesWebService("Não foi possível quitar as contas a receber de cartão: %s", falhas);
  }
}

}  // namespace kvt::finance

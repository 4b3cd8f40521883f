// Several clients sending the same finance request at the same moment, over
// HTTP, round after round: money moves once, a document is closed or
// deposited once, and every other client gets a refusal in words (or 409)
// with nothing half-written.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/db/connection.h"
#include "core/errors/excecao_conflito.h"
#include "finance/tests/pagamento_teste.h"
#include "testing/espera.h"
#include "testing/log_teste.h"
#include "testing/rest/cliente_rest.h"
#include "testing/rest/corrida_rest.h"
#include "testing/rest/dados_genericos_rest.h"
#include "testing/hoje_negocio.h"

namespace kvt::finance::testes {
namespace {

using kvt::teste::ChamadaCorrida;
using kvt::teste::RespostaRest;

class CorridasFinanceiroTest : public PagamentoTeste {
 protected:
  struct Caso {
    const char* nome;
    int rodadas;
    std::function<void(int rodada)> preparar;
    std::function<ChamadaCorrida(int cliente, int rodada)> chamada;
    std::function<void(int rodada, const std::vector<RespostaRest>&)> conferir;
  };

  // The winners among the replies; every other reply is a refusal that
  // carries one of the texts (or a 409), never the engine's.
  static int Vencedores(const std::vector<RespostaRest>& respostas, const std::vector<std::string>& recusas) {
    int vencedores = 0;
    for (const RespostaRest& r : respostas) {
      kvt::teste::ExpectSemTextoDoMotor(r);
      if (r.status == 200) {
        ++vencedores;
        continue;
      }
      if (r.status == 409) continue;
      EXPECT_EQ(r.status, 500) << r.corpo;
      bool conhecida = false;
      for (const std::string& recusa : recusas) conhecida = conhecida || r.Erro().find(recusa) != std::string::npos;
      EXPECT_TRUE(conhecida) << r.corpo;
    }
    return vencedores;
  }

  // Every reply, for the message of a failed check.
  static std::string Corpos(const std::vector<RespostaRest>& respostas) {
    std::string texto;
    for (const RespostaRest& r : respostas) texto += std::to_string(r.status) + " " + r.corpo + "\n";
    return texto;
  }

  std::vector<Caso> Casos() {
    const std::string empresa = std::to_string(c_.empresa);
    const char* naoDisponivel = "não está disponível para pagamento";
    return {
        // Paying one payable of 100 from every client: the bank is debited
        // 100 once, through a payment row that still exists.
        {"EfetuarPagamento", 20,
         [this](int) {
           conta_ = Conta(2, "100");
           ASSERT_EQ(CriarParcelas(2, conta_, Pagamentos({{c_.dinheiroPagar, "100", 0}})).status, 200);
         },
         [this](int, int) {
           const std::string c = std::to_string(conta_);
           return ChamadaCorrida{"TdmServerFinanceiro", "EfetuarPagamento",
                                 {"2", c, Hoje(), c, "", "100", "100", "0", "0", "false", "0", "0"}, ""};
         },
         [this, naoDisponivel](int, const std::vector<RespostaRest>& respostas) {
           EXPECT_EQ(Vencedores(respostas, {naoDisponivel}), 1) << Corpos(respostas);
           EXPECT_EQ(DebitoDaConta(), -10000);
           EXPECT_EQ(Inteiro(2, conta_, "NSTATUS"), 2);
         }},
        // Half the clients rewrite the payment rows while the others pay:
        // whatever the order, the debit is 100, made once, and no movement
        // points to a payment row that is gone.
        {"UpdateCriarParcelasPagamento and EfetuarPagamento", 20,
         [this](int) {
           conta_ = Conta(2, "100");
           ASSERT_EQ(CriarParcelas(2, conta_, Pagamentos({{c_.dinheiroPagar, "100", 0}})).status, 200);
         },
         [this](int cliente, int) {
           const std::string c = std::to_string(conta_);
           if (cliente % 2 == 0) {
             return ChamadaCorrida{"TdmServerFinanceiro", "UpdateCriarParcelasPagamento", {"2", c, "0", "false"},
                                   Pagamentos({{c_.dinheiroPagar, "100", 0}})};
           }
           return ChamadaCorrida{"TdmServerFinanceiro", "EfetuarPagamento",
                                 {"2", c, Hoje(), c, "", "100", "100", "0", "0", "false", "0", "0"}, ""};
         },
         [this, naoDisponivel](int, const std::vector<RespostaRest>& respostas) {
           EXPECT_GE(Vencedores(respostas, {naoDisponivel}), 1);
           EXPECT_EQ(DebitoDaConta(), -10000);
           EXPECT_EQ(banco().Inteiro("SELECT COUNT(*) FROM TMOVIMENTACAOBANCARIA M WHERE M.NTIPOCONTAPAGAMENTO = 2 "
                                     "AND NOT EXISTS (SELECT 1 FROM TPAGAMENTOSEFETUADOS P WHERE P.CHAVE = "
                                     "M.NCHPAGAMENTO)"),
                     0);
           EXPECT_EQ(banco().Inteiro("SELECT COUNT(*) FROM TPAGAMENTOSEFETUADOS WHERE NCONTA = " +
                                     std::to_string(conta_)),
                     1);
         }},
        // Two payables settled together, each client listing them in its
        // own order and paying from the first it lists: the accounts are
        // locked in key order, so no two clients hold one each and wait for
        // the other; one settles both, the others find them paid.
        {"EfetuarPagamento of two accounts in opposite orders", 10,
         [this](int) {
           conta_ = Conta(2, "100");
           outraConta_ = Conta(2, "100");
           for (const int c : {conta_, outraConta_}) {
             ASSERT_EQ(CriarParcelas(2, c, Pagamentos({{c_.dinheiroPagar, "200", 0}})).status, 200);
           }
         },
         [this](int cliente, int) {
           const std::string a = std::to_string(cliente % 2 == 0 ? conta_ : outraConta_);
           const std::string b = std::to_string(cliente % 2 == 0 ? outraConta_ : conta_);
           return ChamadaCorrida{"TdmServerFinanceiro", "EfetuarPagamento",
                                 {"2", a, Hoje(), a + "," + b, "", "200", "200", "0", "0", "false", "0", "0"}, ""};
         },
         [this, naoDisponivel](int, const std::vector<RespostaRest>& respostas) {
           EXPECT_EQ(Vencedores(respostas, {naoDisponivel}), 1) << Corpos(respostas);
           const std::string contas = std::to_string(conta_) + ", " + std::to_string(outraConta_);
           EXPECT_EQ(banco().Inteiro("SELECT CAST(ROUND(COALESCE(SUM(M.NVALORMOVIMENTACAO), 0) * 100, 0) AS BIGINT) "
                                     "FROM TMOVIMENTACAOBANCARIA M JOIN TPAGAMENTOSEFETUADOS P ON P.CHAVE = "
                                     "M.NCHPAGAMENTO WHERE M.NTIPOCONTAPAGAMENTO = 2 AND P.NCONTA IN (" +
                                     contas + ")"),
                     -20000);
           // Both settled by the same payment, none by half of one.
           EXPECT_EQ(banco().Inteiro("SELECT COUNT(DISTINCT NCONTAPAGAMENTO) FROM TCONTASPAGAR WHERE NSTATUS = 2 "
                                     "AND CHAVE IN (" + contas + ")"),
                     1);
           EXPECT_EQ(banco().Inteiro("SELECT COUNT(*) FROM TCONTASPAGAR WHERE NSTATUS = 2 AND CHAVE IN (" + contas +
                                     ")"),
                     2);
         }},
        // Half the clients undo a receivable's posting while the others pay
        // it: the account is either paid, with its one movement, or gone
        // with nothing of a payment left.
        {"DesfazerLancamentoFinanceiro and EfetuarPagamento", 10,
         [this](int) {
           ++documento_;
           conta_ = Conta(1, "81", 1, documento_);
           ASSERT_EQ(CriarParcelas(1, conta_, Pagamentos({{c_.dinheiroReceber, "81", 0}})).status, 200);
           movimentosAntes_ = MovimentosReceber();
         },
         [this](int cliente, int) {
           const std::string c = std::to_string(conta_);
           if (cliente % 2 == 0) {
             return ChamadaCorrida{"TdmServerFinanceiro", "EfetuarPagamento",
                                   {"1", c, Hoje(), "", c, "81", "81", "0", "0", "false", "0", "0"}, ""};
           }
           return ChamadaCorrida{"TdmServerFinanceiro", "DesfazerLancamentoFinanceiro",
                                 {"1", std::to_string(documento_), "1", "true"}, ""};
         },
         [this, naoDisponivel](int, const std::vector<RespostaRest>& respostas) {
           Vencedores(respostas, {naoDisponivel, "Conta não localizada.", "O lançamento não pode ser desfeito",
                                  "O documento não está lançado no financeiro.",
                                  "tem pagamento lançado: desfaça o pagamento antes de excluí-la."});
           const std::string c = std::to_string(conta_);
           const bool existe = banco().Inteiro("SELECT COUNT(*) FROM TCONTASRECEBER WHERE CHAVE = " + c) == 1;
           if (existe) {
             EXPECT_EQ(banco().Inteiro("SELECT NSTATUS FROM TCONTASRECEBER WHERE CHAVE = " + c), 2) << Corpos(respostas);
             EXPECT_EQ(MovimentosReceber(), movimentosAntes_ + 1) << Corpos(respostas);
           } else {
             EXPECT_EQ(MovimentosReceber(), movimentosAntes_) << Corpos(respostas);
           }
         }},
        // Posting one settled receivable from every client: one movement.
        {"LancarMovimentacaoConta", 20,
         [this](int) {
           conta_ = Conta(1, "392");
           ASSERT_EQ(CriarParcelas(1, conta_, Pagamentos({{c_.dinheiroReceber, "392", 0}})).status, 200);
           const std::string c = std::to_string(conta_);
           banco().Executar("UPDATE TCONTASRECEBER SET NSTATUS = 2, DTQUITACAO = " + teste::HojeSql() + ", NCONTAPAGAMENTO = " +
                            c + ", NTIPOCONTAPAGAMENTO = 1 WHERE CHAVE = " + c);
         },
         [this](int, int) {
           return ChamadaCorrida{"TdmServerMovimentacoesBancarias", "LancarMovimentacaoConta",
                                 {"1", std::to_string(conta_), "30/12/1899"}, ""};
         },
         [this](int, const std::vector<RespostaRest>& respostas) {
           EXPECT_EQ(Vencedores(respostas, {"já foram lançados na movimentação bancária"}), 1) << Corpos(respostas);
           EXPECT_EQ(banco().Inteiro("SELECT COUNT(*) FROM TMOVIMENTACAOBANCARIA M JOIN TPAGAMENTOSRECEBIDOS P "
                                     "ON P.CHAVE = M.NCHPAGAMENTO WHERE M.NTIPOCONTAPAGAMENTO = 1 AND P.NCONTA = " +
                                     std::to_string(conta_)),
                     1);
         }},
        // Every client depositing the due card instalments: each once.
        {"DepositarParcelasReceber", 20,
         [this](int) {
           for (int i = 1; i <= 3; ++i) {
             banco().Executar(
                 "INSERT INTO TPAGAMENTOSCARTAO (NCONTABANCARIA, NPARCELAS, NPARCELA, NVALORPARCELA, NTIPO, "
                 "NTAXA_OPERADORA, DTPREVISTADEBITO, LEFETIVADO, NCHEMPRESA) VALUES (" +
                 std::to_string(c_.contaBancaria) + ", 3, " + std::to_string(i) + ", 95.06, 1, 0, " + teste::HojeSql() + ", 'F', " +
                 std::to_string(c_.empresa) + ")");
           }
         },
         [](int, int) {
           return ChamadaCorrida{"TdmServerCartoes", "DepositarParcelasReceber", {}, ""};
         },
         [this](int, const std::vector<RespostaRest>& respostas) {
           Vencedores(respostas, {});
           EXPECT_EQ(banco().Inteiro("SELECT COUNT(*) FROM TPAGAMENTOSCARTAO WHERE LEFETIVADO <> 'T'"), 0);
           EXPECT_EQ(banco().Inteiro("SELECT COUNT(*) FROM TPAGAMENTOSCARTAO C WHERE (SELECT COUNT(*) FROM "
                                     "TMOVIMENTACAOBANCARIA M WHERE M.NCHPARCELA_CARTAO = C.CHAVE) <> 1"),
                     0);
           EXPECT_EQ(banco().Inteiro("SELECT CAST(ROUND(SUM(NVALORMOVIMENTACAO) * 100, 0) AS BIGINT) FROM "
                                     "TMOVIMENTACAOBANCARIA WHERE NCHPARCELA_CARTAO IS NOT NULL"),
                     banco().Inteiro("SELECT COUNT(*) FROM TPAGAMENTOSCARTAO") * 9506);
         }},
        // Closing one employee's commission on the same document from every
        // client: one closing, one detail, one payable.
        {"UpdateFecharComissao", 10, [this](int) { ++documento_; },
         [this, empresa](int, int) {
           return ChamadaCorrida{"TdmServerComissao", "UpdateFecharComissao",
                                 {empresa, std::to_string(c_.entidade), "0", "1", "100", "0", "10"},
                                 DetalhesComissao({{3, documento_, "100"}}).dump()};
         },
         [this](int, const std::vector<RespostaRest>& respostas) {
           EXPECT_EQ(Vencedores(respostas, {"já faz parte de um fechamento de comissão"}), 1) << Corpos(respostas);
           const std::string documento = std::to_string(documento_);
           EXPECT_EQ(banco().Inteiro("SELECT COUNT(*) FROM TDETALHES_COMISSAO WHERE NCHAVE_DOCUMENTO = " + documento),
                     1);
           EXPECT_EQ(banco().Inteiro("SELECT COUNT(*) FROM TCONTASPAGAR CP JOIN TDETALHES_COMISSAO D ON "
                                     "D.NCHFECHAMENTO_COMISSAO = CP.NDOCORIGEM WHERE CP.NTIPODOCORIGEM = 5 AND "
                                     "D.NCHAVE_DOCUMENTO = " +
                                     documento),
                     1);
           EXPECT_EQ(banco().Inteiro("SELECT COUNT(*) FROM TFECHAMENTO_COMISSAO F WHERE NOT EXISTS (SELECT 1 FROM "
                                     "TDETALHES_COMISSAO D WHERE D.NCHFECHAMENTO_COMISSAO = F.CHAVE)"),
                     0);
         }},
        // Every client deleting the same receipt through the generic
        // delete: one deletes it; each other gets what it would get one
        // after the other ([false], "não encontrado") or 409, never the
        // engine's refusal.
        {"ExcluirDados of one receipt", 10,
         [this](int) {
           recibo_ =
               banco().Inserir("TRECIBOS", "NCHTALAO_RECIBO, NNUMERO_RECIBO, NCONTAPAGAMENTO, NTIPOCONTAPAGAMENTO",
                               std::to_string(Talao()) + ", " + std::to_string(++numeroRecibo_) + ", 1, 1");
         },
         [this](int, int) {
           return ChamadaCorrida{"TServerMethods", "CancelExcluirDados", {"TBD_Recibos", std::to_string(recibo_)}, ""};
         },
         [this](int, const std::vector<RespostaRest>& respostas) {
           int excluidos = 0;
           for (const RespostaRest& r : respostas) {
             kvt::teste::ExpectSemTextoDoMotor(r);
             if (r.status == 200 && r.json == nlohmann::json::array({true})) {
               ++excluidos;
               continue;
             }
             const bool sequencial = (r.status == 200 && r.json == nlohmann::json::array({false})) ||
                                     (r.status == 500 && r.Erro().find("não encontrado") != std::string::npos);
             EXPECT_TRUE(sequencial || r.status == 409) << r.corpo;
           }
           EXPECT_EQ(excluidos, 1) << Corpos(respostas);
           EXPECT_EQ(banco().Inteiro("SELECT COUNT(*) FROM TRECIBOS WHERE CHAVE = " + std::to_string(recibo_)), 0);
         }},
        // Half the clients delete a receipt through the generic delete while
        // the others update it through the generic update: the receipt is
        // deleted once, and every other client gets what it would get one
        // after the other ([true] before the delete, [false] or "não
        // encontrado" after it) or 409, never the engine's refusal.
        {"AtualizarDados against ExcluirDados of one receipt", 10,
         [this](int) {
           recibo_ =
               banco().Inserir("TRECIBOS", "NCHTALAO_RECIBO, NNUMERO_RECIBO, NCONTAPAGAMENTO, NTIPOCONTAPAGAMENTO",
                               std::to_string(Talao()) + ", " + std::to_string(++numeroRecibo_) + ", 1, 1");
         },
         [this](int cliente, int) {
           const std::string recibo = std::to_string(recibo_);
           if (cliente % 2 == 0)
             return ChamadaCorrida{"TServerMethods", "CancelExcluirDados", {"TBD_Recibos", recibo}, ""};
           return ChamadaCorrida{
               "TServerMethods",
               "UpdateAtualizarDados",
               {recibo},
               kvt::teste::DeltaRest(
                   "TBD_Recibos", {{"NCHTALAO_RECIBO", Talao()}, {"NNUMERO_RECIBO", numeroRecibo_}, {"LIMPRESSO", 1}})};
         },
         [this](int, const std::vector<RespostaRest>& respostas) {
           int excluidos = 0;
           for (std::size_t i = 0; i < respostas.size(); ++i) {
             const RespostaRest& r = respostas[i];
             kvt::teste::ExpectSemTextoDoMotor(r);
             const bool verdadeiro = r.status == 200 && r.json == nlohmann::json::array({true});
             if (i % 2 == 0 && verdadeiro) ++excluidos;
             const bool sequencial = verdadeiro || (r.status == 200 && r.json == nlohmann::json::array({false})) ||
                                     (r.status == 500 && r.Erro().find("não encontrado") != std::string::npos);
             EXPECT_TRUE(sequencial || r.status == 409) << r.corpo;
           }
           EXPECT_LE(excluidos, 1) << Corpos(respostas);
           EXPECT_EQ(banco().Inteiro("SELECT COUNT(*) FROM TRECIBOS WHERE CHAVE = " + std::to_string(recibo_)),
                     1 - excluidos)
               << Corpos(respostas);
         }},
        // Every client issuing a receipt of the same number of one book
        // through the generic insert: one is stored, every other client
        // reads the duplicate in the area's words.
        {"InserirDados of receipts with the same number", 10, [this](int) { ++numeroRecibo_; },
         [this](int cliente, int) {
           return ChamadaCorrida{"TServerMethods",
                                 "AcceptInserirDados",
                                 {},
                                 kvt::teste::DeltaRest("TBD_Recibos", {{"NCHTALAO_RECIBO", Talao()},
                                                                       {"NNUMERO_RECIBO", numeroRecibo_},
                                                                       {"NCONTAPAGAMENTO", 100 + cliente},
                                                                       {"NTIPOCONTAPAGAMENTO", 1}})};
         },
         [this](int, const std::vector<RespostaRest>& respostas) {
           const std::string numero = std::to_string(numeroRecibo_);
           EXPECT_EQ(Vencedores(respostas, {"Já foi emitido um recibo com o número " + numero + "."}), 1)
               << Corpos(respostas);
           EXPECT_EQ(banco().Inteiro("SELECT COUNT(*) FROM TRECIBOS WHERE NCHTALAO_RECIBO = " +
                                     std::to_string(Talao()) + " AND NNUMERO_RECIBO = " + numero),
                     1);
         }},
    };
  }

  // The receipt book the receipt cases number in, made on first use.
  int Talao() {
    if (talao_ == 0) {
      talao_ = banco().Inserir("TTALOES_RECIBO", "TDESCRICAO, NCHEMPRESA, NNUMERO_INICIAL, LATIVO",
                               "'Talão', " + std::to_string(c_.empresa) + ", 1, 1");
    }
    return talao_;
  }

  // What the bank moved for the payments of the round's account, in cents.
  std::int64_t DebitoDaConta() {
    return banco().Inteiro(
        "SELECT CAST(ROUND(COALESCE(SUM(M.NVALORMOVIMENTACAO), 0) * 100, 0) AS BIGINT) FROM TMOVIMENTACAOBANCARIA M "
        "JOIN TPAGAMENTOSEFETUADOS P ON P.CHAVE = M.NCHPAGAMENTO WHERE M.NTIPOCONTAPAGAMENTO = 2 AND P.NCONTA = " +
        std::to_string(conta_));
  }

  // The bank movements of receivables' payments.
  std::int64_t MovimentosReceber() {
    return banco().Inteiro("SELECT COUNT(*) FROM TMOVIMENTACAOBANCARIA WHERE NTIPOCONTAPAGAMENTO = 1");
  }

  int conta_ = 0;
  int outraConta_ = 0;
  std::int64_t movimentosAntes_ = 0;
  int documento_ = 1000;  // the document the round's closings pay
  int talao_ = 0;
  int recibo_ = 0;
  int numeroRecibo_ = 0;  // the last receipt number a round used
};

TEST_F(CorridasFinanceiroTest, EachDocumentMovesOnceWhateverTheClientsAtOnce) {
  for (const int clientes : {2, 8}) {
    for (const Caso& caso : Casos()) {
      SCOPED_TRACE(std::string(caso.nome) + " with " + std::to_string(clientes) + " clients");
      kvt::teste::CorridaRest(Porta(), kUsuario, kSenha, clientes, caso.rodadas, caso.preparar, caso.chamada,
                              caso.conferir);
    }
  }
}

// The server's transactions give up a held row after a second.
class ImpasseFinanceiroTest : public PagamentoTeste {
 protected:
  int LockTimeoutSeconds() const override { return 1; }
};

// A settlement of two payables holds the first and waits for the second,
// which another transaction holds while it asks for the first: each waits
// for the other. The settlement gives up within its lock time-out, is rolled
// back (the other gets the first payable and goes on) and, run again, meets
// the other's locks once more: 409, nothing paid. Once the other is done,
// the client's retry settles both.
TEST_F(ImpasseFinanceiroTest, ADeadlockOverHttpEndsWithinTheLockTimeout) {
  const int primeira = Conta(2, "100");
  const int segunda = Conta(2, "100");
  for (const int c : {primeira, segunda}) {
    ASSERT_EQ(CriarParcelas(2, c, Pagamentos({{c_.dinheiroPagar, "200", 0}})).status, 200);
  }
  const std::string a = std::to_string(primeira);
  const std::string b = std::to_string(segunda);
  const std::vector<std::string> pagar{"2", a, Hoje(), a + "," + b, "", "200", "200", "0", "0", "false", "0", "0"};

  core::db::Connection outra(kvt::teste::TestDatabases::ConfigFor(databaseFile()));
  outra.StartTransaction();
  outra.Execute("UPDATE TCONTASPAGAR SET NVALOR = NVALOR WHERE CHAVE = " + b);
  const kvt::teste::LinhasNovasDoLog log;
  std::future<RespostaRest> pagamento =
      std::async(std::launch::async, [&] { return rest().Chamar("TdmServerFinanceiro", "EfetuarPagamento", pagar); });
  // The settlement holds the first payable and waits for the second.
  core::db::Connection monitor(kvt::teste::TestDatabases::ConfigFor(databaseFile()));
  ASSERT_TRUE(kvt::teste::EsperarAte([&] {
    return monitor.ScalarInteger(
               "SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND MON$SQL_TEXT "
               "CONTAINING 'TCONTASPAGAR' AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION") > 0;
  }));
  std::future<void> primeiraDaOutra = std::async(
      std::launch::async, [&] { outra.Execute("UPDATE TCONTASPAGAR SET NVALOR = NVALOR WHERE CHAVE = " + a); });
  const RespostaRest r = pagamento.get();
  primeiraDaOutra.get();  // the settlement let go of it
  outra.Rollback();
  EXPECT_EQ(r.status, 409) << r.corpo;
  EXPECT_EQ(r.Erro(), core::kMensagemRegistroEmAlteracao);
  EXPECT_EQ(log.Contar("a chamada é repetida uma vez"), 1);
  EXPECT_EQ(Inteiro(2, primeira, "NSTATUS"), 1);
  EXPECT_EQ(Inteiro(2, segunda, "NSTATUS"), 1);
  EXPECT_EQ(banco().Inteiro("SELECT COUNT(*) FROM TMOVIMENTACAOBANCARIA WHERE NTIPOCONTAPAGAMENTO = 2"), 0);

  const RespostaRest retentativa = rest().Chamar("TdmServerFinanceiro", "EfetuarPagamento", pagar);
  ASSERT_EQ(retentativa.status, 200) << retentativa.corpo;
  EXPECT_EQ(Inteiro(2, primeira, "NSTATUS"), 2);
  EXPECT_EQ(Inteiro(2, segunda, "NSTATUS"), 2);
}

}  // namespace
}  // namespace kvt::finance::testes

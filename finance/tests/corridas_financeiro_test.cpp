// Several clients sending the same finance request at the same moment, over
// HTTP, round after round: money moves once, a document is closed or
// deposited once, and every other client gets a refusal in words (or 409)
// with nothing half-written.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "finance/tests/pagamento_teste.h"
#include "testing/rest/cliente_rest.h"
#include "testing/rest/corrida_rest.h"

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
           banco().Executar("UPDATE TCONTASRECEBER SET NSTATUS = 2, DTQUITACAO = CURRENT_DATE, NCONTAPAGAMENTO = " +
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
                 std::to_string(c_.contaBancaria) + ", 3, " + std::to_string(i) + ", 95.06, 1, 0, CURRENT_DATE, 'F', " +
                 std::to_string(c_.empresa) + ")");
           }
         },
         [](int, int) { return ChamadaCorrida{"TdmServerCartoes", "DepositarParcelasReceber", {}, ""}; },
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
    };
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

}  // namespace
}  // namespace kvt::finance::testes

// Cashiers paying one receivable at the same moment, over HTTP, as the
// master and as an ordinary user: each records its payment rows and then
// settles the account with them, half of them for 80 % of it and half for
// the whole, their calls released together step by step in several orders.
// Whatever the order, the account keeps one payment: the amount paid, the
// payment rows and the bank movements agree, one cashier's settlement went
// through and every other cashier is told, naming the account, that it was
// paid meanwhile.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "finance/tests/pagamento_teste.h"
#include "testing/rest/cliente_rest.h"
#include "testing/rest/corrida_rest.h"
#include "testing/usuarios_teste.h"

namespace kvt::finance::testes {
namespace {

using kvt::teste::ChamadaCorrida;
using kvt::teste::RespostaRest;

// What a cashier does in one step of a round.
enum class Passo { Parcelas, Quitar, Nada };

struct OrdemPassos {
  const char* nome;
  // The step of each step-set, for the cashiers paying 80 % (even clients)
  // and those paying the whole (odd ones).
  std::vector<Passo> parcial;
  std::vector<Passo> inteiro;
};

class CorridaPagamentoTest : public PagamentoTeste {
 protected:
  static constexpr const char* kCaixa = "caixa";
  static constexpr const char* kSenhaCaixa = "senha-caixa";
  static constexpr int kValor = 2700;    // the account, in cents
  static constexpr int kParcial = 2160;  // 80 % of it

  void SetUp() override {
    PagamentoTeste::SetUp();
    // No total control and no permission rows.
    const int grupo = banco().Inserir("TGRUPOSPERMISSOES", "TDESCRICAO, LCONTROLE_TOTAL", "'Caixas', 'F'");
    const kvt::teste::ColunasNomeUsuario nome = kvt::teste::NomeUsuarioEmColunas("caixa");
    const int usuario =
        banco().Inserir("TUSUARIOS", nome.colunas + ", LATIVO, NCHGRUPOPERMISSOES", nome.valores + ", 'T', " + N(grupo));
    DefinirSenha(usuario, kSenhaCaixa);
  }

  static std::string Reais(int centavos) { return N(centavos / 100) + "," + N(centavos % 100 / 10) + N(centavos % 10); }

  ChamadaCorrida Chamada(Passo passo, bool parcial) {
    const int valor = parcial ? kParcial : kValor;
    const std::string conta = N(conta_);
    switch (passo) {
      case Passo::Parcelas:
        return {"TdmServerFinanceiro",
                "UpdateCriarParcelasPagamento",
                {"1", conta, "0", "false"},
                Pagamentos({{c_.dinheiroReceber, std::to_string(valor / 100.0), 0}})};
      case Passo::Quitar:
        return {"TdmServerFinanceiro",
                "EfetuarPagamento",
                {"1", conta, Hoje(), "", conta, Reais(kValor), Reais(valor), "0", "0", "false", "0", "0"},
                ""};
      case Passo::Nada: break;
    }
    // A cashier who waits this step reads the account's instalments.
    return {"TdmServerFinanceiro", "ListaContasDocumento", {"1", "0"}, ""};
  }

  // The replies of one cashier's steps that did something, in its order.
  void Guardar(const OrdemPassos& ordem, int passo, const std::vector<RespostaRest>& respostas) {
    for (std::size_t c = 0; c < respostas.size(); ++c) {
      const auto& passos = c % 2 == 0 ? ordem.parcial : ordem.inteiro;
      if (passos[static_cast<std::size_t>(passo)] == Passo::Nada) continue;
      respostas_.push_back({c, passos[static_cast<std::size_t>(passo)], respostas[c]});
    }
  }

  void Conferir() {
    const std::string conta = N(conta_);
    const std::string paga = "A conta " + conta + " não está disponível para pagamento, pois encontra-se com o status";
    const std::string outro = "Outro pagamento da conta " + conta + " foi lançado enquanto este era preparado";
    int quitacoes = 0;
    std::size_t vencedor = 0;
    std::string relato;
    for (const Resposta& r : respostas_) {
      relato +=
          N(static_cast<int>(r.cliente)) + " " + std::to_string(r.resposta.status) + " " + r.resposta.corpo + "\n";
    }
    for (const Resposta& r : respostas_) {
      kvt::teste::ExpectSemTextoDoMotor(r.resposta);
      if (r.resposta.status == 200) {
        EXPECT_EQ(r.resposta.json, nlohmann::json::array({true})) << relato;
        if (r.passo == Passo::Quitar) {
          ++quitacoes;
          vencedor = r.cliente;
        }
        continue;
      }
      // Only a conflict the server could not settle may stand in for the
      // sentence; the account is named in either sentence.
      if (r.resposta.status == 409) continue;
      EXPECT_EQ(r.resposta.status, 500) << relato;
      const std::string erro = r.resposta.Erro();
      EXPECT_TRUE(erro.starts_with(paga) || erro.starts_with(outro)) << relato;
    }
    ASSERT_EQ(quitacoes, 1) << relato;
    const std::int64_t pago = Centavos(1, conta_, "NVALORPAGO");
    EXPECT_EQ(pago, vencedor % 2 == 0 ? kParcial : kValor) << relato;
    EXPECT_EQ(Inteiro(1, conta_, "NSTATUS"), 2);
    EXPECT_EQ(banco().Inteiro("SELECT CAST(ROUND(SUM(NVALOR) * 100, 0) AS BIGINT) FROM TPAGAMENTOSRECEBIDOS "
                              "WHERE NTIPOCONTA = 1 AND NCONTA = " +
                              conta),
              pago)
        << relato;
    EXPECT_EQ(Saldo() - saldoAntes_, pago) << relato;
  }

  struct Resposta {
    std::size_t cliente;
    Passo passo;
    RespostaRest resposta;
  };
  int conta_ = 0;
  std::int64_t saldoAntes_ = 0;
  std::vector<Resposta> respostas_;
};

TEST_F(CorridaPagamentoTest, TwoAmountsForOneAccountLeaveOnePaymentInRowsAccountAndBank) {
  using enum Passo;
  const OrdemPassos ordens[] = {
      {"rows at once, then settlements at once", {Parcelas, Quitar}, {Parcelas, Quitar}},
      {"one settles while the other records its rows", {Parcelas, Quitar, Nada}, {Nada, Parcelas, Quitar}},
      {"rows one after the other, then settlements at once", {Nada, Parcelas, Quitar}, {Parcelas, Nada, Quitar}},
      {"the replaced rows' settlement first", {Parcelas, Nada, Quitar, Nada}, {Nada, Parcelas, Nada, Quitar}},
  };
  const struct {
    const char* usuario;
    const char* senha;
  } usuarios[] = {{kUsuario, kSenha}, {kCaixa, kSenhaCaixa}};
  const struct {
    int clientes;
    int rodadas;
  } tamanhos[] = {{2, 30}, {8, 10}};
  for (const auto& u : usuarios) {
    for (const auto& t : tamanhos) {
      for (const OrdemPassos& ordem : ordens) {
        SCOPED_TRACE(std::string(ordem.nome) + ", " + u.usuario + ", " + N(t.clientes) + " clients");
        const int passos = static_cast<int>(ordem.parcial.size());
        // Each step of a round is one release of the race helper.
        kvt::teste::CorridaRest(
            Porta(), u.usuario, u.senha, t.clientes, t.rodadas * passos,
            [&](int rodada) {
              if (rodada % passos != 0) return;
              conta_ = Conta(1, "27");
              saldoAntes_ = Saldo();
              respostas_.clear();
            },
            [&](int cliente, int rodada) {
              const auto& meus = cliente % 2 == 0 ? ordem.parcial : ordem.inteiro;
              return Chamada(meus[static_cast<std::size_t>(rodada % passos)], cliente % 2 == 0);
            },
            [&](int rodada, const std::vector<RespostaRest>& respostas) {
              Guardar(ordem, rodada % passos, respostas);
              if (rodada % passos == passos - 1) Conferir();
            });
      }
    }
  }
}

}  // namespace
}  // namespace kvt::finance::testes

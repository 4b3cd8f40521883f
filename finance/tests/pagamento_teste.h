#pragma once
// What the tests of paying and undoing share: accounts written straight
// into the ledgers, payment rows sent as the client sends them, and the
// calls over HTTP with the client library.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "finance/tests/financeiro_teste.h"

namespace kvt::finance::testes {

class PagamentoTeste : public FinanceiroServidorTeste {
 protected:
  void SetUp() override;
  void TearDown() override;

  static const char* Ledger(int tipo) { return tipo == 1 ? "TCONTASRECEBER" : "TCONTASPAGAR"; }
  // An account of one instalment, open unless told otherwise.
  int Conta(int tipo, const std::string& valor, int origem = 1, int documento = 0, int status = 1);
  // A payment type of the direction and modality into the main bank account,
  // with a bank operation when one is given.
  int TipoPagamento(int direcao, int modalidade, int operacao = 0);
  // A bank operation with its fee (kind 1 percent, 2 fixed).
  int Operacao(int tipoTaxa, const std::string& taxa);
  // A cash payment type of the direction whose bank operation charges that
  // fee, with the company's fee payment type configured.
  int TipoComTaxa(int direcao, int tipoTaxa, const std::string& taxa);
  // The dataset JSON of payment rows: payment type, value, key to keep.
  static std::string Pagamentos(const std::vector<std::tuple<int, std::string, int>>& linhas);
  // The dataset JSON of a commission closing's details: origin, document,
  // base (dated 01/05/2026, 2.5 %).
  static nlohmann::ordered_json DetalhesComissao(const std::vector<std::tuple<int, int, std::string>>& linhas);

  kvt::teste::RespostaRest CriarParcelas(int tipo, int conta, const std::string& pagamentos, bool caixa = false);
  kvt::teste::RespostaRest Efetuar(int tipo, int conta, const std::string& pagar, const std::string& receber,
                                   const std::string& total, const std::string& pago, const std::string& outros = "0",
                                   const std::string& retencao = "0", bool renegociar = false);
  kvt::teste::RespostaRest DesfazerPagamento(int tipo, int conta);
  // Records a payment of one cash row and settles the account with it.
  void PagarEmDinheiro(int tipo, int conta, const std::string& valor);

  // A column of an account in cents (NULL as 0).
  std::int64_t Centavos(int tipo, int conta, const char* coluna);
  std::int64_t Inteiro(int tipo, int conta, const char* coluna);
  // The sum of the main bank account's movements in cents: its balance.
  std::int64_t Saldo();
  std::int64_t Movimentos();
  std::string Hoje();

  CadastroBasico c_;
};

}  // namespace kvt::finance::testes

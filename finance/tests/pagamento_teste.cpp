/*
 * Prepares accounts and payment types for the payment tests and drives the server through its
 * remote calls. Accounts, payment types, bank operations and fee settings are written by SQL,
 * while payment rows, settlements and undos go over HTTP, so the server's own rules apply to them.
 * A settlement needs its payment rows first: CriarParcelas sends the JSON built by Pagamentos,
 * then Efetuar settles the account and DesfazerPagamento reverses it. The results are read back
 * from the tables as whole numbers. The helpers share the basic records in c_, which SetUp creates
 * before each test.
 */
#include "finance/tests/pagamento_teste.h"

#include <nlohmann/json.hpp>

#include "core/context/request_context.h"
#include "core/enums/tipos.h"
#include "core/types/regional.h"
#include "finance/origins/origens_documento.h"
#include "testing/hoje_negocio.h"

namespace kvt::finance::testes {

// The base class goes first, because the basic records are created through the database it
// provides.
void PagamentoTeste::SetUp() {
  FinanceiroServidorTeste::SetUp();
  c_ = banco().CriarCadastroBasico();
}

// Empties the register before the base class shuts down, so callbacks that refer to a finished
// test's variables are not left for the next one.
void PagamentoTeste::TearDown() {
  Origens().RegistrarFrota({});
  // Clears origin codes 0 to 39; a test that registers a code of 40 or more has to extend this
  // range.
  for (int origem = 0; origem < 40; ++origem) Origens().Registrar(origem, {});
  FinanceiroServidorTeste::TearDown();
}

int PagamentoTeste::Conta(int tipo, const std::string& valor, int origem, int documento, int status) {
  // An account of a document is its posting's: the posting register holds it.
  if (origem > core::tdAvulso && documento > 0) {
    // Matches on ledger type, origin and document, so a second account of the same document reuses
    // the register row and does not add another.
    banco().Executar("UPDATE OR INSERT INTO TDOCUMENTOS_LANCADOS (NTIPOCONTA, NTIPODOCORIGEM, NDOCORIGEM) VALUES (" +
                     std::to_string(tipo) + ", " + std::to_string(origem) + ", " + std::to_string(documento) +
                     ") MATCHING (NTIPOCONTA, NTIPODOCORIGEM, NDOCORIGEM)");
  }
  // Charges start at zero, which is why the total equals the value. The amount goes into the SQL
  // as text and needs a decimal point; the key of the new account is returned.
  return banco().Inserir(Ledger(tipo),
                         "TDESCRICAO, NVALOR, NJUROS, NDESCONTO, NACRESCIMOS, NVALORTOTAL, NSTATUS, NPARCELA, "
                         "NQTDPARCELA, NCHENTIDADE, NCHEMPRESA, NTIPODOCORIGEM, NDOCORIGEM, DTVENCIMENTO, "
                         "NRETENCAO_IMPOSTOS",
                         "'Conta', " + valor + ", 0, 0, 0, " + valor + ", " + std::to_string(status) + ", 1, 1, " +
                             std::to_string(c_.entidade) + ", " + std::to_string(c_.empresa) + ", " +
                             std::to_string(origem) + ", " + std::to_string(documento) + ", " + teste::HojeSql() +
                             ", 0");
}

int PagamentoTeste::TipoPagamento(int direcao, int modalidade, int operacao) {
  // Operation 0 is stored as NULL, meaning the payment type has no bank operation and therefore no
  // fee.
  return banco().Inserir("TTIPOSPAGAMENTO", "TDESCRICAO, NTIPO, NMODALIDADE, NCONTABANCARIA, LATIVO, NOPERACAOBANCARIA",
                         "'Tipo', " + std::to_string(direcao) + ", " + std::to_string(modalidade) + ", " +
                             std::to_string(c_.contaBancaria) + ", 1, " +
                             (operacao ? std::to_string(operacao) : std::string("NULL")));
}

int PagamentoTeste::Operacao(int tipoTaxa, const std::string& taxa) {
  return banco().Inserir("TOPERACAOBANCARIA", "TDESCRICAO, NTIPO, NTIPOTAXA, NTAXA",
                         "'Depósito', 1, " + std::to_string(tipoTaxa) + ", " + taxa);
}

int PagamentoTeste::TipoComTaxa(int direcao, int tipoTaxa, const std::string& taxa) {
  // Modality 0 is cash. The operation has to exist before the payment type that refers to it.
  const int tipo = TipoPagamento(direcao, 0, Operacao(tipoTaxa, taxa));
  // The payment type configured for fees is created here too, with direction 2 even when the fee
  // falls on a receipt, because a fee is money going out.
  banco().Executar("INSERT INTO TCONFIGFINANCEIRO (NCHEMPRESA, NTIPOPAGAMENTOTAXAOP_BANCARIAS) VALUES (" +
                   std::to_string(c_.empresa) + ", " + std::to_string(TipoPagamento(2, 0)) + ")");
  return tipo;
}

std::string PagamentoTeste::Pagamentos(const std::vector<std::tuple<int, std::string, int>>& linhas) {
  // The rows carry no names and are matched to the fields by position, hence ordered_json, which
  // keeps the order of insertion. A row {5, "30", 0} becomes [5, 30.0, 0]; key 0 marks a new row.
  nlohmann::ordered_json campos = nlohmann::ordered_json::object();
  campos["TIPO_PAGAMENTO"] = {0, 0};
  campos["VALOR"] = {2, 0};
  campos["CHAVE_PAGAMENTO"] = {0, 0};
  nlohmann::ordered_json valores = nlohmann::ordered_json::array();
  for (const auto& [tipo, valor, chave] : linhas) valores.push_back({tipo, std::stod(valor), chave});
  return nlohmann::ordered_json::array({campos, valores}).dump();
}

nlohmann::ordered_json PagamentoTeste::DetalhesComissao(const std::vector<std::tuple<int, int, std::string>>& linhas) {
  nlohmann::ordered_json campos = nlohmann::ordered_json::object();
  campos["NORIGEM"] = {0, 0};
  campos["NDOCUMENTO"] = {0, 0};
  campos["DDATA"] = {4, 0};
  campos["NVALOR_BASE"] = {2, 0};
  campos["NPERCENTUAL_COMISSAO"] = {2, 0};
  nlohmann::ordered_json valores = nlohmann::ordered_json::array();
  for (const auto& [origem, documento, base] : linhas) {
    // Date, base and percentage go as text in the regional format, so 2.5 % is written with a
    // comma.
    valores.push_back({origem, documento, "01/05/2026", base, "2,5"});
  }
  return nlohmann::ordered_json::array({campos, valores});
}

kvt::teste::RespostaRest PagamentoTeste::CriarParcelas(int tipo, int conta, const std::string& pagamentos, bool caixa) {
  // The rows travel as the request body, apart from the parameters.
  return rest().Chamar("TdmServerFinanceiro", "UpdateCriarParcelasPagamento",
                       {std::to_string(tipo), std::to_string(conta), "0", caixa ? "true" : "false"}, pagamentos);
}

kvt::teste::RespostaRest PagamentoTeste::Efetuar(int tipo, int conta, const std::string& pagar,
                                                 const std::string& receber, const std::string& total,
                                                 const std::string& pago, const std::string& outros,
                                                 const std::string& retencao, bool renegociar) {
  // The payment date is always today's, and pagar and receber are lists of keys separated by
  // commas, either of which may be empty.
  return rest().Chamar("TdmServerFinanceiro", "EfetuarPagamento",
                       {std::to_string(tipo), std::to_string(conta), Hoje(), pagar, receber, total, pago, outros,
                        retencao, renegociar ? "true" : "false", "0", "0"});
}

kvt::teste::RespostaRest PagamentoTeste::DesfazerPagamento(int tipo, int conta) {
  return rest().Chamar("TdmServerFinanceiro", "DesfazerPagamento", {std::to_string(tipo), std::to_string(conta)});
}

void PagamentoTeste::PagarEmDinheiro(int tipo, int conta, const std::string& valor) {
  const int dinheiro = tipo == 1 ? c_.dinheiroReceber : c_.dinheiroPagar;
  const kvt::teste::RespostaRest parcelas = CriarParcelas(tipo, conta, Pagamentos({{dinheiro, valor, 0}}));
  // A failed ASSERT leaves only this helper; the calling test goes on to its next statement.
  ASSERT_EQ(parcelas.status, 200) << parcelas.corpo;
  const std::string chave = std::to_string(conta);
  // The account's key goes in the list of its own ledger and the other list stays empty.
  const kvt::teste::RespostaRest r = Efetuar(tipo, conta, tipo == 2 ? chave : "", tipo == 1 ? chave : "", valor, valor);
  ASSERT_EQ(r.status, 200) << r.corpo;
  ASSERT_EQ(r.json, nlohmann::json::array({true}));
}

std::int64_t PagamentoTeste::Centavos(int tipo, int conta, const char* coluna) {
  // Whole cents allow exact comparisons: 105.00 is read as 10500. The column name becomes part of
  // the SQL.
  return banco().Inteiro(std::string("SELECT CAST(ROUND(COALESCE(") + coluna + ", 0) * 100, 0) AS BIGINT) FROM " +
                         Ledger(tipo) + " WHERE CHAVE = " + std::to_string(conta));
}

std::int64_t PagamentoTeste::Inteiro(int tipo, int conta, const char* coluna) {
  return banco().Inteiro(std::string("SELECT COALESCE(") + coluna + ", 0) FROM " + Ledger(tipo) +
                         " WHERE CHAVE = " + std::to_string(conta));
}

std::int64_t PagamentoTeste::Saldo() {
  // Debits are stored as negative values, so the plain sum is the balance; with no movements it is
  // 0.
  return banco().Inteiro(
      "SELECT CAST(ROUND(COALESCE(SUM(NVALORMOVIMENTACAO), 0) * 100, 0) AS BIGINT) FROM TMOVIMENTACAOBANCARIA"
      " WHERE NCONTABANCARIA = " +
      std::to_string(c_.contaBancaria));
}

// Counts the movements of every bank account, while Saldo looks only at the main one.
std::int64_t PagamentoTeste::Movimentos() { return banco().Inteiro("SELECT COUNT(*) FROM TMOVIMENTACAOBANCARIA"); }

std::string PagamentoTeste::Hoje() { return core::Regional().FormatDate(ctx().Agora()); }

}  // namespace kvt::finance::testes

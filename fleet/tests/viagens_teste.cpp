/*
 * Builds the data that the travel package tests share and wraps their calls to the server. SetUp
 * seeds currencies, quotes, a bank account and payment types on top of the base fixture and keeps
 * their keys in members; Condicao and Lancar read those keys, so they need SetUp to have run. Rows
 * go in either through Inserir, as field names and values, or as SQL through Executar, after which
 * the new key is read back as MAX(CHAVE). Lancar chains Condicao, Pessoa and finance's own posting
 * call, while Quitar writes the settled state straight into the account row.
 */
#include "fleet/tests/viagens_teste.h"

#include <gtest/gtest.h>

namespace kvt::fleet::testes {

void ViagensTeste::SetUp() {
  // Runs first because empresa_, used in the next statement, belongs to the base fixture.
  FrotaServidorTeste::SetUp();
  // The company's default currency is the real the schema seeds.
  Executar("UPDATE OR INSERT INTO TCONFIGFINANCEIRO (NCHEMPRESA, NCHMOEDA_PADRAO) VALUES (" + Texto(empresa_) +
           ", 1) MATCHING (NCHEMPRESA)");
  dolar_ = Inserir("TBD_Moedas", {{"TDESCRICAO", "Dólar"}, {"TSIMBOLO", "US$"}, {"LATIVA", 1}});
  euro_ = Inserir("TBD_Moedas", {{"TDESCRICAO", "Euro"}, {"TSIMBOLO", "€"}, {"LATIVA", 1}});
  // Each quote has the foreign currency as base and currency 1, the real, as its counterpart, so
  // 100 dollars stand for 500 reais and 100 euros for 400. Dates are day first: the quotes start
  // on 1 March, before the default sale date of 5 March.
  for (const auto& [moeda, valor] : {std::pair{dolar_, 5.0}, std::pair{euro_, 4.0}}) {
    Inserir(
        "TBD_CotacoesMoedas",
        {{"DDATA_HORA_COTACAO", "01/03/2025"}, {"NCHMOEDA_BASE", moeda}, {"NCHMOEDA_COTACAO", 1}, {"NVALOR", valor}});
  }
  Executar("INSERT INTO TBANCOS (TCODIGOBANCO, TDESCRICAO) VALUES ('001', 'Banco do Brasil')");
  // MAX(CHAVE) picks up the bank inserted just above, so the account is linked to it without
  // reading the key back first.
  Executar("INSERT INTO TCONTABANCARIA (TDESCRICAO, LATIVA, NBANCO) SELECT 'Caixa', 'T', MAX(CHAVE) FROM TBANCOS");
  contaBancaria_ = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TCONTABANCARIA"));
  const std::string conta = Texto(contaBancaria_);
  // The two payment types share the bank account and differ in NTIPO: 1 for receiving, 2 for
  // paying.
  Executar(
      "INSERT INTO TTIPOSPAGAMENTO (TDESCRICAO, NTIPO, NMODALIDADE, NCONTABANCARIA, LATIVO) VALUES ('Dinheiro', "
      "1, 0, " +
      conta + ", 1)");
  tipoReceber_ = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TTIPOSPAGAMENTO"));
  Executar(
      "INSERT INTO TTIPOSPAGAMENTO (TDESCRICAO, NTIPO, NMODALIDADE, NCONTABANCARIA, LATIVO) VALUES ('Pago', 2, "
      "0, " +
      conta + ", 1)");
  tipoPagar_ = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TTIPOSPAGAMENTO"));
}

kvt::teste::RespostaRest ViagensTeste::Viagens(const std::string& metodo, const std::vector<std::string>& argumentos,
                                               const std::string& corpo) {
  return rest().Chamar("TdmServerViagens", metodo, argumentos, corpo);
}

// A status other than 200 is recorded with EXPECT, so the test goes on and the caller gets a null
// JSON value; a reply that is not an array, or is an empty one, also gives null. A reply of [12]
// gives 12.
nlohmann::json ViagensTeste::Sucesso(const std::string& metodo, const std::vector<std::string>& argumentos,
                                     const std::string& corpo) {
  const kvt::teste::RespostaRest r = Viagens(metodo, argumentos, corpo);
  EXPECT_EQ(r.status, 200) << metodo << ": " << r.corpo;
  return r.status == 200 && r.json.is_array() && !r.json.empty() ? nlohmann::json(r.json[0]) : nlohmann::json();
}

int ViagensTeste::Pessoa(const std::string& nome) {
  Executar("INSERT INTO TENTIDADES (TDESCRICAO) VALUES ('" + nome + "')");
  return static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TENTIDADES"));
}

// The dates are fixed: on sale until 31 March 2025, travelling from 10 to 20 April. A sale on
// Venda's default date therefore falls within the package's validity.
int ViagensTeste::Pacote(const std::string& nome, int moeda, double valor, int excursao) {
  return Inserir("TBD_PacotesViagens", {{"TDESCRICAO", nome},
                                        {"NCHMOEDA", moeda},
                                        {"NVALOR_PACOTE", valor},
                                        {"DDATA_FIM_VIGENCIA", "31/03/2025"},
                                        {"DDATA_INICIO", "10/04/2025"},
                                        {"DDATA_FIM", "20/04/2025"},
                                        {"LEXCURSAO", excursao},
                                        {"NCHEMPRESA", empresa_}});
}

// Currency and price are the sale's own and are not read from the package, so a test can sell a
// dollar package in euros. The client name is made from the key (client 7 becomes "Cliente 7"),
// not from the name given to Pessoa.
int ViagensTeste::Venda(int pacote, int cliente, int moeda, double valor, const std::string& data) {
  return Inserir("TBD_VendasPacotesViagens", {{"NCHCLIENTE", cliente},
                                              {"TNOME_CLIENTE", "Cliente " + Texto(cliente)},
                                              {"NCHPACOTE_VIAGEM", pacote},
                                              {"TDESCRICAO", "Venda"},
                                              {"NCHMOEDA", moeda},
                                              {"NVALOR_PACOTE", valor},
                                              {"DDATA_VENDA", data},
                                              {"DDATA_INICIO", "10/04/2025"},
                                              {"DDATA_FIM", "20/04/2025"},
                                              {"NCHEMPRESA", empresa_}});
}

int ViagensTeste::Condicao(int origem, int documento, const std::string& valor, int parcelas) {
  Executar("INSERT INTO TCONDICAO_PAGAMENTO_DOCUMENTO (NVALOR, NVALORTOTAL, NQTD_PARCELAS) VALUES (" + valor + ", " +
           valor + ", " + Texto(parcelas) + ")");
  const int condicao = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TCONDICAO_PAGAMENTO_DOCUMENTO"));
  for (int i = 1; i <= parcelas; ++i) {
    // The database does the division. The ".0" keeps it from being an integer one, which would cut
    // 100 / 3 to 33, and the parentheses keep an expression passed as valor whole.
    const std::string parte = "(" + valor + ") / " + Texto(parcelas) + ".0";
    // The due day is the digit 1 followed by the instalment number: instalment 1 falls on
    // 2025-04-11, instalment 2 on 2025-04-12. This holds up to 9 instalments, as a tenth would
    // produce 2025-04-110.
    Executar(
        "INSERT INTO TPARCELAS_COND_PAGAMENTO_DOC (NCHCOND_PAGAMENTO_DOC, NPARCELA, NVALOR, NJUROS, NACRESCIMOS, "
        "NDESCONTO, NVALORTOTAL, DDATA_VENCIMENTO, NCHTIPO_PAGAMENTO) VALUES (" +
        Texto(condicao) + ", " + Texto(i) + ", " + parte + ", 0, 0, 0, " + parte + ", DATE '2025-04-1" + Texto(i) +
        "', " + Texto(tipoReceber_) + ")");
  }
  // Matching on origin and document means a second condition for the same document takes over the
  // link instead of adding another.
  Executar(
      "UPDATE OR INSERT INTO TVINCULO_DOC_COND_PAG_DOC (NCHCOND_PAGAMENTO_DOC, NORIGEM_DOCUMENTO, NDOCUMENTO) "
      "VALUES (" +
      Texto(condicao) + ", " + Texto(origem) + ", " + Texto(documento) + ") MATCHING (NORIGEM_DOCUMENTO, NDOCUMENTO)");
  return condicao;
}

int ViagensTeste::Lancar(int origem, int documento, int tipoConta, const std::string& valor,
                         const std::string& competencia) {
  const int condicao = Condicao(origem, documento, valor);
  std::string total = valor;
  // The SQL in Condicao needs a decimal point, while the total sent to finance carries a comma:
  // "150.50" is sent as "150,50".
  for (char& c : total) {
    if (c == '.') c = ',';
  }
  const kvt::teste::RespostaRest r =
      rest().Chamar("TdmServerFinanceiro", "LancarDocumentoFinanceiro",
                    {Texto(empresa_), Texto(condicao), Texto(tipoConta), Texto(origem), Texto(documento),
                     Texto(Pessoa("Conta")), "0", Texto(contaBancaria_), competencia, total});
  EXPECT_EQ(r.status, 200) << r.corpo;
  // The account is found by its origin document, in the receivables for tipoConta 1 and in the
  // payables otherwise. MAX returns the newest one if the document was posted more than once.
  return static_cast<int>(
      Inteiro(std::string("SELECT MAX(CHAVE) FROM ") + (tipoConta == 1 ? "TCONTASRECEBER" : "TCONTASPAGAR") +
              " WHERE NTIPODOCORIGEM = " + Texto(origem) + " AND NDOCORIGEM = " + Texto(documento)));
}

// The account is recorded as its own payment: NCONTAPAGAMENTO takes its own key and
// NTIPOCONTAPAGAMENTO its own type.
void ViagensTeste::Quitar(int tipoConta, int conta, double pago, const std::string& data) {
  Executar(std::string("UPDATE ") + (tipoConta == 1 ? "TCONTASRECEBER" : "TCONTASPAGAR") +
           " SET NSTATUS = 2, NVALORPAGO = " + std::to_string(pago) + ", DTQUITACAO = '" + data +
           "', NCONTAPAGAMENTO = CHAVE, NTIPOCONTAPAGAMENTO = " + Texto(tipoConta) + " WHERE CHAVE = " + Texto(conta));
}

}  // namespace kvt::fleet::testes

// The personal data that contracts, mailing and passenger lists read from
// package sales: cancelled sales stay out, a person with several contacts
// or passports still gives one buyer row with the newest valid passport,
// and the current packages drop an excursion whose travel is over.

#include <algorithm>

#include <gtest/gtest.h>

#include "fleet/tests/viagens_teste.h"

namespace kvt::fleet::testes {
namespace {

using nlohmann::json;

// Fills people, sales and packages partly through the server and partly by direct SQL, then
// compares whole result lists, so that an extra, missing or doubled row fails the test. Coluna
// does most of that reading, reducing a query to the texts of one column. Records that must not
// show up are stored next to those that must, which makes an empty or shorter list meaningful.
class PessoasViagensTest : public ViagensTeste {
 protected:
  // Keeps the server's row order, so a comparison with its result checks the order too. A null
  // becomes an empty text. The column has to be present in the rows and hold text: a number would
  // make the JSON conversion throw.
  std::vector<std::string> Coluna(const std::string& classeMetodo, const json& parametros, const char* coluna) {
    std::vector<std::string> valores;
    for (const auto& l : Linhas(classeMetodo, parametros)) valores.push_back(l[coluna].is_null() ? "" : l[coluna]);
    return valores;
  }
};

// One sale of Carla with Davi and Eva is read through several queries, next to a cancelled sale of
// the same package.
TEST_F(PessoasViagensTest, ContractsAndListsTakeTheValidPassportAndLeaveCancelledSalesOut) {
  const int pacote = Pacote("Fátima", 1, 1000);
  const int cliente = Pessoa("Carla");
  Executar("INSERT INTO TESTADOS (TDESCRICAO, TSIGLA) VALUES ('Paraná', 'PR')");
  // MAX(CHAVE) picks the state just inserted, and the address below finds its city the same way,
  // so these inserts must stay in this order.
  Executar("INSERT INTO TCIDADES (TDESCRICAO, NCHESTADO) SELECT 'Curitiba', MAX(CHAVE) FROM TESTADOS");
  Executar(
      "INSERT INTO TENDERECOS_ENTIDADES (NCHENTIDADE, NTIPO_ENDERECO, TLOGRADOURO, TNUMERO, NCHCIDADE) "
      "SELECT " +
      Texto(cliente) + ", 1, 'das Flores', '10', MAX(CHAVE) FROM TCIDADES");
  // Two contacts differing in the phone, and three passports below, would give 2 x 3 = 6 rows for
  // the buyer in a plain join; the queries must still give one.
  for (const char* fone : {"4133330000", "4133331111"}) {
    Executar("INSERT INTO TCONTATOS (NCHENTIDADE, TTELEFONE, TEMAIL) VALUES (" + Texto(cliente) + ", '" + fone +
             "', 'carla@exemplo.com')");
  }
  // The dates carry their own quotes so that NULL can go into the SQL bare. One passport expired
  // in 2020, one has no expiry date and one runs until 2099.
  for (const auto& [numero, vencimento] :
       {std::pair{"VENCIDO", "'2020-01-01'"}, std::pair{"ANTIGO", "NULL"}, std::pair{"NOVO", "'2099-01-01'"}}) {
    Executar("INSERT INTO TPASSAPORTES_ENTIDADE (NCHENTIDADE, TNUMERO_PASSAPORTE, DDATA_VENCIMENTO) VALUES (" +
             Texto(cliente) + ", '" + numero + "', " + vencimento + ")");
  }
  const int venda = Venda(pacote, cliente, 1, 1000);
  for (const char* nome : {"Davi", "Eva"}) {
    Sucesso("UpdateAdicionarAcompanhanteVendaPacoteViagem", {Texto(venda), Texto(Pessoa(nome))});
  }
  // Same package as the good sale, and with a companion of its own, so a query by package would
  // list Zeca and Yara if it ignored the cancellation.
  const int cancelada = Venda(pacote, Pessoa("Zeca"), 1, 1000);
  Sucesso("UpdateAdicionarAcompanhanteVendaPacoteViagem", {Texto(cancelada), Texto(Pessoa("Yara"))});
  Executar("UPDATE TVENDAS_PACOTES_VIAGENS SET LVENDA_CANCELADA = 1 WHERE CHAVE = " + Texto(cancelada));

  EXPECT_EQ(Coluna("TBD_VendasPacotesViagens.SQLDadosClientes", {{"VENDA_PACOTE", venda}}, "TNUMERO_PASSAPORTE"),
            std::vector<std::string>{"NOVO"});
  EXPECT_TRUE(Linhas("TBD_VendasPacotesViagens.SQLDadosClientes", {{"VENDA_PACOTE", cancelada}}).empty());
  std::vector<std::string> acompanhantes =
      Coluna("TBD_VendasPacotesViagens.SQLDadosAcompanhantes", {{"VENDA_PACOTE", venda}}, "NOME_ACOMPANHANTE");
  EXPECT_EQ(acompanhantes, (std::vector<std::string>{"Davi", "Eva"}));
  EXPECT_TRUE(Linhas("TBD_VendasPacotesViagens.SQLDadosAcompanhantes", {{"VENDA_PACOTE", cancelada}}).empty());
  // Asked by package, not by sale: the buyer and both companions have their own rows, and the
  // cancelled sale's two people are absent.
  EXPECT_EQ(Coluna("TBD_VendasPacotesViagens.SQLEnderecosClientesPacote", {{"PACOTE_VIAGEM", pacote}}, "TNOME_CLIENTE"),
            (std::vector<std::string>{"Cliente " + Texto(cliente), "Davi", "Eva"}));

  const auto passageiros = Linhas("TBD_VendasPacotesViagens.SQLRelatorioPessoasVendasPacotesViagens",
                                  {{"DATA_INICIO", "10/04/2025"}, {"DATA_FIM", "10/04/2025"}, {"ORDERNAR", 2}});
  std::vector<std::pair<std::string, std::string>> lista;
  // Each traveller gets a row with the others of the same sale beside the name, never the
  // traveller's own; in a companion's row the buyer comes last.
  for (const auto& l : passageiros) lista.emplace_back(l["TNOME_CLIENTE"], l["ACOMPANHANTES"]);
  EXPECT_EQ(lista, (std::vector<std::pair<std::string, std::string>>{{"Cliente " + Texto(cliente), "Davi, Eva"},
                                                                     {"Davi", "Eva, Cliente " + Texto(cliente)},
                                                                     {"Eva", "Davi, Cliente " + Texto(cliente)}}));
  ASSERT_FALSE(passageiros.empty());
  EXPECT_EQ(passageiros[0]["CIDADE"], "Curitiba/PR");
  // Both phones share one field, which is how two contacts fit in a single row.
  EXPECT_EQ(passageiros[0]["TELEFONE"], "4133330000, 4133331111");
  EXPECT_EQ(passageiros[0]["QTD_DIAS_VIAGEM"], 11);

  // The contract: without a model nothing; with the company's model, the
  // newest valid passport.
  EXPECT_TRUE(Linhas("TBD_ModelosContrato.SQLVariaveisVendaPacotesViagens", {{"VENDA_PACOTE_VIAGEM", venda}}).empty());
  const int modelo =
      Inserir("TBD_ModelosContrato", {{"TDESCRICAO", "Padrão"}, {"NTIPO_CONTRATO", 1}, {"MMODELO_CONTRATO", "Texto"}});
  // Sets the company's contract model whether or not its settings row exists already. The query
  // before it found nothing; the one after it needs this row.
  Executar("UPDATE OR INSERT INTO TCONFIGVIAGENS (NCHEMPRESA, NCHMODELO_CONTRATO_VENDA) VALUES (" + Texto(empresa_) +
           ", " + Texto(modelo) + ") MATCHING (NCHEMPRESA)");
  const auto contrato = Linhas("TBD_ModelosContrato.SQLVariaveisVendaPacotesViagens", {{"VENDA_PACOTE_VIAGEM", venda}});
  ASSERT_FALSE(contrato.empty());
  EXPECT_EQ(contrato[0]["TNUMERO_PASSAPORTE"], "NOVO");
  EXPECT_EQ(contrato[0]["CHAVE_MODELO_CONTRATO"], modelo);
  EXPECT_EQ(contrato[0]["CLIENTE"], Texto(cliente) + " - Cliente " + Texto(cliente));
  // Compares just the length, so either order of the two names passes.
  EXPECT_EQ(contrato[0]["ACOMPANHANTES"].get<std::string>().size(), std::string("Davi, Eva").size());
  EXPECT_EQ(Coluna("TBD_ModelosContrato.SQLListaTiposContrato", json::object(), "TIPO"),
            (std::vector<std::string>{"Outros", "VendaPacotesViagens"}));
  EXPECT_EQ(Coluna("TBD_ModelosContrato.SQLListaModelos", json::object(), "TDESCRICAO"),
            std::vector<std::string>{"Padrão"});
}

// The three packages start out with the same travel dates, already past; the last argument of 1
// makes the second and third excursions.
TEST_F(PessoasViagensTest, CurrentPackagesDropOnlyTheExcursionsThatAreOver) {
  const int passado = Pacote("Passado", 1, 10);
  const int excursaoPassada = Pacote("Excursão passada", 1, 10, 1);
  const int excursaoFutura = Pacote("Excursão futura", 1, 10, 1);
  // Moving the end of the travel to 2099 is the one difference between the two excursions, so it
  // alone decides which stays current.
  Executar("UPDATE TPACOTES_VIAGENS SET DDATA_FIM = '2099-01-01' WHERE CHAVE = " + Texto(excursaoFutura));
  std::vector<int> vigentes;
  for (const auto& l : Linhas("TBD_PacotesViagens.SQLListaPacotesVigentes", json::object())) {
    vigentes.push_back(l["CHAVE"].get<int>());
  }
  std::sort(vigentes.begin(), vigentes.end());
  // The ordinary package stays although its travel is over as well.
  EXPECT_EQ(vigentes, (std::vector<int>{passado, excursaoFutura}));
  std::vector<int> excursoes;
  for (const auto& l : Linhas("TBD_PacotesViagens.SQLListaPacotes", {{"APENAS_EXCURSOES", 1}})) {
    excursoes.push_back(l["CHAVE"].get<int>());
  }
  std::sort(excursoes.begin(), excursoes.end());
  // The list of excursions does not look at the dates: the past one is still in it.
  EXPECT_EQ(excursoes, (std::vector<int>{excursaoPassada, excursaoFutura}));
}

}  // namespace
}  // namespace kvt::fleet::testes

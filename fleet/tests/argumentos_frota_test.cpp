// Arguments no business can mean, sent over HTTP to the fleet and travel
// methods: each is refused with a clear message, no engine text, and
// nothing is written (the table it would have written counted before and
// after).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fleet/tests/viagens_teste.h"
#include "testing/rest/dados_genericos_rest.h"
#include "testing/rest/corpos_de_muitos_nomes.h"

namespace kvt::fleet::testes {
namespace {

using kvt::teste::RespostaRest;

// Adds nothing to the travel fixture; it gives these tests their own suite name.
class ArgumentosFrotaTest : public ViagensTeste {};

// Read day first, this is 6 March 2030, a Wednesday.
constexpr const char* kQuartaDezHoras = "06/03/2030 10:00:00";

// Runs a table of calls that differ in one bad argument each. Every case carries a query for the
// data the call would have changed, read just before and just after it. Calls with good arguments
// follow at the end, to show that the checks do not refuse too much.
TEST_F(ArgumentosFrotaTest, EveryMeaninglessArgumentIsRefusedClearlyAndWritesNothing) {
  const int veiculo = NovoVeiculo("Van");
  const int pacote = Pacote("Disney", dolar_, 1000);
  const int catalogo = Inserir("TBD_ItensPacotesViagens",
                               {{"TDESCRICAO", "Ingresso"}, {"NCHMOEDA", dolar_}, {"NVALOR", 80.0}, {"LATIVO", 1}});
  // A real item of a real package, so that only the value can be at fault in the cases that change
  // it. The call's JSON answer, written out as text, is used as the path argument.
  const std::string item = Sucesso("UpdateAdicionarItemPacoteViagem", {Texto(pacote), Texto(catalogo), "false"}).dump();
  // Changing an item adds no row, so a count would miss it; the sum of the values is watched
  // instead. It is taken in hundredths as a whole number, 80.00 giving 8000, so that Inteiro can
  // read it and a change of one cent shows.
  const std::string valoresItens = "SELECT CAST(SUM(NVALOR) * 100 AS BIGINT) FROM TPACOTES_VIAGENS_ITENS";
  // A refuelling that is complete except for the value under test.
  const auto abastecimento = [&](double valor) {
    return kvt::teste::DeltaRest("TBD_AbastecimentoFrota", {{"NCHVEICULO", veiculo},
                                                            {"NTIPO_COMBUSTIVEL", 1},
                                                            {"DDATA_HORA", "10/03/2025 08:30:00"},
                                                            {"NVALOR", valor},
                                                            {"NQTD_ABASTECIDA", 40.0}});
  };
  // The path arguments for a cash box movement, with the value in second place. The withdrawal and
  // supply methods both take this same list.
  const auto sangria = [](const std::string& valor) {
    return std::vector<std::string>{"1", valor, "1", "1", "10/03/2025"};
  };
  // The path arguments for a route, with the stopped hours in sixth place.
  const auto rota = [](const std::string& horas) {
    return std::vector<std::string>{"0", "Avenida Paulista, 1000", "Campinas, SP", "0", kQuartaDezHoras, horas,
                                    "false", "false", "false"};
  };
  // One call and what is expected of it. The arguments are split between the path (segmentos) and
  // the request body (corpo), which stays empty for methods that take none.
  struct Caso {
    const char* nome;
    const char* classe;
    const char* metodo;
    std::vector<std::string> segmentos;
    std::string corpo;
    std::string mensagem;  // the message's start; empty: any clear message
    std::string estado;    // an SQL count or sum that must not change
  };
  const auto contar = [](const char* tabela) { return std::string("SELECT COUNT(*) FROM ") + tabela; };
  const std::string maximo = "O valor passa do máximo permitido (";
  const std::string zero = "O valor deve ser maior que zero.";
  const std::string horas = "O número de horas paradas deve estar entre 0 e 168";
  const std::string guias = contar("TGUIAS_PACOTES_VIAGENS");
  // Builds the insert for a package with one field changed. The other fields are acceptable, so a
  // refusal points to that field alone.
  const auto pacoteGenerico = [&](const char* campo, const nlohmann::json& valor) {
    // The fields of a package the fixture writes, one of them replaced.
    nlohmann::json campos = {{"TDESCRICAO", "Novo"},          {"NCHMOEDA", dolar_},
                             {"NVALOR_PACOTE", 1000.0},       {"DDATA_FIM_VIGENCIA", "31/03/2025"},
                             {"DDATA_INICIO", "10/04/2025"},  {"DDATA_FIM", "20/04/2025"},
                             {"LEXCURSAO", 0},                {"NCHEMPRESA", empresa_}};
    // Overwrites the field already in the object, so the delta carries it once.
    campos[campo] = valor;
    return kvt::teste::DeltaRest("TBD_PacotesViagens", campos);
  };
  // Covers the edges of each kind of argument. Amounts go through infinity, NaN, 1e300, zero and
  // negatives. A decimal sent in the path uses a comma, so "110.01" is refused and not read as
  // some other amount. 2147483648 is one more than the largest 32-bit integer, so it is no key at
  // all, while -1, 0 and 99999999 are whole numbers that match no guide. The text with a NUL is
  // built with an explicit length of 3, because a plain literal would end at the NUL and leave
  // just "a".
  const Caso casos[] = {
      {"retirada infinita", "TdmServerFrota", "UpdateLancarSangriaCaixaPlanilhaViagem", sangria("inf"), "", "",
       contar("TMOV_CAIXA_PLANILHA_VIAGEM")},
      {"retirada de 1e300", "TdmServerFrota", "UpdateLancarSangriaCaixaPlanilhaViagem", sangria("1e300"), "", maximo,
       contar("TMOV_CAIXA_PLANILHA_VIAGEM")},
      {"retirada negativa", "TdmServerFrota", "UpdateLancarSangriaCaixaPlanilhaViagem", sangria("-1"), "", zero,
       contar("TMOV_CAIXA_PLANILHA_VIAGEM")},
      {"suprimento zero", "TdmServerFrota", "UpdateLancarSuprimentoCaixaPlanilhaViagem", sangria("0"), "", zero,
       contar("TMOV_CAIXA_PLANILHA_VIAGEM")},
      {"item de pacote NaN", "TdmServerViagens", "UpdateAlterarPacoteItem", {item, "nan"}, "", "", valoresItens},
      {"item de pacote negativo",
       "TdmServerViagens",
       "UpdateAlterarPacoteItem",
       {item, "-1"},
       "",
       "O valor do item não pode ser negativo",
       valoresItens},
      {"suplemento negativo",
       "TdmServerViagens",
       "UpdateAlterarItemVendaPacoteItem",
       {"1", "-1"},
       "",
       "O valor do suplemento não pode ser negativo",
       contar("TITENS_VENDA_PACOTE_VIAGEM")},
      {"abastecimento negativo",
       "TServerMethods",
       "AcceptInserirDados",
       {},
       abastecimento(-100),
       "O valor do abastecimento deve ser maior que zero.",
       contar("TABASTECIMENTO_FROTA")},
      {"abastecimento de 1e300",
       "TServerMethods",
       "AcceptInserirDados",
       {},
       abastecimento(1e300),
       "O valor do abastecimento passa do máximo permitido (",
       contar("TABASTECIMENTO_FROTA")},
      {"reajuste de pedágio de -150%",
       "TdmServerEnderecos",
       "UpdateAtulizarPedagioCidades",
       {"-150"},
       "[1]",
       "O percentual de reajuste deve estar entre ",
       contar("TATUALIZACOES_PEDAGIO")},
      {"cidade 2147483648",
       "TdmServerEnderecos",
       "UpdateAtulizarPedagioCidades",
       {"5"},
       "[2147483648]",
       "A lista de cidades deve conter apenas chaves (números inteiros até 2.147.483.647): 2147483648 não é uma.",
       contar("TATUALIZACOES_PEDAGIO")},
      {"item de pacote sem valor",
       "TdmServerViagens",
       "UpdateAlterarPacoteItem",
       {item, ""},
       "",
       "O argumento 2 ('') não é um valor válido para o método.",
       valoresItens},
      {"item de pacote com ponto",
       "TdmServerViagens",
       "UpdateAlterarPacoteItem",
       {item, "110.01"},
       "",
       "O argumento 2 ('110.01') não é um valor válido para o método: o separador decimal é ','.",
       valoresItens},
      {"guia -1",
       "TdmServerViagens",
       "UpdateAdicionarGuiasPacoteViagem",
       {Texto(pacote)},
       "[-1]",
       "Guia de viagem -1 não encontrado.",
       guias},
      {"guia 0",
       "TdmServerViagens",
       "UpdateAdicionarGuiasPacoteViagem",
       {Texto(pacote)},
       "[0]",
       "Guia de viagem 0 não encontrado.",
       guias},
      {"guia 99999999",
       "TdmServerViagens",
       "UpdateAdicionarGuiasPacoteViagem",
       {Texto(pacote)},
       "[99999999]",
       "Guia de viagem 99999999 não encontrado.",
       guias},
      {"guia 2147483648",
       "TdmServerViagens",
       "UpdateAdicionarGuiasPacoteViagem",
       {Texto(pacote)},
       "[2147483648]",
       "A chave de guia de viagem 2147483648 não é um número inteiro.",
       guias},
      {"guia vazio",
       "TdmServerViagens",
       "UpdateAdicionarGuiasPacoteViagem",
       {Texto(pacote)},
       R"([""])",
       "A chave de guia de viagem \"\" não é um número inteiro.",
       guias},
      {"guia 0,004",
       "TdmServerViagens",
       "UpdateAdicionarGuiasPacoteViagem",
       {Texto(pacote)},
       "[0.004]",
       "A chave de guia de viagem 0.004 não é um número inteiro.",
       guias},
      {"pacote de 1e308",
       "TServerMethods",
       "AcceptInserirDados",
       {},
       pacoteGenerico("NVALOR_PACOTE", 1e308),
       "O campo NVALOR_PACOTE deve estar entre ",
       contar("TPACOTES_VIAGENS")},
      {"pacote de -1e308",
       "TServerMethods",
       "AcceptInserirDados",
       {},
       pacoteGenerico("NVALOR_PACOTE", -1e308),
       "O campo NVALOR_PACOTE deve estar entre ",
       contar("TPACOTES_VIAGENS")},
      {"pacote com NUL",
       "TServerMethods",
       "AcceptInserirDados",
       {},
       pacoteGenerico("TDESCRICAO", std::string("a\0b", 3)),
       "O campo TDESCRICAO: texto com caracteres inválidos",
       contar("TPACOTES_VIAGENS")},
      {"pacote do ano 1",
       "TServerMethods",
       "AcceptInserirDados",
       {},
       pacoteGenerico("DDATA_INICIO", "0001-01-01"),
       "",
       contar("TPACOTES_VIAGENS")},
      {"pacote do ano 12",
       "TServerMethods",
       "AcceptInserirDados",
       {},
       pacoteGenerico("DDATA_INICIO", "0012-11-10"),
       "",
       contar("TPACOTES_VIAGENS")},
      {"horas paradas negativas", "TdmServerRotasTaxisExecutivos", "UpdateCalculaRota", rota("-5"), "null", horas,
       contar("TCIDADES")},
      {"dois bilhões de horas paradas", "TdmServerRotasTaxisExecutivos", "UpdateCalculaRota", rota("2000000000"),
       "null", horas, contar("TCIDADES")},
  };
  for (const Caso& c : casos) {
    // Puts the case's name in the failure output, as every case shares the same assertions.
    SCOPED_TRACE(c.nome);
    // Read again for each case, so each call is compared with the state it actually found.
    const std::int64_t antes = Inteiro(c.estado);
    const RespostaRest r = rest().Chamar(c.classe, c.metodo, c.segmentos, c.corpo);
    EXPECT_EQ(r.status, 500) << r.corpo;
    EXPECT_FALSE(r.Erro().empty()) << r.corpo;
    // Compares only the start of the message, as long as the text expected. An empty mensagem
    // compares "" with "" and passes, which leaves the check for a non-empty error above to do the
    // work.
    EXPECT_EQ(r.Erro().substr(0, c.mensagem.size()), c.mensagem);
    kvt::teste::ExpectSemTextoDoMotor(r);
    EXPECT_EQ(Inteiro(c.estado), antes);
  }
  // What a business means still goes through: a guide that exists, given as a
  // number or as a text; a package dated in ISO text, read year first.
  const int guia = InserirLinha("TGUIAS_VIAGEM", "TDESCRICAO", "'Ana'");
  // The same guide is given twice, once as a number and once as text, and both forms must be
  // accepted in one list.
  EXPECT_EQ(rest()
                .Chamar("TdmServerViagens", "UpdateAdicionarGuiasPacoteViagem", {Texto(pacote)},
                        nlohmann::json::array({guia, std::to_string(guia)}).dump())
                .CorpoOuErro(),
            "[true]");
  // One row for each entry in the list, the repeated guide included. The total of 2 also shows
  // that the refused guide lists above left no rows.
  EXPECT_EQ(Inteiro(guias), 2);
  const RespostaRest iso =
      rest().Chamar("TServerMethods", "AcceptInserirDados", {}, pacoteGenerico("DDATA_INICIO", "2025-04-10"));
  EXPECT_EQ(iso.status, 200) << iso.corpo;
  // Two packages start on that day: the one the fixture made at the top of the test and the one
  // just inserted. Reading the ISO text with day and month exchanged would have put the new one on
  // 4 October.
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TPACOTES_VIAGENS WHERE DDATA_INICIO = '2025-04-10'"), 2);
}

// Every method of the area that takes a JSON body (the trip sheets and postings among
// them) refuses an object of very many names in time linear in its size.
TEST_F(ArgumentosFrotaTest, AnObjectOfManyNamesIsRefusedInTimeLinearInItsSize) {
  // The result must be above zero, so a run that found nothing to check would fail as well.
  EXPECT_GT(kvt::teste::ConferirCorposDeMuitosNomes(rest(), Modulos()), 0);
}

}  // namespace
}  // namespace kvt::fleet::testes

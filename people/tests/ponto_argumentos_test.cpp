// Wrong arguments of the time-clock methods over HTTP: each gets a clear
// message, no engine text and writes nothing.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "people/tests/ponto_teste.h"
#include "testing/rest/corpos_de_muitos_nomes.h"

namespace kvt::people::testes {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using Resposta = kvt::teste::RespostaRest;

// Only the part of the message shared by the closing, sheet, report and import refusals, so one
// constant serves them all.
constexpr const char* kLimitePeriodo = "passa do limite de 366 dias";

// Runs a table of bad calls one after another against the same database, checking after each that
// the four tables written to are still empty. The valid calls must stay after the loop, because
// they store rows that would break that count. They also show that the limits refuse only what
// lies beyond them.
TEST_F(PontoTest, BadArgumentsAreRefusedClearlyAndWriteNothing) {
  // The reason has to exist, so that an absence case is refused for the argument it is about and
  // not for a missing reason.
  Executar("INSERT INTO TMOTIVOS_FALTA (TDESCRICAO, NTIPOFALTA, TDESCRICAO_PONTO) VALUES ('Falta', 0, 'FNJ')");
  const std::string motivo = std::to_string(Ultima("TMOTIVOS_FALTA"));
  const std::string ana = std::to_string(ana_), empresa = std::to_string(empresa_), horario = std::to_string(horario_);
  const auto fechar = [&](const std::string& inicio, const std::string& fim, const std::string& extras,
                          const std::string& faltantes) {
    return rest().Chamar("TdmServerFuncionarios", "FecharPontoFuncionario",
                         {empresa, ana, inicio, fim, extras, faltantes});
  };
  // The keys go as segments and the dates as the JSON body, so a case can send any JSON text as
  // its list of days.
  const auto lancarFalta = [&](const std::string& datas) {
    return rest().Chamar("TdmServerFuncionarios", "UpdateLancarFaltaFuncionario", {empresa, ana, motivo}, datas);
  };
  json muitasDatas = json::array();
  // Day numbers count from 30/12/1899, so 46027 is 05/01/2026. The 367 dates run to 06/01/2027,
  // all of them valid days, which leaves their number, one over 366, as the only ground for
  // refusal.
  for (int i = 0; i < 367; ++i) muitasDatas.push_back(46027 + i);
  // Totals are given in days and reported in hours: January's 31 days make 31 x 24 = 744:00. So
  // "31,01", about 744:14, is refused, while "31" is accepted after the loop.
  const std::string limiteExtras = "O total de horas extras do fechamento deve estar entre 00:00 e 744:00, as horas do período.";
  const std::string limiteFaltantes =
      "O total de horas faltantes do fechamento deve estar entre 00:00 e 744:00, as horas do período.";

  struct Caso {
    const char* nome;
    // Building the table sends nothing. Each request goes out when the loop calls its function, so
    // the trace and the row count belong to that case alone.
    std::function<Resposta()> chamar;
    std::string mensagem;  // a part of the refusal
  } casos[] = {
      {"closing extra hours of 1e308", [&] { return fechar("01/01/2026", "31/01/2026", "1e308", "0"); }, limiteExtras},
      {"closing extra hours of -1", [&] { return fechar("01/01/2026", "31/01/2026", "-1", "0"); }, limiteExtras},
      {"closing extra hours past the period", [&] { return fechar("01/01/2026", "31/01/2026", "31,01", "0"); },
       limiteExtras},
      {"closing missing hours of 1e300", [&] { return fechar("01/01/2026", "31/01/2026", "0", "1e300"); },
       limiteFaltantes},
      {"closing missing hours of -0,5", [&] { return fechar("01/01/2026", "31/01/2026", "0", "-0,5"); },
       limiteFaltantes},
      {"closing of three years", [&] { return fechar("01/01/2024", "31/12/2026", "0", "0"); }, kLimitePeriodo},
      {"closing missing hours of inf", [&] { return fechar("01/01/2026", "31/01/2026", "0", "inf"); }, ""},
      {"closing ending before it starts", [&] { return fechar("10/02/2026", "09/02/2026", "0", "0"); },
       "O último dia do fechamento de ponto do funcionário " + ana +
           " (09/02/2026) não pode ser anterior ao primeiro (10/02/2026)."},
      {"closing of employee 99999999",
       [&] {
         // Dates and totals are valid here, so the unknown employee is the only thing left to
         // refuse.
         return rest().Chamar("TdmServerFuncionarios", "FecharPontoFuncionario",
                              {empresa, "99999999", "01/01/2026", "31/01/2026", "0", "0"});
       },
       "Funcionário 99999999 não encontrado."},
      {"absence dated -1e300", [&] { return lancarFalta("[-1e300]"); },
       "A data não é uma data válida (de 01/01/1900 a 31/12/2199)."},
      {"absence dated 1e9", [&] { return lancarFalta("[46027, 1e9]"); },
       "A data não é uma data válida (de 01/01/1900 a 31/12/2199)."},
      {"absences of 367 days", [&] { return lancarFalta(muitasDatas.dump()); },
       "Uma lista de dias aceita no máximo 366 datas."},
      {"sheet of two years",
       [&] {
         // Two full years are 730 days, well past the 366 allowed.
         return rest().Chamar("TdmServerFuncionarios", "GetRegistrosPonto",
                              {ana, horario, empresa, "01/01/2025", "31/12/2026"});
       },
       kLimitePeriodo},
      {"sheet from the year 100",
       [&] {
         // No particular wording is expected here, only a refusal with some text and nothing from
         // the database engine.
         return rest().Chamar("TdmServerFuncionarios", "GetRegistrosPonto",
                              {ana, horario, empresa, "01/01/0100", "31/12/9999"});
       },
       ""},
      {"roster sheet of two years",
       [&] {
         // The roster sheet takes no schedule key, unlike GetRegistrosPonto, but keeps the same
         // limit on the period.
         return rest().Chamar("TdmServerFuncionarios", "GetRegistrosPontoEscala",
                              {ana, empresa, "01/01/2025", "31/12/2026"});
       },
       kLimitePeriodo},
      {"hours report of two years",
       [&] {
         return rest().Chamar("TdmServerFuncionarios", "RelatorioTotaisHorasTrabalhadas",
                              {empresa, "01/01/2025", "31/12/2026"});
       },
       kLimitePeriodo},
      {"import of two years",
       [&] { return Importar("AFD.txt", Afd({{"050120260800", "012345678901"}}), "01/01/2025", "31/12/2026"); },
       kLimitePeriodo},
      // Every key of an absence names a row; its days are dates the business means.
      {"absence of employee 0",
       [&] { return rest().Chamar("TdmServerFuncionarios", "UpdateLancarFaltaFuncionario", {empresa, "0", motivo}, "[46050]"); },
       "Funcionário 0 não encontrado."},
      {"absence of employee 99999999",
       [&] {
         // The reason is real and 46050 is 28/01/2026, a valid day, so the refusal can only come
         // from the employee's key.
         return rest().Chamar("TdmServerFuncionarios", "UpdateLancarFaltaFuncionario", {empresa, "99999999", motivo},
                              "[46050]");
       },
       "Funcionário 99999999 não encontrado."},
      {"absence for reason 0",
       [&] { return rest().Chamar("TdmServerFuncionarios", "UpdateLancarFaltaFuncionario", {empresa, ana, "0"}, "[46050]"); },
       "Motivo de falta 0 não encontrado."},
      {"absence in company -1",
       [&] { return rest().Chamar("TdmServerFuncionarios", "UpdateLancarFaltaFuncionario", {"-1", ana, motivo}, "[46050]"); },
       "Empresa -1 não encontrada."},
      {"absence on 0001-01-01", [&] { return lancarFalta(R"(["0001-01-01"])"); }, "não é uma data válida"},
      {"absence on 0012-11-10", [&] { return lancarFalta(R"(["0012-11-10"])"); }, "não é uma data válida"},
      {"absence on 01/01/0001", [&] { return lancarFalta(R"(["01/01/0001"])"); }, "não é uma data válida"},
      {"absence on 2147483648", [&] { return lancarFalta("[2147483648]"); }, "não é uma data válida"},
      {"punch of an unknown employee",
       [&] { return InserirPontos(json::array({LinhaPonto(999999, "05/01/2026 08:00:00", nullptr, empresa_)})); },
       "Erro ao gravar registro de ponto."},
  };
  // Adds the row counts of the four tables in one query; RDB$DATABASE is Firebird's one-row system
  // table. Counts cannot be negative, so a sum of 0 means that all four are empty. The fixture
  // must therefore start without punches, absences or closings.
  const auto escritos = [&] {
    return Inteiro("SELECT (SELECT COUNT(*) FROM TFECHAMENTO_PONTO) + (SELECT COUNT(*) FROM TFALTAS_FUNCIONARIOS) + "
                   "(SELECT COUNT(*) FROM TPONTOS_FUNCIONARIOS) + (SELECT COUNT(*) FROM TPLANOS_FECHAMENTO_PONTO) "
                   "FROM RDB$DATABASE");
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const Resposta r = caso.chamar();
    EXPECT_EQ(r.status, 500) << r.corpo;
    // An empty expected message is found in any text, so for those cases the next check, that the
    // error is not empty, is the one that counts.
    EXPECT_NE(r.Erro().find(caso.mensagem), std::string::npos) << r.corpo;
    EXPECT_FALSE(r.Erro().empty());
    kvt::teste::ExpectSemTextoDoMotor(r);
    // Checked inside the loop so that the first case to fail here is the one that wrote. Rows are
    // not removed between cases, so the later ones would fail as well.
    EXPECT_EQ(escritos(), 0);
  }
  // Values within the bounds behave as before.
  EXPECT_EQ(fechar("01/01/2026", "31/01/2026", "31", "0,5").CorpoOuErro(), "[true]");
  // 46060 is 07/02/2026, outside the January period closed just above.
  EXPECT_EQ(lancarFalta("[46060]").CorpoOuErro(), "[true]");
  // ISO text is read year first: 2026-02-11, not the 20th of February 2011.
  EXPECT_EQ(lancarFalta(R"(["2026-02-11"])").CorpoOuErro(), "[true]");
  // The answer alone would not show which day was understood, so the stored date is read back. The
  // absence of 07/02 does not match, which leaves exactly one row.
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TFALTAS_FUNCIONARIOS WHERE DDATAFALTA_INICIAL = '2026-02-11'"), 1);
  // Counting both ends, 01/01/2026 to 01/01/2027 is 365 + 1 = 366 days, the longest period
  // accepted.
  EXPECT_EQ(rest()
                .Chamar("TdmServerFuncionarios", "GetRegistrosPonto",
                        {ana, horario, empresa, "01/01/2026", "01/01/2027"})
                .status,
            200);
}

// Every method of the area that takes a JSON body (InserirRegistrosPonto and the imports among
// them) refuses an object of very many names in time linear in its size.
TEST_F(PontoTest, AnObjectOfManyNamesIsRefusedInTimeLinearInItsSize) {
  // The test keeps no list of methods: it hands the helper the client and the fixture's module
  // registry. A result of 0 fails, so a run that covered nothing does not pass.
  EXPECT_GT(kvt::teste::ConferirCorposDeMuitosNomes(rest(), Modulos()), 0);
}

}  // namespace
}  // namespace kvt::people::testes

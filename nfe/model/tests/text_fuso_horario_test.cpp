// The UTC offset of NF-e date-times and its setting.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/types/date_time.h"
#include "nfe/model/text/fuso_horario.h"

namespace kvt::nfe {
namespace {

using core::DateTime;

// Noon is the default hour so that a row naming only a date stays clear of the clock changes
// around midnight.
DateTime Quando(int ano, int mes, int dia, int hora = 12, int minuto = 0) {
  return DateTime::FromParts({ano, mes, dia}, {hora, minuto, 0, 0});
}

TTimeZoneConf Conf(TTimeZoneModoDeteccao modo) {
  TTimeZoneConf conf;
  conf.SetModoDeteccao(modo);
  return conf;
}

// In this mode the answer depends on both state and date. AC, AM, RR and BA keep one offset all
// year, while SP, DF and MS gain an hour in the season. An empty code and "90" follow the season
// as SP does, but unknown codes such as "EX", "sp" or "A" get a fixed -03:00, even in January.
TEST(FusoPorEstado, OffsetDoEstadoNaData) {
  const TTimeZoneConf conf = Conf(tzEstado);
  struct Caso {
    const char* uf;
    DateTime quando;
    const char* esperado;
  };
  const Caso casos[] = {
      {"AC", Quando(2012, 1, 10), "-05:00"},
      {"AC", Quando(2012, 6, 10), "-05:00"},
      {"AM", Quando(2012, 1, 10), "-04:00"},
      {"AM", Quando(2012, 6, 10), "-04:00"},
      {"RR", Quando(2012, 1, 10), "-04:00"},
      {"MS", Quando(2012, 1, 10), "-03:00"},
      {"MS", Quando(2012, 6, 10), "-04:00"},
      {"SP", Quando(2012, 1, 10), "-02:00"},
      {"SP", Quando(2012, 6, 10), "-03:00"},
      {"SP", Quando(2012, 2, 20), "-02:00"},  // the week after Carnival Sunday
      {"SP", Quando(2012, 2, 26, 10), "-03:00"},
      {"SP", Quando(2011, 10, 16, 0), "-02:00"},
      {"SP", Quando(2011, 10, 15, 23, 59), "-03:00"},
      {"SP", Quando(2019, 1, 15), "-02:00"},
      {"SP", Quando(2019, 11, 20), "-03:00"},  // no daylight-saving time after its abolition
      {"SP", Quando(2024, 1, 15), "-03:00"},
      {"MS", Quando(2024, 1, 15), "-04:00"},
      {"BA", Quando(2012, 1, 10), "-03:00"},
      {"DF", Quando(2012, 1, 10), "-02:00"},
      {"90", Quando(2012, 1, 10), "-02:00"},
      {"91", Quando(2012, 6, 10), "-03:00"},
      {"", Quando(2012, 1, 10), "-02:00"},
      {"EX", Quando(2012, 1, 10), "-03:00"},
      {"sp", Quando(2012, 1, 10), "-03:00"},
      {"A", Quando(2012, 1, 10), "-03:00"},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(ObterFusoHorarioUF(conf, c.uf, c.quando), c.esperado)
        << "'" << c.uf << "' " << c.quando.Serial();
  }
}

// The zone's own rules at the document's date decide the offset, not the date of the test run. For
// the two odd local times in the table, the skipped one and the repeated one, the expected answer
// is the summer offset, -02:00.
TEST(FusoDoSistema, ZonaConfiguradaNaDataDoDocumento) {
  struct Caso {
    const char* zona;
    DateTime quando;
    const char* esperado;
  };
  const Caso casos[] = {
      {"America/Sao_Paulo", Quando(2012, 1, 10), "-02:00"},
      {"America/Sao_Paulo", Quando(2012, 6, 10), "-03:00"},
      {"America/Sao_Paulo", Quando(2024, 1, 10), "-03:00"},
      // 4 November 2018 00:30 never happened (clocks jumped to 01:00) and
      // 16 February 2019 23:30 happened twice.
      {"America/Sao_Paulo", Quando(2018, 11, 4, 0, 30), "-02:00"},
      {"America/Sao_Paulo", Quando(2019, 2, 16, 23, 30), "-02:00"},
      {"America/Sao_Paulo", Quando(2019, 2, 17, 0, 30), "-03:00"},
      {"America/Manaus", Quando(2012, 1, 10), "-04:00"},
      {"America/Rio_Branco", Quando(2024, 1, 10), "-05:00"},
      {"Asia/Kolkata", Quando(2024, 1, 10), "+05:30"},
      {"UTC", Quando(2024, 1, 10), "+00:00"},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(FusoHorarioDoSistema(c.zona, c.quando), c.esperado) << c.zona << " " << c.quando.Serial();
    TTimeZoneConf conf;
    conf.SetZona(c.zona);
    // The default mode ignores the state: "AC" would give -05:00 by state, yet the zone's offset
    // is expected.
    EXPECT_EQ(ObterFusoHorarioUF(conf, "AC", c.quando), c.esperado) << c.zona;
  }
  // The call without a date can be checked against a constant because this zone has no
  // daylight-saving time.
  EXPECT_EQ(FusoHorarioDoSistema("Asia/Kolkata"), "+05:30");
  EXPECT_THROW(FusoHorarioDoSistema("Marte/Olympus", Quando(2024, 1, 10)), std::invalid_argument);
}

TEST(TTimeZoneConf, ZonaPadraoEZonaDesconhecida) {
  TTimeZoneConf conf;
  EXPECT_EQ(conf.ModoDeteccao(), tzSistema);
  EXPECT_EQ(conf.Zona(), "America/Sao_Paulo");
  EXPECT_EQ(conf.TimeZoneStr(), "");
  // A rejected zone must leave the previous one in place, as the next check shows.
  EXPECT_THROW(conf.SetZona("America/Atlantida"), std::invalid_argument);
  EXPECT_EQ(conf.Zona(), "America/Sao_Paulo");
}

// Entering manual mode fills the text from the configured zone. The zone here has a constant
// offset, so "+05:30" holds on whatever day the test runs.
TEST(TTimeZoneConf, ModoManualPreencheEModosAutomaticosEsvaziam) {
  TTimeZoneConf conf;
  conf.SetZona("Asia/Kolkata");
  conf.SetModoDeteccao(tzManual);
  EXPECT_EQ(conf.TimeZoneStr(), "+05:30");
  conf.SetTimeZoneStr("-03:00");
  conf.SetModoDeteccao(tzManual);  // the same mode changes nothing
  EXPECT_EQ(conf.TimeZoneStr(), "-03:00");
  EXPECT_EQ(ObterFusoHorarioUF(conf, "AC", Quando(2012, 1, 10)), "-03:00");
  // Blank text is not an error in manual mode: it brings back the zone's offset instead of failing
  // the length check.
  conf.SetTimeZoneStr("   ");
  EXPECT_EQ(conf.TimeZoneStr(), "+05:30");

  // Automatic modes keep the text empty and drop whatever is assigned. Even "lixo" raises nothing
  // there, so the format is checked only in manual mode.
  for (const TTimeZoneModoDeteccao automatico : {tzSistema, tzEstado}) {
    TTimeZoneConf outra = conf;
    outra.SetModoDeteccao(automatico);
    EXPECT_EQ(outra.TimeZoneStr(), "");
    outra.SetTimeZoneStr("-03:00");
    EXPECT_EQ(outra.TimeZoneStr(), "");
    outra.SetTimeZoneStr("lixo");
    EXPECT_EQ(outra.TimeZoneStr(), "");
  }
  EXPECT_EQ(conf.ModoDeteccao(), tzManual);  // copies are independent values
  EXPECT_EQ(conf.TimeZoneStr(), "+05:30");
}

// The checks run in a fixed order, and the first to fail gives the message: length, sign, colon,
// hour, minute. "03:00 " has six characters, so it passes the length check and fails on its sign.
// Nothing is trimmed, so " -03:00" fails on length. Length is counted in characters, which lets a
// two-byte "é" or "±" reach the later checks. The hour limits depend on the sign: "+14:00" is
// stored but "-12:00" is refused.
TEST(TTimeZoneConf, ValidacaoDoTextoManual) {
  struct Caso {
    const char* valor;
    const char* mensagem;  // empty: stored
  };
  const Caso casos[] = {
      {"-03:00", ""},
      {"+14:00", ""},
      {"-11:59", ""},
      {"+00:00", ""},
      {"-0300", "Tamanho de TimeZone deve ser 6. Ex: -03:00"},
      {"-03:000", "Tamanho de TimeZone deve ser 6. Ex: -03:00"},
      {" -03:00", "Tamanho de TimeZone deve ser 6. Ex: -03:00"},
      {"03:00 ", "Primeiro caractere deve ser \"+,-\". Ex: -03:00"},
      {"\xC2\xB1" "03:00", "Primeiro caractere deve ser \"+,-\". Ex: -03:00"},
      {"-03-00", "Quarto caractere deve ser \":\". Ex: -03:00"},
      {"-12:00", "Hora deve estar entre -11 a +14. Ex: -03:00"},
      {"+15:00", "Hora deve estar entre -11 a +14. Ex: -03:00"},
      {"-1a:00", "Hora deve estar entre -11 a +14. Ex: -03:00"},
      {"- 3:00", "Hora deve estar entre -11 a +14. Ex: -03:00"},
      {"-03:60", "Minuto deve estar entre 0 a 59. Ex: -03:00"},
      {"-03:5x", "Minuto deve estar entre 0 a 59. Ex: -03:00"},
      {"-03:0\xC3\xA9", "Minuto deve estar entre 0 a 59. Ex: -03:00"},  // six characters, seven bytes
      {"-0\xC3\xA9:00", "Hora deve estar entre -11 a +14. Ex: -03:00"},
  };
  for (const Caso& c : casos) {
    TTimeZoneConf conf = Conf(tzManual);
    // Manual mode has to be set before this, as the automatic modes would discard the text. The
    // known value lets the last check of the loop prove that a refused text changes nothing.
    conf.SetTimeZoneStr("+01:00");
    const std::string mensagem = c.mensagem;
    if (mensagem.empty()) {
      conf.SetTimeZoneStr(c.valor);
      EXPECT_EQ(conf.TimeZoneStr(), c.valor);
      continue;
    }
    try {
      conf.SetTimeZoneStr(c.valor);
      // This records a failure without leaving the loop, so the remaining rows still run.
      ADD_FAILURE() << "aceitou " << c.valor;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), mensagem) << c.valor;
    }
    EXPECT_EQ(conf.TimeZoneStr(), "+01:00") << c.valor;
  }
}

}  // namespace
}  // namespace kvt::nfe

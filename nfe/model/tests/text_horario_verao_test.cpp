// The calendar of the Brazilian daylight-saving seasons.

#include <gtest/gtest.h>

#include "core/types/date_time.h"
#include "nfe/model/text/data_hora.h"

namespace kvt::nfe {
namespace {

using core::DateTime;

DateTime Data(int ano, int mes, int dia) { return DateTime::FromDate(ano, mes, dia); }

TEST(Calendario, PascoaECarnaval) {
  struct Caso {
    int ano;
    DateTime pascoa;
    DateTime carnaval;
  };
  const Caso casos[] = {
      {2019, Data(2019, 4, 21), Data(2019, 3, 5)},
      {2012, Data(2012, 4, 8), Data(2012, 2, 21)},
      {2024, Data(2024, 3, 31), Data(2024, 2, 13)},
      {2008, Data(2008, 3, 23), Data(2008, 2, 5)},
      {2000, Data(2000, 4, 23), Data(2000, 3, 7)},
      // The years where the short form of Gauss's rule gives 25 or 26 April.
      {1981, Data(1981, 4, 19), Data(1981, 3, 3)},
      {2049, Data(2049, 4, 18), Data(2049, 3, 2)},
      {2076, Data(2076, 4, 19), Data(2076, 3, 3)},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(DomingoDePascoa(c.ano), c.pascoa) << c.ano;
    EXPECT_EQ(TercaDeCarnaval(c.ano), c.carnaval) << c.ano;
  }
}

TEST(Calendario, TerceiroDomingo) {
  EXPECT_EQ(TerceiroDomingoDoMes(2011, 10), Data(2011, 10, 16));
  EXPECT_EQ(TerceiroDomingoDoMes(2017, 10), Data(2017, 10, 15));  // the month begins on a Sunday
  EXPECT_EQ(TerceiroDomingoDoMes(2012, 2), Data(2012, 2, 19));
  EXPECT_EQ(TerceiroDomingoDoMes(2014, 2), Data(2014, 2, 16));  // the month begins on a Saturday
}

TEST(Calendario, FimAdiadoQuandoCaiNoDomingoDeCarnaval) {
  struct Caso {
    int ano;
    DateTime fim;
  };
  const Caso casos[] = {
      {2012, Data(2012, 2, 26)},  // 19 February 2012 was Carnival Sunday
      {2015, Data(2015, 2, 22)},  // and 15 February 2015
      {2023, Data(2023, 2, 26)},  // the dates are computed for any year
      {2011, Data(2011, 2, 20)}, {2019, Data(2019, 2, 17)},
  };
  for (const Caso& c : casos) EXPECT_EQ(FimHorarioVerao(c.ano), c.fim) << c.ano;
  EXPECT_EQ(InicioHorarioVerao(2011), Data(2011, 10, 16));
}

TEST(EmHorarioDeVerao, LimitesDaTemporada) {
  struct Caso {
    const char* uf;
    DateTime quando;
    bool esperado;
  };
  const Caso casos[] = {
      {"SP", Data(2011, 10, 15) + 0.99999, false},
      {"SP", Data(2011, 10, 16), true},
      {"SP", Data(2012, 1, 10), true},
      {"SP", Data(2012, 2, 20), true},
      {"SP", Data(2012, 2, 26), true},  // the end counts at 00:00:00 exactly
      {"SP", Data(2012, 2, 26) + DateTime::kSecond, false},
      {"SP", Data(2012, 6, 1), false},
      {"SP", Data(2015, 2, 20), true},
      {"SP", Data(2015, 2, 23), false},
      // The last season ran from October 2018 to February 2019.
      {"SP", Data(2019, 1, 15), true},
      {"SP", Data(2019, 2, 17), true},
      {"SP", Data(2019, 2, 18), false},
      {"SP", Data(2019, 10, 20), false},
      {"SP", Data(2020, 1, 15), false},
      {"SP", Data(2024, 12, 25), false},
      // Only whole abbreviations of the states that changed their clocks.
      {"MS", Data(2012, 1, 10), true},
      {"BA", Data(2012, 1, 10), false},
      {"AM", Data(2012, 1, 10), false},
      {"sp", Data(2012, 1, 10), false},
      {"S", Data(2012, 1, 10), false},
      {"", Data(2012, 1, 10), false},
      {"SP.RJ", Data(2012, 1, 10), false},
      {"SP", Data(1, 1, 5), false},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(EmHorarioDeVerao(c.uf, c.quando), c.esperado) << c.uf << " " << c.quando.Serial();
  }
}

}  // namespace
}  // namespace kvt::nfe

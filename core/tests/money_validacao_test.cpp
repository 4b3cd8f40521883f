// The checks of a business argument's meaning.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "core/errors/excecoes_web_service.h"
#include "core/money/validacao_valores.h"
#include "core/types/date_time.h"

namespace kvt::core {
namespace {

// Runs a check and returns the message of its refusal, or an empty string if it accepted. Only
// TExcecoesWebService is caught, so an exception of an unrelated type escapes and fails the test.
std::string Recusa(const std::function<void()>& verificar) {
  try {
    verificar();
  } catch (const TExcecoesWebService& e) {
    return e.what();
  }
  return {};
}

// The expected texts fix which rule answers: NaN and infinity are refused as not being numbers,
// before any limit applies. Amounts are judged after rounding to cents, so 0.004 becomes zero and
// is refused, while 0.005 becomes one cent and passes. The name given by the caller opens each
// message.
TEST(ValidacaoValoresTest, AmountsQuantitiesAndRangesRefuseWhatNoBusinessMeans) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Caso {
    const char* what;
    std::function<void()> verificar;
    const char* mensagem;  // empty: accepted
  };
  const Caso casos[] = {
      {"positive amount", [] { ExigirValorPositivo(0.01, "O valor"); }, ""},
      {"zero amount", [] { ExigirValorPositivo(0, "O valor"); }, "O valor deve ser maior que zero."},
      {"negative amount", [] { ExigirValorPositivo(-10, "O valor"); }, "O valor deve ser maior que zero."},
      {"NaN", [&] { ExigirValorPositivo(nan, "O valor"); }, "O valor não é um número válido."},
      {"infinity", [&] { ExigirValorNaoNegativo(inf, "O valor"); }, "O valor não é um número válido."},
      {"huge amount", [] { ExigirValorPositivo(1e300, "O valor"); },
       "O valor passa do máximo permitido (999.999.999.999,99)."},
      {"largest amount", [] { ExigirValorPositivo(kValorMaximo, "O valor"); }, ""},
      {"below half a cent", [] { ExigirValorPositivo(0.004, "O valor"); }, "O valor deve ser maior que zero."},
      {"half a cent", [] { ExigirValorPositivo(0.005, "O valor"); }, ""},
      {"own words for zero", [] { CentavosPositivos(0.004, "O valor", "O valor deve ser maior que 0."); },
       "O valor deve ser maior que 0."},
      {"zero allowed", [] { ExigirValorNaoNegativo(0, "A tarifa"); }, ""},
      {"negative not", [] { ExigirValorNaoNegativo(-0.01, "A tarifa"); }, "A tarifa não pode ser negativo(a)."},
      {"quantity", [] { ExigirQuantidadePositiva(-4, "A quantidade"); }, "A quantidade deve ser maior que zero."},
      {"huge quantity", [] { ExigirQuantidadePositiva(1e308, "A quantidade"); },
       "A quantidade passa do máximo permitido (999.999.999)."},
      {"discount", [] { ExigirFaixa(250, 0, 100, "O desconto"); }, "O desconto deve estar entre 0 e 100."},
      {"discount edge", [] { ExigirFaixa(100, 0, 100, "O desconto"); }, ""},
  };
  for (const Caso& k : casos) {
    // Adds the case's name to a failure, since many cases share the same expected text.
    SCOPED_TRACE(k.what);
    EXPECT_EQ(Recusa(k.verificar), k.mensagem);
  }
}

// The amount is checked as it is stored: in whole cents.
TEST(ValidacaoValoresTest, AnAmountIsRoundedToTheCentBeforeItIsChecked) {
  // 2.675 is stored as a double slightly under the half, yet it must count as 268 cents; the
  // decimal as written decides, not its binary value.
  EXPECT_EQ(CentavosPositivos(10.005, "O valor"), 1001);
  EXPECT_EQ(CentavosPositivos(2.675, "O valor"), 268);
  EXPECT_EQ(CentavosPositivos(kValorMaximo, "O valor"), 99999999999999);
}

TEST(ValidacaoValoresTest, DatesAndPeriodsStayWithinWhatARequestMayAsk) {
  const DateTime inicio = DateTime::FromDate(2026, 1, 1);
  EXPECT_EQ(Recusa([&] { ExigirDataValida(inicio, "A data"); }), "");
  // The argument is a serial in days, so this lies far before 1900.
  EXPECT_EQ(Recusa([] { ExigirDataValida(DateTime(-1e9), "A data"); }),
            "A data não é uma data válida (de 01/01/1900 a 31/12/2199).");
  EXPECT_EQ(Recusa([] { ExigirDataValida(DateTime::FromDate(2300, 1, 1), "A data"); }),
            "A data não é uma data válida (de 01/01/1900 a 31/12/2199).");
  // The upper limit covers the whole last day: 0.99 of a day is 23:45:36 and is still accepted.
  EXPECT_EQ(Recusa([] { ExigirDataValida(DateTime::FromDate(2199, 12, 31) + 0.99, "A data"); }), "");
  // The limit applies to the difference between the dates, not to the count of days including both
  // ends. From 01/01/2026, adding 366 gives 02/01/2027 and passes; one day more is refused.
  EXPECT_EQ(Recusa([&] { ExigirPeriodo(inicio, inicio + 366, 366, "O período"); }), "");
  EXPECT_EQ(Recusa([&] { ExigirPeriodo(inicio, inicio + 367, 366, "O período"); }),
            "O período de 01/01/2026 a 03/01/2027 passa do limite de 366 dias.");
  // A reversed period gets its own message, as its negative length would never exceed the limit.
  EXPECT_EQ(Recusa([&] { ExigirPeriodo(inicio + 1, inicio, 366, "O período"); }),
            "O período: a data inicial (02/01/2026) é posterior à final (01/01/2026).");
}

// The result is a double again and is compared exactly. Negative amounts mirror positive ones, and
// -8320.6875 is no tie: 832068.75 cents goes to the nearer 832069.
TEST(ValidacaoValoresTest, CentsRoundHalfAwayFromZeroAsTheDecimalReads) {
  EXPECT_EQ(ArredondarCentavos(2.675), 2.68);
  EXPECT_EQ(ArredondarCentavos(-2.675), -2.68);
  EXPECT_EQ(ArredondarCentavos(15.6317161667), 15.63);
  EXPECT_EQ(ArredondarCentavos(-8320.6875), -8320.69);
}

}  // namespace
}  // namespace kvt::core

// The business clock: an instant is expressed in the configured zone,
// never in the machine's, with that zone's rules at that date.

#include "core/context/fuso_horario_negocio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

namespace kvt::core {
namespace {

using std::chrono::sys_days;

class FusoHorarioNegocioTest : public ::testing::Test {
 protected:
  void TearDown() override { DefinirFusoHorarioNegocio(kFusoHorarioPadrao); }

  // 2026-12-16T05:32:29.250Z, an instant as a server in UTC reads it.
  static std::chrono::system_clock::time_point Instante() {
    using namespace std::chrono;
    return sys_days{year{2026} / December / 16} + hours{5} + minutes{32} + seconds{29} + milliseconds{250};
  }
};

TEST_F(FusoHorarioNegocioTest, AnInstantIsTheConfiguredZonesWallClock) {
  struct Caso {
    const char* zona;
    DateTime esperado;
  };
  const Caso casos[] = {
      {"America/Sao_Paulo", DateTime::FromParts({2026, 12, 16}, {2, 32, 29, 250})},
      {"America/Manaus", DateTime::FromParts({2026, 12, 16}, {1, 32, 29, 250})},
      {"UTC", DateTime::FromParts({2026, 12, 16}, {5, 32, 29, 250})},
      {"Asia/Tokyo", DateTime::FromParts({2026, 12, 16}, {14, 32, 29, 250})},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.zona);
    DefinirFusoHorarioNegocio(caso.zona);
    EXPECT_EQ(FusoHorarioNegocio(), caso.zona);
    EXPECT_EQ(NoFusoHorarioNegocio(Instante()), caso.esperado);
  }
}

TEST_F(FusoHorarioNegocioTest, TheDefaultIsSaoPauloWithItsOldSummerTime) {
  EXPECT_EQ(FusoHorarioNegocio(), "America/Sao_Paulo");
  // Brazil kept summer time until February 2019: -02:00 then.
  using namespace std::chrono;
  const auto verao = sys_days{year{2018} / December / 16} + hours{5};
  EXPECT_EQ(NoFusoHorarioNegocio(verao), DateTime::FromParts({2018, 12, 16}, {3, 0, 0, 0}));
}

TEST_F(FusoHorarioNegocioTest, AnUnknownZoneIsRefusedAndChangesNothing) {
  DefinirFusoHorarioNegocio("Asia/Tokyo");
  try {
    DefinirFusoHorarioNegocio("America/Atlantida");
    FAIL() << "no error";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Fuso horário desconhecido: America/Atlantida");
  }
  EXPECT_EQ(FusoHorarioNegocio(), "Asia/Tokyo");
}

}  // namespace
}  // namespace kvt::core

/*
 * Checks that Format fills printf-like directives with decimal commas, and that missing or
 * mismatched arguments do not make it fail.
 */
#include <gtest/gtest.h>

#include "core/text/format.h"

namespace kvt::core {
namespace {

TEST(FormatTest, Directives) {
  EXPECT_EQ(Format("O usuário %s (IP %s) conectou", "ana", "127.0.0.1"), "O usuário ana (IP 127.0.0.1) conectou");
  EXPECT_EQ(Format("ID: %d", 42), "ID: 42");
  // Without a precision %f gives two decimals. Halves round away from zero: 0.125 becomes 0,13 and
  // 2.5 becomes 3.
  EXPECT_EQ(Format("Duração de %f segundos", 0.125), "Duração de 0,13 segundos");
  EXPECT_EQ(Format("%.3f|%.0f", 2.0, 2.5), "2,000|3");
  EXPECT_EQ(Format("100%% pronto"), "100% pronto");
}

TEST(FormatTest, OutsideTextIsOnlyAnArgument) {
  const std::string outside = "50% off %s %d";
  EXPECT_EQ(Format("erro: %s", outside), "erro: 50% off %s %d");
}

TEST(FormatTest, MissingAndMismatchedArguments) {
  EXPECT_EQ(Format("a %s b %d c"), "a  b  c");
  EXPECT_EQ(Format("%d", 2.6), "3");
  EXPECT_EQ(Format("%s", 7), "7");
  EXPECT_EQ(Format("%x %"), "%x %");
}

}  // namespace
}  // namespace kvt::core

// Delimited text as the public code lists ship it: quoted fields hold the
// separator, line breaks and doubled quotes.

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/text/csv.h"

namespace kvt::core {
namespace {

TEST(CsvTest, QuotedFieldsKeepSeparatorsLineBreaksAndQuotes) {
  const std::vector<RegistroCsv> registros = LerCsv(
      "codigo;descricao\r\n"
      "1;\"Produção; de gás\"\n"
      "2;\"Uma linha\nem duas\"\n"
      "3;\"Dito \"\"assim\"\"\"\n"
      "\n"
      "4;\n",
      ';');
  const std::vector<RegistroCsv> esperado = {{"codigo", "descricao"},
                                             {"1", "Produção; de gás"},
                                             {"2", "Uma linha\nem duas"},
                                             {"3", "Dito \"assim\""},
                                             {"4", ""}};
  EXPECT_EQ(registros, esperado);
  EXPECT_EQ(LerCsv("a;b", ';'), (std::vector<RegistroCsv>{{"a", "b"}}));
  EXPECT_THROW(LerCsv("1;\"sem fim\n", ';'), std::runtime_error);
}

}  // namespace
}  // namespace kvt::core

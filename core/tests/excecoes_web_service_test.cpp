#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/errors/excecoes_web_service.h"

namespace kvt::core {
namespace {

TEST(ExcecoesWebServiceTest, PatternQuotesBecomeApostrophesArgumentsKeepTheirs) {
  const TExcecoesWebService e("A classe \"%s\" não existe.", "T\"X");
  EXPECT_STREQ(e.what(), "A classe 'T\"X' não existe.");
  const auto body = nlohmann::json::parse(e.Json());
  ASSERT_EQ(body.size(), 1u);
  EXPECT_EQ(body["erro"], "A classe 'T\"X' não existe.");
}

TEST(ExcecoesWebServiceTest, PercentSignsAfterFormattingStayAsTheyAre) {
  const TExcecoesWebService e("Desconto de %s inválido.", "10%");
  EXPECT_STREQ(e.what(), "Desconto de 10% inválido.");
  EXPECT_EQ(CorpoErroJson(std::string("\xff", 1)), "{\"erro\":\"\xEF\xBF\xBD\"}");
}

}  // namespace
}  // namespace kvt::core

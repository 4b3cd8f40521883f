#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <any>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/errors/excecoes_web_service.h"
#include "core/errors/mensagem_excecao.h"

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

// what() ends at the first NUL: one an argument still carries is shown,
// so the rest of the message is not lost.
TEST(ExcecoesWebServiceTest, ANulInAnArgumentDoesNotCutTheMessage) {
  const std::string nome("nome\0quebrado", 13);
  EXPECT_EQ(MensagemDaExcecao(TExcecoesWebService("A tabela %s não existe.", nome)),
            "A tabela nome[caractere nulo]quebrado não existe.");
}

// A client reads our own messages as they are; what the C++ library or a
// JSON parser writes becomes a sentence of ours.
TEST(ExcecoesWebServiceTest, OnlyOurOwnMessagesReachAClient) {
  EXPECT_EQ(MensagemDaExcecao(TExcecoesWebService("Conta %d não encontrada.", 5)), "Conta 5 não encontrada.");
  EXPECT_EQ(MensagemDaExcecao(std::runtime_error("Cheque 3 não encontrado.")), "Cheque 3 não encontrado.");
  std::string texto;
  try {
    static_cast<void>(std::vector<int>{}.at(3));
  } catch (const std::out_of_range& e) {
    texto = MensagemDaExcecao(e);
  }
  EXPECT_EQ(texto, "Erro interno do servidor.");
  try {
    static_cast<void>(std::any_cast<int>(std::any(std::string("x"))));
  } catch (const std::bad_any_cast& e) {
    texto = MensagemDaExcecao(e);
  }
  EXPECT_EQ(texto, "Erro interno do servidor.");
  try {
    static_cast<void>(std::stoi("x"));
  } catch (const std::invalid_argument& e) {
    texto = MensagemDaExcecao(e);
  }
  EXPECT_EQ(texto, "Um número informado não é válido ou está fora da faixa aceita.");
}

}  // namespace
}  // namespace kvt::core

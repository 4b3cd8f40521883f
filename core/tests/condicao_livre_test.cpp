#include <gtest/gtest.h>

#include "core/errors/excecoes_web_service.h"
#include "core/sql/condicao_livre.h"

namespace kvt::core {
namespace {

TEST(CondicaoLivreTest, PlainConditionsPass) {
  for (const char* ok : {
           "TDESCRICAO LIKE 'MAR%'",
           "(A.NVALOR >= 10.5 AND A.NVALOR < 20) OR NOT LATIVO = 'F'",
           "UPPER(TNOME) CONTAINING 'JOSÉ' AND DDATA BETWEEN :INI AND :FIM",
           "NCHEMPRESA IN (1, 2, 3) AND TOBS IS NOT NULL",
           "TNOME STARTING WITH 'O''BRIEN'",
           "COALESCE(NVALOR, 0) <> 0 AND EXTRACT(YEAR FROM DDATA) = 2024",
           "",
       }) {
    EXPECT_EQ(MotivoCondicaoInvalida(ok), "") << ok;
  }
}

TEST(CondicaoLivreTest, AnythingBeyondAConditionIsRefused) {
  for (const char* bad : {
           "1=1; DELETE FROM TUSUARIOS",
           "CHAVE = 1 -- comentário",
           "CHAVE = 1 /* x */",
           "CHAVE IN (SELECT CHAVE FROM TUSUARIOS)",
           "CHAVE = 1 UNION SELECT TCHAVEACESSO FROM TUSUARIOS",
           "EXISTS (SELECT 1 FROM RDB$DATABASE)",
           "TNOME = 'aberto",
           "(CHAVE = 1",
           "CHAVE = 1)",
           "\"TUSUARIOS\".CHAVE = 1",
           "GEN_ID(GNUSUARIOS, 1) > 0",
           "MINHA_UDF(CHAVE) = 1",
           "CHAVE = 1 ` x",
       }) {
    EXPECT_NE(MotivoCondicaoInvalida(bad), "") << bad;
  }
  EXPECT_THROW(ValidarCondicaoLivre("1=1; DROP TABLE X"), TExcecoesWebService);
}

}  // namespace
}  // namespace kvt::core

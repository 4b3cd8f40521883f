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
           "TNOME = q'{O'Brien}' OR TNOME = Q'<a(b)>' OR TNOME = q'!x!'",
           "TNOME = _UTF8'José' AND NVALOR > 1.5e3 AND NVALOR < .5 AND CHAVE <> 0x1F",
           "TNOME = 'a -- b /* c */' AND TOBS = x'4142'",
           "DDATA >= :INI AND (DDATA <= :FIM)",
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

// The engine ends q'<...>' at ">'" whatever quotes it holds: a checker that
// reads it as plain quotes sees the words after it as the inside of a
// literal. Each of these hides a sub-select or a generator so.
TEST(CondicaoLivreTest, QuoteFormsOfTheEngineHideNothing) {
  for (const char* bad : {
           "TDESCRICAO = q'<'>' OR (1 IN (SELECT 1 FROM TUSUARIOS)) OR TDESCRICAO = q'<'>'",
           "TDESCRICAO = q'('),' OR GEN_ID(GNANEXOS, 5000) > 0 OR TDESCRICAO = q'(')'",
           "TDESCRICAO = Q'['] OR EXISTS (SELECT 1 FROM RDB$DATABASE) OR TDESCRICAO = Q'[']'",
           "TDESCRICAO = q'{'}' OR 1 = (SELECT 1 FROM RDB$DATABASE) OR TDESCRICAO = q'{'}'",
           "TDESCRICAO = q'#'#' OR GEN_ID(GNANEXOS, 1) = 0 OR TDESCRICAO = q'#'#'",
           // Ends the engine reads otherwise than the first closing mark.
           "TDESCRICAO = q'{a}b}' OR 1 = 1",
           "TDESCRICAO = q'{a}}' OR 1 = 1",
           "TDESCRICAO = q' a ' OR 1 = 1",
           "TDESCRICAO = q'x'",
           // Quotes the placeholder reading misreads, around a parameter.
           // (the engine gets "Y = ? OR GEN_ID(G, 1) = 0 OR Z = q'<'>'")
           "Y = :P' OR GEN_ID(G, 1) = 0 OR Z = q'<'>'",
           "TDESCRICAO = :P'\tOR\t1\tIN\t(SELECT\t1\tFROM\tRDB$DATABASE)\tOR\t'a'='a'",
           // Quoted names, introducers without a literal, control characters.
           "\"GEN_ID\"(G, 1) = 0",
           "_UTF8 = 1",
           "TNOME = 'a'\x01 OR 1 = 1",
           "TNOME = x'4G'",
           "CHAVE = 1ABC",
           "CHAVE = 1 /* aberto",
       }) {
    EXPECT_NE(MotivoCondicaoInvalida(bad), "") << bad;
  }
}

TEST(CondicaoLivreTest, ARefusedColumnIsRefusedWhereverTheEngineReadsIt) {
  const ColunaRecusada secreta = [](std::string_view nome) { return nome == "TSEGREDO"; };
  for (const char* bad : {"TSEGREDO = 1", "A.TSEGREDO STARTING WITH '$'", "X = q'{'}' OR tsegredo > '' OR X = q'{'}'"}) {
    EXPECT_THROW(ValidarCondicaoLivre(bad, secreta), TExcecoesWebService) << bad;
  }
  EXPECT_NO_THROW(ValidarCondicaoLivre("X = 'TSEGREDO' AND Y = q'{TSEGREDO}'", secreta));
}

}  // namespace
}  // namespace kvt::core

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors/excecoes_web_service.h"
#include "core/params/parametros.h"
#include "core/sql/condicao_livre.h"
#include "core/sql/lexico_sql.h"

namespace kvt::core {
namespace {

// No column known by name, but DDATA and DDH are the date columns: the
// texts compared with anything else keep any form.
RegrasCondicao RegrasComTipos() {
  RegrasCondicao regras;
  regras.temporal = [](std::string_view nome) { return nome == "DDATA" || nome == "DDH"; };
  return regras;
}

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
    EXPECT_EQ(MotivoCondicaoInvalida(ok, RegrasComTipos()), "") << ok;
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
           // A quote glued to a parameter's name: once a placeholder
           // reading took it into the name and so hid what follows.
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
  RegrasCondicao regras = RegrasComTipos();
  regras.recusada = secreta;
  EXPECT_EQ(MotivoCondicaoInvalida("X = 'TSEGREDO' AND Y = q'{TSEGREDO}'", regras), "");
}

// Columns as a catalogue knows them, for the rules that take every other
// word for the engine's.
RegrasCondicao RegrasComCatalogo() {
  RegrasCondicao regras;
  regras.conhecida = [](std::string_view nome) {
    for (const char* coluna : {"CHAVE", "TDESCRICAO", "DDATA", "NVALOR"}) {
      if (nome == coluna) return true;
    }
    return false;
  };
  regras.temporal = [](std::string_view nome) { return nome == "DDATA"; };
  regras.agora = DateTime::FromParts({2024, 3, 5}, {22, 30, 15, 250});
  return regras;
}

// The reason CondicaoParaMotor refuses a condition (the clock words
// replaced first), or empty.
std::string CondicaoParaMotorMotivo(const std::string& condicao, const RegrasCondicao& regras) {
  try {
    (void)CondicaoParaMotor(condicao, regras);
    return {};
  } catch (const TExcecoesWebService& e) {
    return e.what();
  }
}

std::string Repetir(std::string_view pedaco, int vezes) {
  std::string texto;
  for (int i = 0; i < vezes; ++i) texto += pedaco;
  return texto;
}

// Shapes the engine parses by deep recursion or runs without end, and words
// outside the allowlist: each refused with the reason.
TEST(CondicaoLivreTest, SizeDepthOperatorsAndWordsAreBounded) {
  struct Caso {
    std::string condicao;
    const char* motivo;
  };
  const Caso casos[] = {
      {"TDESCRICAO = 1" + Repetir("||1", 7000), "mais de 8000 bytes"},
      {"CHAVE = 1" + Repetir("+1", 501), "mais de 500 operadores"},
      {"CHAVE IN (1" + Repetir(",1", 500) + ")", "mais de 500 operadores"},
      {Repetir("NOT ", 501) + "CHAVE = 1", "mais de 500 operadores"},
      {Repetir("(", 15000) + "1=1" + Repetir(")", 15000), "mais de 8000 bytes"},
      {Repetir("(", 33) + "1=1" + Repetir(")", 33), "mais de 32 parênteses"},
      {Repetir("ABS(", 33) + "1" + Repetir(")", 33) + " = 1", "mais de 32 parênteses"},
      {Repetir("ABS(", 30000) + "1" + Repetir(")", 30000) + " = 1", "mais de 8000 bytes"},
      // Glued signs nest in the engine one inside the other: each counts.
      {"CHAVE = " + Repetir("-+", 3990) + "1", "mais de 500 operadores"},
      {"CHAVE = " + Repetir("+", 500) + "1", "mais de 500 operadores"},
      {"CHAVE = 1" + Repetir("||-", 251), "mais de 500 operadores"},
      {"'" + std::string(64, 'a') + "' SIMILAR TO '(a|aa)*b'", "a palavra SIMILAR"},
      {"CASE WHEN CHAVE = 1 THEN 1 END = 1", "a palavra CASE"},
      {"TDESCRICAO COLLATE UNICODE_CI = 'x'", "a palavra COLLATE"},
      {"CURRENT_USER = 'SYSDBA'", "a palavra CURRENT_USER"},
      {"RDB$DB_KEY IS NOT NULL", "a palavra RDB$DB_KEY"},
      {"U.RDB$DB_KEY IS NOT NULL", "a palavra RDB$DB_KEY"},
      {"U.NAOEXISTE = 1", "a palavra NAOEXISTE"},
      {"LOCALTIMESTAMP > DDATA", "a palavra LOCALTIMESTAMP"},
      {"DDATA = 'TODAY'", "lido como data ou hora"},
      {"DDATA < CAST(' now ' AS TIMESTAMP)", "lido como data ou hora"},
      {"DDATA = q'{Tomorrow}'", "lido como data ou hora"},
      {"DDATA = CAST(x'4E4F57' AS DATE)", "lido como data ou hora"},
      // A text computed from pieces may spell the clock too.
      {"DDATA < CAST('N'||'OW' AS TIMESTAMP)", "a conversão para TIMESTAMP só aceita um texto literal"},
      {"DDATA < CAST(UPPER('n')||'ow' AS TIMESTAMP)", "a conversão para TIMESTAMP"},
      {"DDATA = cast(TDESCRICAO as date)", "a conversão para DATE"},
      {"CAST(CAST(TDESCRICAO AS VARCHAR(9)) AS TIME) = TIME '10:00'", "a conversão para TIME"},
      {"DDATA = CAST(_UTF8'TO' || 'DAY' AS DATE)", "a conversão para DATE"},
  };
  const RegrasCondicao regras = RegrasComCatalogo();
  for (const Caso& c : casos) {
    const std::string motivo = MotivoCondicaoInvalida(c.condicao, regras);
    EXPECT_NE(motivo.find(c.motivo), std::string::npos) << c.condicao.substr(0, 80) << ": " << motivo;
  }
  // At the bounds, and the conditions clients send, still pass.
  for (const std::string& ok : {
           "CHAVE = 1" + Repetir("+1", 499),
           Repetir("(", 32) + "1=1" + Repetir(")", 32),
           std::string("U.TDESCRICAO STARTING WITH 'Tol' AND EXTRACT(YEAR FROM DDATA) = 2024 AND NVALOR IS NOT NULL"),
           std::string("DDATA BETWEEN CAST('2024-01-01' AS DATE) AND :FIM OR TDESCRICAO = 'now is the time'"),
           std::string("DDATA > CAST(_UTF8'2024-01-01 10:00' AS TIMESTAMP) AND CAST(NVALOR AS VARCHAR(20)) <> ''"),
           std::string("CAST(NULL AS DATE) IS NULL AND TDESCRICAO <> 'a' || 'b' AND NVALOR >= -1 AND NVALOR <> -+1"),
           "CHAVE = " + Repetir("+-", 249) + "1",
           "CHAVE >= 1" + Repetir(" OR CHAVE <> 1", 249),
       }) {
    EXPECT_EQ(MotivoCondicaoInvalida(ok, regras), "") << ok.substr(0, 80);
  }
}

TEST(CondicaoLivreTest, TheEnginesClockWordsBecomeTheBusinessClock) {
  const RegrasCondicao regras = RegrasComCatalogo();
  EXPECT_EQ(CondicaoParaMotor("DDATA = CURRENT_DATE AND TDESCRICAO <> 'CURRENT_DATE'", regras),
            "DDATA = DATE '2024-03-05' AND TDESCRICAO <> 'CURRENT_DATE'");
  EXPECT_EQ(CondicaoParaMotor("DDATA < current_timestamp OR CURRENT_TIME > TIME '22:00'", regras),
            "DDATA < TIMESTAMP '2024-03-05 22:30:15.250' OR TIME '22:30:15.250' > TIME '22:00'");
  EXPECT_EQ(CondicaoParaMotor("CHAVE = 1", regras), "CHAVE = 1");
  EXPECT_THROW(CondicaoParaMotor("DDATA < CURRENT_TIMESTAMP(3)", regras), TExcecoesWebService);
  EXPECT_THROW(CondicaoParaMotor("NAOEXISTE = CURRENT_DATE", regras), TExcecoesWebService);
}

// The engine reads its clock in texts with a sign after the word and in
// every spelling of a literal: wherever a literal becomes a date or time it
// is taken only as digits and separators, and a text compared with text
// keeps any form.
TEST(CondicaoLivreTest, ATextReadAsADateIsTakenOnlyInAStrictForm) {
  const RegrasCondicao regras = RegrasComCatalogo();
  for (const char* relogio : {"'NOW.'",       "'NOW,'",          "'now;'",        "'TODAY.'",   "'TOMORROW/'",
                              "'Yesterday-'", "' NOW '",         "x'4E4F572E'",   "q'{NOW.}'",  "Q'<today,>'",
                              "_UTF8'NOW.'",  "_UTF8 x'4E4F57'", "'10-MAR-2024'", "''",         "'2024-01-01T10:00'",
                              "'TODAY'",      "'today'",         "x'544F444159'", "q'{TODAY}'", "_UTF8'TODAY'"}) {
    const std::string r = relogio;
    for (const std::string& condicao : {
             "DDATA > " + r,
             "DDATA BETWEEN '2024-01-01' AND " + r,
             "DDATA IN ('2024-01-01', " + r + ")",
             "CAST(" + r + " AS TIMESTAMP) > DDATA",
             "CAST(" + r + " AS DATE) IS NOT NULL",
             "TIMESTAMP " + r + " > CURRENT_TIMESTAMP - 1",
             "DATE " + r + " = DDATA",
             "CURRENT_DATE = " + r,
             "COALESCE(DDATA, " + r + ") < DDATA",
             "(DDATA) = (" + r + ")",
             "DATEADD(DAY, 1, " + r + ") > DDATA",
             "EXTRACT(DAY FROM " + r + ") = 1",
             "CHAVE = 1 AND NOT DDATA < " + r + " OR CHAVE = 2",
             "A.DDATA >= " + r,
             // A NOT inside a comparison negates its operator and ends nothing.
             "DDATA NOT IN (" + r + ")",
             "DDATA NOT IN (" + r + ", '2024-01-01')",
             "DDATA NOT BETWEEN " + r + " AND '2024-01-31'",
             "DDATA NOT BETWEEN 'YESTERDAY' AND " + r,
             r + " NOT IN (CURRENT_DATE)",
             r + " NOT BETWEEN DDATA AND CURRENT_DATE",
             "CHAVE = 1 OR NOT (DDATA NOT IN (" + r + "))",
             "NOT " + r + " = DDATA",
         }) {
      EXPECT_NE(CondicaoParaMotorMotivo(condicao, regras).find("lido como data ou hora"), std::string::npos)
          << condicao;
    }
  }
  for (const char* ok : {
           "DDATA > '2024-01-01' AND DDATA < '10.03.2024 14:30:00' AND DDATA <> '03/10/2024'",
           "DDATA BETWEEN DATE '2024-01-01' AND TIMESTAMP '2024-01-31 23:59:59.999'",
           "CAST(x'323032342D30312D3031' AS DATE) = DDATA AND CAST(q'{10:00}' AS TIME) IS NOT NULL",
           "DDATA = CURRENT_DATE AND TDESCRICAO = 'NOW.' AND TDESCRICAO <> 'today'",
           "(TDESCRICAO = 'NOW' OR DDATA > '2024-01-01') AND TDESCRICAO STARTING WITH 'TODAY'",
           "CAST(DDATA AS VARCHAR(20)) LIKE '%NOW%' AND EXTRACT(YEAR FROM DDATA) = 2024",
           "DDATA IS NULL OR TDESCRICAO IN ('NOW.', 'TODAY,')",
           "DDATA NOT IN ('2024-01-01', '10.03.2024') AND DDATA NOT BETWEEN '2024-01-01' AND '2024-01-31'",
           "TDESCRICAO NOT IN ('NOW', 'TODAY') AND NOT TDESCRICAO = 'today' AND DDATA IS NOT NULL",
           "TDESCRICAO NOT LIKE 'TODAY%' AND TDESCRICAO NOT STARTING WITH 'NOW' AND NOT DDATA < '2024-01-01'",
       }) {
    EXPECT_EQ(CondicaoParaMotorMotivo(ok, regras), "") << ok;
  }
  // Without a catalogue of types every column may be a date.
  EXPECT_NE(MotivoCondicaoInvalida("TDESCRICAO = 'NOW.'"), "");
  EXPECT_EQ(MotivoCondicaoInvalida("TDESCRICAO = '2024-01-01' AND TDESCRICAO LIKE 'NOW%'"), "");
}

// A refusal repeats the client's word cut short, however long it is.
TEST(CondicaoLivreTest, ARefusalRepeatsTheWordCutShort) {
  const std::string longa(3000, 'A');
  for (const std::string& condicao : {"_" + longa + " = 1", longa + "(1) = 1", "CHAVE = 'x' OR " + longa + " = 1",
                                      "DDATA = '" + std::string(2000, ' ') + "NOW'"}) {
    const std::string motivo = MotivoCondicaoInvalida(condicao, RegrasComCatalogo());
    EXPECT_FALSE(motivo.empty()) << condicao.substr(0, 40);
    EXPECT_LT(motivo.size(), 200u) << motivo.substr(0, 200);
  }
}

// The engine ends a line comment at a carriage return: what follows one is
// read, so the comment hides nothing.
TEST(CondicaoLivreTest, ALineCommentEndsAtACarriageReturn) {
  const LeituraSql leitura = LerSql("-- r\rSELECT 1 --x\r\nFROM T -- y\nWHERE --");
  std::vector<std::string> palavras;
  for (const TokenSql& t : leitura.tokens) palavras.push_back(t.texto);
  EXPECT_EQ(palavras, (std::vector<std::string>{"SELECT", "1", "FROM", "T", "WHERE"}));
  EXPECT_EQ(PrimeiraPalavraSql("-- x\r( /* y */ select 1 from t"), "SELECT");
  EXPECT_EQ(PrimeiraPalavraSql("-- x\r\nEXECUTE BLOCK AS BEGIN END"), "EXECUTE");
  EXPECT_EQ(PrimeiraPalavraSql("/* aberto SELECT"), "");
  EXPECT_EQ(ParseSqlPlaceholders("A = :A -- :B\r, :C /* :D */ q'{:E}'").sql, "A = ? -- :B\r, ? /* :D */ q'{:E}'");
}

}  // namespace
}  // namespace kvt::core

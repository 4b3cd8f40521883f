/*
 * Checks the text that the SQL helpers produce and the parameters that go with it. Conditions are
 * appended in place to a growing statement, so each call decides from the text already there
 * whether to write WHERE or AND. Ordering and date literals come back as separate strings,
 * parameters as a name, a type and a value.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/params/parametros_avulsos.h"
#include "core/sql/montagem_sql.h"

namespace kvt::core {
namespace {

TEST(AdicionarCondicaoSQLTest, WhereThenAnd) {
  std::string sql = "SELECT * FROM TCONTASPAGAR";
  AdicionarCondicaoSQL(sql, "NCHEMPRESA = %d", 3);
  EXPECT_EQ(sql, "SELECT * FROM TCONTASPAGAR\r\n WHERE (NCHEMPRESA = 3)\r\n");
  // The condition is a printf-style format even without arguments, so a literal percent sign is
  // doubled.
  AdicionarCondicaoSQL(sql, "TDESCRICAO LIKE 'A%%'");
  EXPECT_EQ(sql, "SELECT * FROM TCONTASPAGAR\r\n WHERE (NCHEMPRESA = 3)\r\n\r\n AND (TDESCRICAO LIKE 'A%')\r\n");
}

TEST(AdicionarCondicaoSQLTest, AnyWhereCountsAndBlankConditionsDoNothing) {
  struct Case {
    std::string sql;
    const char* joiner;
  };
  // The search for WHERE ignores letter case and nesting, so the one in a sub-select is enough to
  // choose AND.
  const Case cases[] = {
      {"select * from t where x = 1", "\r\n AND "},
      {"SELECT * FROM T WHERE EXISTS (SELECT 1 FROM U WHERE U.X = T.X)", "\r\n AND "},
      {"SELECT * FROM T JOIN (SELECT X FROM U WHERE Y = 1) S ON 0=0", "\r\n AND "},  // only inside a sub-select
      {"  \r\nSELECT * FROM T", "\r\n WHERE "},
      {"", "\r\n WHERE "},
  };
  for (const auto& c : cases) {
    std::string sql = c.sql;
    AdicionarCondicaoSQL(sql, "A = %s", ":A");
    EXPECT_EQ(sql, c.sql + c.joiner + "(A = :A)\r\n") << c.sql;
  }
  std::string sql = "SELECT * FROM T";
  AdicionarCondicaoSQL(sql, "");
  AdicionarCondicaoSQL(sql, "   ");
  // Blankness is judged after formatting: the format itself is not blank, but its result is.
  AdicionarCondicaoSQL(sql, "%s", " \t");
  EXPECT_EQ(sql, "SELECT * FROM T");
}

TEST(SqlTextTest, OrderAndDateLiteral) {
  EXPECT_EQ(MontarOrdenacaoSQL("DTVENCIMENTO", false), "\r\n ORDER BY DTVENCIMENTO ASC");
  EXPECT_EQ(MontarOrdenacaoSQL("C.CHAVE", true), "\r\n ORDER BY C.CHAVE DESC");
  // The fraction 0.75 is 18:00; the literal keeps only the day.
  EXPECT_EQ(FormatarDataSQL(DateTime::FromDate(2024, 1, 5) + 0.75), "'05.01.2024'");
  EXPECT_EQ(FormatarDataSQL(DateTime::FromDate(1999, 12, 31)), "'31.12.1999'");
}

TEST(ParametrosAvulsosTest, TypeAndValueFollowTheRoutine) {
  const DateTime moment = DateTime::FromDate(2024, 2, 29) + DateTime::kHour * 13.5;

  const Parametro text = CriarParamStr("NOME", "Ana");
  EXPECT_EQ(text.name, "NOME");
  EXPECT_EQ(text.type, DataType::Text);
  EXPECT_EQ(text.value, Value("Ana"));

  const Parametro whole = CriarParamInt("CHAVE", -7);
  EXPECT_EQ(whole.type, DataType::Integer);
  EXPECT_EQ(whole.value.AsInteger(), -7);

  const Parametro real = CriarParamExt("VALOR", 2.5);
  EXPECT_EQ(real.type, DataType::Real);
  EXPECT_DOUBLE_EQ(real.value.AsReal(), 2.5);

  const Parametro stamp = CriarParamDH("MOMENTO", moment);
  EXPECT_EQ(stamp.type, DataType::DateTime);
  EXPECT_EQ(stamp.value.AsDateTime(), moment);

  // The same moment, 13:30, is cut to midnight here, while CriarParamDH keeps it.
  const Parametro day = CriarParamData("DIA", moment);
  EXPECT_EQ(day.type, DataType::Date);
  EXPECT_EQ(day.value.AsDateTime(), DateTime::FromDate(2024, 2, 29));

  EXPECT_TRUE(CriarParamInt("", 1).name.empty());
}

}  // namespace
}  // namespace kvt::core

#include <gtest/gtest.h>

#include "core/schema/schema_scripts.h"

namespace kvt::core {
namespace {

TEST(SchemaScriptsTest, ScriptsAreEmbeddedInOrderOneStatementEach) {
  const auto& scripts = SchemaScripts();
  ASSERT_GE(scripts.size(), 11u);
  EXPECT_EQ(scripts[0].fileName, "00001_tcontrole_atualizacao.sql");
  EXPECT_TRUE(scripts[0].sql.starts_with("CREATE TABLE TCONTROLE_ATUALIZACAO ("));
  for (const SchemaScript& s : scripts) {
    EXPECT_FALSE(s.sql.empty()) << s.fileName;
    EXPECT_NE(s.sql.back(), ';') << s.fileName;
  }
}

}  // namespace
}  // namespace kvt::core

#include <gtest/gtest.h>

#include <string>

#include "core/schema/schema_scripts.h"

namespace kvt::core {
namespace {

TEST(SchemaScriptsTest, FileNumbersRunWithoutGaps) {
  // A script's version is its place in the list: a gap would shift the
  // versions of released databases.
  const auto& scripts = SchemaScripts();
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    const std::string_view name = scripts[i].fileName;
    EXPECT_EQ(std::stoi(std::string(name.substr(0, name.find('_')))), static_cast<int>(i + 1)) << name;
  }
}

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

/*
 * Hands out test database files by copying a template that is built once per schema name. One
 * process-wide registry holds the folder, the templates, the shared copies and the copy counter.
 * DatabaseTest takes a copy in SetUp, opens a pool over it, and in TearDown closes the pool before
 * a written copy is deleted. AtualizacaoTest starts from an empty database and runs the schema
 * scripts in two stages, so a test can insert old data between them.
 */
#include "testing/test_database.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "core/db/engine.h"
#include "core/progress/progresso.h"
#include "core/schema/atualizador.h"

namespace kvt::teste {
namespace fs = std::filesystem;
namespace db = core::db;

namespace {

// The mutex guards the maps and the counter. The folder is set once through call_once in
// TestDatabases::Folder instead, which therefore can be called while the mutex is held.
struct Registry {
  std::mutex mutex;
  fs::path folder;
  std::map<std::string, fs::path> templates;
  std::map<std::string, fs::path> shared;
  unsigned copies = 0;
};

Registry& State() {
  static Registry* const registry = new Registry();  // lives until the exit handler ran
  return *registry;
}

void CleanUpAtExit() {
  // Attachments still open (a test that leaked one) would keep files busy
  // and engine threads alive: shut the engine down first.
  db::ShutdownEngine();
  std::error_code ignored;
  fs::remove_all(State().folder, ignored);
}

fs::path CreateFolder() {
  // mkdtemp overwrites the X characters in place, so the path has to be in a writable string.
  std::string pattern = (fs::temp_directory_path() / "kvt-tests-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder for test databases");
  std::atexit(CleanUpAtExit);
  return pattern;
}

// Names from test code, but keep file names plain anyway.
std::string FilePart(const std::string& name) {
  // "real 2.5" becomes "real_2_5". Schema names must stay distinct after this replacement, because
  // the template's file name is built from the result.
  std::string out;
  for (char c : name) out.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
  return out.empty() ? "schema" : out;
}

// The caller holds the registry's mutex, also while the schema's setup runs, so a setup must not
// ask for a copy itself or it would deadlock. The returned reference stays valid because map
// entries do not move when others are added.
const fs::path& Template(Registry& r, const TestSchema& schema) {
  auto found = r.templates.find(schema.name);
  if (found != r.templates.end()) return found->second;
  const fs::path file = TestDatabases::Folder() / (FilePart(schema.name) + ".template.fdb");
  const db::ConnectionConfig config = TestDatabases::ConfigFor(file);
  db::CreateDatabase(config, /*forcedWrites=*/false);  // test data need not survive a crash
  try {
    db::Connection connection(config);
    if (schema.setup) schema.setup(connection);
  } catch (...) {
    // The next test then reports the same schema error, not "file exists".
    std::error_code ignored;
    fs::remove(file, ignored);
    throw;
  }  // detached: the file can be copied now
  return r.templates.emplace(schema.name, file).first->second;
}

fs::path Copy(Registry& r, const TestSchema& schema) {
  const fs::path& source = Template(r, schema);
  // The counter runs across all schemas, so no two copies share a name: "a.1.fdb" may be followed
  // by "b.2.fdb".
  const fs::path target = r.folder / (FilePart(schema.name) + "." + std::to_string(++r.copies) + ".fdb");
  fs::copy_file(source, target, fs::copy_options::overwrite_existing);
  return target;
}

}  // namespace

SchemaSetup SchemaFromStatements(std::vector<std::string> statements) {
  return [statements = std::move(statements)](db::Connection& connection) {
    for (const std::string& sql : statements) connection.Execute(sql);
  };
}

const fs::path& TestDatabases::Folder() {
  Registry& r = State();
  static std::once_flag once;
  // If creating the folder throws, the flag stays unset and the next call tries again.
  std::call_once(once, [&] { r.folder = CreateFolder(); });
  return r.folder;
}

db::ConnectionConfig TestDatabases::ConfigFor(const fs::path& file) {
  db::ConnectionConfig config;
  config.database = file.string();
  return config;
}

fs::path TestDatabases::FreshCopy(const TestSchema& schema) {
  // Runs before the lock so that the folder is set by the time Copy reads it from the registry.
  Folder();
  Registry& r = State();
  std::lock_guard lock(r.mutex);
  return Copy(r, schema);
}

fs::path TestDatabases::SharedCopy(const TestSchema& schema) {
  Folder();
  Registry& r = State();
  std::lock_guard lock(r.mutex);
  // Only the name is compared: a later schema with the same name gets the existing file, and its
  // own setup never runs.
  auto found = r.shared.find(schema.name);
  if (found != r.shared.end()) return found->second;
  return r.shared.emplace(schema.name, Copy(r, schema)).first->second;
}

// A suite that overrides this must call it before using pool(), which dereferences a null pointer
// until then.
void DatabaseTest::SetUp() {
  const TestSchema schema = Schema();
  file_ = WritesData() ? TestDatabases::FreshCopy(schema) : TestDatabases::SharedCopy(schema);
  db::PoolConfig config;
  config.connection = TestDatabases::ConfigFor(file_);
  config.connection.lockTimeoutSeconds = LockTimeoutSeconds();
  config.maxSize = 4;
  pool_ = std::make_unique<db::ConnectionPool>(config);
}

void DatabaseTest::TearDown() {
  // The pool's connections hold the file open, so they go first. WritesData must answer as it did
  // in SetUp, or the shared copy would be deleted under the tests that follow.
  pool_.reset();
  if (WritesData()) {
    std::error_code ignored;
    fs::remove(file_, ignored);
  }
}

// The range ends before the match: with scripts a, b and c, the name "b" runs only a. A failed
// ASSERT returns from this helper, not from the calling test, which goes on unless it checks for a
// fatal failure.
void AtualizacaoTest::AtualizarAntesDe(core::db::Connection& conexao, std::string_view nome) {
  const std::vector<core::SchemaScript>& todos = core::SchemaScripts();
  const auto passo = std::find_if(todos.begin(), todos.end(), [nome](const core::SchemaScript& s) {
    return s.fileName.find(nome) != std::string_view::npos;
  });
  // Without a match the range would cover all the scripts, leaving nothing for the upgrade stage.
  ASSERT_NE(passo, todos.end()) << nome;
  core::Progresso progresso;
  const core::ResultadoAtualizacao antes = core::AtualizarBancoDados(conexao, "e", progresso, {todos.begin(), passo});
  ASSERT_TRUE(antes.sucesso) << antes.erro;
}

void AtualizacaoTest::AtualizarAteOFim(core::db::Connection& conexao) {
  core::Progresso progresso;
  const core::ResultadoAtualizacao depois = core::AtualizarBancoDados(conexao, "e", progresso);
  ASSERT_TRUE(depois.sucesso) << depois.erro;
  // Each script counts as one version, so 40 scripts must end at version 40.
  EXPECT_EQ(depois.versaoFinal, static_cast<int>(core::SchemaScripts().size()));
}

}  // namespace kvt::teste

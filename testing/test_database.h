#pragma once
// Embedded test databases. Each test program builds a template database
// per schema once, in a temporary folder of its own, and hands out copies
// of it: a fresh copy for every test that writes, one shared copy for tests
// that only read. The folder is removed when the program exits, after the
// engine has been shut down.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/db/connection.h"
#include "core/db/connection_pool.h"
#include "core/schema/schema_scripts.h"

namespace kvt::teste {

// Puts the schema into a new, empty database.
using SchemaSetup = std::function<void(core::db::Connection&)>;

struct TestSchema {
  std::string name;  // one template per name and program
  SchemaSetup setup;
};

// A schema given as SQL statements, each run and committed in turn.
SchemaSetup SchemaFromStatements(std::vector<std::string> statements);

class TestDatabases {
 public:
  // A new copy of the schema's template, yours to change. The template is
  // built on first use.
  static std::filesystem::path FreshCopy(const TestSchema& schema);
  // One copy per schema shared by the tests that only read.
  static std::filesystem::path SharedCopy(const TestSchema& schema);
  // The program's temporary folder (created on first use).
  static const std::filesystem::path& Folder();
  // Settings that open `file` with the embedded engine.
  static core::db::ConnectionConfig ConfigFor(const std::filesystem::path& file);
};

// Base of a test suite that works on a database: every test gets a pool
// over a fresh copy (or over the shared copy when WritesData() is false).
class DatabaseTest : public ::testing::Test {
 protected:
  virtual TestSchema Schema() const = 0;
  virtual bool WritesData() const { return true; }
  // How long the pool's transactions wait for a held row (below zero: no
  // limit), as ConnectionConfig says.
  virtual int LockTimeoutSeconds() const { return -1; }

  void SetUp() override;
  void TearDown() override;

  core::db::ConnectionPool& pool() { return *pool_; }
  const std::filesystem::path& databaseFile() const { return file_; }

 private:
  std::filesystem::path file_;
  std::unique_ptr<core::db::ConnectionPool> pool_;
};

// A database test that starts from an empty database, so that it can run
// the schema up to a step, write what an older release held, and upgrade.
class AtualizacaoTest : public DatabaseTest {
 protected:
  TestSchema Schema() const override {
    return {"vazio", [](core::db::Connection&) {}};
  }
  // Runs the scripts before the first whose file name contains `nome`.
  static void AtualizarAntesDe(core::db::Connection& conexao, std::string_view nome);
  // Runs the remaining scripts, to the last.
  static void AtualizarAteOFim(core::db::Connection& conexao);
};

}  // namespace kvt::teste

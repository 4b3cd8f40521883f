/*
 * Creates a database in a folder of its own, or adopts one reached by a given configuration, and
 * fills it with the schema and users. Whether `pasta_` is empty records which of the two it is,
 * and so decides what the destructor removes. AplicarEsquemaReal comes before CompletarUsuarios,
 * which inserts into a table of that schema.
 */
#include "bench/apoio/banco_temporario.h"

#include <stdlib.h>

#include <algorithm>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "core/db/connection.h"
#include "core/db/engine.h"
#include "core/params/parametros.h"
#include "core/progress/progresso.h"
#include "core/schema/atualizador.h"
#include "core/schema/schema_scripts.h"
#include "core/security/criptografia.h"
#include "testing/usuarios_teste.h"

namespace kvt::bench {

BancoTemporario::BancoTemporario(std::string_view prefixo) {
  std::string modelo = (std::filesystem::temp_directory_path() / (std::string(prefixo) + "-XXXXXX")).string();
  // mkdtemp replaces the six X's inside `modelo` itself, so the string holds the real folder name
  // afterwards.
  if (!mkdtemp(modelo.data())) throw std::runtime_error("cannot create a temporary folder");
  pasta_ = modelo;
  config_.database = (pasta_ / "bench.fdb").string();
  // A benchmark's database is thrown away: no forced writes.
  core::db::CreateDatabase(config_, /*forcedWrites=*/false);
}

BancoTemporario::BancoTemporario(core::db::ConnectionConfig config) : config_(std::move(config)) {}

BancoTemporario::~BancoTemporario() {
  // No folder means an adopted database: neither it nor the engine is touched.
  if (pasta_.empty()) return;
  core::db::ShutdownEngine();
  std::error_code ignorado;
  // The overload with an error code reports a failed removal without throwing, as a destructor
  // must not throw.
  std::filesystem::remove_all(pasta_, ignorado);
}

void BancoTemporario::AplicarEsquemaReal(const std::string& senhaMestre, std::size_t passos) {
  core::db::Connection c(config_);
  core::Progresso progresso;
  const std::vector<core::SchemaScript>& todos = core::SchemaScripts();
  // `passos` is capped at the number of scripts, so the default SIZE_MAX takes them all.
  const std::vector<core::SchemaScript> scripts(
      todos.begin(), todos.begin() + static_cast<std::ptrdiff_t>(std::min(passos, todos.size())));
  const auto r = core::AtualizarBancoDados(c, "bench", progresso, scripts);
  if (!r.sucesso) throw std::runtime_error(r.erro);
  core::Parametros p;
  // The stored key is the hash of the encrypted password, not of the plain one.
  p.ParamByName("CHAVE").SetText(core::HashChaveAcesso(core::TCriptografia().Criptografar(senhaMestre)));
  c.Execute("UPDATE TUSUARIOS SET TCHAVEACESSO = :CHAVE WHERE CHAVE = 1", &p);
}

void BancoTemporario::CompletarUsuarios(int linhas) {
  core::db::Connection c(config_);
  // Counting starts at 2 because the master user is the first row: 3 adds "usuario 2" and "usuario
  // 3", and 1 adds nobody. Existing rows are not counted, so a second call adds its users again.
  for (int i = 2; i <= linhas; ++i) {
    c.Execute(kvt::teste::SqlInserirUsuario(
        "usuario " + std::to_string(i), "LATIVO, DDATAHORA_CADASTRO, LPODE_OPERAR_CAIXA", "'T', CURRENT_TIMESTAMP, 0"));
  }
}

}  // namespace kvt::bench

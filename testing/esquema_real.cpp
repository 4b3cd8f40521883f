#include "testing/esquema_real.h"

#include <sodium.h>

#include <atomic>
#include <stdexcept>

#include "core/progress/progresso.h"
#include "core/schema/atualizador.h"
#include "core/security/segredos_selados.h"
#include "core/system_tables/registro_sistema.h"
#include "core/tables/registro_tabelas.h"

namespace kvt::teste {

TestSchema EsquemaReal() {
  return {"esquema-real", [](core::db::Connection& conexao) {
            core::Progresso progresso;
            const core::ResultadoAtualizacao r = core::AtualizarBancoDados(conexao, "testes", progresso);
            if (!r.sucesso) throw std::runtime_error(r.erro);
          }};
}

void RegistrarTabelasParaTestes() {
  static const bool feito = [] {
    // A program that registers the whole application before its fixtures
    // (the application's own tests) has them already.
    if (core::Tabelas().Encontrar("TBD_Usuario") == nullptr) core::RegistrarTabelasSistema(core::Tabelas());
    // Writes seal secrets as in the started service, with a key of the run.
    core::ChaveSegredos chave{};
    randombytes_buf(chave.data(), chave.size());
    core::DefinirChaveSegredos(chave);
    return true;
  }();
  (void)feito;
}

std::filesystem::path CopiaEmPastaPropria(const std::string& prefixo, const std::string& arquivo) {
  static std::atomic<int> n{0};
  const std::filesystem::path pasta = TestDatabases::Folder() / (prefixo + "-" + std::to_string(++n));
  std::filesystem::remove_all(pasta);
  std::filesystem::create_directories(pasta);
  const std::filesystem::path banco = pasta / arquivo;
  std::filesystem::copy_file(TestDatabases::FreshCopy(EsquemaReal()), banco);
  return banco;
}

}  // namespace kvt::teste

#include "testing/esquema_real.h"

#include <atomic>
#include <stdexcept>

#include "core/progress/progresso.h"
#include "core/schema/atualizador.h"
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
    core::RegistrarTabelasSistema(core::Tabelas());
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

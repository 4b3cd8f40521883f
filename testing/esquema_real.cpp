#include "testing/esquema_real.h"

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

}  // namespace kvt::teste

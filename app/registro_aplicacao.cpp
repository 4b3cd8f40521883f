#include "app/registro_aplicacao.h"

#include <mutex>

#include "core/fixed_tables/registro_tabelas_fixas.h"
#include "core/fixed_tables/tabelas_fixas_sistema.h"
#include "core/tables/registro_tabelas.h"
#include "nfe/model/fixed_tables/tabelas_fixas_nfe.h"
#include "people/registro_pessoas.h"
#include "server/service/registro_servidor.h"

namespace kvt::app {

void RegistrarAplicacao() {
  static std::once_flag feito;
  std::call_once(feito, [] {
    // The system tables and the server modules.
    server::RegistrarClassesDoServidor();
    people::RegistrarTabelasPessoas(core::Tabelas());
    // The fixed-table reload refuses to run while a filler is missing.
    core::RegistrarTabelasFixasSistema(core::TabelasFixas());
    nfe::RegistrarTabelasFixasNFe(core::TabelasFixas());
  });
}

}  // namespace kvt::app

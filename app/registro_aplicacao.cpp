/*
 * Fills the process-wide registries of tables, server modules and fixed-table fillers by calling
 * the areas' registration functions in a fixed order, system tables first.
 */
#include "app/registro_aplicacao.h"

#include <mutex>

#include "commerce/registro_comercio.h"
#include "core/fixed_tables/registro_tabelas_fixas.h"
#include "core/fixed_tables/tabelas_fixas_sistema.h"
#include "core/system_tables/registro_sistema.h"
#include "core/tables/registro_tabelas.h"
#include "finance/registro_financeiro.h"
#include "fleet/registro_frota.h"
#include "nfe/model/fixed_tables/tabelas_fixas_nfe.h"
#include "nfe/services/registro_servicos_nfe.h"
#include "people/registro_pessoas.h"
#include "rest/registro_modulos.h"
#include "rest/registros.h"
#include "server/email/registro_email.h"
#include "server/registro_servidor.h"

namespace kvt::app {

void RegistrarAplicacao() {
  static std::once_flag feito;
  // Concurrent callers wait until the first has finished, so none returns to half-filled
  // registries. If a registration throws, the flag stays unset and the next call runs the whole
  // list again from the system tables.
  std::call_once(feito, [] {
    core::RegistrarTabelasSistema(core::Tabelas());
    // One entry point per area, each filling the process's registries.
    rest::Registros registros{core::Tabelas(), rest::Modulos()};
    server::RegistrarServidor(registros);
    people::RegistrarPessoas(registros);
    finance::RegistrarFinanceiro(registros);
    fleet::RegistrarFrota(registros);
    commerce::RegistrarComercio(registros);
    server::RegistrarEmailAvisosAnexos(registros);
    nfe::RegistrarServicosNFe(core::Tabelas());
    // The fixed-table reload refuses to run while a filler is missing.
    core::RegistrarTabelasFixasSistema(core::TabelasFixas());
    nfe::RegistrarTabelasFixasNFe(core::TabelasFixas());
  });
}

}  // namespace kvt::app

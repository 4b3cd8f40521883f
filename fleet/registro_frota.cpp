#include "fleet/registro_frota.h"

#include "fleet/bookings/agendamento_passageiro.h"
#include "fleet/cash/movimentacoes_caixa.h"
#include "fleet/fares/server_rotas_taxis_executivos.h"
#include "fleet/refuelling/abastecimento_frota.h"
#include "fleet/registers/cadastros_frota.h"
#include "fleet/routes/destinos_valor_fixo.h"
#include "fleet/routes/server_enderecos.h"
#include "fleet/server/server_frota.h"
#include "fleet/sheets/planilha_viagens.h"
#include "fleet/vehicles/frota.h"
#include "rest/registros.h"

namespace kvt::fleet {

void RegistrarFrota(rest::Registros& registros) {
  core::RegistroTabelas& tabelas = registros.tabelas;
  RegistrarVeiculos(tabelas);
  RegistrarPlanilhas(tabelas);
  RegistrarCaixa(tabelas);
  RegistrarAgendamentos(tabelas);
  RegistrarCadastrosFrota(tabelas);
  RegistrarAbastecimentos(tabelas);
  RegistrarTabelasRotas(tabelas);
  TdmServerFrota::Registrar(registros);
  TdmServerRotasTaxisExecutivos::Registrar(registros);
  TdmServerEnderecos::Registrar(registros);
}

}  // namespace kvt::fleet

/*
 * Enters the whole fleet area by calling each module's own registration in turn. Table modules
 * receive only the table registry, while the server classes receive the full set of registries
 * they are entered in. A new fleet module takes effect only once its call is added here.
 */
#include "fleet/registro_frota.h"

#include "fleet/bookings/agendamento_passageiro.h"
#include "fleet/cash/movimentacoes_caixa.h"
#include "fleet/currencies/moedas.h"
#include "fleet/fares/server_rotas_taxis_executivos.h"
#include "fleet/finance_link/vinculo_financeiro.h"
#include "fleet/package_sales/vendas_pacotes.h"
#include "fleet/packages/pacotes_viagens.h"
#include "fleet/refuelling/abastecimento_frota.h"
#include "fleet/refuelling/server_abastecimentos.h"
#include "fleet/registers/cadastros_frota.h"
#include "fleet/routes/destinos_valor_fixo.h"
#include "fleet/routes/server_enderecos.h"
#include "fleet/server/server_frota.h"
#include "fleet/sheets/planilha_viagens.h"
#include "fleet/travel_server/server_viagens.h"
#include "fleet/vehicles/frota.h"
#include "rest/registros.h"

namespace kvt::fleet {

void RegistrarFrota(rest::Registros& registros) {
  // A reference, not a copy, so the tables entered through it land in the caller's registries.
  core::RegistroTabelas& tabelas = registros.tabelas;
  RegistrarVeiculos(tabelas);
  RegistrarPlanilhas(tabelas);
  RegistrarCaixa(tabelas);
  RegistrarAgendamentos(tabelas);
  RegistrarCadastrosFrota(tabelas);
  RegistrarAbastecimentos(tabelas);
  RegistrarTabelasRotas(tabelas);
  TdmServerFrota::Registrar(registros);
  TdmServerAbastecimentosFrota::Registrar(registros);
  // This call and RegistrarOrigensViagens take no registry, so what they set up lives outside the
  // registros passed in.
  RegistrarVinculoFinanceiro();
  RegistrarMoedas(tabelas);
  RegistrarPacotes(tabelas);
  RegistrarVendasPacotes(tabelas);
  TdmServerViagens::Registrar(registros);
  RegistrarOrigensViagens();
  TdmServerRotasTaxisExecutivos::Registrar(registros);
  TdmServerEnderecos::Registrar(registros);
}

}  // namespace kvt::fleet

#include "fleet/registro_frota.h"

#include "fleet/bookings/agendamento_passageiro.h"
#include "fleet/cash/movimentacoes_caixa.h"
#include "fleet/refuelling/abastecimento_frota.h"
#include "fleet/registers/cadastros_frota.h"
#include "fleet/server/server_frota.h"
#include "fleet/sheets/planilha_viagens.h"
#include "fleet/vehicles/frota.h"
#include "fleet/vehicles/marcacao_lancamento_frota_minima.h"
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
  TdmServerFrota::Registrar(registros);
  RegistrarMarcacaoMinimaLancamentoFrota();
}

}  // namespace kvt::fleet

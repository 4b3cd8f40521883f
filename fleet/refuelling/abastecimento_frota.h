#pragma once
// Refuellings of the fleet's vehicles: station, fuel, quantity, odometer
// and amount, and each vehicle's average consumption per fuel.

#include <string>

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::fleet {

class TBD_AbastecimentoFrota : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_AbastecimentoFrota";
  static constexpr const char* kTabela = "TABASTECIMENTO_FROTA";
  explicit TBD_AbastecimentoFrota(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}

  // Its columns are reached by name: the row of the key is read whole.
  void Carregar(int chave) override {
    TBaseTabelasBD::Carregar(chave);
    ObterCampos(chave);
  }

  std::string SQLCadastro() override;
  std::string SQLPesquisa() override;
  std::string SQLListaCombustiveis();
  std::string SQLAbastecimentosVeiculo();
  std::string SQLMediaConsumoPorVeiculo();
};

void RegistrarAbastecimentos(core::RegistroTabelas& registro);

}  // namespace kvt::fleet

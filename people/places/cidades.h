#pragma once
// Cities (TCIDADES) of a state, with their IBGE code and the trip-pricing
// settings the fleet area reads.

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::people {

class TBD_Cidades : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_Cidades";
  static constexpr const char* kTabela = "TCIDADES";

  explicit TBD_Cidades(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}
  std::string_view CamposTabela() const override {
    return "0=CHAVE, 1=TDESCRICAO, 2=NCHESTADO, 3=TCODIGOIBGE, 4=NVALOR_PEDAGIO, 5=LTAXI_ACEITA_BANDEIRAI";
  }

  int chave() const { return GetInt(0); }
  void set_chave(int v) { SetKey(0, v); }
  std::string descricao() const { return GetStr(1); }
  void set_descricao(std::string_view v) { SetStr(1, v); }
  int chaveEstado() const { return GetInt(2); }
  void set_chaveEstado(int v) { SetFK(2, v); }
  std::string codigoIBGE() const { return GetStr(3); }
  void set_codigoIBGE(std::string_view v) { SetStr(3, v); }
  double ValorPedagio() const { return GetExt(4); }
  void set_ValorPedagio(double v) { SetExt(4, v); }
  bool TaxiAceitaBandeiraI() const { return GetBln(5); }
  void set_TaxiAceitaBandeiraI(bool v) { SetBln(5, v); }

  std::string SQLPesquisa() override;
  std::string SQLListaCidades();
  std::string SQLListaCidadesCompleta();
  std::string SQLLocalizarCidade();
  std::string SQLDescricaoCidade();

  static void Registrar(core::RegistroTabelas& registro);
};

}  // namespace kvt::people

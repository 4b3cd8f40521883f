#pragma once
// Countries (TPAISES), the root of the tree of places every address uses.

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::people {

class TBD_Paises : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_Paises";
  static constexpr const char* kTabela = "TPAISES";

  explicit TBD_Paises(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}
  std::string_view CamposTabela() const override { return "0=CHAVE, 1=TDESCRICAO, 2=TCODIGOBACEN"; }

  int chave() const { return GetInt(0); }
  void set_chave(int v) { SetKey(0, v); }
  std::string descricao() const { return GetStr(1); }
  void set_descricao(std::string_view v) { SetStr(1, v); }
  std::string codigoBacen() const { return GetStr(2); }
  void set_codigoBacen(std::string_view v) { SetStr(2, v); }

  std::string SQLPesquisa() override;
  std::string SQLListaPaises();
  std::string SQLLocalizarBrasil();
  std::string SQLDescricaoPais();

  static void Registrar(core::RegistroTabelas& registro);
};

}  // namespace kvt::people

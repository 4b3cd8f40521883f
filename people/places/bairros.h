#pragma once
// Districts (TBAIRROS) of a city. A district also carries the state and
// country the address text shows; the database fills them from the city
// when a district is saved without them.

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::people {

class TBD_Bairros : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_Bairros";
  static constexpr const char* kTabela = "TBAIRROS";

  explicit TBD_Bairros(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}
  std::string_view CamposTabela() const override { return "0=CHAVE, 1=TDESCRICAO, 2=NCHCIDADE"; }

  int chave() const { return GetInt(0); }
  void set_chave(int v) { SetKey(0, v); }
  std::string descricao() const { return GetStr(1); }
  void set_descricao(std::string_view v) { SetStr(1, v); }
  int chaveCidade() const { return GetInt(2); }
  void set_chaveCidade(int v) { SetFK(2, v); }

  std::string SQLPesquisa() override;
  std::string SQLListaBairros();
  std::string SQLLocalizarBairro();
  std::string SQLDescricaoBairro();
  std::string SQLTiposLogradouro();

  static void Registrar(core::RegistroTabelas& registro);
};

}  // namespace kvt::people

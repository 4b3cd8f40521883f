/*
 * Describes a row of TPAISES to the generic table base and gives typed access to its key, name and
 * code. The accessors name a Coluna, and kColunas tells the base the matching column name, type
 * and width. Query texts are built by the SQL methods and published through Registrar.
 */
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

  enum class Coluna { Chave, Descricao, CodigoBacen };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Descricao, "TDESCRICAO", core::DataType::Text, 80},
      {Coluna::CodigoBacen, "TCODIGOBACEN", core::DataType::Text, 5},
  };
  // Stops the build if kColunas and Coluna fall out of step.
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::CodigoBacen));

  explicit TBD_Paises(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int Chave() const { return GetInt(Coluna::Chave); }
  void SetChave(int v) { SetKey(Coluna::Chave, v); }
  std::string Descricao() const { return GetStr(Coluna::Descricao); }
  void SetDescricao(std::string_view v) { SetStr(Coluna::Descricao, v); }
  // Held as text of up to 5 characters, so leading zeros are kept.
  std::string CodigoBacen() const { return GetStr(Coluna::CodigoBacen); }
  void SetCodigoBacen(std::string_view v) { SetStr(Coluna::CodigoBacen, v); }

  std::string SQLPesquisa() override;
  std::string SQLListaPaises();
  std::string SQLLocalizarBrasil();
  std::string SQLDescricaoPais();

  static void Registrar(core::RegistroTabelas& registro);
};

}  // namespace kvt::people

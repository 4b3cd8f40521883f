/*
 * Declares the link between a person and a category, with typed accessors over a column list and a
 * query for the link's key. The accessors address a column by its enumerator, so the enumeration
 * and the list must agree.
 */
#pragma once
// The category links of the register (TRELACOESENTIDADES): one row per
// person and category, so that one person may be a client and a supplier.

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::people {

class TBD_RelacionamentoEntidades : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_RelacionamentoEntidades";
  static constexpr const char* kTabela = "TRELACOESENTIDADES";

  // Listed in the same order as kColunas below.
  enum class Coluna { Chave, ChaveEntidade, TipoEntidade };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::ChaveEntidade, "NCHENTIDADE", core::DataType::Integer},
      {Coluna::TipoEntidade, "NTIPOENTIDADE", core::DataType::Integer},
  };
  // Stops the build when the two orders differ. A column appended later must also replace
  // TipoEntidade here as the last one.
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::TipoEntidade));

  explicit TBD_RelacionamentoEntidades(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int Chave() const { return GetInt(Coluna::Chave); }
  void SetChave(int v) { SetKey(Coluna::Chave, v); }
  int ChaveEntidade() const { return GetInt(Coluna::ChaveEntidade); }
  // Written as a foreign key, unlike the category number, which is a plain integer.
  void SetChaveEntidade(int v) { SetFK(Coluna::ChaveEntidade, v); }
  int TipoEntidade() const { return GetInt(Coluna::TipoEntidade); }
  void SetTipoEntidade(int v) { SetInt(Coluna::TipoEntidade, v); }

  std::string SQLChaveRelacaoEntidade();

  static void Registrar(core::RegistroTabelas& registro);
};

}  // namespace kvt::people

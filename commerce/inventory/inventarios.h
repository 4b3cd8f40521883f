#pragma once
// Inventories: a physical count of one stock, product by product and
// sub-stock by sub-stock. Each count row keeps the book quantity of its
// last count; finishing the inventory adjusts the journal by the
// difference between counted and book quantities and closes it.

#include <string>
#include <string_view>

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::commerce {

class TBD_Inventarios : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_Inventarios";
  static constexpr const char* kTabela = "TINVENTARIOS_ESTOQUE";
  enum class Coluna { Chave, DataHoraTermino, UsuarioTermino };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::DataHoraTermino, "DDHTERMINO_INVENTARIO", core::DataType::DateTime},
      {Coluna::UsuarioTermino, "NCHUSUARIO_TERMINO_INVENTARIO", core::DataType::Integer},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::UsuarioTermino));
  explicit TBD_Inventarios(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int Chave() const { return GetInt(Coluna::Chave); }
  core::DateTime DataHoraTermino() const { return GetDHr(Coluna::DataHoraTermino); }
  void SetDataHoraTermino(core::DateTime v) { SetDHr(Coluna::DataHoraTermino, v); }
  // Set once the inventory is finished.
  int UsuarioTermino() const { return GetInt(Coluna::UsuarioTermino); }
  void SetUsuarioTermino(int v) { SetFK(Coluna::UsuarioTermino, v); }
};

class TBD_ProdutosInventario : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_ProdutosInventario";
  static constexpr const char* kTabela = "TPRODUTOS_INVENTARIO_ESTOQUE";
  enum class Coluna {
    Chave,
    Inventario,
    Produto,
    UnidadeMedida,
    Subestoque,
    QuantidadeAnterior,
    QuantidadeContada,
    NumeroLote,
    NumetroSerie,
  };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Inventario, "NCHINVENTARIO", core::DataType::Integer},
      {Coluna::Produto, "NCHPRODUTO", core::DataType::Integer},
      {Coluna::UnidadeMedida, "NCHUNIDADE_MEDIDA", core::DataType::Integer},
      {Coluna::Subestoque, "NCHSUBESTOQUE", core::DataType::Integer},
      {Coluna::QuantidadeAnterior, "NQUANTIDADE_ANTERIOR", core::DataType::Real},
      {Coluna::QuantidadeContada, "NQUANTIDADE_CONTADA", core::DataType::Real},
      {Coluna::NumeroLote, "TNUMERO_LOTE", core::DataType::Text, 50},
      {Coluna::NumetroSerie, "TNUMERO_SERIE", core::DataType::Text, 50},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::NumetroSerie));
  explicit TBD_ProdutosInventario(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int Chave() const { return GetInt(Coluna::Chave); }
  int Inventario() const { return GetInt(Coluna::Inventario); }
  void SetInventario(int v) { SetFK(Coluna::Inventario, v); }
  int Produto() const { return GetInt(Coluna::Produto); }
  void SetProduto(int v) { SetFK(Coluna::Produto, v); }
  int UnidadeMedida() const { return GetInt(Coluna::UnidadeMedida); }
  void SetUnidadeMedida(int v) { SetFK(Coluna::UnidadeMedida, v); }
  int Subestoque() const { return GetInt(Coluna::Subestoque); }
  void SetSubestoque(int v) { SetFK(Coluna::Subestoque, v); }
  double QuantidadeAnterior() const { return GetExt(Coluna::QuantidadeAnterior); }
  void SetQuantidadeAnterior(double v) { SetExt(Coluna::QuantidadeAnterior, v); }
  double QuantidadeContada() const { return GetExt(Coluna::QuantidadeContada); }
  void SetQuantidadeContada(double v) { SetExt(Coluna::QuantidadeContada, v); }
  std::string NumeroLote() const { return GetStr(Coluna::NumeroLote); }
  void SetNumeroLote(std::string_view v) { SetStr(Coluna::NumeroLote, v); }
  std::string NumetroSerie() const { return GetStr(Coluna::NumetroSerie); }
  void SetNumetroSerie(std::string_view v) { SetStr(Coluna::NumetroSerie, v); }

  std::string SQLProdutoJaContado();
  std::string SQLProdutosInventario();
  std::string SQLProdutosInventarioZerar();
};

// How the refusals of a count name it. A count of 0 is a product found
// missing: counts are 0 or more.
inline constexpr const char* kQuantidadeContada = "A quantidade contada";

// The inventory's row held until the transaction ends (a finish and the
// counts of the same inventory wait for each other); whether it is
// finished. An unknown inventory raises the REST error.
bool TravarInventario(core::RequestContext& ctx, int chaveInventario);

void RegistrarInventarios(core::RegistroTabelas& registro);

}  // namespace kvt::commerce

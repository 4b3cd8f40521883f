#pragma once
// The columns a table class maps, declared once by the class: an enum that
// names them and a constant array that describes them in the enum's order.
//
//   enum class Coluna { Chave, Descricao, Pais };
//   static constexpr DescricaoColuna kColunas[] = {
//       ColunaChave(Coluna::Chave),
//       {Coluna::Descricao, "TDESCRICAO", DataType::Text, 80},
//       {Coluna::Pais, "NCHPAIS", DataType::Integer},
//   };
//   static_assert(ColunasEmOrdem(kColunas, Coluna::Pais));
//
// The row object finds each column's place in its row set once, when it
// opens, and its accessors take the enum, so that no caller reads a column
// by a bare number. Kind and size are written as the catalogue reports them
// (db::ColumnInfo), so that a test can hold every class against the real
// database.

#include <cstddef>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/types/tipos.h"

namespace kvt::core {

// The enums that name a class's columns.
template <typename C>
concept EnumColuna = std::is_enum_v<C>;

struct DescricaoColuna {
  template <EnumColuna C>
  constexpr DescricaoColuna(C coluna, std::string_view nome, DataType tipo, int tamanho = 0, bool chave = false)
      : posicao(static_cast<std::size_t>(coluna)), nome(nome), tipo(tipo), tamanho(tamanho), chave(chave) {}

  std::size_t posicao;    // the value of the enum that names the column
  std::string_view nome;  // as the table spells it
  DataType tipo;
  int tamanho;  // characters of a text column; 0 for the other kinds
  bool chave;   // the table's primary key
};

using ColunasTabela = std::span<const DescricaoColuna>;

// Every table's key: CHAVE INTEGER NOT NULL PRIMARY KEY.
template <EnumColuna C>
constexpr DescricaoColuna ColunaChave(C coluna) {
  return {coluna, "CHAVE", DataType::Integer, 0, true};
}

// One of a class's declared columns, by the enum value that names it:
// DescricaoDe<TBD_Estados>(TBD_Estados::Coluna::Sigla).
template <typename Classe>
constexpr const DescricaoColuna& DescricaoDe(typename Classe::Coluna coluna) {
  return Classe::kColunas[static_cast<std::size_t>(coluna)];
}

// True when each description sits at the place of the enum value that names
// it and the last one names `ultima`: the array then holds exactly one
// description per enum value, in order.
template <EnumColuna C, std::size_t N>
constexpr bool ColunasEmOrdem(const DescricaoColuna (&colunas)[N], C ultima) {
  for (std::size_t i = 0; i < N; ++i) {
    if (colunas[i].posicao != i) return false;
  }
  return N == static_cast<std::size_t>(ultima) + 1;
}

namespace db {
struct FieldDef;
}

// A declared column the row set does not hold.
inline constexpr int kColunaAusente = -1;

// The row-set field of each declared column (kColunaAusente when none has
// its name), written into `campoDeCadaColuna`, whose storage is reused.
void MapearColunas(ColunasTabela colunas, std::span<const db::FieldDef> campos, std::vector<int>& campoDeCadaColuna);

}  // namespace kvt::core

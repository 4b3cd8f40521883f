/*
 * Maps the link table to typed accessors. Coluna names the columns, kColunas gives each its
 * database name and type, and the getters and setters reach the row through the enum.
 */
#pragma once
// Links between two persons (TVINCULO_PESSOAS): a person, a link type and
// the linked person; one link of a type between the same two persons.

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::people {

class TBD_VinculoPessoas : public core::TBaseTabelasBD {
 public:
  // Callers put this name before the dot when they ask for one of the class's queries, as in
  // "TBD_VinculoPessoas.SQLJaExisteVinculo".
  static constexpr const char* kNome = "TBD_VinculoPessoas";
  static constexpr const char* kTabela = "TVINCULO_PESSOAS";

  // A new column goes into the enum and into kColunas at the same position.
  enum class Coluna { Chave, Pessoa, PessoaVinculada, TipoVinculo };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Pessoa, "NCHPESSOA", core::DataType::Integer},
      {Coluna::PessoaVinculada, "NCHPESSOA_VINCULADA", core::DataType::Integer},
      {Coluna::TipoVinculo, "NCHTIPO_VINCULO_PESSOA", core::DataType::Integer},
  };
  // Names the last enum value, so it must change when a column is added at the end.
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::TipoVinculo));

  explicit TBD_VinculoPessoas(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int Chave() const { return GetInt(Coluna::Chave); }
  void SetChave(int v) { SetKey(Coluna::Chave, v); }
  int Pessoa() const { return GetInt(Coluna::Pessoa); }
  void SetPessoa(int v) { SetFK(Coluna::Pessoa, v); }
  int PessoaVinculada() const { return GetInt(Coluna::PessoaVinculada); }
  void SetPessoaVinculada(int v) { SetFK(Coluna::PessoaVinculada, v); }
  int TipoVinculo() const { return GetInt(Coluna::TipoVinculo); }
  void SetTipoVinculo(int v) { SetFK(Coluna::TipoVinculo, v); }

  std::string SQLJaExisteVinculo();
  std::string SQLListaPessoasVinculadas();

  static void Registrar(core::RegistroTabelas& registro);
};

}  // namespace kvt::people

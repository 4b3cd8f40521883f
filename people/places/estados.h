/*
 * Describes a row of TESTADOS to the generic table base and wraps its columns in typed accessors.
 * The constructor hands the base kColunas, which lists the columns in the order of Coluna, and the
 * accessors pass a Coluna value to say which one they mean. The SQL methods return query text, and
 * Registrar enters the class in the table registry.
 */
#pragma once
// States (TESTADOS) of a country, with their abbreviation and IBGE code.

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::people {

class TBD_Estados : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_Estados";
  static constexpr const char* kTabela = "TESTADOS";

  enum class Coluna { Chave, Descricao, ChavePais, Sigla };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Descricao, "TDESCRICAO", core::DataType::Text, 80},
      {Coluna::ChavePais, "NCHPAIS", core::DataType::Integer},
      {Coluna::Sigla, "TSIGLA", core::DataType::Text, 2},
  };
  // A column added at the end must also become the value named here, since the check runs up to
  // the enum's last entry.
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::Sigla));

  explicit TBD_Estados(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int Chave() const { return GetInt(Coluna::Chave); }
  void SetChave(int v) { SetKey(Coluna::Chave, v); }
  std::string Descricao() const { return GetStr(Coluna::Descricao); }
  void SetDescricao(std::string_view v) { SetStr(Coluna::Descricao, v); }
  int ChavePais() const { return GetInt(Coluna::ChavePais); }
  void SetChavePais(int v) { SetFK(Coluna::ChavePais, v); }
  std::string Sigla() const { return GetStr(Coluna::Sigla); }
  void SetSigla(std::string_view v) { SetStr(Coluna::Sigla, v); }

  std::string SQLPesquisa() override;
  std::string SQLListaEstados();
  std::string SQLListaEstadosCompleta();
  std::string SQLLocalizarEstado();
  std::string SQLSiglaUF();

  static void Registrar(core::RegistroTabelas& registro);
};

}  // namespace kvt::people

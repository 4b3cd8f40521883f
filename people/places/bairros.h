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

  enum class Coluna { Chave, Descricao, ChaveCidade };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Descricao, "TDESCRICAO", core::DataType::Text, 80},
      {Coluna::ChaveCidade, "NCHCIDADE", core::DataType::Integer},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::ChaveCidade));

  explicit TBD_Bairros(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int Chave() const { return GetInt(Coluna::Chave); }
  void SetChave(int v) { SetKey(Coluna::Chave, v); }
  std::string Descricao() const { return GetStr(Coluna::Descricao); }
  void SetDescricao(std::string_view v) { SetStr(Coluna::Descricao, v); }
  int ChaveCidade() const { return GetInt(Coluna::ChaveCidade); }
  void SetChaveCidade(int v) { SetFK(Coluna::ChaveCidade, v); }

  std::string SQLPesquisa() override;
  std::string SQLListaBairros();
  std::string SQLLocalizarBairro();
  std::string SQLDescricaoBairro();
  std::string SQLTiposLogradouro();

  static void Registrar(core::RegistroTabelas& registro);
};

}  // namespace kvt::people

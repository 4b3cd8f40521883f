/*
 * Maps three tables to classes over TBaseTabelasBD, which receives the class name, the table name
 * and, for reasons and articles, a column list. In those two, the Coluna enum indexes kColunas and
 * typed accessors read and write through the base by enum value. The warnings class declares no
 * columns and offers queries instead. Each class has a static Registrar that enters it and its
 * named queries in the registry.
 */
#pragma once
// Disciplinary warnings (TADVERTENCIAS_FUNC), their reasons
// (TMOTIVOS_ADVERTENCIA) and the labour-law articles they cite
// (TARTIGOS_CLT).

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
// A forward declaration is enough here because Registrar takes the registry by reference; the
// source file includes the full type.
class RegistroTabelas;
}

namespace kvt::people {

// Passes no column list to the base, so there are no typed accessors and a warning's fields are
// reached by column name in the SQL.
class TBD_AdvertenciasFuncionarios : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_AdvertenciasFuncionarios";
  static constexpr const char* kTabela = "TADVERTENCIAS_FUNC";

  explicit TBD_AdvertenciasFuncionarios(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}

  std::string SQLCadastro() override;
  // This and the two report queries also change the object's SQL parameters, which is why they are
  // not const.
  std::string SQLQtdAdvertencias();
  std::string SQLRelatorioAdvertencia();
  std::string SQLRelatorioSuspensao();

  static void Registrar(core::RegistroTabelas& registro);
};

class TBD_MotivosAdvertencia : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_MotivosAdvertencia";
  static constexpr const char* kTabela = "TMOTIVOS_ADVERTENCIA";

  // Must keep the same order as kColunas, so a new column goes into both at the same place.
  enum class Coluna { Chave, Descricao, AdvertidoQuanto, ArtigoCLT, FatoGerador, SuspenderAposAdvertencias };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Descricao, "TDESCRICAO", core::DataType::Text, 200},
      {Coluna::AdvertidoQuanto, "TADVERTIDO_QUANTO", core::DataType::Text, 250},
      {Coluna::ArtigoCLT, "NCHARTIGO_CLT", core::DataType::Integer},
      {Coluna::FatoGerador, "TFATO_GERADOR", core::DataType::Text, 250},
      {Coluna::SuspenderAposAdvertencias, "NSUSPENDER_APOS_ADVERTENCIAS", core::DataType::Integer},
  };
  // Stops the build when the enum and the list drift apart. It names the last enumerator, so
  // appending a column means updating this argument too.
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::SuspenderAposAdvertencias));

  explicit TBD_MotivosAdvertencia(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int Chave() const { return GetInt(Coluna::Chave); }
  void SetChave(int v) { SetKey(Coluna::Chave, v); }
  std::string Descricao() const { return GetStr(Coluna::Descricao); }
  void SetDescricao(std::string_view v) { SetStr(Coluna::Descricao, v); }
  std::string AdvertidoQuanto() const { return GetStr(Coluna::AdvertidoQuanto); }
  void SetAdvertidoQuanto(std::string_view v) { SetStr(Coluna::AdvertidoQuanto, v); }
  int ArtigoCLT() const { return GetInt(Coluna::ArtigoCLT); }
  // Goes through SetFK because the value is the key of a TARTIGOS_CLT row, unlike the plain number
  // below, which uses SetInt.
  void SetArtigoCLT(int v) { SetFK(Coluna::ArtigoCLT, v); }
  std::string FatoGerador() const { return GetStr(Coluna::FatoGerador); }
  void SetFatoGerador(std::string_view v) { SetStr(Coluna::FatoGerador, v); }
  // The reason's own limit, which SQLQtdAdvertencias uses only when the company has none above 0.
  int SuspenderAposAdvertencias() const { return GetInt(Coluna::SuspenderAposAdvertencias); }
  void SetSuspenderAposAdvertencias(int v) { SetInt(Coluna::SuspenderAposAdvertencias, v); }

  std::string SQLListaMotivosAdvertencia();

  static void Registrar(core::RegistroTabelas& registro);
};

class TBD_ArtigosCLT : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_ArtigosCLT";
  static constexpr const char* kTabela = "TARTIGOS_CLT";

  enum class Coluna { Chave, Descricao, DescricaoArtigoCLT };
  // Holds a short description of up to 200 and, apart from it, the article's text as a memo.
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Descricao, "TDESCRICAO", core::DataType::Text, 200},
      {Coluna::DescricaoArtigoCLT, "TDESCRICAO_ARTIGO", core::DataType::Memo},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::DescricaoArtigoCLT));

  explicit TBD_ArtigosCLT(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int Chave() const { return GetInt(Coluna::Chave); }
  void SetChave(int v) { SetKey(Coluna::Chave, v); }
  std::string Descricao() const { return GetStr(Coluna::Descricao); }
  void SetDescricao(std::string_view v) { SetStr(Coluna::Descricao, v); }
  // Memo columns have their own getter and setter in the base; GetStr and SetStr serve the Text
  // ones.
  std::string DescricaoArtigoCLT() const { return GetMemo(Coluna::DescricaoArtigoCLT); }
  void SetDescricaoArtigoCLT(std::string_view v) { SetMemo(Coluna::DescricaoArtigoCLT, v); }

  std::string SQLListaArtigosCLT();

  static void Registrar(core::RegistroTabelas& registro);
};

}  // namespace kvt::people

/*
 * Declares three table classes, each pairing an enum of columns with a description array that
 * gives the database name, type and text size. The typed getters and setters go through the enum
 * to the shared base class, so the enum and the array must stay in step. The SQL methods only
 * return statement text. One registration function makes the classes and their named statements
 * known to the table registry.
 */
#pragma once
// The reference data of executive-taxi pricing: fixed-price destinations
// (a destination with its own distance, values and stored route), the
// readjustments of the cities' tolls and the route exceptions (place names
// a route should avoid).

#include <string>
#include <string_view>
#include <vector>

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::fleet {

// A destination carries its price in one of several forms, and TipoValor decides which of the
// value columns the search shows.
class TBD_DestinosValorFixo : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_DestinosValorFixo";
  static constexpr const char* kTabela = "TDESTINOS_VALOR_FIXO";

  // Kinds of value (NTIPO_VALOR).
  static constexpr int kValorPorBandeira = 0;
  // The search shows NVALOR_BANDEIRAII as the value and 0.00 for the first meter rate.
  static constexpr int kValorBandeiraII = 1;
  // The search shows NVALOR_FIXO as the value.
  static constexpr int kValorFixo = 2;
  static constexpr int tvdCalculado = 3;  // a custom route only, without values

  // Entries 8 and 10 name the same column: clients read it by either index.
  enum class Coluna {
    // Clients use these positions as indexes, counted from 0, so a new column belongs at the end;
    // one inserted in the middle would shift each index after it.
    Chave,
    Descricao,
    EnderecoMapa,
    TipoValor,
    ValorBandeiraI,
    ValorBandeiraII,
    ValorFixo,
    Distancia,
    ConsiderarValorTabelado,
    XMLRotaPersonalizada,
    // Index 10, the second way to LCONSIDERAR_VALOR_TABELADO; ConsiderarValorTabelado is index 8.
    // Removing either as a duplicate would move the columns that follow.
    DestinoComValorTabelado,
    NaoPermitirDesconto,
    ValorComissaoRepasse,
    CEP,
    TipoLogradouro,
    Logradouro,
    Numero,
    Complemento,
    Bairro,
    Cidade,
    Estado,
    Pais,
  };
  // Entries stand in the same order as the enum. The sizes of Text columns are in the third place,
  // so TCEP takes 9 characters, enough for a postcode written with its hyphen.
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Descricao, "TDESCRICAO", core::DataType::Text, 100},
      {Coluna::EnderecoMapa, "TENDERECO_MAPA", core::DataType::Text, 255},
      {Coluna::TipoValor, "NTIPO_VALOR", core::DataType::Integer},
      {Coluna::ValorBandeiraI, "NVALOR_BANDEIRAI", core::DataType::Real},
      {Coluna::ValorBandeiraII, "NVALOR_BANDEIRAII", core::DataType::Real},
      {Coluna::ValorFixo, "NVALOR_FIXO", core::DataType::Real},
      {Coluna::Distancia, "NDISTANCIA", core::DataType::Real},
      {Coluna::ConsiderarValorTabelado, "LCONSIDERAR_VALOR_TABELADO", core::DataType::SmallInt},
      {Coluna::XMLRotaPersonalizada, "MROTA_PERSONALIZADA", core::DataType::Memo},
      {Coluna::DestinoComValorTabelado, "LCONSIDERAR_VALOR_TABELADO", core::DataType::SmallInt},
      {Coluna::NaoPermitirDesconto, "LNAO_PERMITE_DESCONTO", core::DataType::SmallInt},
      {Coluna::ValorComissaoRepasse, "NVALOR_COMISSAO_REPASSE", core::DataType::Real},
      {Coluna::CEP, "TCEP", core::DataType::Text, 9},
      {Coluna::TipoLogradouro, "NTIPO_LOGRADOURO", core::DataType::Integer},
      {Coluna::Logradouro, "TLOGRADOURO", core::DataType::Text, 80},
      {Coluna::Numero, "TNUMERO", core::DataType::Text, 8},
      {Coluna::Complemento, "TCOMPLEMENTO", core::DataType::Text, 80},
      {Coluna::Bairro, "NCHBAIRRO", core::DataType::Integer},
      {Coluna::Cidade, "NCHCIDADE", core::DataType::Integer},
      {Coluna::Estado, "NCHESTADO", core::DataType::Integer},
      {Coluna::Pais, "NCHPAIS", core::DataType::Integer},
  };
  // Names the last enumerator, so a column added after Pais has to be named here as well; a
  // mismatch stops the build instead of reading the wrong column.
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::Pais));

  explicit TBD_DestinosValorFixo(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  // The key has a getter but no setter in this class.
  int Chave() const { return GetInt(Coluna::Chave); }
  std::string Descricao() const { return GetStr(Coluna::Descricao); }
  void SetDescricao(std::string_view v) { SetStr(Coluna::Descricao, v); }
  std::string EnderecoMapa() const { return GetStr(Coluna::EnderecoMapa); }
  void SetEnderecoMapa(std::string_view v) { SetStr(Coluna::EnderecoMapa, v); }
  int TipoValor() const { return GetInt(Coluna::TipoValor); }
  void SetTipoValor(int v) { SetInt(Coluna::TipoValor, v); }
  double ValorBandeiraI() const { return GetExt(Coluna::ValorBandeiraI); }
  void SetValorBandeiraI(double v) { SetExt(Coluna::ValorBandeiraI, v); }
  double ValorBandeiraII() const { return GetExt(Coluna::ValorBandeiraII); }
  void SetValorBandeiraII(double v) { SetExt(Coluna::ValorBandeiraII, v); }
  double ValorFixo() const { return GetExt(Coluna::ValorFixo); }
  void SetValorFixo(double v) { SetExt(Coluna::ValorFixo, v); }
  double Distancia() const { return GetExt(Coluna::Distancia); }
  void SetDistancia(double v) { SetExt(Coluna::Distancia, v); }
  bool ConsiderarValorTabelado() const { return GetBln(Coluna::ConsiderarValorTabelado); }
  void SetConsiderarValorTabelado(bool v) { SetBln(Coluna::ConsiderarValorTabelado, v); }
  // The route is a Memo column and goes through the memo accessors, unlike the sized Text columns
  // around it.
  std::string XMLRotaPersonalizada() const { return GetMemo(Coluna::XMLRotaPersonalizada); }
  void SetXMLRotaPersonalizada(std::string_view v) { SetMemo(Coluna::XMLRotaPersonalizada, v); }
  // Has no setter of its own; the shared column is written through SetConsiderarValorTabelado.
  bool DestinoComValorTabelado() const { return GetBln(Coluna::DestinoComValorTabelado); }
  bool NaoPermitirDesconto() const { return GetBln(Coluna::NaoPermitirDesconto); }
  void SetNaoPermitirDesconto(bool v) { SetBln(Coluna::NaoPermitirDesconto, v); }

  std::string SQLPesquisa() override;
  // Gives the SQL that fetches the route XML, with CHAVE_DESTINO as its parameter.
  std::string GetXMLDestinoFixo();
};

// Records one toll readjustment: when, by what percentage and for which city. The class offers
// setters only, since the toll amounts themselves are read from the cities table.
class TBD_AtualizacoesPedagio : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_AtualizacoesPedagio";
  static constexpr const char* kTabela = "TATUALIZACOES_PEDAGIO";

  enum class Coluna { Chave, DataHoraAtualizacao, PercentualReajuste, Cidade };
  // The moment of the readjustment is declared as Text although its column name starts with D, so
  // it travels as a string.
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::DataHoraAtualizacao, "DDATA_HORA_ATUALIZACAO", core::DataType::Text, 256},
      {Coluna::PercentualReajuste, "NPERCENTUAL_REAJUSTE", core::DataType::Real},
      {Coluna::Cidade, "NCHCIDADE", core::DataType::Integer},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::Cidade));

  explicit TBD_AtualizacoesPedagio(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  // Takes the date and time already formatted; no conversion or check is made here.
  void SetDataHoraAtualizacao(std::string_view v) { SetStr(Coluna::DataHoraAtualizacao, v); }
  void SetPercentualReajuste(double v) { SetExt(Coluna::PercentualReajuste, v); }
  void SetCidade(int v) { SetFK(Coluna::Cidade, v); }

  std::string SQLListaCidadesPedagio();
};

// Holds only a key and a description per exception and has no typed accessors; its rows are read
// through the registered list statement.
class TBD_ExcecoesRota : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_ExcecoesRota";
  static constexpr const char* kTabela = "TEXCECOES_ROTA";

  enum class Coluna { Chave, Descricao };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Descricao, "TDESCRICAO", core::DataType::Text, 256},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::Descricao));

  explicit TBD_ExcecoesRota(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  // Selects every column and row with no order, so a reader should not rely on the sequence.
  std::string SQLListaExcecoesRota();
};

// Needs to run before the named statements of these three classes can be looked up in that
// registry.
void RegistrarTabelasRotas(core::RegistroTabelas& registro);

}  // namespace kvt::fleet

/*
 * Describes five tables to the generic table base and declares the statements each one offers.
 * Every class follows one pattern: an enum of columns, a list in the same order with database
 * names and types, a compile-time check of the two, and a constructor that hands name, table and
 * list to the base. Only the quotes class adds static hooks, which work on a JSON delta instead of
 * an instance. The contract kinds and the quote messages stand outside the classes, so other units
 * can use them without creating a table object.
 */
#pragma once
// Currencies and their dated quotes, the kinds of cost and a package's cost
// forecast, and the contract models that package sales print.

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::fleet {

class TBD_Moedas : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_Moedas";
  static constexpr const char* kTabela = "TMOEDAS";
  enum class Coluna { Chave, Descricao, Simbolo, Ativa };
  // The number after a text type is its length: 50 for the description and 20 for the symbol.
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Descricao, "TDESCRICAO", core::DataType::Text, 50},
      {Coluna::Simbolo, "TSIMBOLO", core::DataType::Text, 20},
      {Coluna::Ativa, "LATIVA", core::DataType::SmallInt},
  };
  // The second argument must be the last enumerator, so it changes whenever a column is appended.
  // The same holds for the other classes below.
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::Ativa));
  explicit TBD_Moedas(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  std::string SQLPesquisa() override;
  std::string SQLListaMoedas();
  std::string SQLMoedaPadraoEmpresa();
};

class TBD_CotacoesMoedas : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_CotacoesMoedas";
  static constexpr const char* kTabela = "TCOTACOES_MOEDAS";
  // The moment comes before the pair here, whereas the check in the .cpp selects its own columns
  // by position; reordering one does not affect the other.
  enum class Coluna { Chave, DataHoraCotacao, MoedaBase, MoedaCotacao, Valor };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::DataHoraCotacao, "DDATA_HORA_COTACAO", core::DataType::DateTime},
      {Coluna::MoedaBase, "NCHMOEDA_BASE", core::DataType::Integer},
      {Coluna::MoedaCotacao, "NCHMOEDA_COTACAO", core::DataType::Integer},
      {Coluna::Valor, "NVALOR", core::DataType::Real},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::Valor));
  explicit TBD_CotacoesMoedas(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  // The checks of the generic insert and update: a positive value, and no
  // second quote of the same pair at the same moment.
  static bool ConsistirInsert(core::RequestContext& ctx, nlohmann::ordered_json& delta);
  // chave identifies the stored row whose values fill the fields missing from the delta; the
  // insert hook has no such row and takes no key.
  static bool ConsistirUpdate(core::RequestContext& ctx, int chave, nlohmann::ordered_json& delta);
  // Takes the delta as const, unlike the two checks above: it only examines the write again and
  // cannot alter it.
  static void ChaveUnicaViolada(core::RequestContext& ctx, int chave, const nlohmann::ordered_json& delta);

  std::string SQLPesquisa() override;
  std::string SQLCotacaoAtual();
  std::string SQLCotacaoMoeda();
};

// Declared inline so that every unit including this header shares one definition of each message.
inline constexpr const char* kCotacaoDuplicada = "Já existe uma cotação igual a essa cadastrada.";
inline constexpr const char* kCotacaoNaoPositiva = "O valor da cotação deve ser maior que zero.";

class TBD_Custos : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_Custos";
  static constexpr const char* kTabela = "TCUSTOS";
  enum class Coluna { Chave, Descricao, Ativo };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Descricao, "TDESCRICAO", core::DataType::Text, 256},
      {Coluna::Ativo, "LATIVO", core::DataType::Text, 1},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::Ativo));
  explicit TBD_Custos(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  std::string SQLPesquisa() override;
  std::string SQLDescricaoCusto();
};

class TBD_PrevisaoCustosPacoteViagem : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_PrevisaoCustosPacoteViagem";
  static constexpr const char* kTabela = "TPREV_CUSTOS_PACOTE_VIAGEM";
  // ValorCotacaoPrevisao is the forecast's own quote; SQLListaPrevisaoCustos uses it directly and
  // does not look up TCOTACOES_MOEDAS.
  enum class Coluna { Chave, Pacote, Custo, Descricao, Moeda, Valor, ValorCotacaoPrevisao };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Pacote, "NCHPACOTE_VIAGEM", core::DataType::Integer},
      {Coluna::Custo, "NCHCUSTO", core::DataType::Integer},
      {Coluna::Descricao, "TDESCRICAO", core::DataType::Text, 256},
      {Coluna::Moeda, "NCHMOEDA", core::DataType::Integer},
      {Coluna::Valor, "NVALOR", core::DataType::Real},
      {Coluna::ValorCotacaoPrevisao, "NVALOR_COTACAO_PREVISAO", core::DataType::Real},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::ValorCotacaoPrevisao));
  explicit TBD_PrevisaoCustosPacoteViagem(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  // Overridden to narrow the base's statement to one package when PACOTE is supplied.
  std::string SQLCadastro() override;
  std::string SQLPesquisa() override;
  std::string SQLListaPrevisaoCustos();
};

// The kinds of contract a model serves; a unit of its own because the
// clients list them by description.
enum class TTipoContrato { tcOutros = 0, tcVendaPacotesViagens = 1 };
// Indexed by the value of TTipoContrato: position 1 describes tcVendaPacotesViagens.
// SQLListaTiposContrato numbers the kinds by position, so add new ones at the end of both. A
// description must fit in 50 characters and contain no single quote, because it is placed inside
// an SQL literal cast to VARCHAR(50).
inline constexpr const char* kDescricoesTipoContrato[] = {"Outros", "VendaPacotesViagens"};

class TBD_ModelosContrato : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_ModelosContrato";
  static constexpr const char* kTabela = "TMODELOS_CONTRATO";
  enum class Coluna { Chave, Descricao, TipoContrato, Modelo, AnexoCabecalho };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Descricao, "TDESCRICAO", core::DataType::Text, 100},
      {Coluna::TipoContrato, "NTIPO_CONTRATO", core::DataType::Integer},
      {Coluna::Modelo, "MMODELO_CONTRATO", core::DataType::Memo},
      {Coluna::AnexoCabecalho, "NCHANEXO_CABECALHO", core::DataType::Integer},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::AnexoCabecalho));
  explicit TBD_ModelosContrato(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  // The search and list statements return only key and description; the memo with the contract
  // text is read by SQLVariaveisVendaPacotesViagens.
  std::string SQLPesquisa() override;
  std::string SQLListaModelos();
  std::string SQLListaTiposContrato();
  std::string SQLVariaveisEmpresa();
  std::string SQLVariaveisVendaPacotesViagens();
};

// Registers all five classes of this header in one call.
void RegistrarMoedas(core::RegistroTabelas& registro);

}  // namespace kvt::fleet

/*
 * Maps eight database tables of the travel package area to C++ classes and declares the helpers
 * that turn a report's package parameter into SQL. Each class hands its name and table to
 * TBaseTabelasBD, most with a column list too, and the SQL methods return their statement as text
 * for a caller to run. For reports, ListaPacotesRelatorio or SelecaoPacotesRelatorio works from
 * the parameters and SubstituirListaPacotes fills the placeholder. The condition from
 * SelecaoPacotesRelatorio still holds that placeholder, so substitution must come after it. With
 * the text "3,7" the list is 3,7, and it replaces each placeholder.
 */
#pragma once
// Travel packages: the package, the catalogue of items packages offer and
// each package's own items, tour guides and their assignment, a package's
// expenses (payables of origin 20), loose revenues (receivables of origin
// 25) and balance transfers between packages. The package also holds the
// cash reports (caixa_pacotes.cpp).

#include <string>
#include <string_view>

#include "core/tables/base_tabelas_bd.h"
#include "core/types/date_time.h"

namespace kvt::core {
// Declared without its header because RegistrarPacotes takes it by reference only; a source file
// that calls its members has to include the full definition.
class RegistroTabelas;
}

namespace kvt::fleet {

// The parent of this group: the items, guide assignments, expenses and loose revenues below point
// to a package through their NCHPACOTE_VIAGEM column.
class TBD_PacotesViagens : public core::TBaseTabelasBD {
 public:
  // Has the form of the class half in the "Class.Method" names by which the queue code runs a
  // table's SQL, so renaming the C++ class alone does not change this text.
  static constexpr const char* kNome = "TBD_PacotesViagens";
  static constexpr const char* kTabela = "TPACOTES_VIAGENS";
  // The order here must match kColunas, so a new column goes in the same place in both.
  // PacoteDataFimVigencia is a small integer column although its name reads like a date; the date
  // itself is DataFimVigencia.
  enum class Coluna {
    Chave,
    Descricao,
    Moeda,
    ValorPacote,
    DataInicioVigencia,
    DataFimVigencia,
    PacoteDataFimVigencia,
    DataInicio,
    DataFim,
    Excursao,
    Detalhes,
    Empresa,
    PercentualMarkup,
    PrevisaoQtdClientes,
    ExcursaoReligiosa,
    ModeloContratoVenda,
    Status,
  };
  // The first letter of a column name follows its declared type: T text, M memo, D date and time,
  // L small integer, N integer or real. NCH columns are integers holding the key of another row.
  // Only text columns give a size.
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Descricao, "TDESCRICAO", core::DataType::Text, 256},
      {Coluna::Moeda, "NCHMOEDA", core::DataType::Integer},
      {Coluna::ValorPacote, "NVALOR_PACOTE", core::DataType::Real},
      {Coluna::DataInicioVigencia, "DDATA_INICIO_VIGENCIA", core::DataType::DateTime},
      {Coluna::DataFimVigencia, "DDATA_FIM_VIGENCIA", core::DataType::DateTime},
      {Coluna::PacoteDataFimVigencia, "LPACOTE_DATA_FIM_VIGENCIA", core::DataType::SmallInt},
      {Coluna::DataInicio, "DDATA_INICIO", core::DataType::DateTime},
      {Coluna::DataFim, "DDATA_FIM", core::DataType::DateTime},
      {Coluna::Excursao, "LEXCURSAO", core::DataType::SmallInt},
      {Coluna::Detalhes, "MDETALHES", core::DataType::Memo},
      {Coluna::Empresa, "NCHEMPRESA", core::DataType::Integer},
      {Coluna::PercentualMarkup, "NPERCENTUAL_MARKUP", core::DataType::Real},
      {Coluna::PrevisaoQtdClientes, "NPREVISAO_QTD_CLIENTES", core::DataType::Integer},
      {Coluna::ExcursaoReligiosa, "LEXCURSAO_RELIGIOSA", core::DataType::SmallInt},
      {Coluna::ModeloContratoVenda, "NCHMODELO_CONTRATO_VENDA", core::DataType::Integer},
      {Coluna::Status, "NSTATUS", core::DataType::Integer},
  };
  // Runs at compile time, so a mismatch stops the build instead of reaching a query. The last
  // enumerator is passed by name: a column added after Status must also replace Status here.
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::Status));
  explicit TBD_PacotesViagens(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  // This class overrides only the search text and keeps the base's SQLCadastro, while the four
  // tables that carry a package key override both.
  std::string SQLPesquisa() override;
  std::string SQLListaPacotes();
  std::string SQLListaPacotesVigentes();
  std::string SQLDescricaoPacote();
  std::string SQLExcursaoReligiosa();
  std::string SQLValorAtualPacote();
  // ---- cash reports ----
  std::string SQLCaixaPacote();
  std::string SQLCaixasPacotesPorData();
  std::string SQLCaixasPacotesPorPacotes();
  std::string SQLFinanceiroClientePacotes();
  std::string SQLPacotesCliente();
  std::string SQLRelatorioReservaFinanceiraDosPacotes();
};

// A catalogue row has no package key, so one item can serve several packages. The link is kept on
// the other side, in NCHITEM_PACOTES_VIAGENS of TPACOTES_VIAGENS_ITENS.
class TBD_ItensPacotesViagens : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_ItensPacotesViagens";
  static constexpr const char* kTabela = "TITENS_PACOTES_VIAGENS";
  enum class Coluna { Chave, Descricao, Detalhes, Moeda, Valor, Ativo };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Descricao, "TDESCRICAO", core::DataType::Text, 256},
      {Coluna::Detalhes, "MDETALHES", core::DataType::Memo},
      {Coluna::Moeda, "NCHMOEDA", core::DataType::Integer},
      {Coluna::Valor, "NVALOR", core::DataType::Real},
      {Coluna::Ativo, "LATIVO", core::DataType::SmallInt},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::Ativo));
  explicit TBD_ItensPacotesViagens(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  std::string SQLPesquisa() override;
};

// Besides the key of the catalogue item, the row has its own description, details, currency and
// value. A package can therefore carry a price that differs from the catalogue's, and code must
// choose which of the two rows it reads.
class TBD_PacotesViagensItens : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_PacotesViagensItens";
  static constexpr const char* kTabela = "TPACOTES_VIAGENS_ITENS";
  enum class Coluna { Chave, Pacote, Descricao, Detalhes, Moeda, Valor, Opcional, ItemPacotesViagens };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Pacote, "NCHPACOTE_VIAGEM", core::DataType::Integer},
      {Coluna::Descricao, "TDESCRICAO", core::DataType::Text, 256},
      {Coluna::Detalhes, "MDETALHES", core::DataType::Memo},
      {Coluna::Moeda, "NCHMOEDA", core::DataType::Integer},
      {Coluna::Valor, "NVALOR", core::DataType::Real},
      {Coluna::Opcional, "LOPCIONAL", core::DataType::SmallInt},
      {Coluna::ItemPacotesViagens, "NCHITEM_PACOTES_VIAGENS", core::DataType::Integer},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::ItemPacotesViagens));
  explicit TBD_PacotesViagensItens(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  std::string SQLCadastro() override;
  std::string SQLPesquisa() override;
  std::string SQLPacoteItens();
};

class TBD_GuiasViagem : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_GuiasViagem";
  static constexpr const char* kTabela = "TGUIAS_VIAGEM";
  // Passes no column list to the base, so this class has no Coluna to address columns by and no
  // compile-time check of their order.
  explicit TBD_GuiasViagem(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}

  std::string SQLPesquisa() override;
};

// One row joins one guide to one package. Guides 8 and 9 on package 5 take two rows, (5, 8) and
// (5, 9), and nothing in this declaration rules out a repeated pair.
class TBD_GuiasPacotesViagens : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_GuiasPacotesViagens";
  static constexpr const char* kTabela = "TGUIAS_PACOTES_VIAGENS";
  enum class Coluna { Chave, Pacote, Guia };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Pacote, "NCHPACOTE_VIAGEM", core::DataType::Integer},
      {Coluna::Guia, "NCHGUIA_VIAGEM", core::DataType::Integer},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::Guia));
  explicit TBD_GuiasPacotesViagens(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  std::string SQLCadastro() override;
  std::string SQLPesquisa() override;
  std::string SQLListaGuias();
};

// The value is in the currency the row itself names, so expenses of one package may differ in
// currency: 100 in one and 100 in another do not add up to 200 without conversion.
class TBD_DespesasPacoteViagem : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_DespesasPacoteViagem";
  static constexpr const char* kTabela = "TDESPESAS_PACOTE_VIAGEM";
  enum class Coluna { Chave, Pacote, PrevisaoCusto, Moeda, Valor, Fornecedor, Lancada, DataCotacao, Descricao };
  // The description is declared with size 250, against 256 for packages and their items, so a text
  // copied from one of those can be too long here.
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Pacote, "NCHPACOTE_VIAGEM", core::DataType::Integer},
      {Coluna::PrevisaoCusto, "NCHPREV_CUSTOS_PACOTE_VIAGEM", core::DataType::Integer},
      {Coluna::Moeda, "NCHMOEDA", core::DataType::Integer},
      {Coluna::Valor, "NVALOR", core::DataType::Real},
      {Coluna::Fornecedor, "NCHFORNECEDOR", core::DataType::Integer},
      {Coluna::Lancada, "LLANCADA", core::DataType::SmallInt},
      {Coluna::DataCotacao, "DDATA_COTACAO", core::DataType::DateTime},
      {Coluna::Descricao, "TDESCRICAO", core::DataType::Text, 250},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::Descricao));
  explicit TBD_DespesasPacoteViagem(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  std::string SQLCadastro() override;
  std::string SQLPesquisa() override;
  std::string SQLListaDespesas();
  std::string SQLValorAtualDespesa();
  std::string SQLPacoteViagemOrigem();
};

// Keeps the entity's name as text beside its key, so the name on the row can differ from the one
// registered under NCHENTIDADE.
class TBD_ReceitasAvulsasPacoteViagem : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_ReceitasAvulsasPacoteViagem";
  static constexpr const char* kTabela = "TRECEITAS_AV_PACOTE_VIAGEM";
  // The order differs from the expenses' Coluna: Pacote has the value 2 here but 1 there. Code
  // that turns enumerators into indexes cannot be shared between the two classes unchanged.
  enum class Coluna { Chave, Descricao, Pacote, Moeda, Valor, Entidade, Lancada, DataCotacao, NomeEntidade };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Descricao, "TDESCRICAO", core::DataType::Text, 250},
      {Coluna::Pacote, "NCHPACOTE_VIAGEM", core::DataType::Integer},
      {Coluna::Moeda, "NCHMOEDA", core::DataType::Integer},
      {Coluna::Valor, "NVALOR", core::DataType::Real},
      {Coluna::Entidade, "NCHENTIDADE", core::DataType::Integer},
      {Coluna::Lancada, "LLANCADA", core::DataType::SmallInt},
      {Coluna::DataCotacao, "DDATA_COTACAO", core::DataType::DateTime},
      {Coluna::NomeEntidade, "TNOME_ENTIDADE", core::DataType::Text, 250},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::NomeEntidade));
  explicit TBD_ReceitasAvulsasPacoteViagem(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  std::string SQLCadastro() override;
  std::string SQLPesquisa() override;
  std::string SQLListaReceitas();
  std::string SQLValorAtualReceita();
  std::string SQLPacoteViagemOrigem();
};

class TBD_TransferenciasSaldoPacote : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_TransferenciasSaldoPacote";
  static constexpr const char* kTabela = "TTRANSFERENCIAS_SALDO_PACOTE";
  // With neither a column list nor an override, this class takes its search and entry texts from
  // the base unchanged.
  explicit TBD_TransferenciasSaldoPacote(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}
};

// The package list of a report: an integer selects by the report's other
// conditions ("0" in the list); a text must be keys separated by commas and
// selects exactly those packages (PACOTES_VIAGEM then passed as -1); an
// absent parameter counts as the integer 0. Answers the list for the
// "%PACOTES_VIAGEM%" placeholder.
std::string ListaPacotesRelatorio(core::Parametros& parametros);
// The packages of the reports by packages: the list, or with the integer 0
// the current ones (an excursion whose travel is over is not) and the
// excursions as the flags APENAS_VIGENTES and APENAS_EXCURSOES ask (0 when
// not given). A condition over the package P holding the placeholder.
std::string SelecaoPacotesRelatorio(core::Parametros& parametros, core::DateTime agora);
// Replaces every "%PACOTES_VIAGEM%" of the text, ignoring case.
std::string SubstituirListaPacotes(std::string sql, const std::string& lista);

// Returns nothing, so a caller can learn of a failed registration only through an exception or
// from the registry itself.
void RegistrarPacotes(core::RegistroTabelas& registro);

}  // namespace kvt::fleet

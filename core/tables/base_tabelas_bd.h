#pragma once
// The base of every table object: a row object of one table and the holder
// of that table's SQL texts. A subclass gives kNome ("TBD_Usuario"), kTabela
// ("TUSUARIOS"), the columns it maps (coluna_tabela.h), typed accessors
// (getter Descricao(), setter SetDescricao(v)) and its SQL methods, and
// registers them in its area's registration function:
//
//   class TBD_Exemplo : public TBaseTabelasBD {
//    public:
//     static constexpr const char* kNome = "TBD_Exemplo";
//     static constexpr const char* kTabela = "TEXEMPLOS";
//     enum class Coluna { Chave, Descricao };
//     static constexpr DescricaoColuna kColunas[] = {
//         ColunaChave(Coluna::Chave),
//         {Coluna::Descricao, "TDESCRICAO", DataType::Text, 60},
//     };
//     static_assert(ColunasEmOrdem(kColunas, Coluna::Descricao));
//     explicit TBD_Exemplo(RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}
//     std::string Descricao() const { return GetStr(Coluna::Descricao); }
//     void SetDescricao(std::string_view v) { SetStr(Coluna::Descricao, v); }
//     std::string SQLPesquisa() override {
//       return "SELECT CHAVE, TDESCRICAO FROM TEXEMPLOS\r\n" + MontarFiltroPesquisa().ComWhere();
//     }
//     std::string SQLLista();
//   };
//   Tabelas().Registrar<TBD_Exemplo>().Sql("SQLLista", &TBD_Exemplo::SQLLista);

#include <functional>
#include <string>
#include <string_view>

#include "core/params/parametros.h"
#include "core/tables/filtro_pesquisa.h"
#include "core/tables/interacao_tabela.h"

namespace kvt::core {

class ClasseTabela;

class TBaseTabelasBD : public TInteracaoTabela {
 public:
  TBaseTabelasBD(RequestContext& ctx, std::string nomeClasse, std::string nomeTabela, ColunasTabela colunas = {});

  // Loads the row of the key (a new row for 0), as the key constructor does;
  // a class that maps no column loads nothing.
  virtual void Carregar(int chave);

  // Runs the SQL method of that name with a copy of the parameters and
  // answers its text; the parameters the text does not use are dropped.
  std::string ExecutarMetodo(std::string_view nomeMetodo, const Parametros* parametros);
  // The parameters of the SQL method being run.
  Parametros& ParametrosSql() { return parametrosSql_; }
  const Parametros& ParametrosSql() const { return parametrosSql_; }

  // ---- SQL texts every table answers ----
  virtual std::string SQLCadastro();
  // No text of its own: a class with a search screen overrides it. The
  // search condition is still checked, as for every search.
  virtual std::string SQLPesquisa();
  std::string SQLValorCampoTabela();

  // ---- building blocks of the subclasses' texts ----
  std::string MontarSelect(std::string_view campos) const;
  std::string MontarFiltroCadastro() const;
  // The search screen's condition: "0 = :START_PESQUISA" when that
  // parameter is given, then the checked free condition PESQUISA and, with
  // it, the company EMPRESA (on the table's alias when it has one).
  FiltroPesquisa MontarFiltroPesquisa() const;
  // A WHERE clause of the search condition followed by the condition
  // `filtro` gives for each parameter of the SQL method (blank ones add
  // nothing).
  using FiltroParametro = std::function<std::string(const Parametro&)>;
  std::string MontarFiltroParametros(const FiltroPesquisa& pesquisa, const FiltroParametro& filtro) const;
  std::string MontarFiltroParametros(const FiltroParametro& filtro) const;

  const std::string& AliasTabela() const { return aliasTabela_; }
  // The text the last SQL method answered carries a client's search
  // condition.
  bool ComCondicaoDoCliente() const { return condicaoDoCliente_; }

  // Registers SQLCadastro, SQLPesquisa and SQLValorCampoTabela for a class.
  static void RegistrarMetodosBase(ClasseTabela& classe);

 protected:
  void DefinirAliasTabela(std::string alias) { aliasTabela_ = std::move(alias); }

 private:
  std::string aliasTabela_;
  Parametros parametrosSql_;
  mutable bool condicaoDoCliente_ = false;  // set where the condition is built
};

// Removes from the list every parameter that the SQL text does not use.
void RemoverParametrosNaoUsados(Parametros& parametros, std::string_view sql);

// Creates a table object of class T on the row of the key.
template <typename T>
std::unique_ptr<T> AbrirTabela(RequestContext& ctx, int chave) {
  auto obj = std::make_unique<T>(ctx);
  obj->Carregar(chave);
  return obj;
}

}  // namespace kvt::core

#pragma once
// The base of every table object: a row object of one table and the holder
// of that table's SQL texts. A subclass gives kNome ("TBD_Usuario"), kTabela
// ("TUSUARIOS"), its field list, typed column accessors and its SQL methods,
// and registers them in its area's registration function:
//
//   class TBD_Exemplo : public TBaseTabelasBD {
//    public:
//     static constexpr const char* kNome = "TBD_Exemplo";
//     static constexpr const char* kTabela = "TEXEMPLOS";
//     explicit TBD_Exemplo(RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}
//     std::string_view CamposTabela() const override { return "0=CHAVE, 1=TDESCRICAO"; }
//     std::string descricao() const { return GetStr(1); }
//     void set_descricao(std::string_view v) { SetStr(1, v); }
//     std::string SQLLista();
//   };
//   Tabelas().Registrar<TBD_Exemplo>().Sql("SQLLista", &TBD_Exemplo::SQLLista);

#include <functional>
#include <string>
#include <string_view>

#include "core/params/parametros.h"
#include "core/tables/interacao_tabela.h"

namespace kvt::core {

class ClasseTabela;

class TBaseTabelasBD : public TInteracaoTabela {
 public:
  TBaseTabelasBD(RequestContext& ctx, std::string nomeClasse, std::string nomeTabela);

  // The field list of the row object ("0=CHAVE, 1=..."); empty for classes
  // that only hold SQL texts.
  virtual std::string_view CamposTabela() const { return {}; }
  // Loads the row of the key (a new row for 0), as the key constructor does.
  virtual void Carregar(int chave);

  // Runs the SQL method of that name with a copy of the parameters and
  // answers its text; the parameters the text does not use are dropped.
  std::string ExecutarMetodo(std::string_view nomeMetodo, const Parametros* parametros);
  // The parameters of the SQL method being run.
  Parametros& ParametrosSql() { return parametrosSql_; }
  const Parametros& ParametrosSql() const { return parametrosSql_; }

  // ---- SQL texts every table answers ----
  virtual std::string SQLCadastro();
  virtual std::string SQLPesquisa();
  std::string SQLValorCampoTabela();

  // ---- building blocks of the subclasses' texts ----
  std::string MontarSelect(std::string_view campos) const;
  std::string MontarFiltroCadastro() const;
  using FiltroParametro = std::function<std::string(const Parametro&)>;
  std::string MontarFiltroParametros(const FiltroParametro& filtro) const;
  std::string ObterFiltroPesquisa(bool comWhere) const;

  const std::string& AliasTabela() const { return aliasTabela_; }

  // Registers SQLCadastro, SQLPesquisa and SQLValorCampoTabela for a class.
  static void RegistrarMetodosBase(ClasseTabela& classe);

 protected:
  void DefinirAliasTabela(std::string alias) { aliasTabela_ = std::move(alias); }

 private:
  std::string aliasTabela_;
  std::string filtroPesquisa_;
  Parametros parametrosSql_;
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

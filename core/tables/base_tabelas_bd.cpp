/*
 * Turns a method name and a parameter list into the SQL text of a table class. A run copies the
 * parameters into the object, calls the registered method, which reads them while it builds its
 * text, and then drops those the text does not mention. The building blocks share that copy, so
 * they give meaningful filters only once it is filled. They also share a flag that tells whether
 * the text carries a client's search condition, cleared at the start of each run.
 */
#include "core/tables/base_tabelas_bd.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "core/context/request_context.h"
#include "core/db/catalogue.h"
#include "core/errors/excecoes_web_service.h"
#include "core/sql/condicao_livre.h"
#include "core/sql/montagem_sql.h"
#include "core/tables/colunas_secretas.h"
#include "core/tables/registro_tabelas.h"
#include "core/text/ascii.h"
#include "core/text/format.h"
#include "core/text/listas.h"
#include "core/text/utf8.h"

namespace kvt::core {

TBaseTabelasBD::TBaseTabelasBD(RequestContext& ctx, std::string nomeClasse, std::string nomeTabela,
                               ColunasTabela colunas)
    : TInteracaoTabela(ctx, std::move(nomeClasse), std::move(nomeTabela), colunas) {}

void TBaseTabelasBD::Carregar(int chave) {
  chaveCreate_ = chave;
  if (!Colunas().empty()) ObterCampos(chave);
}

// Names match without regard to case and the kept parameters stay in order: for "CHAVE = :chave",
// a list of CAMPO and CHAVE keeps only CHAVE.
void RemoverParametrosNaoUsados(Parametros& parametros, std::string_view sql) {
  const ParsedSql usados = ParseSqlPlaceholders(sql);
  Parametros restantes;
  for (const Parametro& p : parametros) {
    bool usado = false;
    for (const std::string& nome : usados.names) {
      if (EqualsIgnoreAsciiCase(nome, p.name)) {
        usado = true;
        break;
      }
    }
    if (usado) restantes.Add(p.name) = p;
  }
  parametros = std::move(restantes);
}

// The method is looked up before any state changes, so an unknown name throws and leaves the
// parameters of the previous run in place.
std::string TBaseTabelasBD::ExecutarMetodo(std::string_view nomeMetodo, const Parametros* parametros) {
  const ClasseTabela& classe = Tabelas().DefineClasse(NomeClasse());
  const MetodoSQL* metodo = classe.MetodoSql(nomeMetodo);
  if (!metodo) {
    throw std::runtime_error(
        Format("Erro Interno Classe. O Método \"%s\" não é um método da classe \"%s\".", nomeMetodo, NomeClasse()));
  }
  // A copy, because SQL methods may rewrite values, as the user name lookups do, and the caller's
  // list must not change. Null runs the method with no parameters.
  parametrosSql_ = parametros ? *parametros : Parametros();
  condicaoDoCliente_ = false;
  std::string sql = (*metodo)(*this);
  // Only after the text exists: some parameters, such as CAMPO or PESQUISA, shape the text without
  // being placeholders in it.
  RemoverParametrosNaoUsados(parametrosSql_, sql);
  return sql;
}

std::string TBaseTabelasBD::MontarSelect(std::string_view campos) const {
  return Format("SELECT %s FROM %s", campos, NomeTabela()) + "\r\n";
}

// Presence alone adds a condition, even when the value is null. EMPRESA needs a table with the
// column NCHEMPRESA.
std::string TBaseTabelasBD::MontarFiltroCadastro() const {
  std::string filtro;
  if (parametrosSql_.FindParam("CHAVE")) AdicionarCondicaoSQL(filtro, "CHAVE = :CHAVE");
  if (parametrosSql_.FindParam("EMPRESA")) AdicionarCondicaoSQL(filtro, "NCHEMPRESA = :EMPRESA");
  return filtro;
}

std::string TBaseTabelasBD::SQLCadastro() { return MontarSelect("*") + MontarFiltroCadastro(); }

std::string TBaseTabelasBD::SQLValorCampoTabela() {
  // The column list travels as a parameter and becomes the select list,
  // whatever path runs the text (a read, a command, the server's own code):
  // only columns the catalogue knows for this table pass, written as the
  // database spells them, and never a secret one.
  const Parametro* campo = parametrosSql_.FindParam("CAMPO");
  const std::string lista = campo ? campo->value.AsText() : std::string();
  // Held until the method ends, since the list of columns below keeps pointers to its entries.
  const auto catalogo = Contexto().Catalogo();
  std::string campos;
  // Each column once: a column repeated adds nothing to the rows but their
  // size, and a short request would ask for an answer of any size.
  std::vector<const db::ColumnInfo*> nomeadas;
  for (const std::string& item : SepararTexto(lista, ",")) {
    const std::string nome = Trim(item);
    const db::ColumnInfo* coluna = catalogo->FindColumn(NomeTabela(), nome);
    // An unknown column and a secret one get the same sentence, so the answer does not reveal
    // which it was.
    if (!coluna || ColunaSecretaDaTabela(NomeTabela(), coluna->name)) {
      throw TExcecoesWebService("Campo inválido para a tabela %s: %s", NomeTabela(), TextoParaMensagem(nome));
    }
    // Catalogue entries are compared, not the texts sent, so two spellings that resolve to one
    // column count as a repeat.
    if (std::ranges::find(nomeadas, coluna) != nomeadas.end()) {
      throw TExcecoesWebService("O campo %s aparece mais de uma vez na lista de campos da tabela %s: cada campo "
                                "é pedido uma vez só.",
                                coluna->name, NomeTabela());
    }
    nomeadas.push_back(coluna);
    if (!campos.empty()) campos += ", ";
    campos += coluna->name;
  }
  if (campos.empty()) {
    throw TExcecoesWebService("Campo inválido para a tabela %s: %s", NomeTabela(), TextoParaMensagem(lista));
  }
  return MontarSelect(campos) + MontarFiltroCadastro();
}

std::string TBaseTabelasBD::SQLPesquisa() {
  (void)MontarFiltroPesquisa();
  // With an empty text, the run that called this drops every parameter.
  return {};
}

FiltroPesquisa TBaseTabelasBD::MontarFiltroPesquisa() const {
  std::string filtro;
  // The value decides at run time: 0 lets rows through, while 1 gives 0 = 1 and an empty result.
  if (parametrosSql_.FindParam("START_PESQUISA")) AdicionarCondicaoSQL(filtro, "0 = :START_PESQUISA");
  if (const Parametro* pesquisa = parametrosSql_.FindParam("PESQUISA")) {
    const auto catalogo = Contexto().Catalogo();
    // The rules borrow the local catalogue by reference, so they must not be kept beyond this
    // block.
    RegrasCondicao regras;
    // No secret column of any table, whatever the SQL it joins reads.
    regras.recusada = [](std::string_view nome) { return Tabelas().ColunaSecretaDeAlgumaTabela(nome); };
    regras.conhecida = [&catalogo](std::string_view nome) { return catalogo->HasColumnNamed(nome); };
    regras.temporal = [&catalogo](std::string_view nome) { return catalogo->HasTemporalColumnNamed(nome); };
    regras.agora = Contexto().Agora();
    // Appended as checked (never used as a pattern).
    detail::AppendSqlCondition(filtro, CondicaoParaMotor(pesquisa->value.AsText(), regras));
    // Reached only once the condition has passed its check.
    condicaoDoCliente_ = true;
    // The company is written into the text as an integer, not bound: alias U and company 3 give
    // U.NCHEMPRESA = 3. Without PESQUISA it is not applied here.
    if (const Parametro* empresa = parametrosSql_.FindParam("EMPRESA")) {
      const std::string prefixo = TrimView(aliasTabela_).empty() ? std::string() : aliasTabela_ + ".";
      AdicionarCondicaoSQL(filtro, "%sNCHEMPRESA = %d", prefixo, empresa->value.AsInteger());
    }
  }
  return FiltroPesquisa(std::move(filtro));
}

// The search comes first, then the parameters in list order. In the users' search, ATIVO = true
// adds the condition on U.LATIVO, and a parameter answered with blank text adds nothing.
std::string TBaseTabelasBD::MontarFiltroParametros(const FiltroPesquisa& pesquisa,
                                                   const FiltroParametro& filtro) const {
  std::string resultado = pesquisa.Vazio() ? std::string() : pesquisa.ComWhere();
  for (const Parametro& p : parametrosSql_) {
    const std::string condicao = filtro(p);
    if (!TrimView(condicao).empty()) detail::AppendSqlCondition(resultado, condicao);
  }
  return resultado;
}

// For methods that are not searches: PESQUISA gets no treatment of its own and reaches only the
// given function.
std::string TBaseTabelasBD::MontarFiltroParametros(const FiltroParametro& filtro) const {
  return MontarFiltroParametros(FiltroPesquisa(), filtro);
}

// The first two are virtual, so calling them through these pointers runs a subclass's override;
// SQLValorCampoTabela is not and stays the same for every class.
void TBaseTabelasBD::RegistrarMetodosBase(ClasseTabela& classe) {
  classe.Sql("SQLCadastro", &TBaseTabelasBD::SQLCadastro);
  classe.Sql("SQLPesquisa", &TBaseTabelasBD::SQLPesquisa);
  classe.Sql("SQLValorCampoTabela", &TBaseTabelasBD::SQLValorCampoTabela);
}

}  // namespace kvt::core

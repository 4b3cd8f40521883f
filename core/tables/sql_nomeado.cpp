/*
 * Turns a "class.method" name into SQL and runs it on the request's connection.
 * PrepararClasseMetodo finds the registered class, has a new instance write the text and takes the
 * parameters from it; the result is then read, described or executed. The typed getters and the
 * JSON functions are thin layers over those paths. A text that carries a client's condition goes
 * through on each path only when the engine takes it for a plain select.
 */
#include "core/tables/sql_nomeado.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "core/context/request_context.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/dataset_json.h"
#include "core/json/parametros_json.h"
#include "core/tables/base_tabelas_bd.h"
#include "core/tables/falha_preparacao.h"
#include "core/tables/registro_tabelas.h"
#include "core/text/ascii.h"
#include "core/types/logico.h"

namespace kvt::core {
namespace {

// Field 0 of the first row as text, or nothing when there is no row.
Value PrimeiroValor(RequestContext& ctx, std::string_view classeMetodo, const Parametros* parametros) {
  // Asking for one row lets the engine stop there, however many the SQL would give.
  const TKVTClientDataSet cds(
      ConsultarSqlPreparado(ctx, PrepararClasseMetodo(ctx, classeMetodo, parametros), LinhasPedidas{1}));
  // The empty Value given for no row takes the same way through the getters' conversions as a
  // stored NULL.
  if (cds.IsEmpty() || cds.FieldCount() == 0) return Value();
  return cds.Linhas().GetValue(0, 0);
}

}  // namespace

ClasseMetodo SepararClasseMetodo(std::string_view classeMetodo) {
  // Only the first point splits, so "A.B.C" gives class "A" and method "B.C". Without a point the
  // whole text is the class and the method stays empty.
  const std::size_t ponto = classeMetodo.find('.');
  if (ponto == std::string_view::npos) return {Trim(classeMetodo), ""};
  return {Trim(classeMetodo.substr(0, ponto)), Trim(classeMetodo.substr(ponto + 1))};
}

SqlPreparado PrepararClasseMetodo(RequestContext& ctx, std::string_view classeMetodo, const Parametros* parametros) {
  const ClasseMetodo nome = SepararClasseMetodo(classeMetodo);
  // An unknown class raises here, before any object is made.
  const ClasseTabela& classe = Tabelas().DefineClasse(nome.classe);
  std::unique_ptr<TBaseTabelasBD> obj = classe.InstanciarClasse(ctx);
  SqlPreparado out;
  // The method runs before the parameters and the condition flag are read, since both describe the
  // text it has just built. They are kept in `out` because the object ends with this function.
  out.sql = obj->ExecutarMetodo(nome.metodo, parametros);
  out.parametros = obj->ParametrosSql();
  out.nome = nome;
  out.condicaoDoCliente = obj->ComCondicaoDoCliente();
  return out;
}

namespace {

[[noreturn]] void RecusarLeituraNaoSimples() {
  throw TExcecoesWebService("Condição de pesquisa inválida: a consulta deixaria de ser uma leitura simples.");
}

// A client's search condition leaves a select a plain select: the engine's
// own word on the prepared text (kept for the run) says so whatever the
// checks of the condition concluded.
void ExigirLeituraSimples(RequestContext& ctx, const SqlPreparado& preparado) {
  // The engine is asked only when a client's condition is present; other texts come from the class
  // alone and may be commands.
  if (preparado.condicaoDoCliente && !ctx.Conexao().IsPlainSelect(preparado.sql, &preparado.parametros)) {
    RecusarLeituraNaoSimples();
  }
}

// The rows of the text into `linhas`; with a client's condition, only when
// the engine prepares it as a plain select, the read's own statement
// deciding.
void Ler(RequestContext& ctx, const SqlPreparado& preparado, db::RowSet& linhas) {
  // With a client's condition the check and the read are one call, so the statement judged is the
  // one that gives the rows; false means it was refused.
  if (!preparado.condicaoDoCliente) {
    ctx.Conexao().Query(preparado.sql, &preparado.parametros, linhas);
  } else if (!ctx.Conexao().QueryPlainSelect(preparado.sql, &preparado.parametros, linhas)) {
    RecusarLeituraNaoSimples();
  }
}

}  // namespace

db::RowSet ConsultarSqlPreparado(RequestContext& ctx, const SqlPreparado& preparado, LinhasPedidas pedidas) {
  db::RowSet linhas;
  // Both limits are set before the read because they act while rows arrive. A negative count
  // becomes 0, meaning all rows: cast directly to an unsigned size, -5 would turn into an enormous
  // count.
  linhas.LimitarResposta(TamanhoMaximoResposta());
  linhas.LimitarLinhas(static_cast<std::size_t>(std::max(pedidas.quantidade, 0)), pedidas.ultimas);
  try {
    // The rows come back through `linhas`, captured by reference; the 0 only gives the lambda a
    // result.
    ComFalhaPreparacao(
        [&] {
          Ler(ctx, preparado, linhas);
          return 0;
        },
        "Ocorreu um erro ao preparar a query %s.%s.", preparado.nome.classe, preparado.nome.metodo);
  } catch (const db::RespostaGrandeDemais&) {
    // The size limit set above ends the read with this exception, which becomes the client's
    // sentence naming the class and method.
    RecusarRespostaGrande(preparado.nome.Texto(), kPecaMenosRegistros);
  }
  return linhas;
}

TKVTClientDataSet ConsultarClasseMetodo(RequestContext& ctx, std::string_view classeMetodo, const Parametros* parametros) {
  TKVTClientDataSet cds(ConsultarSqlPreparado(ctx, PrepararClasseMetodo(ctx, classeMetodo, parametros)));
  return cds;
}

TKVTClientDataSet DescreverClasseMetodo(RequestContext& ctx, std::string_view classeMetodo,
                                        const Parametros* parametros) {
  const SqlPreparado preparado = PrepararClasseMetodo(ctx, classeMetodo, parametros);
  return TKVTClientDataSet(ComFalhaPreparacao(
      [&] {
        // The check stands inside the lambda so that a text the engine cannot prepare raises the
        // same message whether the check or Describe meets it first.
        ExigirLeituraSimples(ctx, preparado);
        return ctx.Conexao().Describe(preparado.sql, &preparado.parametros);
      },
      "Ocorreu um erro ao preparar a query %s.%s.", preparado.nome.classe, preparado.nome.metodo));
}

std::int32_t ObterInteiroClasseMetodo(RequestContext& ctx, std::string_view classeMetodo, const Parametros* parametros) {
  return static_cast<std::int32_t>(PrimeiroValor(ctx, classeMetodo, parametros).AsInteger());
}

double ObterRealClasseMetodo(RequestContext& ctx, std::string_view classeMetodo, const Parametros* parametros) {
  return PrimeiroValor(ctx, classeMetodo, parametros).AsReal();
}

std::string ObterStringClasseMetodo(RequestContext& ctx, std::string_view classeMetodo, const Parametros* parametros) {
  return PrimeiroValor(ctx, classeMetodo, parametros).AsText();
}

bool ObterBooleanoClasseMetodo(RequestContext& ctx, std::string_view classeMetodo, const Parametros* parametros) {
  // A value that LogicoDoValor cannot read as a flag also counts as false.
  return LogicoDoValor(PrimeiroValor(ctx, classeMetodo, parametros)).value_or(false);
}

void ExecutarSqlPreparado(RequestContext& ctx, const SqlPreparado& preparado) {
  ComFalhaPreparacao(
      [&] {
        // Checked before Execute, so a refused text never runs as a command.
        ExigirLeituraSimples(ctx, preparado);
        return ctx.Conexao().Execute(preparado.sql, &preparado.parametros);
      },
      "Erro ao preparar a query %s.%s.", preparado.nome.classe, preparado.nome.metodo);
}

void ExecutarClasseMetodo(RequestContext& ctx, std::string_view classeMetodo, const Parametros* parametros) {
  ExecutarSqlPreparado(ctx, PrepararClasseMetodo(ctx, classeMetodo, parametros));
}

Parametros ParametrosDoJson(const nlohmann::ordered_json& parametros) {
  // The order matters: element 0 may be looked at only once the value is known to be an array that
  // is not empty. "[]" is refused, "[{}]" passes, and elements after the first are ignored.
  if (!parametros.is_array() || parametros.empty() || !parametros[0].is_object()) {
    throw TExcecoesWebService("Os parâmetros devem ser um array JSON com um objeto de parâmetros.");
  }
  Parametros lista;
  CamposJSonToParametros(parametros[0], lista);
  return lista;
}

std::string ConsultarClasseMetodoJSON(RequestContext& ctx, std::string_view classeMetodo,
                                      const nlohmann::ordered_json& parametros, int quantidadeRegistros,
                                      bool inverter) {
  const Parametros lista = ParametrosDoJson(parametros);
  const SqlPreparado preparado = PrepararClasseMetodo(ctx, classeMetodo, &lista);
  // The count and direction go both to the read, which stops the engine early, and to the JSON
  // writer below; the two must agree.
  db::RowSet linhas = ConsultarSqlPreparado(ctx, preparado, LinhasPedidas{quantidadeRegistros, inverter});
  std::string json = KVTClientDataSetToJson(linhas, quantidadeRegistros, inverter);
  // The read's limit worked on rows; this one measures the finished text, the bytes that go to the
  // client.
  ConferirTamanhoResposta(json.size(), preparado.nome.Texto(), kPecaMenosRegistros);
  return json;
}

void ExecutarClasseMetodoJSON(RequestContext& ctx, std::string_view classeMetodo,
                              const nlohmann::ordered_json& parametros) {
  const Parametros lista = ParametrosDoJson(parametros);
  ExecutarClasseMetodo(ctx, classeMetodo, &lista);
}

}  // namespace kvt::core

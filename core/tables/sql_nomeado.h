#pragma once
// Named SQL: a table class's name, a point and one of its SQL methods
// ("TBD_Usuario.SQLGetChaveSenhaUsuario"), run with parameters on the
// request's connection, inside whatever transaction the request holds.

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/dataset/kvt_client_dataset.h"
#include "core/db/row_set.h"
#include "core/params/parametros.h"
#include "core/tables/tamanho_resposta.h"

namespace kvt::core {

class RequestContext;

struct ClasseMetodo {
  std::string classe;
  std::string metodo;
  std::string Texto() const { return classe + "." + metodo; }
};
// Splits at the first point; both halves trimmed.
ClasseMetodo SepararClasseMetodo(std::string_view classeMetodo);

// The SQL text and the parameters it uses.
struct SqlPreparado {
  ClasseMetodo nome;
  std::string sql;
  Parametros parametros;
  // The text carries a client's search condition: whatever path runs it
  // (a read, a command, a description), the engine must take it for a
  // plain select.
  bool condicaoDoCliente = false;
};
SqlPreparado PrepararClasseMetodo(RequestContext& ctx, std::string_view classeMetodo, const Parametros* parametros);
// The rows a read keeps: all (a count of 0 or less), the first `quantidade`
// or, with `ultimas`, the last ones.
struct LinhasPedidas {
  int quantidade = 0;
  bool ultimas = false;
};
// The rows of a prepared named SQL; a text the engine cannot prepare raises
// "Ocorreu um erro ao preparar a query <classe>.<método>." (the engine's
// text goes to the log). The engine stops at the rows asked for, and rows
// that would make an answer larger than TamanhoMaximoResposta() are
// refused while they are read, with a message that says how to ask for
// less.
db::RowSet ConsultarSqlPreparado(RequestContext& ctx, const SqlPreparado& preparado, LinhasPedidas linhas = {});

// Runs a prepared named SQL as a command; a text the engine cannot prepare
// raises "Erro ao preparar a query <classe>.<método>.".
void ExecutarSqlPreparado(RequestContext& ctx, const SqlPreparado& preparado);

// The rows of the named SQL.
TKVTClientDataSet ConsultarClasseMetodo(RequestContext& ctx, std::string_view classeMetodo,
                                        const Parametros* parametros = nullptr);
// The fields of the named SQL, with no rows, without running it; a text
// the engine cannot prepare raises as ConsultarClasseMetodo does.
TKVTClientDataSet DescreverClasseMetodo(RequestContext& ctx, std::string_view classeMetodo,
                                        const Parametros* parametros = nullptr);
// Field 0 of the first row; no row or NULL gives 0, 0.0, "" or false.
std::int32_t ObterInteiroClasseMetodo(RequestContext& ctx, std::string_view classeMetodo, const Parametros* parametros = nullptr);
double ObterRealClasseMetodo(RequestContext& ctx, std::string_view classeMetodo, const Parametros* parametros = nullptr);
std::string ObterStringClasseMetodo(RequestContext& ctx, std::string_view classeMetodo, const Parametros* parametros = nullptr);
// True when the value reads as a true flag (core/types/logico.h).
bool ObterBooleanoClasseMetodo(RequestContext& ctx, std::string_view classeMetodo, const Parametros* parametros = nullptr);
// Runs the named SQL as a command.
void ExecutarClasseMetodo(RequestContext& ctx, std::string_view classeMetodo, const Parametros* parametros = nullptr);

// The same with a parameter JSON ([{NAME: [value, code, size], ...}]): element
// 0 must be an object. The query answers the dataset JSON of its rows, at
// most `quantidadeRegistros` of them (0: all), the last ones with `inverter`.
std::string ConsultarClasseMetodoJSON(RequestContext& ctx, std::string_view classeMetodo,
                                      const nlohmann::ordered_json& parametros, int quantidadeRegistros,
                                      bool inverter);
void ExecutarClasseMetodoJSON(RequestContext& ctx, std::string_view classeMetodo,
                              const nlohmann::ordered_json& parametros);
// The parameter list of a parameter JSON (raises TExcecoesWebService when the
// shape is wrong).
Parametros ParametrosDoJson(const nlohmann::ordered_json& parametros);

}  // namespace kvt::core

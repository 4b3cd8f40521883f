#pragma once
// Named SQL: a table class's name, a point and one of its SQL methods
// ("TBD_Usuario.SQLGetChaveSenhaUsuario"), run with parameters on the
// request's connection, inside whatever transaction the request holds.

#include <string>
#include <string_view>

#include "core/dataset/kvt_client_dataset.h"
#include "core/params/parametros.h"

namespace kvt::core {

class RequestContext;

struct ClasseMetodo {
  std::string classe;
  std::string metodo;
};
// Splits at the first point; both halves trimmed.
ClasseMetodo SepararClasseMetodo(std::string_view classeMetodo);

// The SQL text and the parameters it uses.
struct SqlPreparado {
  std::string sql;
  Parametros parametros;
};
SqlPreparado PrepararClasseMetodo(RequestContext& ctx, std::string_view classeMetodo, const Parametros* parametros);

// The rows of the named SQL.
TKVTClientDataSet ConsultarClasseMetodo(RequestContext& ctx, std::string_view classeMetodo,
                                        const Parametros* parametros = nullptr);
// Field 0 of the first row; no row or NULL gives 0, 0.0, "" or false.
std::int32_t ObterInteiroClasseMetodo(RequestContext& ctx, std::string_view classeMetodo, const Parametros* parametros = nullptr);
double ObterRealClasseMetodo(RequestContext& ctx, std::string_view classeMetodo, const Parametros* parametros = nullptr);
std::string ObterStringClasseMetodo(RequestContext& ctx, std::string_view classeMetodo, const Parametros* parametros = nullptr);
// True when the text is "T" or "1".
bool ObterBooleanoClasseMetodo(RequestContext& ctx, std::string_view classeMetodo, const Parametros* parametros = nullptr);
// Runs the named SQL as a command.
void ExecutarClasseMetodo(RequestContext& ctx, std::string_view classeMetodo, const Parametros* parametros = nullptr);

}  // namespace kvt::core

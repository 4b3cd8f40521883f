#pragma once
// Conversions the table objects apply to the parameters of their SQL
// methods before they build a text: callers send numbers as text as often
// as not, and key lists must go into an IN list literally.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/params/parametros.h"

namespace kvt::core {

// The parameter's name is `nome` (ASCII case ignored).
bool NomeParametro(const Parametro& p, std::string_view nome);

// The named parameters, when given and not NULL, become whole numbers
// whatever type they came in.
void RedefinirInteiros(Parametros& parametros, std::initializer_list<std::string_view> nomes);

// The flag the parameter's value spells (core/types/logico.h); raises
// TExcecoesWebService naming the parameter when it spells none.
bool LogicoDoParametro(const Parametro& p);

// The named parameters, when given and not NULL, become the flag they spell
// in the form a one-character flag column stores ("T" or "F"), so that a
// "true", "S" or 1 finds the rows stored "T". A value that spells no flag
// raises TExcecoesWebService naming the parameter.
void RedefinirLogicosTexto(Parametros& parametros, std::initializer_list<std::string_view> nomes);

// The named parameters, when given and not NULL, become dates: their day,
// plus `dias` days (1 for the end of a range compared with "<").
void RedefinirDatas(Parametros& parametros, std::initializer_list<std::string_view> nomes, int dias = 0);

// The parameter's value as a whole number; `padrao` when it is missing or
// NULL.
std::int64_t InteiroOuPadrao(const Parametros& parametros, std::string_view nome, std::int64_t padrao = 0);

// True when the parameter is given and its value is true.
bool ParametroVerdadeiro(const Parametros& parametros, std::string_view nome);

// A key list that goes into the SQL text itself (an IN list cannot be one
// parameter): whole numbers separated by commas, "0" when empty. Anything
// else raises the REST error naming the parameter, so that a client's text
// never changes what the statement does.
std::string ListaChavesSql(const Parametro& p);

}  // namespace kvt::core

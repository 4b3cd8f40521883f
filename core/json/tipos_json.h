#pragma once
// Type codes of the dataset, delta and parameter JSON: which code and size a
// field or a parameter is described with, and what a code becomes on reading.

#include <optional>
#include <string_view>

#include "core/db/row_set.h"
#include "core/types/tipos.h"

namespace kvt::core {

// Field names whose binary content travels as an attachment array.
inline constexpr std::string_view kMarcadoresCampoAnexo[] = {"xxxx", "yyyy"};

// True for the attachment field names (ASCII case ignored).
bool ECampoBlobAnexo(std::string_view fieldName);

// The code a field is described with (binary blobs as memo, decimals as text).
TTipoDadosParametros CodigoTipoCampo(DataType type);
// The size written for a field: its length for text, its digits after the
// point for a decimal, 0 for a flag.
int TamanhoCampo(const db::FieldDef& field);

// The code a parameter is described with (binary blobs as text).
TTipoDadosParametros CodigoTipoParametro(DataType type);

// The code of a JSON description, when it is one of 0-8.
std::optional<TTipoDadosParametros> CodigoValido(long long code);

// The field type the dataset reader creates for a code (flags become integers).
DataType TipoCampoDoCodigo(TTipoDadosParametros code);
// The parameter type the delta and parameter reader sets for a code.
DataType TipoParametroDoCodigo(TTipoDadosParametros code);

}  // namespace kvt::core

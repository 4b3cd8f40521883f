#pragma once
// One field value written as the dataset and delta JSON encode it, from a
// Value converted to the field's type.

#include <string>
#include <string_view>

#include "core/db/row_set.h"
#include "core/types/regional.h"
#include "core/types/value.h"

namespace kvt::core {

// Raises ConversionError naming the field when the value does not convert.
void AppendValorCampo(std::string& out, const db::FieldDef& campo, const Value& valor,
                      const RegionalFormat& regional);

// The value's bytes (a binary value) or its text as bytes.
std::string_view BytesComoTexto(const Value& valor, std::string& scratch, const RegionalFormat& regional);

}  // namespace kvt::core

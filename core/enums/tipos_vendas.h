#pragma once
// Enumerations of sales. Their ordinals are stored in integer columns, so
// members are only ever appended.

#include "core/enums/enumeracao.h"

namespace kvt::core {

#define KVT_TIPO_DESCONTO(X) X(tdescPercentualSobrePreco) X(tdescValorManual)
KVT_ENUM(TTipoDesconto, KVT_TIPO_DESCONTO)

}  // namespace kvt::core

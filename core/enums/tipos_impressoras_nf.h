#pragma once
// Receipt printers of the company settings. Their ordinals are stored in
// integer columns, so members are only ever appended.

#include <array>

#include "core/enums/enumeracao.h"

namespace kvt::core {

#define KVT_MARCAS_IMPRESSORAS_NF(X) X(minfOutras, "Outras") X(minfEpson, "Epson") X(minBematech, "Bematech")
KVT_ENUM(TMarcasImpressorasNF, KVT_MARCAS_IMPRESSORAS_NF)
KVT_ENUM_TEXTOS(DescricoesMarcasImpressorasNF, TMarcasImpressorasNF, KVT_MARCAS_IMPRESSORAS_NF, KVT_ENUM_COLUNA_1_)

#define KVT_MODELOS_EPSON_NF(X) X(mepnfOutros, "Outros") X(mepnfTM_T20, "TM-T20")
KVT_ENUM(TModelosEpsonNF, KVT_MODELOS_EPSON_NF)
KVT_ENUM_TEXTOS(DescricoesModelosEpsonNF, TModelosEpsonNF, KVT_MODELOS_EPSON_NF, KVT_ENUM_COLUNA_1_)

// Serial speeds offered for the printers, fastest first.
inline constexpr std::array<int, 5> VelocidadesImpressorasNF{115200, 57600, 38400, 19200, 9600};

}  // namespace kvt::core

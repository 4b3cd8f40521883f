#pragma once
// The NF-e enumerations in the fixed table TTABELAS_FIXAS. Their members
// are declared once, by the NF-e model's codes; their descriptions are the
// fiscal texts core keeps. Table objects that list one of them use
// core::TEnumToTabela<E>::MontarConsultaTabelaFixa("").

#include "core/fixed_tables/tabela_fixa.h"
#include "nfe/model/codes/enumerado.h"

namespace kvt::core {
class RegistroTabelasFixas;
}

namespace kvt::nfe {

// Registers the fillers of the NF-e enumerations; called once at start.
void RegistrarTabelasFixasNFe(core::RegistroTabelasFixas& registro);

}  // namespace kvt::nfe

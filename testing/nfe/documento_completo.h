#pragma once
// Layout 4.00 NF-e documents that together fill every element of
// nfe_v4.00.xsd: the first fills every optional group at least once (the
// sample note of documentos_nfe.h with items for the product kinds and ICMS
// groups it lacks); the others take the alternatives of the schema's choices
// the first does not. Valid against the schema, and written in the writer's
// own forms, so that reading one and writing it back gives the same tree.

#include <string>
#include <vector>

namespace kvt::teste::documentos {

std::string DocumentoCompleto();

// The sample note of documentos_nfe.h with a vehicle, a weapon and a
// service item, in contingency, unsigned: the groups that every text form
// of a note (XML, INI) carries.
std::string DocumentoDosGruposComuns();

// DocumentoCompleto first, then the documents of the other alternatives.
std::vector<std::string> DocumentosCompletos();

}  // namespace kvt::teste::documentos

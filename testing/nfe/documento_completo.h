#pragma once
// A layout 4.00 NF-e that fills every optional group the reader and the
// writer know at least once: the sample note of documentos_nfe.h with
// items for the product kinds it lacks (vehicle, weapon, a service) and the
// ICMS situations of the other groups. Valid against nfe_v4.00.xsd, and
// written in the writer's own forms, so that reading it and writing it
// back gives the same tree.

#include <string>

namespace kvt::teste::documentos {

std::string DocumentoCompleto();

}  // namespace kvt::teste::documentos

#pragma once
// Tag and attribute names the writer accepts, and the text of a start
// tag's attributes.

#include <string>
#include <string_view>

#include "nfe/model/xml/gerador.h"

namespace kvt::nfe {

// Throws std::invalid_argument unless `nome` is an XML name (ASCII letters,
// digits, "_", "-", ".", ":"; not starting with a digit, "-" or ".").
// Names are the program's own literals, so a bad one is a programming
// error, never a data alert.
void ValidarNomeXml(std::string_view nome);

// " nome="valor"" for each attribute, values escaped.
std::string TextoAtributos(const AtributosXml& atributos);

}  // namespace kvt::nfe

#pragma once
// Escaping of the texts the writer puts into a document when they must
// arrive unchanged: attribute values, and field values that skip the
// text filter. Unlike the filter, nothing is trimmed, collapsed or
// replaced, so reading the document back gives the same text.

#include <string>
#include <string_view>

namespace kvt::nfe {

// Escapes "&", "<", ">", the double quote and the apostrophe, and CR (which
// a reader would otherwise turn into LF). A byte that is not well-formed
// UTF-8 becomes "?" and a control character XML forbids becomes a blank,
// as the text filter does, so no value can break the document.
std::string EscaparConteudoXML(std::string_view texto);

// As EscaparConteudoXML, and also LF and TAB, which a reader would
// otherwise turn into blanks inside an attribute value.
std::string EscaparAtributoXML(std::string_view texto);

}  // namespace kvt::nfe

#pragma once
// Element-by-element comparison of two XML texts, for the tests that read a
// document and write it back: the same elements in the same order, with
// the same attributes and the same text in every leaf.

#include <string>
#include <string_view>
#include <vector>

namespace kvt::teste {

// Every difference between the trees of `esperado` and `obtido`, each
// naming the path where it is ("NFe/infNFe/det[2]/prod/xProd: ..."); empty
// when they are equal. Blank text between elements and the XML declaration
// do not count.
std::vector<std::string> DiferencasXml(std::string_view esperado, std::string_view obtido);

// `xml` with the text of the first element `xpath` selects ("n:" is the
// NF-e namespace) replaced by `valor`; `xml` unchanged when none is.
std::string ComTexto(std::string_view xml, std::string_view xpath, std::string_view valor);

// The values the schema file `arquivo` (of the project's NF-e schemas)
// allows in the simple type that `xpath` selects in it ("xs:" is the schema
// namespace): its enumeration, or every text of a pattern of digits
// "[0-9]{n}". A type given by name is looked up in the same file and in
// tiposBasico_v4.00.xsd.
std::vector<std::string> ValoresDoEsquema(std::string_view arquivo, std::string_view xpath);

// Every pattern the schema files of the project's NF-e package declare, each once.
std::vector<std::string> PadroesDosEsquemas();

}  // namespace kvt::teste

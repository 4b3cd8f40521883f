#pragma once
// The element paths of a schema and of a document ("NFe/infNFe/det/prod/xProd",
// without positions), so that a test can tell which elements a schema offers
// that no sample document ever fills.

#include <set>
#include <string>
#include <string_view>

namespace kvt::teste {

// Every path of element the schema file `arquivo` (of the project's NF-e
// schemas) allows below its top-level element `raiz`, the root included:
// each alternative of a choice and each optional element, through the types
// of the files it includes and imports.
std::set<std::string> CaminhosDoEsquema(std::string_view arquivo, std::string_view raiz);

// Every path of element the XML text holds, the root included.
std::set<std::string> CaminhosDoDocumento(std::string_view xml);

}  // namespace kvt::teste

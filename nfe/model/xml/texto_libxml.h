#pragma once
// libxml2's texts as the project's strings.

#include <libxml/tree.h>

#include <string>
#include <string_view>

namespace kvt::nfe {

// A libxml2 text as a view; empty for none.
inline std::string_view TextoXml(const xmlChar* texto) {
  return texto == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(texto));
}

// The value of the attribute `nome` of `no`; empty when it has none.
inline std::string AtributoXml(const xmlNode* no, const char* nome) {
  xmlChar* valor = xmlGetProp(no, reinterpret_cast<const xmlChar*>(nome));
  std::string texto(TextoXml(valor));
  xmlFree(valor);
  return texto;
}

}  // namespace kvt::nfe

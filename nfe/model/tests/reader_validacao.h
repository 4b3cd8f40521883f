#pragma once
// Validation of a test document against the official NF-e schemas, so
// that the fixtures the reader's tests rely on are documents an authority
// would accept.

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <memory>
#include <string>
#include <string_view>

namespace kvt::nfe::documentos {

// Empty when `xml` is valid against the schema file `nomeEsquema` of the
// 4.00 package; otherwise the validator's first complaint.
inline std::string ErroEsquema(std::string_view nomeEsquema, std::string_view xml) {
  const std::string caminho = std::string(KVT_SHARED_DIR) + "/xsd/PL_009_V4/" + std::string(nomeEsquema);
  std::string erro;
  const auto coletar = [](void* destino, xmlError* e) {
    auto& texto = *static_cast<std::string*>(destino);
    if (texto.empty() && e != nullptr && e->message != nullptr) texto = e->message;
  };
  std::unique_ptr<xmlSchemaParserCtxt, decltype(&xmlSchemaFreeParserCtxt)> parser(
      xmlSchemaNewParserCtxt(caminho.c_str()), &xmlSchemaFreeParserCtxt);
  std::unique_ptr<xmlSchema, decltype(&xmlSchemaFree)> esquema(xmlSchemaParse(parser.get()), &xmlSchemaFree);
  if (!esquema) return "esquema ilegível: " + caminho;
  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> documento(
      xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET), &xmlFreeDoc);
  if (!documento) return "XML mal formado";
  std::unique_ptr<xmlSchemaValidCtxt, decltype(&xmlSchemaFreeValidCtxt)> validador(
      xmlSchemaNewValidCtxt(esquema.get()), &xmlSchemaFreeValidCtxt);
  xmlSchemaSetValidStructuredErrors(validador.get(), coletar, &erro);
  if (xmlSchemaValidateDoc(validador.get(), documento.get()) != 0 && erro.empty()) erro = "inválido";
  return erro;
}

}  // namespace kvt::nfe::documentos

/*
 * Validates XML text with libxml2 against the schema files in KVT_ESQUEMAS_NFE and returns the
 * complaints as text. QueixasDoEsquema does the work with a schema from the shared cache;
 * ErrosEsquema first picks the schema and completes an unsigned note, and ErroEsquema keeps the
 * first complaint only.
 */
#include "testing/nfe/esquema_nfe.h"

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <memory>
#include <mutex>
#include <utility>

#include "nfe/model/fiscal/modelo_assinatura.h"

namespace kvt::teste {
namespace {

// A deleter without state, so the cache can build its owner from the bare pointer that
// xmlSchemaParse returns.
struct LiberarEsquema {
  void operator()(xmlSchemaPtr esquema) const { xmlSchemaFree(esquema); }
};

// Parsing the schema set takes long: each file is parsed once and kept until
// the program ends, which frees it (a leak check at exit would see it).
xmlSchemaPtr Esquema(std::string_view arquivo) {
  static std::mutex trava;
  static std::vector<std::pair<std::string, std::unique_ptr<xmlSchema, LiberarEsquema>>> cache;
  // Held while parsing too, so two threads asking for the same file do not both parse it.
  std::lock_guard<std::mutex> guarda(trava);
  for (const auto& [nome, esquema] : cache) {
    if (nome == arquivo) return esquema.get();
  }
  const std::string caminho = std::string(KVT_ESQUEMAS_NFE) + "/" + std::string(arquivo);
  std::unique_ptr<xmlSchemaParserCtxt, decltype(&xmlSchemaFreeParserCtxt)> parser(
      xmlSchemaNewParserCtxt(caminho.c_str()), &xmlSchemaFreeParserCtxt);
  // A failed parse is kept as null and not tried again. Growing the vector moves the owners, not
  // the schemas, so pointers handed out earlier stay valid.
  cache.emplace_back(std::string(arquivo), xmlSchemaParse(parser.get()));
  return cache.back().second.get();
}

}  // namespace

std::vector<std::string> QueixasDoEsquema(std::string_view nomeEsquema, std::string_view xml) {
  xmlSchemaPtr esquema = Esquema(nomeEsquema);
  if (esquema == nullptr) return {"esquema ilegível: " + std::string(nomeEsquema)};
  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> documento(
      xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET), &xmlFreeDoc);
  if (!documento) return {"XML mal formado"};
  std::vector<std::string> queixas;
  std::unique_ptr<xmlSchemaValidCtxt, decltype(&xmlSchemaFreeValidCtxt)> validador(xmlSchemaNewValidCtxt(esquema),
                                                                                   &xmlSchemaFreeValidCtxt);
  xmlSchemaSetValidStructuredErrors(
      validador.get(),
      [](void* destino, xmlError* e) {
        // Runs once per error; the vector comes through the void pointer because a C callback
        // cannot capture.
        if (e != nullptr && e->message != nullptr) static_cast<std::vector<std::string>*>(destino)->push_back(e->message);
      },
      &queixas);
  // A failure that left no message still needs an entry, since an empty list means valid.
  if (xmlSchemaValidateDoc(validador.get(), documento.get()) != 0 && queixas.empty()) queixas.push_back("inválido");
  return queixas;
}

std::string ErrosEsquema(std::string_view xml) {
  std::string texto(xml);
  const bool proc = texto.starts_with("<nfeProc");
  if (texto.find("<Signature") == std::string::npos) {
    const std::size_t fim = texto.find("</NFe>");
    const std::size_t id = texto.find("Id=\"");
    if (fim == std::string::npos || id == std::string::npos) return "sem NFe";
    // Skips the 4 characters of Id=" and takes 47: "NFe" and the 44 digits of the key.
    const std::string chave = texto.substr(id + 4, 47);
    texto.insert(fim, nfe::MontarModeloAssinatura(chave, true, "", nfe::dgstSHA1));
  }
  std::string erros;
  for (const std::string& q : QueixasDoEsquema(proc ? "procNFe_v4.00.xsd" : "nfe_v4.00.xsd", texto)) erros += q;
  return erros;
}

namespace documentos {

std::string ErroEsquema(std::string_view nomeEsquema, std::string_view xml) {
  const std::vector<std::string> queixas = QueixasDoEsquema(nomeEsquema, xml);
  return queixas.empty() ? std::string() : queixas.front();
}

}  // namespace documentos
}  // namespace kvt::teste

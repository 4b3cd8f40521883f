/*
 * Checks XML names by character and builds a start tag's attribute text; TextoAtributos passes
 * each name through ValidarNomeXml before appending it, so a bad name throws and no partial text
 * is returned.
 */
#include "nfe/model/xml/nome_xml.h"

#include <stdexcept>

#include "core/text/format.h"
#include "nfe/model/xml/escape_xml.h"

namespace kvt::nfe {
namespace {

bool Letra(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':'; }
bool CaractereDeNome(char c) { return Letra(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

}  // namespace

void ValidarNomeXml(std::string_view nome) {
  // The emptiness test must come first, because front() needs a character.
  bool valido = !nome.empty() && Letra(nome.front());
  for (const char c : nome) valido = valido && CaractereDeNome(c);
  if (!valido) throw std::invalid_argument(core::Format("Nome XML inválido: '%s'", nome));
}

std::string TextoAtributos(const AtributosXml& atributos) {
  std::string texto;
  for (const AtributoXml& atributo : atributos) {
    ValidarNomeXml(atributo.nome);
    texto.append(" ").append(atributo.nome).append("=\"").append(EscaparAtributoXML(atributo.valor)).append("\"");
  }
  return texto;
}

}  // namespace kvt::nfe

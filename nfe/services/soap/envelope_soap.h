#pragma once
// Reading a SOAP answer: the element the service wants, found by its local
// name under the Body (whatever prefixes and SOAP version the authority
// uses), handed on as XML text for the service's reader, which decodes it
// once. The answer is parsed the guarded way of all outside XML (no DTD,
// no network, 32 MB at most).

#include <optional>
#include <string>
#include <string_view>

#include "nfe/model/xml/analise_xml.h"

namespace kvt::nfe {

struct LeituraSoap {
  bool envelope = false;             // a well-formed SOAP envelope with a Body
  std::optional<std::string> falha;  // the Fault's reason text, when the Body holds one
  // The Fault blames the request itself (SOAP 1.2 Code "Sender", 1.1
  // faultcode "Client"): the authority refused it as it stands and carried
  // out nothing. Any other Fault leaves unknown what it did.
  bool falhaDoRemetente = false;
  std::string motivo;                // why it is no envelope (empty when it is)
  DocumentoXml documento;            // the parsed envelope, kept for its content
};

// What the text is: an envelope, one carrying a Fault, or neither.
LeituraSoap LerEnvelopeSoap(std::string_view texto);

// The content (child nodes as XML) of the first element named `nomeLocal`
// under the Body of an envelope already read; empty when it was no
// envelope or has no such element.
std::string ConteudoDoElementoSoap(const LeituraSoap& leitura, std::string_view nomeLocal);
// The same from the text, read first.
std::string ConteudoDoElementoSoap(std::string_view texto, std::string_view nomeLocal);
// The content of the Body itself; empty when it was no envelope.
std::string ConteudoDoCorpoSoap(const LeituraSoap& leitura);

}  // namespace kvt::nfe

#pragma once
// Validation against the official NF-e schemas (the 4.00 package), so that
// the documents the tests write or rely on are ones the authority would
// accept. Each schema file is parsed once per program.

#include <string>
#include <string_view>
#include <vector>

namespace kvt::teste {

// Every complaint of the validator about `xml` against the schema file
// `nomeEsquema`; empty when valid. A schema that cannot be read or a text
// that is no XML gives one complaint saying so.
std::vector<std::string> QueixasDoEsquema(std::string_view nomeEsquema, std::string_view xml);

// Empty when the text is valid against the 4.00 schema of an NFe (or of an
// nfeProc when it starts with one); otherwise every complaint. An unsigned
// NFe gets the empty signature element the signing layer would fill, as
// the schema requires one.
std::string ErrosEsquema(std::string_view xml);

namespace documentos {

// Empty when `xml` is valid against the schema file `nomeEsquema`;
// otherwise the validator's first complaint.
std::string ErroEsquema(std::string_view nomeEsquema, std::string_view xml);

}  // namespace documentos
}  // namespace kvt::teste

#pragma once
// Checking a document against an XSD file of the schema folder with
// libxml2. Each schema file is compiled once and kept, read-only, for every
// thread; a file changed on disk is compiled again. Neither the schemas nor
// the document may reach the network.

#include <filesystem>
#include <string>
#include <string_view>

namespace kvt::nfe {

// True when `xml` is valid against `arquivoSchema`. Otherwise false with
// every complaint of the validator in `msgErro`, one per line (CR LF); a
// text that cannot be read as XML gives "Não foi possível carregar o
// arquivo." and the reason. An empty name raises "Arquivo de Schema não
// especificado", a missing file "Arquivo \r\n<file>\r\nNão encontrado", a
// file that is no schema "Arquivo de Schema inválido: <file>" (all
// EKVTDFeException).
bool ValidarSchemaXML(std::string_view xml, const std::filesystem::path& arquivoSchema, std::string& msgErro);

}  // namespace kvt::nfe

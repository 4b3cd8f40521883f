#pragma once
// The name an attachment is stored under. Clients save the file they fetch
// under the name the register lists, so that name must be a plain file name
// on any system: no folder part, no control characters, valid UTF-8.

#include <string>
#include <string_view>

namespace kvt::server {

// `nome` as a safe file name: path separators, NUL, control characters,
// the characters Windows refuses in names (: * ? " < > |) and every byte
// that is not part of valid UTF-8 become "_"; blanks and dots at either end
// are dropped (no ".." or hidden name remains); a name left empty becomes
// "anexo". A name that is already safe comes back unchanged; its length is
// the column's to check.
std::string NomeAnexoSeguro(std::string_view nome);

}  // namespace kvt::server

#pragma once
// Schema scripts as clients may read them: the values written into access
// keys and other secret columns are replaced by NULL, so that no password,
// digest or key that a script once carried leaves the server, and the text
// stays a valid statement.

#include <string>
#include <string_view>

namespace kvt::server {

// Masks the values of secret columns in every INSERT (column list with
// VALUES or SELECT), UPDATE ... SET and UPDATE OR INSERT of the text. A
// column is secret when its name is TCHAVEACESSO or when the table class of
// the statement's table declares it secret.
std::string ScriptSemSegredos(std::string_view sql);

}  // namespace kvt::server

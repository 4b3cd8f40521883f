#pragma once
// The sealed columns of the database and the key that opens them, as the
// service starts and when an operator replaces a lost key. The columns are
// those the table classes declare sealed; a table or column the database
// lacks is passed over.

#include <optional>
#include <string>

namespace kvt::core::db {
class Catalogue;
class Connection;
}  // namespace kvt::core::db

namespace kvt::core {

// Once the schema is current: reads the key file, or creates it when no
// sealed value exists yet (with sealed values and no key the start fails
// naming the setting "ArquivoChaveSegredos"); makes it the process's key;
// then seals every clear value left in a sealed column, in one transaction
// (one log line with the count). Answers the message that fails the start.
std::optional<std::string> PrepararSegredosSelados(db::Connection& conexao, const db::Catalogue& catalogo,
                                                   const std::string& arquivoChave);

// After a key is lost: a new key file replaces the old one and every sealed
// column is emptied, in one transaction (one log line per column with the
// count), since nothing sealed with the old key can be opened again.
void TrocarChaveSegredos(db::Connection& conexao, const db::Catalogue& catalogo, const std::string& arquivoChave);

}  // namespace kvt::core

#pragma once
// The secrets key from the command line: sealing a setting's value, and a
// new key after the old one was lost. Each answers the exit code.

#include <iosfwd>

namespace kvt::server {
struct TINIWS;
}

namespace kvt::app {

// Seals one line of `entrada` with the key file of the settings (created
// when missing) and prints the sealed text, for a secret setting such as
// "SenhaBanco". The clear line is never printed.
int SelarTexto(const server::TINIWS& ini, std::istream& entrada, std::ostream& saida);

// Writes a new key file and empties every sealed column of the configured
// database, printing the counts.
int NovaChaveSegredos(const server::TINIWS& ini);

}  // namespace kvt::app

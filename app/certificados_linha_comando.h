#pragma once
// The companies' A1 certificates from the command line: importing a
// PKCS#12 file into the configured database (kept sealed there) and
// listing what it holds. Each answers the exit code.

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string_view>

namespace kvt::core::db {
class Connection;
}

namespace kvt::server {
struct TINIWS;
}

namespace kvt::app {

// The configured database with its schema up to date and the secrets key
// in force, as the service would have them. `acao` completes the refusal
// while a server holds the database (see banco_linha_comando.h).
std::unique_ptr<core::db::Connection> AbrirBancoLinhaComando(const server::TINIWS& ini, std::string_view acao);

// Reads the password from `entrada` (one line; the terminal does not echo
// it), opens the file with it and stores it under its serial number;
// prints serial, subject, CNPJ and validity, with a warning when it is not
// valid now. An expired certificate is stored only with `aceitarVencido`
// (and the code is then 0); without it nothing is stored and the code is 1.
int ImportarCertificado(const server::TINIWS& ini, const std::filesystem::path& arquivo, std::istream& entrada,
                        std::ostream& saida, bool aceitarVencido = false);

// One line per certificate: serial, subject, CNPJ, validity, "VENCIDO"
// when expired.
int ListarCertificados(const server::TINIWS& ini, std::ostream& saida);

}  // namespace kvt::app

#pragma once
// The settings a script that starts the server needs (scripts/run.sh), read
// by the server's own reader: the file in any encoding it takes, names in
// any case, quotes taken off. Each answers the exit code.

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

namespace kvt::server {
struct TINIWS;
}

namespace kvt::app {

// The sentence that refuses `config` (--config) as the settings file: a
// path where nothing is, or a folder (named as one, with the file inside it
// to name instead); nothing for a file.
std::optional<std::string> RecusaArquivoConfiguracao(const std::filesystem::path& config);

// Prints "Chave=valor" lines of the settings as the server takes them
// (defaults included): CaminhoBancoDados, PortaHTTP, UsuarioMestre,
// SenhaInicialMestre.
int MostrarConfiguracao(const server::TINIWS& ini, std::ostream& saida);

// Names `caminho` as the database of a settings file that names none; a
// file that names one is left as it is (and said so).
int GravarCaminhoBanco(const server::TINIWS& ini, const std::string& caminho, std::ostream& saida);

// Whether the HTTP port ("EnderecoEscuta", "PortaHTTP") and the console's
// ("PortaConsole", unless 0) can be listened on now, as the start would:
// a sentence naming the port taken when not (kCodigoPortaOcupada), so that
// a script says it before it creates a database.
int ConferirPortas(const server::TINIWS& ini, std::ostream& erros);
inline constexpr int kCodigoPortaOcupada = 3;

}  // namespace kvt::app

#pragma once
// How the maintenance options of the command line reach a running server.
// The embedded engine lets one process open a database file; while the
// server runs, an option run on the same settings file cannot open it and
// asks the server's console to do the work instead. The server leaves a
// file beside its settings file while it runs, readable only by its own
// user, with the console's port and a token the console accepts besides
// its page's.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace kvt::server {

struct AcessoConsole {
  std::uint16_t porta = 0;
  std::string token;
};

// The file of the server that runs on that settings file.
std::filesystem::path ArquivoAcessoConsole(const std::filesystem::path& arquivoConfiguracao);

// The file's contents, or nothing when there is no usable file: missing,
// unreadable, not the running user's own, or open to other users.
std::optional<AcessoConsole> LerAcessoConsole(const std::filesystem::path& arquivo);

// Writes the file (mode 0600) for as long as it lives and removes it then,
// unless another server of the same settings file has replaced it since.
// Raises std::runtime_error with the reason when the file cannot be written.
class PublicacaoAcessoConsole {
 public:
  PublicacaoAcessoConsole(std::filesystem::path arquivo, AcessoConsole acesso);
  ~PublicacaoAcessoConsole();
  PublicacaoAcessoConsole(const PublicacaoAcessoConsole&) = delete;
  PublicacaoAcessoConsole& operator=(const PublicacaoAcessoConsole&) = delete;

 private:
  std::filesystem::path arquivo_;
  AcessoConsole acesso_;
};

}  // namespace kvt::server

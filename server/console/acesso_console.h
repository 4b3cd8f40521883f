#pragma once
// How the maintenance options of the command line reach a running server.
// The embedded engine lets one process open a database file; while the
// server runs, an option run on the same settings file cannot open it and
// asks the server's console to do the work instead. The server leaves a
// file beside its settings file while it runs, readable only by its own
// user, with the console's port, a token the console accepts besides its
// page's, and its process id (for messages). The file belongs to the
// process that holds a lock on a second file beside it ("<file>.trava"),
// taken when the file is written and held for the process's whole life:
// the kernel lets it go however the process ends, so a file left by a
// server that was killed is taken over by the next, whatever process now
// has the id it names, and no other process replaces or removes the file of
// a server that runs.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace kvt::server {

struct AcessoConsole {
  std::uint16_t porta = 0;
  std::string token;
  long processo = 0;  // the server's process id; 0 in a file that does not say
};

// The file of the server that runs on that settings file.
std::filesystem::path ArquivoAcessoConsole(const std::filesystem::path& arquivoConfiguracao);

// The file's contents, or nothing when there is no usable file: missing,
// unreadable, not the running user's own, or open to other users.
std::optional<AcessoConsole> LerAcessoConsole(const std::filesystem::path& arquivo);

// Whether a running process holds the file (this one included).
bool ServidorEmExecucao(const std::filesystem::path& arquivo);

// The sentence for a start refused because another process holds the
// database file: it names the database and, when a server runs on the same
// settings file, the address of that server's console.
std::string MensagemBancoEmUso(const std::string& caminhoBanco, const std::filesystem::path& arquivoConfiguracao);

// Takes the lock and writes the file (mode 0600, this process's id in it)
// for as long as it lives, then removes the file and lets the lock go. A
// file another running process holds is left alone: that raises
// std::runtime_error, as does a file that cannot be written or locked.
class PublicacaoAcessoConsole {
 public:
  PublicacaoAcessoConsole(std::filesystem::path arquivo, AcessoConsole acesso);
  ~PublicacaoAcessoConsole();
  PublicacaoAcessoConsole(const PublicacaoAcessoConsole&) = delete;
  PublicacaoAcessoConsole& operator=(const PublicacaoAcessoConsole&) = delete;

 private:
  std::filesystem::path arquivo_;
  int trava_ = -1;  // the lock file's descriptor, locked while this lives
};

}  // namespace kvt::server

#pragma once
// How the server opens a file it reads or appends to by name (the log's day
// files, attachments, archived documents, the settings and key files):
// whoever could write in the folder may have put something else at the name
// -- a link to a file elsewhere, a FIFO that holds whoever opens it until
// someone reads, a device. So the name is opened without following a link
// and without blocking, and the descriptor is used only when it is a plain
// file; anything else is refused with a sentence naming it, and a stop never
// waits on a file.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>

namespace kvt::core {

// A name that holds no plain file; what() is the sentence naming it,
// Motivo() the same sentence after the name ("é um link simbólico, ...").
class ErroArquivoNaoComum : public std::runtime_error {
 public:
  ErroArquivoNaoComum(const std::string& nome, std::string motivo)
      : std::runtime_error(nome + " " + motivo), motivo_(std::move(motivo)) {}
  const std::string& Motivo() const { return motivo_; }

 private:
  std::string motivo_;
};

enum class ModoAbertura {
  Leitura,    // read only; the file must exist
  Acrescimo,  // writes at its end; created (mode 0666 less the umask) when missing
};

// The descriptor of the plain file at `arquivo` (or at `nome` inside the open
// folder `pasta`), in blocking mode again once it is known to be a plain
// file; -1 when it does not exist. A link, a folder, a FIFO, a device or a
// socket raises ErroArquivoNaoComum naming it; any other failure raises
// std::system_error.
int AbrirArquivoComum(const std::filesystem::path& arquivo, ModoAbertura modo);
int AbrirArquivoComumEm(int pasta, const std::string& nome, ModoAbertura modo);

// The whole of the plain file at `arquivo` (as AbrirArquivoComum opens it);
// false when it does not exist.
bool LerArquivoComum(const std::filesystem::path& arquivo, std::string& texto);

}  // namespace kvt::core

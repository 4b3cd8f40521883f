/*
 * Turns a file name into a descriptor that is known to be a regular file. Both public openers go
 * through Abrir, which sorts the errors of openat, and then SoArquivoComum, which judges the type
 * with fstat on the open descriptor, so replacing the entry after the open changes nothing.
 * LerArquivoComum closes the descriptor it opens; callers of the two openers own theirs and must
 * close it.
 */
#include "core/files/arquivo_comum.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "core/text/format.h"

namespace kvt::core {
namespace {

std::string QueE(mode_t modo) {
  if (S_ISDIR(modo)) return "uma pasta";
  if (S_ISFIFO(modo)) return "um FIFO (pipe nomeado)";
  if (S_ISSOCK(modo)) return "um soquete";
  if (S_ISCHR(modo) || S_ISBLK(modo)) return "um dispositivo";
  return "um arquivo especial";
}

[[noreturn]] void RecusarNaoComum(const std::string& nome, const std::string& oQue) {
  throw ErroArquivoNaoComum(
      nome, Format("é %s, e não um arquivo comum: o kvtserver não o usa; ponha um arquivo comum no lugar, ou remova-o.",
                   oQue));
}

// `descritor` (just opened with O_NONBLOCK) when it is a plain file, back in
// blocking mode; refused and closed otherwise.
int SoArquivoComum(int descritor, const std::string& nome) {
  struct stat estado {};
  if (::fstat(descritor, &estado) != 0) {
    // errno is saved first because close may overwrite it.
    const int erro = errno;
    ::close(descritor);
    throw std::system_error(erro, std::generic_category(), nome);
  }
  if (!S_ISREG(estado.st_mode)) {
    ::close(descritor);
    RecusarNaoComum(nome, QueE(estado.st_mode));
  }
  const int flags = ::fcntl(descritor, F_GETFL);
  // Only O_NONBLOCK is taken out of the flags just read, so the O_APPEND of an appending
  // descriptor stays set.
  if (flags >= 0) ::fcntl(descritor, F_SETFL, flags & ~O_NONBLOCK);
  return descritor;
}

int Abrir(int pasta, const char* caminho, const std::string& nome, ModoAbertura modo) {
  const int flags = modo == ModoAbertura::Leitura ? O_RDONLY : (O_WRONLY | O_APPEND | O_CREAT);
  // O_NONBLOCK: a FIFO opens at once (or, for writing with no reader, fails
  // with ENXIO) instead of waiting for its other end.
  const int descritor = ::openat(pasta, caminho, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (descritor >= 0) return SoArquivoComum(descritor, nome);
  const int erro = errno;
  // With Acrescimo the open creates a missing file, so ENOENT then means that a folder on the way
  // is missing.
  if (erro == ENOENT) return -1;
  if (erro == ELOOP) RecusarNaoComum(nome, "um link simbólico");
  if (erro == ENXIO) RecusarNaoComum(nome, "um FIFO (pipe nomeado) ou dispositivo");
  // Opening a folder gives EISDIR only for writing; for reading the open succeeds and
  // SoArquivoComum refuses it.
  if (erro == EISDIR) RecusarNaoComum(nome, "uma pasta");
  throw std::system_error(erro, std::generic_category(), nome);
}

}  // namespace

int AbrirArquivoComum(const std::filesystem::path& arquivo, ModoAbertura modo) {
  return Abrir(AT_FDCWD, arquivo.c_str(), arquivo.string(), modo);
}

int AbrirArquivoComumEm(int pasta, const std::string& nome, ModoAbertura modo) {
  return Abrir(pasta, nome.c_str(), nome, modo);
}

bool LerArquivoComum(const std::filesystem::path& arquivo, std::string& texto) {
  // Cleared before the open, so a false return leaves the text empty and not with the caller's
  // earlier content.
  texto.clear();
  const int descritor = AbrirArquivoComum(arquivo, ModoAbertura::Leitura);
  if (descritor < 0) return false;
  char bloco[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(descritor, bloco, sizeof bloco);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int erro = errno;
      ::close(descritor);
      throw std::system_error(erro, std::generic_category(), arquivo.string());
    }
    // End of file: an empty file returns true with an empty text, which tells it apart from a
    // missing one.
    if (n == 0) break;
    texto.append(bloco, static_cast<std::size_t>(n));
  }
  ::close(descritor);
  return true;
}

}  // namespace kvt::core

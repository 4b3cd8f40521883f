#include "core/files/gravacao_arquivo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "core/text/format.h"

namespace kvt::core {
namespace {

namespace fs = std::filesystem;

constexpr char kSufixoTemporario[] = ".tmp";

[[noreturn]] void FalhaGravacao(const fs::path& destino) {
  throw ErroGravacaoArquivo(Format("Não foi possível gravar o arquivo %s no servidor.", destino.string()));
}

// The folder of `arquivo` synced, so that a rename survives a crash.
void SincronizarPasta(const fs::path& arquivo) {
  const fs::path pasta = arquivo.has_parent_path() ? arquivo.parent_path() : fs::path(".");
  const int descritor = ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descritor < 0) return;
  ::fsync(descritor);
  ::close(descritor);
}

}  // namespace

void RecusarSeNaoArquivoComum(const fs::path& destino) {
  struct stat estado {};
  if (::lstat(destino.c_str(), &estado) != 0) return;
  if (S_ISLNK(estado.st_mode)) {
    throw ErroGravacaoArquivo(
        Format("O arquivo %s é um link simbólico: o kvtserver não grava através de links; remova-o da pasta.",
               destino.string()));
  }
  if (!S_ISREG(estado.st_mode)) {
    throw ErroGravacaoArquivo(
        Format("%s não é um arquivo comum: o kvtserver não o substitui; remova-o da pasta.", destino.string()));
  }
}

GravacaoArquivo::GravacaoArquivo(fs::path destino, fs::perms acesso) : destino_(std::move(destino)) {
  // The final name is checked now too: a refused write costs no file.
  RecusarSeNaoArquivoComum(destino_);
  std::string modelo = destino_.string() + ".XXXXXX" + kSufixoTemporario;
  // mkostemps creates with O_CREAT | O_EXCL (mode 0600), drawing names until
  // one is free; O_NOFOLLOW adds that no link is ever opened.
  descritor_ = ::mkostemps(modelo.data(), sizeof kSufixoTemporario - 1, O_CLOEXEC | O_NOFOLLOW);
  if (descritor_ < 0) FalhaGravacao(destino_);
  temporario_ = modelo;
  const fs::perms alemDoDono =
      acesso & (fs::perms::group_read | fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
  if (alemDoDono != fs::perms::none && ::fchmod(descritor_, S_IRUSR | S_IWUSR | static_cast<mode_t>(alemDoDono)) != 0) {
    FalhaGravacao(destino_);
  }
}

GravacaoArquivo::~GravacaoArquivo() {
  if (descritor_ >= 0) ::close(descritor_);
  if (!publicado_ && !temporario_.empty()) ::unlink(temporario_.c_str());
}

void GravacaoArquivo::Escrever(std::string_view texto) {
  while (!texto.empty()) {
    const ssize_t n = ::write(descritor_, texto.data(), texto.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) FalhaGravacao(destino_);
    texto.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::uintmax_t GravacaoArquivo::Tamanho() const {
  struct stat estado {};
  if (::fstat(descritor_, &estado) != 0) FalhaGravacao(destino_);
  return static_cast<std::uintmax_t>(estado.st_size);
}

void GravacaoArquivo::Sincronizar() {
  const bool sincronizado = ::fsync(descritor_) == 0;
  const bool fechado = ::close(descritor_) == 0;
  descritor_ = -1;
  if (!sincronizado || !fechado) FalhaGravacao(destino_);
}

void GravacaoArquivo::Publicar() {
  Sincronizar();
  // rename never follows a link at its target, but would replace it: a link
  // there is someone else's, and is left as it is.
  RecusarSeNaoArquivoComum(destino_);
  if (std::rename(temporario_.c_str(), destino_.c_str()) != 0) FalhaGravacao(destino_);
  publicado_ = true;
  SincronizarPasta(destino_);
}

bool GravacaoArquivo::PublicarSeNovo(const fs::path& destino) {
  if (descritor_ >= 0) Sincronizar();
  // A hard link never replaces nor follows what holds the name.
  if (::link(temporario_.c_str(), destino.c_str()) != 0) {
    if (errno == EEXIST) return false;
    FalhaGravacao(destino);
  }
  SincronizarPasta(destino);
  return true;  // the temporary name goes with the destructor
}

void GravarArquivo(const fs::path& destino, std::string_view texto, fs::perms acesso) {
  GravacaoArquivo gravacao(destino, acesso);
  gravacao.Escrever(texto);
  gravacao.Publicar();
}

}  // namespace kvt::core

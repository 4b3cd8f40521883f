/*
 * Creates folders for private data, judges whether a folder may hold it and sets the modes of
 * files. CriarPastaPrivada narrows the mode only of a folder it created, then puts new and old
 * folders alike through PastaImpropria. The group's share travels as fs::perms: AcessoGrupoDe
 * reads it from a reference file, and ModoPasta and TornarArquivoPrivado turn it into a mode.
 */
#include "core/files/arquivos_privados.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/files/gravacao_arquivo.h"
#include "core/text/format.h"

namespace kvt::core {
namespace {

namespace fs = std::filesystem;

constexpr fs::perms kGrupoLeituraEscrita = fs::perms::group_read | fs::perms::group_write;

// Either group permission brings S_IXGRP, without which the folder could not be entered: read
// gives 0750, write alone 0730, both 0770.
mode_t ModoPasta(fs::perms grupo) {
  mode_t modo = S_IRWXU;
  if ((grupo & fs::perms::group_read) != fs::perms::none) modo |= S_IRGRP | S_IXGRP;
  if ((grupo & fs::perms::group_write) != fs::perms::none) modo |= S_IWGRP | S_IXGRP;
  return modo;
}

// The folder the server just made, narrowed through a descriptor of it: a
// link put in its place meanwhile is not followed.
bool Restringir(const fs::path& pasta, fs::perms grupo) {
  const int descritor = ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (descritor < 0) return false;
  // fchmod sets the mode exactly, whereas the mode a folder is created with is cut by the umask.
  const bool feito = ::fchmod(descritor, ModoPasta(grupo)) == 0;
  ::close(descritor);
  return feito;
}

}  // namespace

fs::perms AcessoGrupoDe(const fs::path& referencia) {
  std::error_code erro;
  const fs::file_status estado = fs::status(referencia, erro);
  if (erro || !fs::exists(estado)) return fs::perms::none;
  // A reference of mode 0664 gives group read and write, one of 0644 only read; the bits of the
  // owner and others are dropped.
  return estado.permissions() & kGrupoLeituraEscrita;
}

std::optional<std::string> PastaImpropria(const fs::path& pasta) {
  std::error_code erro;
  const fs::path real = fs::canonical(pasta, erro);
  // Both paths are named when they differ, so the operator can see which folder the refusal is
  // about. A failed canonical leaves `real` empty, so only the given path is shown.
  const std::string nome = erro || real == fs::absolute(pasta).lexically_normal()
                               ? pasta.string()
                               : Format("%s (que leva a %s)", pasta.string(), real.string());
  struct stat estado {};
  if (erro || ::stat(real.c_str(), &estado) != 0 || !S_ISDIR(estado.st_mode)) {
    return Format("A pasta %s não existe ou não é uma pasta.", nome);
  }
  if (estado.st_uid != ::geteuid()) {
    return Format(
        "A pasta %s pertence a outra conta, e não à do kvtserver: ele não grava nela arquivos privados (backups, "
        "anexos, a chave de segredos). Use uma pasta da conta do kvtserver.",
        nome);
  }
  // Only writing by others is refused; writing by the group passes, since `grupo` may have granted
  // it to this very folder.
  if ((estado.st_mode & S_IWOTH) != 0) {
    return Format(
        "Outros usuários podem gravar na pasta %s: o kvtserver não grava nela arquivos privados (backups, anexos, a "
        "chave de segredos). Tire a gravação dos outros (chmod o-w) ou use outra pasta.",
        nome);
  }
  return std::nullopt;
}

void CriarPastaPrivada(const fs::path& pasta, fs::perms grupo) {
  std::error_code erro;
  // False without an error means the folder was already there, and its mode is then left alone.
  const bool criada = fs::create_directories(pasta, erro);
  if (erro) {
    std::error_code existe;
    // Something holds the name, such as a plain file: PastaImpropria words the reason, and the
    // system's message serves when it finds none.
    if (fs::exists(pasta, existe)) throw ErroGravacaoArquivo(PastaImpropria(pasta).value_or(erro.message()));
    throw ErroGravacaoArquivo(Format("Não foi possível criar a pasta %s: %s", pasta.string(), erro.message()));
  }
  if (criada && !Restringir(pasta, grupo)) {
    throw ErroGravacaoArquivo(Format("Não foi possível restringir a pasta %s ao kvtserver.", pasta.string()));
  }
  if (const std::optional<std::string> motivo = PastaImpropria(pasta)) throw ErroGravacaoArquivo(*motivo);
}

std::error_code TornarArquivoPrivado(const fs::path& arquivo, fs::perms grupo) {
  std::error_code erro;
  // replace drops every bit not listed: a file of 0664 with `grupo` as group_read ends as 0640.
  // Failure is returned, not thrown, so the caller must check it.
  fs::permissions(arquivo, fs::perms::owner_read | fs::perms::owner_write | (grupo & kGrupoLeituraEscrita),
                  fs::perm_options::replace, erro);
  return erro;
}

}  // namespace kvt::core

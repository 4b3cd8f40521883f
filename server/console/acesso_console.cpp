#include "server/console/acesso_console.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "core/files/gravacao_arquivo.h"
#include "core/text/format.h"

namespace kvt::server {
namespace {

using json = nlohmann::json;

// Far above what the file holds: a larger file is not ours.
constexpr std::size_t kTamanhoMaximo = 4096;

std::string ErroSistema(const std::filesystem::path& arquivo, int erro = errno) {
  return core::Format("Não foi possível gravar o arquivo de acesso ao console %s: %s", arquivo.string(),
                      std::strerror(erro));
}

std::filesystem::path ArquivoTrava(const std::filesystem::path& arquivo) {
  std::filesystem::path trava = arquivo;
  trava += ".trava";
  return trava;
}

// The whole lock file, for a lock of `tipo` (F_WRLCK) or a question about one.
struct flock TravaInteira(short tipo) {
  struct flock trava {};
  trava.l_type = tipo;
  trava.l_whence = SEEK_SET;
  return trava;
}

// The lock file, created when missing; never through a link, never waiting
// on a FIFO put there, and only this user's own. -1 with errno when it
// cannot be opened.
int AbrirTrava(const std::filesystem::path& arquivo, int modo) {
  const int fd = ::open(ArquivoTrava(arquivo).c_str(), modo | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) return -1;
  struct stat estado {};
  if (::fstat(fd, &estado) != 0 || !S_ISREG(estado.st_mode) || estado.st_uid != ::geteuid()) {
    ::close(fd);
    errno = EPERM;
    return -1;
  }
  return fd;
}

// Reads the file through one descriptor, so that what is checked (owner and
// mode) is what is read; a link planted in its place is not followed, nor a
// FIFO waited on.
std::optional<std::string> LerDoDono(const std::filesystem::path& arquivo) {
  const int fd = ::open(arquivo.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> texto;
  struct stat estado {};
  if (::fstat(fd, &estado) == 0 && S_ISREG(estado.st_mode) && estado.st_uid == ::geteuid() &&
      (estado.st_mode & (S_IRWXG | S_IRWXO)) == 0 && static_cast<std::size_t>(estado.st_size) <= kTamanhoMaximo) {
    std::string lido(static_cast<std::size_t>(estado.st_size), '\0');
    if (::read(fd, lido.data(), lido.size()) == static_cast<ssize_t>(lido.size())) texto = std::move(lido);
  }
  ::close(fd);
  return texto;
}

}  // namespace

std::filesystem::path ArquivoAcessoConsole(const std::filesystem::path& arquivoConfiguracao) {
  // One name however the settings file was named (relative, through links).
  std::filesystem::path arquivo = std::filesystem::weakly_canonical(std::filesystem::absolute(arquivoConfiguracao));
  arquivo += ".console";
  return arquivo;
}

std::optional<AcessoConsole> LerAcessoConsole(const std::filesystem::path& arquivo) {
  const std::optional<std::string> texto = LerDoDono(arquivo);
  if (!texto) return std::nullopt;
  const json dados = json::parse(*texto, nullptr, false);
  if (!dados.is_object() || !dados.contains("porta") || !dados.contains("token")) return std::nullopt;
  const json& porta = dados["porta"];
  const json& token = dados["token"];
  if (!porta.is_number_unsigned() || porta.get<std::uint64_t>() == 0 || porta.get<std::uint64_t>() > 65535 ||
      !token.is_string() || token.get<std::string>().empty() ||
      token.get<std::string>().find_first_not_of("0123456789abcdef") != std::string::npos) {
    return std::nullopt;
  }
  const json processo = dados.value("processo", json(0));
  return AcessoConsole{static_cast<std::uint16_t>(porta.get<std::uint64_t>()), token.get<std::string>(),
                       processo.is_number_unsigned() ? processo.get<long>() : 0};
}

// Locks that belong to an open file description (not to the process, as
// classic fcntl locks do): a question asked by this process through another
// descriptor neither meets its own lock as free nor lets it go.
bool ServidorEmExecucao(const std::filesystem::path& arquivo) {
  const int fd = AbrirTrava(arquivo, O_RDONLY);
  if (fd < 0) return false;
  struct flock trava = TravaInteira(F_WRLCK);
  const bool travado = ::fcntl(fd, F_OFD_GETLK, &trava) == 0 && trava.l_type != F_UNLCK;
  ::close(fd);
  return travado;
}

std::string MensagemBancoEmUso(const std::string& caminhoBanco, const std::filesystem::path& arquivoConfiguracao) {
  const std::filesystem::path arquivo = ArquivoAcessoConsole(arquivoConfiguracao);
  const std::optional<AcessoConsole> acesso = LerAcessoConsole(arquivo);
  if (acesso && acesso->processo != ::getpid() && ServidorEmExecucao(arquivo)) {
    return core::Format(
        "O banco de dados '%s' já está em uso pelo kvtserver em execução com este arquivo de configuração "
        "(processo %d, console em http://127.0.0.1:%d/console/): use esse servidor, ou pare-o antes de iniciar outro",
        caminhoBanco, acesso->processo, static_cast<int>(acesso->porta));
  }
  return core::Format(
      "O banco de dados '%s' já está em uso por outro processo (um kvtserver com outro arquivo de configuração que "
      "o nomeia, por exemplo): pare-o antes de iniciar este servidor",
      caminhoBanco);
}

PublicacaoAcessoConsole::PublicacaoAcessoConsole(std::filesystem::path arquivo, AcessoConsole acesso)
    : arquivo_(std::move(arquivo)) {
  trava_ = AbrirTrava(arquivo_, O_RDWR | O_CREAT);
  if (trava_ < 0) throw std::runtime_error(ErroSistema(ArquivoTrava(arquivo_)));
  struct flock trava = TravaInteira(F_WRLCK);
  if (::fcntl(trava_, F_OFD_SETLK, &trava) != 0) {
    const int erro = errno;
    ::close(trava_);
    if (erro != EAGAIN && erro != EACCES) throw std::runtime_error(ErroSistema(ArquivoTrava(arquivo_), erro));
    const std::optional<AcessoConsole> atual = LerAcessoConsole(arquivo_);
    throw std::runtime_error(core::Format(
        "O arquivo de acesso ao console %s é do kvtserver em execução (processo %s); ele não foi trocado.",
        arquivo_.string(), atual && atual->processo > 0 ? std::to_string(atual->processo) : "desconhecido"));
  }
  // The lock is ours: a file there was left by a server that ended without
  // removing it, and is replaced; a link there is refused, never followed.
  acesso.processo = ::getpid();
  const std::string texto =
      json{{"porta", acesso.porta}, {"token", acesso.token}, {"processo", acesso.processo}}.dump() + "\n";
  try {
    core::GravarArquivo(arquivo_, texto);
  } catch (const core::ErroGravacaoArquivo& e) {
    ::close(trava_);
    throw std::runtime_error(core::Format("Não foi possível gravar o arquivo de acesso ao console: %s", e.what()));
  }
}

PublicacaoAcessoConsole::~PublicacaoAcessoConsole() {
  // Under the lock the file is this process's: nobody else wrote it since.
  ::unlink(arquivo_.c_str());
  ::close(trava_);
}

}  // namespace kvt::server

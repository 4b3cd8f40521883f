#include "server/console/acesso_console.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "core/text/format.h"

namespace kvt::server {
namespace {

using json = nlohmann::json;

// Far above what the file holds: a larger file is not ours.
constexpr std::size_t kTamanhoMaximo = 4096;

std::string ErroSistema(const std::filesystem::path& arquivo) {
  return core::Format("Não foi possível gravar o arquivo de acesso ao console %s: %s", arquivo.string(),
                      std::strerror(errno));
}

// Reads the file through one descriptor, so that what is checked (owner and
// mode) is what is read; a link planted in its place is not followed.
std::optional<std::string> LerDoDono(const std::filesystem::path& arquivo) {
  const int fd = ::open(arquivo.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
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

bool DeOutroProcessoEmExecucao(const AcessoConsole& acesso) {
  if (acesso.processo <= 0 || acesso.processo == ::getpid()) return false;
  return ::kill(static_cast<pid_t>(acesso.processo), 0) == 0 || errno == EPERM;
}

std::string MensagemBancoEmUso(const std::string& caminhoBanco, const std::filesystem::path& arquivoConfiguracao) {
  const std::optional<AcessoConsole> acesso = LerAcessoConsole(ArquivoAcessoConsole(arquivoConfiguracao));
  if (acesso && DeOutroProcessoEmExecucao(*acesso)) {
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
    : arquivo_(std::move(arquivo)), acesso_(std::move(acesso)) {
  // A file left by a server that did not stop cleanly is replaced; creating
  // anew (never opening what is there) keeps its mode ours.
  acesso_.processo = ::getpid();
  if (const std::optional<AcessoConsole> atual = LerAcessoConsole(arquivo_);
      atual && DeOutroProcessoEmExecucao(*atual)) {
    throw std::runtime_error(
        core::Format("O arquivo de acesso ao console %s é do processo %d, ainda em execução; ele "
                     "não foi trocado.",
                     arquivo_.string(), atual->processo));
  }
  ::unlink(arquivo_.c_str());
  const int fd = ::open(arquivo_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) throw std::runtime_error(ErroSistema(arquivo_));
  const std::string texto =
      json{{"porta", acesso_.porta}, {"token", acesso_.token}, {"processo", acesso_.processo}}.dump() + "\n";
  const bool escrito = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 &&
                       ::write(fd, texto.data(), texto.size()) == static_cast<ssize_t>(texto.size());
  const std::string erro = escrito ? std::string() : ErroSistema(arquivo_);
  ::close(fd);
  if (!escrito) {
    ::unlink(arquivo_.c_str());
    throw std::runtime_error(erro);
  }
}

PublicacaoAcessoConsole::~PublicacaoAcessoConsole() {
  const std::optional<AcessoConsole> atual = LerAcessoConsole(arquivo_);
  if (atual && atual->token == acesso_.token && atual->processo == acesso_.processo) ::unlink(arquivo_.c_str());
}

}  // namespace kvt::server

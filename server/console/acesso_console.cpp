#include "server/console/acesso_console.h"

#include <fcntl.h>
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
  return AcessoConsole{static_cast<std::uint16_t>(porta.get<std::uint64_t>()), token.get<std::string>()};
}

PublicacaoAcessoConsole::PublicacaoAcessoConsole(std::filesystem::path arquivo, AcessoConsole acesso)
    : arquivo_(std::move(arquivo)), acesso_(std::move(acesso)) {
  // A file left by a server that did not stop cleanly is replaced; creating
  // anew (never opening what is there) keeps its mode ours.
  ::unlink(arquivo_.c_str());
  const int fd = ::open(arquivo_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) throw std::runtime_error(ErroSistema(arquivo_));
  const std::string texto = json{{"porta", acesso_.porta}, {"token", acesso_.token}}.dump() + "\n";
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
  if (atual && atual->token == acesso_.token) ::unlink(arquivo_.c_str());
}

}  // namespace kvt::server

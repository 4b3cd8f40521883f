#include "server/service/verificacao_inicio.h"

#include <filesystem>

#include "core/text/ascii.h"
#include "core/text/format.h"
#include "server/settings/configuracoes.h"

namespace kvt::server {
namespace {

constexpr TipoBancoDados kTipos[] = {{"Interbase", "gdb"}, {"SQL Server", "mdf"}, {"Firebird", "fdb"}};

std::string ExtensaoMinuscula(const std::string& caminho) {
  std::string ext = std::filesystem::path(caminho).extension().string();
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ext;
}

}  // namespace

std::span<const TipoBancoDados> TiposBancoDados() { return kTipos; }

bool CaminhoEmServidor(std::string_view caminho) {
  const std::size_t colon = caminho.find(':');
  // "C:" style drive letters and paths are local.
  if (colon == std::string_view::npos || colon < 2) return false;
  std::string_view host = caminho.substr(0, colon);
  const std::size_t slash = host.find('/');
  if (slash != std::string_view::npos) {
    const std::string_view port = host.substr(slash + 1);
    if (port.empty() || port.find_first_not_of("0123456789") != std::string_view::npos) return false;
    host = host.substr(0, slash);
  }
  return !host.empty() && host.find_first_not_of(
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-[]") == std::string_view::npos &&
      host.front() != '.';
}

std::optional<std::string> VerificarInicio(const DadosInicio& d) {
  if (d.servidorAtivo) return "O servidor já está ativo.";
  if (InteiroOuPadrao(d.porta, 0) <= 0) return "Favor informar a porta de conexão.";
  if (InteiroOuPadrao(d.portaHTTP, 0) <= 0 || InteiroOuPadrao(d.portaHTTP, 0) > 65535) {
    return "Favor informar a porta HTTP.";
  }
  if (d.indiceBancoDados < 0 || d.indiceBancoDados >= static_cast<int>(std::size(kTipos))) {
    return "Favor informar qual será SGDB.";
  }
  const std::string caminho = core::Trim(d.caminhoBancoDados);
  if (caminho.empty()) return "Favor informar o caminho do banco de dados.";
  if (!CaminhoEmServidor(caminho) && !std::filesystem::is_regular_file(caminho)) {
    return core::Format("O banco de dados '%s' não foi encontrado", caminho);
  }
  const TipoBancoDados& tipo = kTipos[d.indiceBancoDados];
  if (ExtensaoMinuscula(caminho) != "." + std::string(tipo.extensao)) {
    return core::Format("O banco de dados '%s' não é compatível com o SGDB '%s'.", caminho, tipo.nome);
  }
  if (d.indiceBancoDados != kIndiceFirebird) {
    return core::Format("O SGDB '%s' não é suportado por este servidor: use 'Firebird'.", tipo.nome);
  }
  return std::nullopt;
}

}  // namespace kvt::server

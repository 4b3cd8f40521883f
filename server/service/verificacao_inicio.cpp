#include "server/service/verificacao_inicio.h"

#include <filesystem>

#include "core/db/connection_config.h"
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
  // The connection decides what names a server; a "host/port" whose port is
  // not a number is no server name, so it is checked as a local file.
  core::db::ConnectionConfig destino;
  destino.database = std::string(caminho);
  if (!destino.IsServerDatabase()) return false;
  const std::string_view host = caminho.substr(0, caminho.find(':'));
  const std::size_t barra = host.find('/');
  if (barra == std::string_view::npos) return true;
  const std::string_view porta = host.substr(barra + 1);
  return !porta.empty() && porta.find_first_not_of("0123456789") == std::string_view::npos;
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
  if (d.conexoesBanco < 0) return "Favor informar o número de conexões com o banco de dados (ConexoesBanco).";
  return std::nullopt;
}

}  // namespace kvt::server

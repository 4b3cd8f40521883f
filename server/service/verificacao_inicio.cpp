/*
 * Decides whether a start may go ahead and words the reason when it may not. VerificarInicio looks
 * at the settings and the local disk without opening the database, and stops at the first check
 * that fails; MensagemBancoNaoAbre comes later, turning an engine error into a sentence. Both
 * depend on CaminhoEmServidor, since a path on a database server cannot be looked up on this
 * machine.
 */
#include "server/service/verificacao_inicio.h"

#include <unistd.h>

#include <filesystem>

#include "core/db/connection_config.h"
#include "core/db/database_error.h"
#include "core/text/ascii.h"
#include "core/text/format.h"
#include "server/settings/configuracoes.h"

namespace kvt::server {
namespace {

// The setting's index is a position in this table (2 is Firebird), so reordering it would change
// what existing settings mean. Extensions are lower case and without the dot.
constexpr TipoBancoDados kTipos[] = {{"Interbase", "gdb"}, {"SQL Server", "mdf"}, {"Firebird", "fdb"}};

// Keeps the dot: "/dados/KVT.FDB" gives ".fdb". Only ASCII letters are folded, so the locale plays
// no part.
std::string ExtensaoMinuscula(const std::string& caminho) {
  std::string ext = std::filesystem::path(caminho).extension().string();
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ext;
}

// The engine's codes for a file that holds no database of this engine (or
// of another version of it) and for a refused login.
constexpr long kFormatoInvalido = 335544323;  // isc_bad_db_format
constexpr long kVersaoOds = 335544379;        // isc_wrong_ods
constexpr long kLoginRecusado = 335544472;    // isc_login

std::string MotivoBancoNaoAbre(const std::string& caminho, const core::db::DatabaseError& erro) {
  namespace fs = std::filesystem;
  // A local file's absence is established before the engine's code is read, so it is named
  // whatever code came with it.
  if (!CaminhoEmServidor(caminho)) {
    std::error_code ec;
    if (!fs::exists(caminho, ec)) return "o arquivo não existe (confira CaminhoBancoDados ou crie-o com --create-database)";
    if (!fs::is_regular_file(caminho, ec)) return "o caminho não é um arquivo";
  }
  switch (erro.gdsCode()) {
    case kFormatoInvalido: return "o arquivo não é um banco de dados do Firebird, ou está danificado";
    case kVersaoOds: return "o arquivo foi criado por outra versão do Firebird";
    case kLoginRecusado: return "o servidor de banco de dados recusou o usuário ou a senha (UsuarioBanco, SenhaBanco)";
    default: break;
  }
  if (!CaminhoEmServidor(caminho) && access(caminho.c_str(), R_OK | W_OK) != 0) {
    return "o kvtserver não tem permissão de leitura e escrita no arquivo";
  }
  return "o Firebird recusou a abertura (a causa está no log)";
}

}  // namespace

std::string MensagemBancoNaoAbre(const std::string& caminho, const core::db::DatabaseError& erro) {
  return core::Format("O banco de dados '%s' não pôde ser aberto: %s", caminho, MotivoBancoNaoAbre(caminho, erro));
}

std::span<const TipoBancoDados> TiposBancoDados() { return kTipos; }

bool CaminhoEmServidor(std::string_view caminho) {
  // The connection decides what names a server; a "host/port" whose port is
  // not a number is no server name, so it is checked as a local file.
  core::db::ConnectionConfig destino;
  destino.database = std::string(caminho);
  if (!destino.IsServerDatabase()) return false;
  // In "db1/3050:/dados/kvt.fdb" the host part is "db1/3050" and the port "3050", so it names a
  // server; with "db1/abc" it would not.
  const std::string_view host = caminho.substr(0, caminho.find(':'));
  const std::size_t barra = host.find('/');
  if (barra == std::string_view::npos) return true;
  const std::string_view porta = host.substr(barra + 1);
  return !porta.empty() && porta.find_first_not_of("0123456789") == std::string_view::npos;
}

bool ArquivoBancoAusente(const std::string& caminho) {
  std::error_code ec;
  // A folder counts as absent too, as does a path whose lookup fails, because the error_code
  // overload answers false instead of throwing.
  return !CaminhoEmServidor(caminho) && !std::filesystem::is_regular_file(caminho, ec);
}

std::optional<std::string> VerificarInicio(const DadosInicio& d) {
  if (d.servidorAtivo) return "O servidor já está ativo.";
  // Text that is not a number becomes 0 and meets the same refusal as a zero port.
  if (InteiroOuPadrao(d.porta, 0) <= 0) return "Favor informar a porta de conexão.";
  if (InteiroOuPadrao(d.portaHTTP, 0) <= 0 || InteiroOuPadrao(d.portaHTTP, 0) > 65535) {
    return "Favor informar a porta HTTP.";
  }
  // Must come before kTipos is indexed below; it also refuses the default -1.
  if (d.indiceBancoDados < 0 || d.indiceBancoDados >= static_cast<int>(std::size(kTipos))) {
    return "Favor informar qual será SGDB.";
  }
  const std::string caminho = core::Trim(d.caminhoBancoDados);
  if (caminho.empty()) return "Favor informar o caminho do banco de dados.";
  if (ArquivoBancoAusente(caminho)) {
    std::error_code ec;
    if (std::filesystem::is_directory(caminho, ec)) {
      return core::Format(
          "O banco de dados '%s' é uma pasta, e não um arquivo: informe em CaminhoBancoDados o arquivo do banco, "
          "como '%s'",
          caminho, (std::filesystem::path(caminho) / "kvt.fdb").string());
    }
    return core::Format("O banco de dados '%s' não foi encontrado", caminho);
  }
  const TipoBancoDados& tipo = kTipos[d.indiceBancoDados];
  // Server paths are checked as well: "db1:/dados/kvt.fdb" with index 1 is refused, because ".mdf"
  // is expected.
  if (ExtensaoMinuscula(caminho) != "." + std::string(tipo.extensao)) {
    return core::Format("O banco de dados '%s' não é compatível com o SGDB '%s'.", caminho, tipo.nome);
  }
  // Zero passes: ServicoKvt::Iniciar then sizes the pool from the number of request workers.
  if (d.conexoesBanco < 0) return "Favor informar o número de conexões com o banco de dados (ConexoesBanco).";
  return std::nullopt;
}

}  // namespace kvt::server

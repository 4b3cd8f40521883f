#pragma once
// The checks an operator's start of the service goes through, in order, with
// the messages operators know. The database kind only says which extension
// the file must carry: whatever the kind, the Firebird engine opens it.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kvt::core::db {
class DatabaseError;
}

namespace kvt::server {

struct TipoBancoDados {
  std::string_view nome;
  std::string_view extensao;
};

std::span<const TipoBancoDados> TiposBancoDados();

struct DadosInicio {
  bool servidorAtivo = false;
  std::string porta;        // the "Porta" text
  std::string portaHTTP;    // the "Porta HTTP" text
  int indiceBancoDados = -1;  // -1: no kind chosen
  std::string caminhoBancoDados;
  int conexoesBanco = 0;  // "ConexoesBanco"; below zero: not a number
};

// The message of the first check that fails, or nothing when the service may start.
std::optional<std::string> VerificarInicio(const DadosInicio& dados);

// True when `caminho` names a local file that is not there (a database
// server's path is never checked from here).
bool ArquivoBancoAusente(const std::string& caminho);

// Why the database at `caminho` could not be opened, in one sentence that
// names the file (the engine's own text is for the log): the file is
// missing, unreadable, not a database of this engine, or the database
// server refused the login.
std::string MensagemBancoNaoAbre(const std::string& caminho, const core::db::DatabaseError& erro);

// True for "host:path" and "host/port:path" (a database server), false for a
// local file path.
bool CaminhoEmServidor(std::string_view caminho);

}  // namespace kvt::server

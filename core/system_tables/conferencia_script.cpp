#include "core/system_tables/conferencia_script.h"

#include <string>
#include <vector>

#include "core/db/connection.h"
#include "core/errors/excecoes_web_service.h"
#include "core/params/parametros.h"
#include "core/sql/lexico_sql.h"
#include "core/tables/colunas_secretas.h"
#include "core/tables/registro_tabelas.h"
#include "core/text/ascii.h"

namespace kvt::core {
namespace {

using Tokens = std::vector<TokenSql>;

constexpr const char* kSemGeradores = "O script SQL não pode usar %s: um script só lê e não move geradores.";

// Names the caller may have written plain or in double quotes.
bool ENomeIgual(const TokenSql& t, std::string_view nome) {
  return t.ENome() && EqualsIgnoreAsciiCase(t.texto, nome);
}

// Procedures, functions and packages of the database, user-defined or not.
std::vector<std::string> RotinasDoBanco(db::Connection& conexao) {
  const db::RowSet linhas = conexao.Query(
      "SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES\r\n"
      "UNION SELECT TRIM(RDB$FUNCTION_NAME) FROM RDB$FUNCTIONS\r\n"
      "UNION SELECT TRIM(RDB$PACKAGE_NAME) FROM RDB$PACKAGES");
  std::vector<std::string> nomes;
  nomes.reserve(linhas.RecordCount());
  for (std::size_t r = 0; r < linhas.RecordCount(); ++r) nomes.push_back(linhas.AsText(r, 0));
  return nomes;
}

// "*" standing for every column (SELECT *, A.*, SELECT FIRST 1 * FROM),
// not a product nor COUNT(*).
bool ETodasAsColunas(const Tokens& t, std::size_t i) {
  if (!t[i].ESimbolo('*')) return false;
  const TokenSql* antes = i > 0 ? &t[i - 1] : nullptr;
  const TokenSql* depois = i + 1 < t.size() ? &t[i + 1] : nullptr;
  if (antes && (antes->E("SELECT") || antes->E("DISTINCT") || antes->E("ALL") || antes->ESimbolo('.') ||
                antes->ESimbolo(','))) {
    return true;
  }
  return depois && (depois->E("FROM") || depois->ESimbolo(','));
}

void ConferirTokens(const Tokens& t, const std::vector<std::string>& rotinas) {
  std::string tabelaComSegredo;
  bool todasAsColunas = false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (ENomeIgual(t[i], "GEN_ID")) throw TExcecoesWebService(kSemGeradores, "GEN_ID");
    if (ENomeIgual(t[i], "NEXT") && i + 1 < t.size() && ENomeIgual(t[i + 1], "VALUE")) {
      throw TExcecoesWebService(kSemGeradores, "NEXT VALUE FOR");
    }
    if (t[i].ESimbolo(';')) {
      throw TExcecoesWebService("O script SQL não pode ter mais de um comando: um script é uma só consulta.");
    }
    if (ENomeIgual(t[i], "EXECUTE")) {
      throw TExcecoesWebService(
          "O script SQL não pode usar EXECUTE: um script só lê, sem procedimentos, blocos ou comandos dinâmicos.");
    }
    if (!t[i].ENome()) {
      todasAsColunas = todasAsColunas || ETodasAsColunas(t, i);
      continue;
    }
    for (const std::string& rotina : rotinas) {
      if (EqualsIgnoreAsciiCase(rotina, t[i].texto)) {
        throw TExcecoesWebService(
            "O script SQL não pode chamar %s: procedimentos e funções do banco podem gravar ou mover geradores.",
            rotina);
      }
    }
    if (tabelaComSegredo.empty() && !Tabelas().ColunasSecretasDaTabela(t[i].texto).empty()) {
      tabelaComSegredo = t[i].texto;
    }
  }
  if (const std::string secreta = ColunaSecretaNomeada(t); !secreta.empty()) {
    throw TExcecoesWebService("O script SQL não pode usar o campo %s, que é secreto.", secreta);
  }
  // Every column of such a table under other names could be compared or
  // ordered against a value of the script's choosing.
  if (todasAsColunas && !tabelaComSegredo.empty()) {
    throw TExcecoesWebService(
        "O script SQL não pode usar * com a tabela %s, que tem campos secretos: nomeie as colunas.", tabelaComSegredo);
  }
}

void ConferirTexto(std::string_view sql, const std::vector<std::string>& rotinas) {
  const LeituraSql leitura = LerSql(sql);
  if (!leitura.incerteza.empty()) {
    throw TExcecoesWebService("O script SQL não pode ser lido com certeza: %s.", leitura.incerteza);
  }
  ConferirTokens(leitura.tokens, rotinas);
}

}  // namespace

void ConferirScriptSomenteLeitura(db::Connection& conexao, std::string_view sql) {
  const std::vector<std::string> rotinas = RotinasDoBanco(conexao);
  ConferirTexto(sql, rotinas);
  // The engine receives the text with its parameters turned into "?" by a
  // reading that knows fewer forms of literal than the engine's own.
  if (sql.find(':') != std::string_view::npos) ConferirTexto(ParseSqlPlaceholders(sql).sql, rotinas);
}

}  // namespace kvt::core

#include "core/system_tables/conferencia_script.h"

#include <optional>
#include <string>
#include <vector>

#include "core/context/request_context.h"
#include "core/db/connection.h"
#include "core/errors/excecoes_web_service.h"
#include "core/params/parametros.h"
#include "core/sql/lexico_sql.h"
#include "core/system_tables/protecao_tabelas_acesso.h"
#include "core/tables/colunas_secretas.h"
#include "core/tables/registro_tabelas.h"
#include "core/text/ascii.h"
#include "core/text/utf8.h"

namespace kvt::core {
namespace {

using Tokens = std::vector<TokenSql>;

constexpr const char* kSemGeradores = "O script SQL não pode usar %s: um script só lê e não move geradores.";
constexpr const char* kSoAdministradores =
    "O script SQL não pode ler %s: só scripts do usuário mestre ou de um usuário de grupo com controle total leem o "
    "que o banco de dados diz de si mesmo.";
// Context namespaces anyone's script may read, as the literal names them.
constexpr std::string_view kEspacosLivres[] = {"'USER_SESSION'", "'USER_TRANSACTION'"};

// Whether the caller may read what the engine tells about itself, asked
// once and only when a script names it.
class Privilegio {
 public:
  explicit Privilegio(RequestContext& ctx) : ctx_(ctx) {}
  // `oQue` as the refusal names it.
  void Exigir(const std::string& oQue) {
    if (!resposta_) resposta_ = AdministraAcessos(ctx_) ? 1 : 0;
    if (*resposta_ == 0) throw TExcecoesWebService(kSoAdministradores, oQue);
  }

 private:
  RequestContext& ctx_;
  std::optional<int> resposta_;
};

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

// RDB$GET_CONTEXT('USER_SESSION' | 'USER_TRANSACTION', ...), the namespace
// a plain literal; `i` is on RDB$GET_CONTEXT.
bool EspacoLivre(const Tokens& t, std::size_t i) {
  if (i + 3 >= t.size() || !t[i + 1].ESimbolo('(') || t[i + 2].tipo != TokenSql::Tipo::Literal ||
      !t[i + 3].ESimbolo(',')) {
    return false;
  }
  for (const std::string_view espaco : kEspacosLivres) {
    if (t[i + 2].texto == espaco) return true;
  }
  return false;
}

// Context variables and what the engine tells about itself.
void ConferirContexto(const Tokens& t, std::size_t i, Privilegio& privilegio) {
  if (ENomeIgual(t[i], "RDB$SET_CONTEXT")) {
    throw TExcecoesWebService(
        "O script SQL não pode usar RDB$SET_CONTEXT: um script não guarda nada para quem usa a conexão depois.");
  }
  if (t[i].ComecaCom("MON$") || t[i].ComecaCom("SEC$")) privilegio.Exigir(TextoParaMensagem(t[i].texto));
  if (ENomeIgual(t[i], "RDB$GET_CONTEXT") && !EspacoLivre(t, i)) {
    privilegio.Exigir("RDB$GET_CONTEXT fora de 'USER_SESSION' e 'USER_TRANSACTION'");
  }
}

void ConferirTokens(const Tokens& t, const std::vector<std::string>& rotinas, Privilegio& privilegio) {
  std::string tabelaComSegredo;
  bool todasAsColunas = false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    ConferirContexto(t, i, privilegio);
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

void ConferirTexto(std::string_view sql, const std::vector<std::string>& rotinas, Privilegio& privilegio) {
  const LeituraSql leitura = LerSql(sql);
  if (!leitura.incerteza.empty()) {
    throw TExcecoesWebService("O script SQL não pode ser lido com certeza: %s.", leitura.incerteza);
  }
  ConferirTokens(leitura.tokens, rotinas, privilegio);
}

}  // namespace

void ConferirScriptSomenteLeitura(RequestContext& ctx, std::string_view sql) {
  const std::vector<std::string> rotinas = RotinasDoBanco(ctx.Conexao());
  Privilegio privilegio(ctx);
  ConferirTexto(sql, rotinas, privilegio);
  // What the engine receives: the parameters turned into "?" and "::" into ":".
  if (sql.find(':') != std::string_view::npos) ConferirTexto(ParseSqlPlaceholders(sql).sql, rotinas, privilegio);
}

}  // namespace kvt::core

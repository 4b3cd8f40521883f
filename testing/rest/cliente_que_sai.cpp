/*
 * Imitates clients that leave before their reply comes, and checks that the server stops the query
 * they started. RequisicaoQueSai sends a whole request and reads nothing. EsperarVigiaVerSaidas
 * uses it to start a slow query, follows that query through a separate database connection, closes
 * the client and waits for the query to disappear.
 */
#include "testing/rest/cliente_que_sai.h"

#include <nlohmann/json.hpp>

#include "core/db/connection.h"
#include "testing/espera.h"
#include "testing/rest/cliente_rest.h"

namespace kvt::teste {

// The connection stays open until the caller closes or destroys the returned client.
std::unique_ptr<ClienteTeste> RequisicaoQueSai(std::uint16_t porta, const std::string& metodo, const std::string& alvo,
                                               const std::string& autorizacao, const std::string& corpo) {
  auto cliente = std::make_unique<ClienteTeste>(porta);
  cliente->EnviarParte(metodo + " " + alvo + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: " + autorizacao +
                       "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(corpo.size()) +
                       "\r\n\r\n" + corpo);
  return cliente;
}

bool EsperarVigiaVerSaidas(std::uint16_t porta, const std::string& autorizacao, core::db::Connection& conexao) {
  // The join of four copies grows with the fourth power of the row count: 500 rows give 62.5
  // billion combinations, enough to be still running when the client leaves.
  conexao.Execute(
      "INSERT INTO TSCRIPTSSQL (TDESCRICAO, MQUERY, LATIVO) VALUES ('Lenta', 'SELECT COUNT(*) AS N FROM "
      "RDB$RELATION_FIELDS A, RDB$RELATION_FIELDS B, RDB$RELATION_FIELDS C, RDB$RELATION_FIELDS D', 'T')");
  // Takes the highest key as the row just inserted, so nothing else may add scripts meanwhile.
  const std::int64_t script = conexao.ScalarInteger("SELECT MAX(CHAVE) FROM TSCRIPTSSQL");
  const std::string parametros = nlohmann::json::array({{{"SCRIPT", {std::to_string(script), 0, 0}}}}).dump();
  const std::string alvo = ClienteRest::Caminho("TServerMethods", "GetDados",
                                                {"TBD_ScriptSQL.SQLScript", parametros, "False", "0", "False"});
  // The text searched for is split, so that this statement is not among those it counts.
  const auto emCurso = [&] {
    return conexao.ScalarInteger(
        "SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND "
        "MON$SQL_TEXT CONTAINING 'RDB$RELATION_FIELDS' || ' D'");
  };
  std::unique_ptr<ClienteTeste> cliente = RequisicaoQueSai(porta, "GET", alvo, autorizacao);
  // The query must be seen running first, since a count of 0 later could also mean that it never
  // started.
  if (!EsperarAte([&] { return emCurso() == 1; })) return false;
  cliente->Fechar();
  return EsperarAte([&] { return emCurso() == 0; });
}

}  // namespace kvt::teste

#pragma once
// The generic data API over HTTP as a test calls it: rows written as deltas
// through TServerMethods (AcceptInserirDados, UpdateAtualizarDados) and
// named SQL read through GetDados, fields and parameters given as plain
// JSON ({"COLUMN": value}: integers, reals, texts, booleans, null).

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/rest/cliente_rest.h"

namespace kvt::teste {

// [{"ClasseServidor": classe}, {FIELD: [value, code, size], ...}]
std::string DeltaRest(const std::string& classe, const nlohmann::json& campos);

RespostaRest InserirRest(ClienteRest& rest, const std::string& classe, const nlohmann::json& campos);
RespostaRest AtualizarRest(ClienteRest& rest, const std::string& classe, int chave, const nlohmann::json& campos);
// The path arguments of GetDados for a named SQL ("TBD_Classe.SQLMetodo")
// with those parameters, read or run as a command.
std::vector<std::string> ArgumentosGetDados(const std::string& classeMetodo, const nlohmann::json& parametros,
                                            bool executar);
// GetDados of a named SQL with those parameters.
RespostaRest DadosRest(ClienteRest& rest, const std::string& classeMetodo, const nlohmann::json& parametros);
// The same named SQL run as a command (GetDados with its execute flag).
RespostaRest ExecutarRest(ClienteRest& rest, const std::string& classeMetodo, const nlohmann::json& parametros);
// The rows of a dataset reply as objects by column name.
std::vector<nlohmann::ordered_json> LinhasDataset(const std::string& corpo);

}  // namespace kvt::teste

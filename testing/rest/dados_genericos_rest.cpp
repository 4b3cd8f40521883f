/*
 * Translates plain JSON fields and parameters into the typed triples the generic data methods
 * take, and sends them through ClienteRest::Chamar. DeltaRest builds the body for inserts and
 * updates, ArgumentosGetDados the path arguments for reads and commands, and LinhasDataset turns a
 * dataset reply back into one object per row.
 */
#include "testing/rest/dados_genericos_rest.h"

namespace kvt::teste {

using nlohmann::json;

std::string DeltaRest(const std::string& classe, const json& campos) {
  json valores = json::object();
  for (const auto& [nome, valor] : campos.items()) {
    // Integers are tested first because is_number() holds for them too: 5 becomes [5,0,0], 1.5
    // becomes [1.5,2,0] and "x" becomes ["x",1,250].
    if (valor.is_number_integer()) {
      valores[nome] = json::array({valor, 0, 0});
    } else if (valor.is_number()) {
      valores[nome] = json::array({valor, 2, 0});
    } else if (valor.is_null()) {
      valores[nome] = json::array({nullptr, 0, 0});
    } else {
      valores[nome] = json::array({valor, 1, 250});
    }
  }
  return json::array({json{{"ClasseServidor", classe}}, valores}).dump();
}

RespostaRest InserirRest(ClienteRest& rest, const std::string& classe, const json& campos) {
  return rest.Chamar("TServerMethods", "AcceptInserirDados", {}, DeltaRest(classe, campos));
}

RespostaRest AtualizarRest(ClienteRest& rest, const std::string& classe, int chave, const json& campos) {
  return rest.Chamar("TServerMethods", "UpdateAtualizarDados", {std::to_string(chave)}, DeltaRest(classe, campos));
}

std::vector<std::string> ArgumentosGetDados(const std::string& classeMetodo, const json& parametros, bool executar) {
  json lista = json::object();
  for (const auto& [nome, valor] : parametros.items()) {
    const int codigo = valor.is_number_integer() ? 0 : valor.is_boolean() ? 7 : valor.is_number() ? 2 : 1;
    // Unlike in DeltaRest, numbers travel as text here: 5 becomes ["5",0,0] and 1.5 becomes
    // ["1.5",2,0], while true stays a boolean as [true,7,0].
    lista[nome] = json::array({valor.is_string() || valor.is_boolean() ? valor : json(valor.dump()), codigo, 0});
  }
  return {classeMetodo, json::array({lista}).dump(), executar ? "True" : "False", "0", "False"};
}

RespostaRest DadosRest(ClienteRest& rest, const std::string& classeMetodo, const json& parametros) {
  return rest.Chamar("TServerMethods", "GetDados", ArgumentosGetDados(classeMetodo, parametros, false));
}

RespostaRest ExecutarRest(ClienteRest& rest, const std::string& classeMetodo, const json& parametros) {
  return rest.Chamar("TServerMethods", "GetDados", ArgumentosGetDados(classeMetodo, parametros, true));
}

std::vector<nlohmann::ordered_json> LinhasDataset(const std::string& corpo) {
  std::vector<nlohmann::ordered_json> linhas;
  // The ordered type keeps the columns as the reply lists them; plain json would sort the names
  // and pair them with the wrong values. A body that is not JSON throws.
  const nlohmann::ordered_json dataset = nlohmann::ordered_json::parse(corpo);
  std::vector<std::string> colunas;
  for (const auto& [nome, _] : dataset[0].items()) colunas.push_back(nome);
  for (const nlohmann::ordered_json& valores : dataset[1]) {
    nlohmann::ordered_json linha = nlohmann::ordered_json::object();
    // Values pair with columns by position: columns A and B with the row [1,"x"] give
    // {"A":1,"B":"x"}. Each row needs at least as many values as there are columns, since the
    // index is not checked.
    for (std::size_t i = 0; i < colunas.size(); ++i) linha[colunas[i]] = valores[i];
    linhas.push_back(std::move(linha));
  }
  return linhas;
}

}  // namespace kvt::teste

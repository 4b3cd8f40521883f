#include "core/tables/colunas_secretas.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "core/errors/excecoes_web_service.h"
#include "core/tables/registro_tabelas.h"
#include "core/text/ascii.h"

namespace kvt::core {
namespace {

bool Contem(const std::vector<std::string>& secretas, std::string_view coluna) {
  for (const std::string& s : secretas) {
    if (EqualsIgnoreAsciiCase(s, TrimView(coluna))) return true;
  }
  return false;
}

// A value that writes nothing: a client's way of leaving the field alone.
bool ValorVazio(const nlohmann::ordered_json& par) {
  const nlohmann::ordered_json& valor = par.is_array() && !par.empty() ? par[0] : par;
  return valor.is_null() || (valor.is_string() && valor.get_ref<const std::string&>().empty());
}

}  // namespace

bool ColunaSecretaDaTabela(std::string_view tabela, std::string_view coluna) {
  return Contem(Tabelas().ColunasSecretasDaTabela(tabela), coluna);
}

void RecusarColunaSecreta(std::string_view tabela, std::string_view coluna) {
  if (ColunaSecretaDaTabela(tabela, coluna)) {
    throw TExcecoesWebService("O campo %s da tabela %s é secreto e não pode ser usado por este método.", coluna,
                              tabela);
  }
}

void RetirarColunasSecretas(std::string_view tabela, nlohmann::ordered_json& campos) {
  if (!campos.is_object()) return;
  const std::vector<std::string> secretas = Tabelas().ColunasSecretasDaTabela(tabela);
  if (secretas.empty()) return;
  std::vector<std::string> vazias;
  for (auto it = campos.begin(); it != campos.end(); ++it) {
    if (!Contem(secretas, it.key())) continue;
    if (!ValorVazio(it.value())) {
      throw TExcecoesWebService("O campo %s da tabela %s é secreto e não pode ser gravado por este método.", it.key(),
                                tabela);
    }
    vazias.push_back(it.key());
  }
  for (const std::string& nome : vazias) campos.erase(nome);
}

}  // namespace kvt::core

#pragma once
// Tests of the fleet area: the real REST server on loopback over a copy of
// the real schema, serving the system's modules with the people, finance
// and fleet areas registered, and a small roster every test starts from:
// the first company, its fleet settings, drivers, vehicles and one open
// trip sheet, all written through the generic data API.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/rest/servidor_real.h"

namespace kvt::fleet::testes {

// A key as the text of a path argument.
inline std::string N(int v) { return std::to_string(v); }

const rest::RegistroModulos& ModulosFrota();

class FrotaServidorTeste : public kvt::teste::TesteServidorReal {
 protected:
  const rest::RegistroModulos& Modulos() const override { return ModulosFrota(); }
  void SetUp() override;

  // The generic writes over HTTP; fields as {"COLUMN": value} (integers,
  // reals and texts). Inserir expects success and answers the new key.
  int Inserir(const std::string& classe, const nlohmann::json& campos);
  kvt::teste::RespostaRest TentarInserir(const std::string& classe, const nlohmann::json& campos);
  kvt::teste::RespostaRest Atualizar(const std::string& classe, int chave, const nlohmann::json& campos);
  kvt::teste::RespostaRest Excluir(const std::string& classe, int chave);

  // A named SQL read through GetDados: the reply, and its rows as objects
  // by column name.
  kvt::teste::RespostaRest Dados(const std::string& classeMetodo, const nlohmann::json& parametros);
  std::vector<nlohmann::ordered_json> Linhas(const std::string& classeMetodo, const nlohmann::json& parametros);

  // Statements of the test's own, each in its own transaction.
  void Executar(const std::string& sql);
  std::int64_t Inteiro(const std::string& sql);
  // A row written straight into a table; answers the key its generator gave.
  int InserirLinha(const std::string& tabela, const std::string& colunas, const std::string& valores);

  // A driver (a person) and a vehicle of the company.
  int NovoMotorista(const std::string& nome);
  int NovoVeiculo(const std::string& nome);
  // A payment condition of one payable instalment of `valor` due on
  // 10/04/2025, paid in cash from a bank account of its own.
  int CondicaoAPagar(const std::string& valor);
  // A vehicle with its driver coming on duty at that time of day.
  int EntrarEmServico(int veiculo, int motorista, double hora);
  // A trip of the sheet, not over.
  int NovaViagem(int veiculo, int motorista, double valor, double horaInicial);
  // The queue rows' keys by stored position, and as SQLGetFila shows them.
  std::vector<int> FilaArmazenada();
  std::vector<int> FilaExibida();

  int empresa_ = 0;
  int planilha_ = 0;
};

}  // namespace kvt::fleet::testes

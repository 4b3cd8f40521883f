#pragma once
// Tests of travel packages: the fleet's real server on loopback with a
// small roster of currencies (the real, a dollar quoted 5 and a euro
// quoted 4 from 01/03/2025), people, a bank account and payment types, and
// helpers that make accounts through finance's own posting.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fleet/tests/frota_teste.h"

namespace kvt::fleet::testes {

class ViagensTeste : public FrotaServidorTeste {
 protected:
  void SetUp() override;

  // A call of the travel module; its reply.
  kvt::teste::RespostaRest Viagens(const std::string& metodo, const std::vector<std::string>& argumentos,
                                   const std::string& corpo = "");
  // The same, expecting success: the scalar result.
  nlohmann::json Sucesso(const std::string& metodo, const std::vector<std::string>& argumentos,
                         const std::string& corpo = "");

  int Pessoa(const std::string& nome);
  int Pacote(const std::string& nome, int moeda, double valor, int excursao = 0);
  int Venda(int pacote, int cliente, int moeda, double valor, const std::string& data = "05/03/2025");

  // A one-instalment payment condition of that value linked to the
  // document, and the document posted through finance: the account's key.
  int Condicao(int origem, int documento, const std::string& valor, int parcelas = 1);
  int Lancar(int origem, int documento, int tipoConta, const std::string& valor,
             const std::string& competencia = "05/03/2025");
  // Settles an account as finance leaves it: status 2, paid amount and date.
  void Quitar(int tipoConta, int conta, double pago, const std::string& data);

  std::string Texto(int v) const { return std::to_string(v); }

  int dolar_ = 0;
  int euro_ = 0;
  int contaBancaria_ = 0;
  int tipoReceber_ = 0;
  int tipoPagar_ = 0;
};

}  // namespace kvt::fleet::testes

#pragma once
// Tests of the commerce area: the real REST server on loopback over a copy
// of the real schema, serving the system's modules with the people and
// commerce areas registered, and a small shop every test starts from: the
// first company, a unit, a stock with two sub-stocks and a price table in
// force, all written through the generic data API.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/rest/servidor_real.h"

namespace kvt::commerce::testes {

const rest::RegistroModulos& ModulosComercio();

class ComercioServidorTeste : public kvt::teste::TesteServidorReal {
 protected:
  const rest::RegistroModulos& Modulos() const override { return ModulosComercio(); }
  void SetUp() override;

  // The generic writes over HTTP; Inserir expects success and answers the
  // new key.
  int Inserir(const std::string& classe, const nlohmann::json& campos);
  kvt::teste::RespostaRest TentarInserir(const std::string& classe, const nlohmann::json& campos);
  // A named SQL read through GetDados, its rows as objects by column name.
  std::vector<nlohmann::ordered_json> Linhas(const std::string& classeMetodo, const nlohmann::json& parametros = {});

  // A client logged in as an ordinary user of a new group without total
  // control; `chave` keys both, `nome` names the user ("senha-<nome>").
  kvt::teste::ClienteRest UsuarioDeGrupoComum(int chave, const std::string& nome);

  // Statements of the test's own, each in its own transaction.
  void Executar(const std::string& sql);
  std::int64_t Inteiro(const std::string& sql);
  double Real(const std::string& sql);

  // The fields of a customer's return, as clients insert one; it names no
  // sale, so its lines are bounded by none.
  nlohmann::json CamposDevolucao(int cliente) const;

  // A product of the shop's price table (more fields may be given).
  int NovoProduto(const std::string& descricao, nlohmann::json campos = nlohmann::json::object());
  // TdmServerEstoque.MovimentarEstoque over HTTP, on the date given as
  // "dd/mm/yyyy", with the shop's unit.
  kvt::teste::RespostaRest Movimentar(const std::string& data, int produto, int subestoque, int tipoDocumento,
                                      double quantidade, const std::string& lote = "", const std::string& serie = "");
  // The product's balance in a sub-stock, summed from the journal.
  double Saldo(int produto, int subestoque);

  int empresa_ = 0;
  int unidade_ = 0;
  int estoque_ = 0;
  int loja_ = 0;      // sub-stock "Loja"
  int deposito_ = 0;  // sub-stock "Depósito"
  int tabela_ = 0;    // price table in force, margin 0 %
};

}  // namespace kvt::commerce::testes

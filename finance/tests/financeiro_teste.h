#pragma once
// Tests of the finance area run on a copy of the real schema, with the
// system's table classes and this area's registered once per program, and
// a small set of finance rows: a company, a person, a bank account and the
// payment types the tests pay with.

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/params/parametros.h"
#include "testing/banco_real.h"
#include "testing/rest/servidor_real.h"

namespace kvt::finance::testes {

// The system's modules and this area's, with this area's table classes
// registered in the process's registry (once per program).
const rest::RegistroModulos& ModulosFinanceiro();

using ParametroTeste = std::pair<const char*, core::Value>;

// The rows every finance test starts from.
struct CadastroBasico {
  int empresa = 0;
  int entidade = 0;
  int contaBancaria = 0;
  int dinheiroReceber = 0;  // cash receipt, modality 0, into contaBancaria
  int dinheiroPagar = 0;    // cash payment
};

// Statements and lookups of the tests' own, each in its own transaction.
class AcessoBanco {
 public:
  explicit AcessoBanco(core::RequestContext& ctx) : ctx_(ctx) {}
  void Executar(const std::string& sql);
  // Runs an INSERT and answers the key the generator gave its row.
  int Inserir(const std::string& tabela, const std::string& colunas, const std::string& valores);
  std::int64_t Inteiro(const std::string& sql);
  std::string Texto(const std::string& sql);
  // Every row of a named SQL as texts (NULL as "").
  std::vector<std::vector<std::string>> Linhas(const char* classeMetodo, const std::vector<ParametroTeste>& p);
  // One column of those rows joined by "|".
  std::string Coluna(const char* classeMetodo, const std::vector<ParametroTeste>& p, std::size_t coluna);
  CadastroBasico CriarCadastroBasico();

 private:
  core::RequestContext& ctx_;
};

class FinanceiroTeste : public kvt::teste::TesteBancoReal {
 protected:
  void SetUp() override;
  AcessoBanco& banco() { return *banco_; }

 private:
  std::unique_ptr<AcessoBanco> banco_;
};

// A key as the text of a path argument.
inline std::string N(int v) { return std::to_string(v); }

// The real REST server serving this area's modules, on the real schema.
class FinanceiroServidorTeste : public kvt::teste::TesteServidorReal {
 protected:
  const rest::RegistroModulos& Modulos() const override { return ModulosFinanceiro(); }
  void SetUp() override;
  AcessoBanco& banco() { return *banco_; }
  // The generic insert and update over HTTP of integer and text fields:
  // {"COLUMN": value}.
  kvt::teste::RespostaRest Inserir(const std::string& classe, const nlohmann::json& valores);
  kvt::teste::RespostaRest Atualizar(const std::string& classe, int chave, const nlohmann::json& valores);

 private:
  std::unique_ptr<AcessoBanco> banco_;
};

}  // namespace kvt::finance::testes

#pragma once
// Tests of the people area run on a copy of the real schema, with the
// system's table classes and this area's registered once per program.

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/params/parametros.h"
#include "testing/banco_real.h"
#include "testing/rest/servidor_real.h"

namespace kvt::people::testes {

// The system's modules and this area's, with this area's table classes
// registered in the process's registry (once per program).
const rest::RegistroModulos& ModulosPessoas();

class PessoasTeste : public kvt::teste::TesteBancoReal {
 protected:
  void SetUp() override;

  std::int64_t Inteiro(const std::string& sql) { return ctx().Conexao().ScalarInteger(sql); }
  std::string Texto(const std::string& sql) { return ctx().Conexao().ScalarText(sql); }
  // Runs a statement of the test's own, in its own transaction.
  void Executar(const std::string& sql, const core::Parametros* p = nullptr);

  // Column `coluna` of every row the named SQL answers, as text joined by "|".
  std::string ColunaSql(const char* classeMetodo, const core::Parametros& parametros, std::size_t coluna);

  // A small tree of places: Brasil / São Paulo (SP) / São Paulo / Bela Vista.
  struct Arvore {
    int pais, estado, cidade, bairro;
  };
  Arvore CriarArvore();
};

// The real REST server serving this area's modules, on the real schema.
class PessoasServidorTeste : public kvt::teste::TesteServidorReal {
 protected:
  const rest::RegistroModulos& Modulos() const override { return ModulosPessoas(); }
  void SetUp() override;

  std::int64_t Inteiro(const std::string& sql) { return ctx().Conexao().ScalarInteger(sql); }
  void Executar(const std::string& sql, const core::Parametros* p = nullptr);
  // The rows of a named SQL read over HTTP (GetDados), as a client reads them.
  nlohmann::json Dados(const std::string& classeMetodo, const nlohmann::json& parametros = nlohmann::json::object());
  // Column `coluna` of every row of a dataset as text (NULL as "").
  static std::vector<std::string> Coluna(const nlohmann::json& dataset, std::size_t coluna);
  // A generic insert over HTTP of text and integer fields: {"NAME": value}.
  kvt::teste::RespostaRest Inserir(const std::string& classe, const nlohmann::json& valores);
};

}  // namespace kvt::people::testes

#pragma once
// Tests of the people area run on a copy of the real schema, with the
// system's table classes and this area's registered once per program.

#include <memory>
#include <string>

#include "core/params/parametros.h"
#include "testing/banco_real.h"

namespace kvt::people::testes {

class PessoasTeste : public kvt::teste::TesteBancoReal {
 protected:
  void SetUp() override;

  std::int64_t Inteiro(const std::string& sql) { return ctx().Conexao().ScalarInteger(sql); }
  std::string Texto(const std::string& sql) { return ctx().Conexao().ScalarText(sql); }
  // Runs a statement of the test's own, in its own transaction.
  void Executar(const std::string& sql, const core::Parametros* p = nullptr);

  // A small tree of places: Brasil / São Paulo (SP) / São Paulo / Bela Vista.
  struct Arvore {
    int pais, estado, cidade, bairro;
  };
  Arvore CriarArvore();
};

}  // namespace kvt::people::testes

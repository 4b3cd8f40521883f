#include "people/tests/pessoas_teste.h"

#include "core/db/transaction_scope.h"
#include "core/tables/registro_tabelas.h"
#include "people/registro_pessoas.h"
#include "rest/registro_modulos.h"
#include "rest/registros.h"

namespace kvt::people::testes {

void PessoasTeste::SetUp() {
  static const bool registrado = [] {
    rest::Registros registros{core::Tabelas(), rest::Modulos()};
    RegistrarPessoas(registros);
    return true;
  }();
  (void)registrado;
  TesteBancoReal::SetUp();
}

void PessoasTeste::Executar(const std::string& sql, const core::Parametros* p) {
  core::db::TransactionScope t(ctx().Conexao());
  ctx().Conexao().Execute(sql, p);
  t.Commit();
}

PessoasTeste::Arvore PessoasTeste::CriarArvore() {
  // Keys come from the generators, so that later writes through the
  // table objects never collide with them.
  Arvore a{};
  Executar("INSERT INTO TPAISES (TDESCRICAO) VALUES ('Brasil')");
  a.pais = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TPAISES"));
  Executar("INSERT INTO TESTADOS (TDESCRICAO, TSIGLA, NCHPAIS) VALUES ('São Paulo', 'SP', " + std::to_string(a.pais) +
           ")");
  a.estado = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TESTADOS"));
  Executar("INSERT INTO TCIDADES (TDESCRICAO, NCHESTADO, TCODIGOIBGE) VALUES ('São Paulo', " +
           std::to_string(a.estado) + ", '3550308')");
  a.cidade = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TCIDADES"));
  Executar("INSERT INTO TBAIRROS (TDESCRICAO, NCHCIDADE) VALUES ('Bela Vista', " + std::to_string(a.cidade) + ")");
  a.bairro = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TBAIRROS"));
  return a;
}

}  // namespace kvt::people::testes

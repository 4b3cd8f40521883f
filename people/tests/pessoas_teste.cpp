/*
 * Gives the people tests their module registry, fixture set-up and database or HTTP helpers.
 * ModulosPessoas builds the registry on first use, and both SetUp methods call it before their
 * base class starts, so the table classes are registered by then. One fixture works straight on
 * the connection, while the other also sends requests to a REST server and unpacks the JSON
 * answers. Statements run through Executar are committed at once, so other transactions can see
 * them.
 */
#include "people/tests/pessoas_teste.h"

#include "core/db/transaction_scope.h"
#include "core/tables/registro_tabelas.h"
#include "core/tables/sql_nomeado.h"
#include "people/registro_pessoas.h"
#include "rest/registro_modulos.h"
#include "rest/registros.h"
#include "testing/rest/modulos_teste.h"

namespace kvt::people::testes {

const rest::RegistroModulos& ModulosPessoas() {
  // The lambda runs once, on the first call, and later calls return the same registry. It is never
  // deleted, so references to it hold until the process ends.
  static rest::RegistroModulos* const modulos = [] {
    auto* r = new rest::RegistroModulos();
    kvt::teste::RegistrarModulosParaTestes(*r);
    rest::Registros registros{core::Tabelas(), *r};
    RegistrarPessoas(registros);
    return r;
  }();
  return *modulos;
}

void PessoasTeste::SetUp() {
  (void)ModulosPessoas();
  TesteBancoReal::SetUp();
}

void PessoasServidorTeste::SetUp() {
  (void)ModulosPessoas();
  TesteServidorReal::SetUp();
}

void PessoasServidorTeste::Executar(const std::string& sql, const core::Parametros* p) {
  core::db::TransactionScope t(ctx().Conexao());
  ctx().Conexao().Execute(sql, p);
  t.Commit();
}

// The parameters travel as a one-element JSON array in text form, so {} is sent as "[{}]". An
// answer that is not JSON makes parse throw, which fails the test.
nlohmann::json PessoasServidorTeste::Dados(const std::string& classeMetodo, const nlohmann::json& parametros) {
  const kvt::teste::RespostaRest r = rest().Chamar(
      "TServerMethods", "GetDados", {classeMetodo, nlohmann::json::array({parametros}).dump(), "False", "0", "False"});
  return nlohmann::json::parse(r.CorpoOuErro());
}

std::vector<std::string> PessoasServidorTeste::Coluna(const nlohmann::json& dataset, std::size_t coluna) {
  std::vector<std::string> valores;
  // Rows sit at index 1 of the dataset; at() throws if that element or the column is absent.
  for (const nlohmann::json& linha : dataset.at(1)) {
    const nlohmann::json& v = linha.at(coluna);
    valores.push_back(v.is_null() ? std::string() : v.is_string() ? v.get<std::string>() : v.dump());
  }
  return valores;
}

kvt::teste::RespostaRest PessoasServidorTeste::Inserir(const std::string& classe, const nlohmann::json& valores) {
  nlohmann::json campos = nlohmann::json::object();
  // Integers become [text, 0, 0], so 7 is sent as ["7",0,0]; any other value goes unchanged as
  // [value, 1, 250]. Integers pass through int, so keep them in its range.
  for (const auto& [nome, valor] : valores.items()) {
    if (valor.is_number_integer()) {
      campos[nome] = nlohmann::json::array({std::to_string(valor.get<int>()), 0, 0});
    } else {
      campos[nome] = nlohmann::json::array({valor, 1, 250});
    }
  }
  const nlohmann::json delta = nlohmann::json::array({nlohmann::json{{"ClasseServidor", classe}}, campos});
  return rest().Chamar("TServerMethods", "AcceptInserirDados", {}, delta.dump());
}

void PessoasTeste::Executar(const std::string& sql, const core::Parametros* p) {
  core::db::TransactionScope t(ctx().Conexao());
  ctx().Conexao().Execute(sql, p);
  t.Commit();
}

std::string PessoasTeste::ColunaSql(const char* classeMetodo, const core::Parametros& parametros,
                                    std::size_t coluna) {
  core::TKVTClientDataSet cds = core::ConsultarClasseMetodo(ctx(), classeMetodo, &parametros);
  std::string out;
  for (cds.First(); !cds.Eof(); cds.Next()) {
    // The bar is added only once there is text: "a", "", "b" gives "a||b", while an empty first
    // value leaves no mark.
    if (!out.empty()) out += "|";
    out += cds.FieldValue(coluna).AsText();
  }
  return out;
}

PessoasTeste::Arvore PessoasTeste::CriarArvore() {
  // Keys come from the generators, so that later writes through the
  // table objects never collide with them.
  Arvore a{};
  Executar("INSERT INTO TPAISES (TDESCRICAO) VALUES ('Brasil')");
  // MAX finds the row just inserted as long as keys ascend and nothing else writes to the table in
  // between. Each level needs its parent's key, hence the order from country down to district.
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

/*
 * Supplies the finance tests with a module registry, direct SQL access to the test database and
 * generic writes over HTTP. Both fixtures fill the registry first, let their base class start up,
 * and then build the database helper on the context it provides. Rows a test inserts directly are
 * committed at once, while the HTTP helpers pack fields into a delta and send it through the REST
 * client. The two routes can thus be mixed in one test, with direct queries checking what a
 * request left behind.
 */
#include "finance/tests/financeiro_teste.h"

#include "core/db/transaction_scope.h"
#include "core/tables/registro_tabelas.h"
#include "core/tables/sql_nomeado.h"
#include "finance/registro_financeiro.h"
#include "people/registro_pessoas.h"
#include "rest/registro_modulos.h"
#include "rest/registros.h"
#include "testing/rest/modulos_teste.h"

namespace kvt::finance::testes {

// The function-local static runs the registration on the first call only, so both fixtures can
// call this in every SetUp. The registry is held by a pointer that is never deleted, which keeps
// the returned reference valid until the process ends.
const rest::RegistroModulos& ModulosFinanceiro() {
  static rest::RegistroModulos* const modulos = [] {
    auto* r = new rest::RegistroModulos();
    kvt::teste::RegistrarModulosParaTestes(*r);
    rest::Registros registros{core::Tabelas(), *r};
    // Finance names the people register's classes by name (a posting's
    // description is its person's).
    people::RegistrarPessoas(registros);
    RegistrarFinanceiro(registros);
    return r;
  }();
  return *modulos;
}

void AcessoBanco::Executar(const std::string& sql) {
  // Commit is reached only when Execute does not throw, so a failing statement leaves by its
  // exception without being committed.
  core::db::TransactionScope t(ctx_.Conexao());
  ctx_.Conexao().Execute(sql);
  t.Commit();
}

int AcessoBanco::Inserir(const std::string& tabela, const std::string& colunas, const std::string& valores) {
  // The three texts are pasted into the SQL as they are: string values must bring their own
  // quotes, as in "'001', 'Banco do Brasil'".
  Executar("INSERT INTO " + tabela + " (" + colunas + ") VALUES (" + valores + ")");
  // The highest key is the new row's as long as keys grow and nothing else inserts into the table
  // in between.
  return static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM " + tabela));
}

std::int64_t AcessoBanco::Inteiro(const std::string& sql) { return ctx_.Conexao().ScalarInteger(sql); }

std::string AcessoBanco::Texto(const std::string& sql) { return ctx_.Conexao().ScalarText(sql); }

std::vector<std::vector<std::string>> AcessoBanco::Linhas(const char* classeMetodo,
                                                          const std::vector<ParametroTeste>& p) {
  core::Parametros parametros;
  for (const auto& [nome, valor] : p) parametros.ParamByName(nome) = valor;
  core::TKVTClientDataSet cds = core::ConsultarClasseMetodo(ctx_, classeMetodo, &parametros);
  std::vector<std::vector<std::string>> linhas;
  for (cds.First(); !cds.Eof(); cds.Next()) {
    std::vector<std::string>& linha = linhas.emplace_back();
    // Values follow the dataset's field order, which gives Coluna its zero-based column index.
    for (std::size_t i = 0; i < cds.FieldCount(); ++i) linha.push_back(cds.FieldValue(i).AsText());
  }
  return linhas;
}

std::string AcessoBanco::Coluna(const char* classeMetodo, const std::vector<ParametroTeste>& p, std::size_t coluna) {
  std::string texto;
  for (const std::vector<std::string>& linha : Linhas(classeMetodo, p)) {
    // Two rows holding 5 and 6 give "5|6", and no rows give an empty text. A column index past the
    // row's end throws from at().
    texto += (texto.empty() ? "" : "|") + linha.at(coluna);
  }
  return texto;
}

CadastroBasico AcessoBanco::CriarCadastroBasico() {
  CadastroBasico c;
  // The company is not inserted: the one with the lowest key already in the schema is used. The
  // rows below go in dependency order, bank, account, then payment types, since each needs the key
  // before it.
  c.empresa = static_cast<int>(Inteiro("SELECT MIN(CHAVE) FROM TEMPRESAS"));
  c.entidade = Inserir("TENTIDADES", "TDESCRICAO", "'Cliente Teste'");
  const int banco = Inserir("TBANCOS", "TCODIGOBANCO, TDESCRICAO", "'001', 'Banco do Brasil'");
  c.contaBancaria = Inserir("TCONTABANCARIA", "TDESCRICAO, TAGENCIA, TCC, LATIVA, NBANCO, NCHEQUEESPECIAL",
                            "'Main', '0001', '12345-6', 'T', " + std::to_string(banco) + ", 500");
  const std::string conta = std::to_string(c.contaBancaria);
  c.dinheiroReceber = Inserir("TTIPOSPAGAMENTO", "TDESCRICAO, NTIPO, NMODALIDADE, NCONTABANCARIA, LATIVO",
                              "'Dinheiro', 1, 0, " + conta + ", 1");
  c.dinheiroPagar = Inserir("TTIPOSPAGAMENTO", "TDESCRICAO, NTIPO, NMODALIDADE, NCONTABANCARIA, LATIVO",
                            "'Dinheiro pago', 2, 0, " + conta + ", 1");
  return c;
}

void FinanceiroTeste::SetUp() {
  (void)ModulosFinanceiro();
  TesteBancoReal::SetUp();
  // Built after the base SetUp because the helper keeps a reference to the context it is given.
  banco_ = std::make_unique<AcessoBanco>(ctx());
}

void FinanceiroServidorTeste::SetUp() {
  (void)ModulosFinanceiro();
  TesteServidorReal::SetUp();
  banco_ = std::make_unique<AcessoBanco>(ctx());
}

namespace {

// A delta of one row: the class, then each field as [value, type, size].
std::string Delta(const std::string& classe, const nlohmann::json& valores) {
  nlohmann::json campos = nlohmann::json::object();
  for (const auto& [nome, valor] : valores.items()) {
    // An integer 7 becomes ["7", 0, 0] and a text "Frota" becomes ["Frota", 1, 250]; integers
    // travel as text too.
    campos[nome] = valor.is_number_integer() ? nlohmann::json::array({std::to_string(valor.get<int>()), 0, 0})
                                             : nlohmann::json::array({valor, 1, 250});
  }
  return nlohmann::json::array({nlohmann::json{{"ClasseServidor", classe}}, campos}).dump();
}

}  // namespace

kvt::teste::RespostaRest FinanceiroServidorTeste::Inserir(const std::string& classe, const nlohmann::json& valores) {
  return rest().Chamar("TServerMethods", "AcceptInserirDados", {}, Delta(classe, valores));
}

kvt::teste::RespostaRest FinanceiroServidorTeste::Atualizar(const std::string& classe, int chave,
                                                            const nlohmann::json& valores) {
  // The row's key goes in the path, while the body has the same shape as an insert's and carries
  // only the fields to change.
  return rest().Chamar("TServerMethods", "UpdateAtualizarDados", {std::to_string(chave)}, Delta(classe, valores));
}

}  // namespace kvt::finance::testes

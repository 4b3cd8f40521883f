/*
 * Builds the fixture that commerce tests run on and the helpers they drive it with. The module
 * registry is filled once and shared by the tests, while SetUp gives each test its own shop rows,
 * whose keys later helpers put into their requests. Writes to the shop go through the REST client,
 * so they pass the server's own checks; Executar, Inteiro, Real and Saldo go straight to the
 * database connection instead. SetUp must have run before a helper that uses the shop's keys,
 * since these are 0 until then.
 */
#include "commerce/tests/comercio_teste.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "commerce/registro_comercio.h"
#include "core/db/transaction_scope.h"
#include "core/enums/tipos.h"
#include "core/tables/registro_tabelas.h"
#include "finance/registro_financeiro.h"
#include "people/registro_pessoas.h"
#include "rest/registro_modulos.h"
#include "rest/registros.h"
#include "testing/rest/dados_genericos_rest.h"
#include "testing/rest/modulos_teste.h"
#include "testing/usuarios_teste.h"

namespace kvt::commerce::testes {

using nlohmann::json;

const rest::RegistroModulos& ModulosComercio() {
  // The static pointer is initialised on the first call only, so the registrations below run once
  // per process; the registry is never deleted and stays valid for references held until exit.
  static rest::RegistroModulos* const modulos = [] {
    auto* r = new rest::RegistroModulos();
    kvt::teste::RegistrarModulosParaTestes(*r);
    rest::Registros registros{core::Tabelas(), *r};
    people::RegistrarPessoas(registros);
    finance::RegistrarFinanceiro(registros);
    RegistrarComercio(registros);
    return r;
  }();
  return *modulos;
}

// The registry is built before the base SetUp, so the areas' tables are already registered in
// core::Tabelas() when that runs. The inserts then follow their keys: the stock needs the company,
// the sub-stocks need the stock and the unit.
void ComercioServidorTeste::SetUp() {
  (void)ModulosComercio();
  TesteServidorReal::SetUp();
  empresa_ = static_cast<int>(Inteiro("SELECT MIN(CHAVE) FROM TEMPRESAS"));
  unidade_ = Inserir("TBD_UnidadesMedida", {{"TDESCRICAO", "Unidade"}, {"TUNIDADE", "UN"}});
  estoque_ = Inserir("TBD_Estoques", {{"TDESCRICAO", "Principal"}, {"NCHEMPRESA", empresa_}, {"LATIVO", 1}});
  const auto subestoque = [&](const char* nome) {
    return Inserir("TBD_Subestoques", {{"TDESCRICAO", nome},
                                       {"NCHESTOQUE", estoque_},
                                       {"LATIVO", 1},
                                       {"NCHUNIDADE_MEDIDA_PADRAO", unidade_},
                                       {"NMETODO_MOVIMENTACAO_PADRAO", 0}});
  };
  loja_ = subestoque("Loja");
  deposito_ = subestoque("Depósito");
  // In force since 2020, ahead of the 2025 dates used by documents such as the one in
  // CamposDevolucao.
  tabela_ = Inserir("TBD_TabelasPrecos", {{"NCHEMPRESA", empresa_},
                                          {"TDESCRICAO", "Varejo"},
                                          {"NTIPO_LUCRO", 0},
                                          {"NLUCRO", 0.0},
                                          {"NTIPO_DESCONTO", 0},
                                          {"NDESCONTO", 0.0},
                                          {"DDATA_HORA_INICIO_VIGENCIA", "01/01/2020"}});
}

kvt::teste::RespostaRest ComercioServidorTeste::TentarInserir(const std::string& classe, const json& campos) {
  return kvt::teste::InserirRest(rest(), classe, campos);
}

// A refused insert is recorded as a failure but does not stop the test, which goes on with key 0;
// a test that expects a refusal calls TentarInserir and checks the answer itself.
int ComercioServidorTeste::Inserir(const std::string& classe, const json& campos) {
  const kvt::teste::RespostaRest r = TentarInserir(classe, campos);
  EXPECT_EQ(r.status, 200) << classe << ": " << r.corpo;
  return r.status == 200 ? r.json[0].get<int>() : 0;
}

std::vector<nlohmann::ordered_json> ComercioServidorTeste::Linhas(const std::string& classeMetodo,
                                                                  const json& parametros) {
  // The default argument `{}` is a JSON null, which is sent as an empty object.
  const kvt::teste::RespostaRest r =
      kvt::teste::DadosRest(rest(), classeMetodo, parametros.is_null() ? json::object() : parametros);
  EXPECT_EQ(r.status, 200) << classeMetodo << ": " << r.corpo;
  // An error body is no dataset, so it is not parsed; the empty list then comes with a recorded
  // failure.
  if (r.status != 200) return {};
  return kvt::teste::LinhasDataset(r.corpo);
}

kvt::teste::ClienteRest ComercioServidorTeste::UsuarioDeGrupoComum(int chave, const std::string& nome) {
  const std::string k = std::to_string(chave);
  // The group goes in before the user that refers to it, and the password is set once the user's
  // row exists. `chave` must be free in both tables.
  Executar("INSERT INTO TGRUPOSPERMISSOES (CHAVE, TDESCRICAO, LCONTROLE_TOTAL) VALUES (" + k + ", '" + nome +
           "', 'F')");
  Executar(teste::SqlInserirUsuario(nome, "CHAVE, LATIVO, NCHGRUPOPERMISSOES", k + ", 'T', " + k));
  DefinirSenha(chave, "senha-" + nome);
  return kvt::teste::ClienteRest(Porta(), nome, "senha-" + nome);
}

void ComercioServidorTeste::Executar(const std::string& sql) {
  // Commit is reached only if Execute returns; a statement that throws leaves the scope
  // uncommitted.
  core::db::TransactionScope t(ctx().Conexao());
  ctx().Conexao().Execute(sql);
  t.Commit();
}

std::int64_t ComercioServidorTeste::Inteiro(const std::string& sql) { return ctx().Conexao().ScalarInteger(sql); }
double ComercioServidorTeste::Real(const std::string& sql) { return ctx().Conexao().ScalarReal(sql); }

json ComercioServidorTeste::CamposDevolucao(int cliente) const {
  return {{"NCHEMPRESA", empresa_},
          {"NCHCLIENTE", cliente},
          {"TDESCRICAO", "Troca"},
          {"NTIPODOCORIGEM", core::tdPedidoVenda},
          {"DDATAHORA_DEVOLUCAO", "10/03/2025"}};
}

// The description given always wins, while the price table and the active mark are filled in only
// when absent, so a test can pass LATIVO 0 and keep it.
int ComercioServidorTeste::NovoProduto(const std::string& descricao, json campos) {
  campos["TDESCRICAO"] = descricao;
  if (!campos.contains("NCHTABELA_PRECO_LOJA")) campos["NCHTABELA_PRECO_LOJA"] = tabela_;
  if (!campos.contains("LATIVO")) campos["LATIVO"] = 1;
  return Inserir("TBD_Produtos", campos);
}

kvt::teste::RespostaRest ComercioServidorTeste::Movimentar(const std::string& data, int produto, int subestoque,
                                                           int tipoDocumento, double quantidade,
                                                           const std::string& lote, const std::string& serie) {
  char texto[64];
  // The quantity travels as text with four decimals and a comma: 2.5 becomes "2.5000", then
  // "2,5000". The replace relies on snprintf writing a point, as the default C locale does.
  std::snprintf(texto, sizeof texto, "%.4f", quantidade);
  std::string quantidadeTexto = texto;
  quantidadeTexto.replace(quantidadeTexto.find('.'), 1, ",");
  return rest().Chamar("TdmServerEstoque", "MovimentarEstoque",
                       {data, std::to_string(produto), std::to_string(subestoque), std::to_string(tipoDocumento), "1",
                        std::to_string(unidade_), quantidadeTexto, lote, serie});
}

double ComercioServidorTeste::Saldo(int produto, int subestoque) {
  // SUM over no rows is NULL, so COALESCE makes a product that never moved read as 0. Rows of 10
  // and -3 give 7.
  return Real("SELECT COALESCE(SUM(NQUANTIDADE), 0) FROM TMOVIMENTACOES_ESTOQUES WHERE NCHPRODUTO = " +
              std::to_string(produto) + " AND NCHSUBESTOQUE = " + std::to_string(subestoque));
}

}  // namespace kvt::commerce::testes

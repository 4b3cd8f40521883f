/*
 * Sets up the server and the starting rows of the fleet tests and gives them short helpers to
 * write and read data. Set-up registers the modules, starts the base fixture, settles one
 * company's fleet settings and opens a trip sheet; the keys it keeps in empresa_ and planilha_
 * feed the later helpers. Rows are written either through REST, where the server answers with a
 * status, or as plain SQL committed in a transaction of its own. Reads go the same two ways, so a
 * test can compare what is stored with what the server shows.
 */
#include "fleet/tests/frota_teste.h"

#include <gtest/gtest.h>

#include "core/db/transaction_scope.h"
#include "core/tables/registro_tabelas.h"
#include "finance/registro_financeiro.h"
#include "fleet/registro_frota.h"
#include "people/registro_pessoas.h"
#include "rest/registro_modulos.h"
#include "rest/registros.h"
#include "testing/rest/dados_genericos_rest.h"
#include "testing/rest/modulos_teste.h"

namespace kvt::fleet::testes {

using nlohmann::json;

// Built on the first call and kept until the process ends: nothing deletes the registry, so the
// returned reference stays valid for every test, and later calls register nothing again.
const rest::RegistroModulos& ModulosFrota() {
  static rest::RegistroModulos* const modulos = [] {
    auto* r = new rest::RegistroModulos();
    kvt::teste::RegistrarModulosParaTestes(*r);
    rest::Registros registros{core::Tabelas(), *r};
    people::RegistrarPessoas(registros);
    finance::RegistrarFinanceiro(registros);
    RegistrarFrota(registros);
    return r;
  }();
  return *modulos;
}

// The modules are registered before the base set-up runs, and the SQL and REST calls come after it
// because they need its connection and its client.
void FrotaServidorTeste::SetUp() {
  (void)ModulosFrota();
  TesteServidorReal::SetUp();
  empresa_ = static_cast<int>(Inteiro("SELECT MIN(CHAVE) FROM TEMPRESAS"));
  // The settings row is added only if the company has none, so the UPDATE that follows has a row
  // to change.
  if (Inteiro("SELECT COUNT(*) FROM TCONFIGFROTA WHERE NCHEMPRESA = " + std::to_string(empresa_)) == 0) {
    Executar("INSERT INTO TCONFIGFROTA (NCHEMPRESA) VALUES (" + std::to_string(empresa_) + ")");
  }
  // With a minimum of 30, a trip of 20 leaves its vehicle's place alone while one of 30 sends it
  // to the end. Tests that need other settings change them after this set-up.
  Executar("UPDATE TCONFIGFROTA SET NVALOR_MINIMO_VIAGEM_FILA = 30, LFILA_PLANILHA_MANUAL = 1 WHERE NCHEMPRESA = " +
           std::to_string(empresa_));
  planilha_ = Inserir("TBD_PlanilhasViagens", {{"TDESCRICAO", "Manhã"},
                                               {"DDATA_PLANILHA", "10/03/2025"},
                                               {"NTIPO_PERIODO_VIAGEM", 0},
                                               {"NCHEMPRESA", empresa_},
                                               {"NVALOR_CAIXA_INICIAL", 100.0}});
}

// Hands back the reply whatever its status, for tests that expect a refusal; Inserir builds on it
// and adds the check.
kvt::teste::RespostaRest FrotaServidorTeste::TentarInserir(const std::string& classe, const json& campos) {
  return kvt::teste::InserirRest(rest(), classe, campos);
}

int FrotaServidorTeste::Inserir(const std::string& classe, const json& campos) {
  const kvt::teste::RespostaRest r = TentarInserir(classe, campos);
  EXPECT_EQ(r.status, 200) << classe << ": " << r.corpo;
  // A failed insert is reported but does not stop the test, which goes on with the key 0.
  return r.status == 200 ? r.json[0].get<int>() : 0;
}

kvt::teste::RespostaRest FrotaServidorTeste::Atualizar(const std::string& classe, int chave, const json& campos) {
  return kvt::teste::AtualizarRest(rest(), classe, chave, campos);
}

kvt::teste::RespostaRest FrotaServidorTeste::Excluir(const std::string& classe, int chave) {
  return rest().Chamar("TServerMethods", "CancelExcluirDados", {classe, std::to_string(chave)});
}

kvt::teste::RespostaRest FrotaServidorTeste::Dados(const std::string& classeMetodo, const json& parametros) {
  return kvt::teste::DadosRest(rest(), classeMetodo, parametros);
}

// A failed read is reported and gives no rows, so a caller should assert the size before it
// indexes the result.
std::vector<nlohmann::ordered_json> FrotaServidorTeste::Linhas(const std::string& classeMetodo,
                                                               const json& parametros) {
  const kvt::teste::RespostaRest r = Dados(classeMetodo, parametros);
  EXPECT_EQ(r.status, 200) << classeMetodo << ": " << r.corpo;
  if (r.status != 200) return {};
  return kvt::teste::LinhasDataset(r.corpo);
}

void FrotaServidorTeste::Executar(const std::string& sql) {
  // The commit comes only after the statement has succeeded; until then other transactions do not
  // see the change.
  core::db::TransactionScope t(ctx().Conexao());
  ctx().Conexao().Execute(sql);
  t.Commit();
}

std::int64_t FrotaServidorTeste::Inteiro(const std::string& sql) { return ctx().Conexao().ScalarInteger(sql); }

int FrotaServidorTeste::InserirLinha(const std::string& tabela, const std::string& colunas,
                                     const std::string& valores) {
  Executar("INSERT INTO " + tabela + " (" + colunas + ") VALUES (" + valores + ")");
  // The key is read back as the highest in the table, which holds while keys ascend and nobody
  // else inserts in between.
  return static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM " + tabela));
}

int FrotaServidorTeste::NovoMotorista(const std::string& nome) {
  Executar("INSERT INTO TENTIDADES (TDESCRICAO) VALUES ('" + nome + "')");
  return static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TENTIDADES"));
}

int FrotaServidorTeste::NovoVeiculo(const std::string& nome) {
  return Inserir("TBD_Frota", {{"TDESCRICAO", nome}, {"TPLACA", "ABC1D23"}, {"NCHEMPRESA", empresa_}});
}

// Each row needs the key of an earlier one: bank, account, payment type, then the condition and
// its instalment. The text of valor goes into the SQL as a number, so it takes a decimal point and
// no quotes.
int FrotaServidorTeste::CondicaoAPagar(const std::string& valor) {
  const int banco = InserirLinha("TBANCOS", "TCODIGOBANCO, TDESCRICAO", "'001', 'Banco do Brasil'");
  const int conta = InserirLinha("TCONTABANCARIA", "TDESCRICAO, TAGENCIA, TCC, LATIVA, NBANCO",
                                 "'Principal', '0001', '12345-6', 'T', " + std::to_string(banco));
  const int tipo = InserirLinha("TTIPOSPAGAMENTO", "TDESCRICAO, NTIPO, NMODALIDADE, NCONTABANCARIA, LATIVO",
                                "'Dinheiro', 2, 0, " + std::to_string(conta) + ", 1");
  const int condicao =
      InserirLinha("TCONDICAO_PAGAMENTO_DOCUMENTO", "NVALOR, NVALORTOTAL, NQTD_PARCELAS", valor + ", " + valor + ", 1");
  InserirLinha("TPARCELAS_COND_PAGAMENTO_DOC",
               "NCHCOND_PAGAMENTO_DOC, NPARCELA, NVALOR, NJUROS, NACRESCIMOS, NDESCONTO, NVALORTOTAL, "
               "DDATA_VENCIMENTO, NCHTIPO_PAGAMENTO",
               std::to_string(condicao) + ", 1, " + valor + ", 0, 0, 0, " + valor + ", '2025-04-10', " +
                   std::to_string(tipo));
  return condicao;
}

// The hour is a fraction of a day: 0.25 is 06:00. LENTRADA = 1 is what puts the vehicle on duty
// and in the queue.
int FrotaServidorTeste::EntrarEmServico(int veiculo, int motorista, double hora) {
  return Inserir("TBD_VeiculosMotoristasPlanilhaViagem", {{"NCHPLANILHA_VIAGEM", planilha_},
                                                          {"NCHVEICULO", veiculo},
                                                          {"NCHFUNCIONARIO", motorista},
                                                          {"TDESCRICAO", "Motorista"},
                                                          {"NHORA_ENTRADA_REAL", hora},
                                                          {"LENTRADA", 1}});
}

int FrotaServidorTeste::NovaViagem(int veiculo, int motorista, double valor, double horaInicial) {
  return Inserir("TBD_ViagensPlanilhaViagem", {{"NCHPLANILHA_VIAGEM", planilha_},
                                               {"NCHVEICULO", veiculo},
                                               {"NCHFUNCIONARIO", motorista},
                                               {"TDESTINO", "Aeroporto"},
                                               {"NVALOR", valor},
                                               {"NHORA_INICIAL", horaInicial},
                                               {"LTERMINOU_VIAGEM", 0}});
}

// Asking for positions above zero leaves out rows with no position and those on a break, which
// hold a negative one.
std::vector<int> FrotaServidorTeste::FilaArmazenada() {
  core::db::RowSet linhas = ctx().Conexao().Query(
      "SELECT CHAVE FROM TVEIC_MOT_PLANILHA_VIAGEM WHERE NCHPLANILHA_VIAGEM = " + std::to_string(planilha_) +
      " AND NPOSICAO_FILA > 0 ORDER BY NPOSICAO_FILA");
  std::vector<int> chaves;
  for (linhas.First(); !linhas.Eof(); linhas.Next()) chaves.push_back(static_cast<int>(linhas.AsInteger("CHAVE")));
  return chaves;
}

// Keeps the order in which the server returned the rows; sorting here would hide the very thing
// the tests check.
std::vector<int> FrotaServidorTeste::FilaExibida() {
  std::vector<int> chaves;
  for (const auto& linha : Linhas("TBD_ViagensPlanilhaViagem.SQLGetFila", {{"PLANILHA", planilha_}})) {
    chaves.push_back(linha["CHAVE"].get<int>());
  }
  return chaves;
}

}  // namespace kvt::fleet::testes

#include "fleet/tests/frota_teste.h"

#include <gtest/gtest.h>

#include "core/db/transaction_scope.h"
#include "core/tables/registro_tabelas.h"
#include "finance/registro_financeiro.h"
#include "fleet/registro_frota.h"
#include "people/registro_pessoas.h"
#include "rest/registro_modulos.h"
#include "rest/registros.h"
#include "testing/rest/modulos_teste.h"

namespace kvt::fleet::testes {

using nlohmann::json;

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

void FrotaServidorTeste::SetUp() {
  (void)ModulosFrota();
  TesteServidorReal::SetUp();
  empresa_ = static_cast<int>(Inteiro("SELECT MIN(CHAVE) FROM TEMPRESAS"));
  if (Inteiro("SELECT COUNT(*) FROM TCONFIGFROTA WHERE NCHEMPRESA = " + std::to_string(empresa_)) == 0) {
    Executar("INSERT INTO TCONFIGFROTA (NCHEMPRESA) VALUES (" + std::to_string(empresa_) + ")");
  }
  Executar("UPDATE TCONFIGFROTA SET NVALOR_MINIMO_VIAGEM_FILA = 30, LFILA_PLANILHA_MANUAL = 1 WHERE NCHEMPRESA = " +
           std::to_string(empresa_));
  planilha_ = Inserir("TBD_PlanilhasViagens", {{"TDESCRICAO", "Manhã"},
                                               {"DDATA_PLANILHA", "10/03/2025"},
                                               {"NTIPO_PERIODO_VIAGEM", 0},
                                               {"NCHEMPRESA", empresa_},
                                               {"NVALOR_CAIXA_INICIAL", 100.0}});
}

namespace {

// A delta of one row: the class, then each field as [value, type, size].
std::string Delta(const std::string& classe, const json& campos) {
  json valores = json::object();
  for (const auto& [nome, valor] : campos.items()) {
    if (valor.is_number_integer()) {
      valores[nome] = json::array({valor, 0, 0});
    } else if (valor.is_number()) {
      valores[nome] = json::array({valor, 2, 0});
    } else if (valor.is_null()) {
      valores[nome] = json::array({nullptr, 0, 0});
    } else {
      valores[nome] = json::array({valor, 1, 250});
    }
  }
  return json::array({json{{"ClasseServidor", classe}}, valores}).dump();
}

}  // namespace

kvt::teste::RespostaRest FrotaServidorTeste::TentarInserir(const std::string& classe, const json& campos) {
  return rest().Chamar("TServerMethods", "AcceptInserirDados", {}, Delta(classe, campos));
}

int FrotaServidorTeste::Inserir(const std::string& classe, const json& campos) {
  const kvt::teste::RespostaRest r = TentarInserir(classe, campos);
  EXPECT_EQ(r.status, 200) << classe << ": " << r.corpo;
  return r.status == 200 ? r.json[0].get<int>() : 0;
}

kvt::teste::RespostaRest FrotaServidorTeste::Atualizar(const std::string& classe, int chave, const json& campos) {
  return rest().Chamar("TServerMethods", "UpdateAtualizarDados", {std::to_string(chave)}, Delta(classe, campos));
}

kvt::teste::RespostaRest FrotaServidorTeste::Excluir(const std::string& classe, int chave) {
  return rest().Chamar("TServerMethods", "CancelExcluirDados", {classe, std::to_string(chave)});
}

kvt::teste::RespostaRest FrotaServidorTeste::Dados(const std::string& classeMetodo, const json& parametros) {
  json lista = json::object();
  for (const auto& [nome, valor] : parametros.items()) {
    const int codigo = valor.is_number_integer() ? 0 : valor.is_boolean() ? 7 : valor.is_number() ? 2 : 1;
    lista[nome] = json::array({valor.is_string() || valor.is_boolean() ? valor : json(valor.dump()), codigo, 0});
  }
  return rest().Chamar("TServerMethods", "GetDados",
                       {classeMetodo, json::array({lista}).dump(), "False", "0", "False"});
}

std::vector<nlohmann::ordered_json> FrotaServidorTeste::Linhas(const std::string& classeMetodo,
                                                               const json& parametros) {
  const kvt::teste::RespostaRest r = Dados(classeMetodo, parametros);
  EXPECT_EQ(r.status, 200) << classeMetodo << ": " << r.corpo;
  std::vector<nlohmann::ordered_json> linhas;
  if (r.status != 200) return linhas;
  const nlohmann::ordered_json dataset = nlohmann::ordered_json::parse(r.corpo);
  std::vector<std::string> colunas;
  for (const auto& [nome, _] : dataset[0].items()) colunas.push_back(nome);
  for (const nlohmann::ordered_json& valores : dataset[1]) {
    nlohmann::ordered_json linha = nlohmann::ordered_json::object();
    for (std::size_t i = 0; i < colunas.size(); ++i) linha[colunas[i]] = valores[i];
    linhas.push_back(std::move(linha));
  }
  return linhas;
}

void FrotaServidorTeste::Executar(const std::string& sql) {
  core::db::TransactionScope t(ctx().Conexao());
  ctx().Conexao().Execute(sql);
  t.Commit();
}

std::int64_t FrotaServidorTeste::Inteiro(const std::string& sql) { return ctx().Conexao().ScalarInteger(sql); }

int FrotaServidorTeste::InserirLinha(const std::string& tabela, const std::string& colunas,
                                     const std::string& valores) {
  Executar("INSERT INTO " + tabela + " (" + colunas + ") VALUES (" + valores + ")");
  return static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM " + tabela));
}

int FrotaServidorTeste::NovoMotorista(const std::string& nome) {
  Executar("INSERT INTO TENTIDADES (TDESCRICAO) VALUES ('" + nome + "')");
  return static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TENTIDADES"));
}

int FrotaServidorTeste::NovoVeiculo(const std::string& nome) {
  return Inserir("TBD_Frota", {{"TDESCRICAO", nome}, {"TPLACA", "ABC1D23"}, {"NCHEMPRESA", empresa_}});
}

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

std::vector<int> FrotaServidorTeste::FilaArmazenada() {
  core::db::RowSet linhas = ctx().Conexao().Query(
      "SELECT CHAVE FROM TVEIC_MOT_PLANILHA_VIAGEM WHERE NCHPLANILHA_VIAGEM = " + std::to_string(planilha_) +
      " AND NPOSICAO_FILA > 0 ORDER BY NPOSICAO_FILA");
  std::vector<int> chaves;
  for (linhas.First(); !linhas.Eof(); linhas.Next()) chaves.push_back(static_cast<int>(linhas.AsInteger("CHAVE")));
  return chaves;
}

std::vector<int> FrotaServidorTeste::FilaExibida() {
  std::vector<int> chaves;
  for (const auto& linha : Linhas("TBD_ViagensPlanilhaViagem.SQLGetFila", {{"PLANILHA", planilha_}})) {
    chaves.push_back(linha["CHAVE"].get<int>());
  }
  return chaves;
}

}  // namespace kvt::fleet::testes

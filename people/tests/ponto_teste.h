/*
 * Seeds a database per test and wraps the REST calls that import, insert and read punches. SetUp
 * writes parent rows before the rows that refer to them and keeps the new keys in empresa_,
 * horario_ and ana_, which later helpers use. The row helpers write straight SQL and learn each
 * key through Ultima, while Importar, InserirPontos and Folha go through rest() to
 * TdmServerFuncionarios. Request and reply datasets share one layout, an object of fields followed
 * by an array of rows, so field order matters on both sides.
 */
#pragma once
// The time-clock tests' fixture: the real REST server on the real schema
// with one company, a Monday-to-Friday schedule of 08:00-12:00 and
// 13:00-17:00 and one employee, Ana, on it; and the helpers that add
// schedules, employees and punches and read sheets.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "people/tests/arquivos_ponto_teste.h"
#include "people/tests/pessoas_teste.h"

namespace kvt::people::testes {

// The test company's CNPJ as the clock writes it.
inline constexpr const char* kCnpjEmpresa = "11222333000181";

class PontoTest : public PessoasServidorTeste {
 protected:
  void SetUp() override {
    PessoasServidorTeste::SetUp();
    // The same digits as kCnpjEmpresa, which the AFD header carries without punctuation; change
    // both together.
    Executar("INSERT INTO TEMPRESAS (TDESCRICAO, TCNPJ) VALUES ('Viação Teste', '11.222.333/0001-81')");
    empresa_ = Ultima("TEMPRESAS");
    horario_ = Horario("Comercial", 0);
    // Monday to Friday, 08:00-12:00 and 13:00-17:00.
    const int ciclo = Ciclo(horario_, 1);
    // Day 2 is Monday and day 6 Friday. Each day takes two consecutive sequence numbers: day 2
    // gives 1 and 2, day 3 gives 3 and 4, day 6 gives 9 and 10.
    for (int dia = 2; dia <= 6; ++dia) {
      // Times are fractions of a day. The e0 makes the division floating-point, so 8e0/24 is a
      // third of a day where the integer 8/24 would truncate to 0.
      Evento(ciclo, 2 * dia - 3, dia, "8e0/24", dia, "12e0/24");
      Evento(ciclo, 2 * dia - 2, dia, "13e0/24", dia, "17e0/24");
    }
    ana_ = Funcionario("Ana", horario_);
  }

  // Takes the highest key as the row just written, so it must be called right after the insert,
  // before another row enters the same table.
  int Ultima(const std::string& tabela) { return static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM " + tabela)); }
  // The name goes into the SQL literal as it is, so it must hold no single quote; the same goes
  // for the other helpers that take text.
  int Horario(const std::string& nome, int tolerancia) {
    Executar("INSERT INTO THORARIOS (TDESCRICAO, NMINUTOS_TOLERANCIA) VALUES ('" + nome + "', " +
             std::to_string(tolerancia) + ")");
    return Ultima("THORARIOS");
  }
  int Ciclo(int horario, int atual) {
    Executar("INSERT INTO TCICLOS_HORARIOS (NCHHORARIOS, TDESCRICAO, LATUAL) VALUES (" + std::to_string(horario) +
             ", 'Ciclo', " + std::to_string(atual) + ")");
    return Ultima("TCICLOS_HORARIOS");
  }
  // The two times are pasted unquoted as SQL expressions, so pass "8e0/24" and not "08:00".
  // Separate start and end days let an event cross midnight, as in day 2 at "22e0/24" to day 3 at
  // "6e0/24".
  void Evento(int ciclo, int sequencia, int diaInicio, const std::string& inicio, int diaFim, const std::string& fim) {
    Executar(
        "INSERT INTO TEVENTOS_CICLOS_HORARIOS (NCHCICLOS_HORARIOS, NSEQUENCIA, NDIASEMANA_INICIO, "
        "NHORARIO_INICIO, NDIASEMANA_TERMINO, NHORARIO_TERMINO) VALUES (" +
        std::to_string(ciclo) + ", " + std::to_string(sequencia) + ", " + std::to_string(diaInicio) + ", " + inicio +
        ", " + std::to_string(diaFim) + ", " + fim + ")");
  }
  // A horario of 0 stores NULL, an employee without a schedule. A dismissal date sets the flag and
  // the date together; an empty one writes 0 and NULL, so the two columns cannot disagree.
  int Funcionario(const std::string& nome, int horario, const std::string& demissao = "") {
    Executar(
        "INSERT INTO TENTIDADES (TDESCRICAO, NCHHORARIO_TRABALHO, LFUNCIONARIO_DEMITIDO, "
        "DDATA_DEMISSAO_FUNCIONARIO) VALUES ('" +
        nome + "', " + (horario ? std::to_string(horario) : "NULL") + ", " + (demissao.empty() ? "0" : "1") + ", " +
        (demissao.empty() ? "NULL" : "'" + demissao + "'") + ")");
    const int chave = Ultima("TENTIDADES");
    // The relation row needs the person's key, so it comes second; type 3 is what this fixture
    // gives to everyone it adds as an employee.
    Executar("INSERT INTO TRELACOESENTIDADES (NCHENTIDADE, NTIPOENTIDADE) VALUES (" + std::to_string(chave) + ", 3)");
    return chave;
  }
  // A clock punch at 'dd.mm.yyyy hh:mm:ss', counted for its own day.
  void Marcar(int funcionario, const std::string& momento) {
    // The double cast drops the time, so '06.01.2026 01:00:00' counts for 6 January even when the
    // shift began on the 5th.
    Executar(
        "INSERT INTO TPONTOS_FUNCIONARIOS (NCHFUNCIONARIO, DDATAHORAPONTO, DDATA_EFETIVA, NTIPO_REGISTRO, "
        "NCHEMPRESA) VALUES (" +
        std::to_string(funcionario) + ", '" + momento + "', CAST(CAST('" + momento + "' AS TIMESTAMP) AS DATE), 'O', " +
        std::to_string(empresa_) + ")");
  }
  // Funcionario leaves this column out of its insert, so a test whose AFD names someone by PIS
  // sets it here first.
  void DefinirPIS(int funcionario, const std::string& pis) {
    Executar("UPDATE TENTIDADES SET TNUMERO_PIS = '" + pis + "' WHERE CHAVE = " + std::to_string(funcionario));
  }

  // An AFD of the test company with these punches ({ddMMyyyyHHmm, PIS}).
  static std::string Afd(const std::vector<std::pair<std::string, std::string>>& marcacoes) {
    std::vector<std::string> linhas = {CabecalhoAFD(kCnpjEmpresa)};
    for (const auto& [momento, pis] : marcacoes)
      linhas.push_back(Marcacao(static_cast<int>(linhas.size()) + 1, momento, pis));
    linhas.push_back(TrailerAFD());
    return Juntar(linhas);
  }

  // Wraps the text in a JSON object, where dump() escapes the line breaks; it throws on text that
  // is not valid UTF-8. The default period is a Monday to a Friday, matching the schedule.
  kvt::teste::RespostaRest Importar(const std::string& nome, const std::string& texto,
                                    const std::string& inicio = "05/01/2026", const std::string& fim = "09/01/2026") {
    return ImportarCorpo(nome, nlohmann::ordered_json{{"arquivo", texto}}.dump(), inicio, fim);
  }
  // Sends the body untouched, so a test can try a malformed one. An empresa of 0 stands for the
  // fixture's company.
  kvt::teste::RespostaRest ImportarCorpo(const std::string& nome, const std::string& corpo,
                                         const std::string& inicio = "05/01/2026",
                                         const std::string& fim = "09/01/2026", int empresa = 0) {
    return rest().Chamar("TdmServerFuncionarios", "UpdateImportarArquivoPortaria1510",
                         {std::to_string(empresa ? empresa : empresa_), inicio, fim, nome}, corpo);
  }

  // Punches typed in: rows of TPONTOS_FUNCIONARIOS as dataset JSON, each
  // {employee, "dd/mm/yyyy hh:nn:ss", working day or null}.
  static nlohmann::json LinhaPonto(int funcionario, const std::string& momento, const nlohmann::json& efetiva,
                                   int empresa) {
    // The ten values follow the order of the ten fields in CorpoPontos; adding or moving one means
    // changing both.
    return nlohmann::json::array({"0", nullptr, std::to_string(funcionario), momento, nullptr, 0, "I", efetiva,
                                  "Esqueceu", std::to_string(empresa)});
  }
  // The body of UpdateInserirRegistrosPonto: the punches' fields, then the rows.
  static std::string CorpoPontos(const nlohmann::json& linhas) {
    // ordered_json keeps the fields as written. Plain json would sort them by name and the
    // positional row values would fall under the wrong fields.
    const nlohmann::ordered_json campos = {
        {"CHAVE", {0, 0}},          {"NCHUSUARIO", {0, 0}},          {"NCHFUNCIONARIO", {0, 0}},
        {"DDATAHORAPONTO", {4, 0}}, {"NCHFECHAMENTO_PONTO", {0, 0}}, {"LDESCONSIDERADO", {0, 0}},
        {"NTIPO_REGISTRO", {1, 1}}, {"DDATA_EFETIVA", {3, 0}},       {"TMOTIVO", {1, 100}},
        {"NCHEMPRESA", {0, 0}}};
    return nlohmann::ordered_json::array({campos, linhas}).dump();
  }
  kvt::teste::RespostaRest InserirPontos(const nlohmann::json& linhas) {
    return rest().Chamar("TdmServerFuncionarios", "UpdateInserirRegistrosPonto", {}, CorpoPontos(linhas));
  }

  kvt::teste::RespostaRest Folha(int funcionario, int horario, const std::string& inicio, const std::string& fim) {
    return rest().Chamar("TdmServerFuncionarios", "GetRegistrosPonto",
                         {std::to_string(funcionario), std::to_string(horario), std::to_string(empresa_), inicio, fim});
  }
  // Keeps the reply's field order, which Campo counts on. Parsing throws if the body is not JSON,
  // so check the status first.
  static nlohmann::ordered_json Ordenado(const kvt::teste::RespostaRest& r) {
    return nlohmann::ordered_json::parse(r.corpo);
  }
  // The value of a field in a row of a dataset JSON.
  static nlohmann::ordered_json Campo(const nlohmann::ordered_json& dataset, std::size_t linha,
                                      const std::string& campo) {
    // The field's position in the first element is its index in each row: the third field is read
    // at index 2.
    std::size_t i = 0;
    for (const auto& [nome, tipo] : dataset.at(0).items()) {
      if (nome == campo) return dataset.at(1).at(linha).at(i);
      ++i;
    }
    // A missing field fails the test without stopping it and yields null, while a missing row
    // makes at() throw.
    ADD_FAILURE() << "no field " << campo;
    return {};
  }

  int empresa_ = 0, horario_ = 0, ana_ = 0;
};

}  // namespace kvt::people::testes

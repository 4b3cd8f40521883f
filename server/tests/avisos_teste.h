/*
 * Lets a test choose the day the server believes it is and fill the database with the rows that
 * make notices due. SetUp starts the server through the base class, pins the day and gives the
 * dispatcher a clock that reads the pinned moment again at each call, so a later Hoje takes effect
 * without a restart. The row helpers write straight to the database through Sql, while Coluna goes
 * through the server and returns what a notice query answers. Callers choose the keys and use them
 * to tie rows together, so keys must be unique within a table.
 */
#pragma once
// The daily notices over HTTP: the real server over the real schema plus,
// for the kinds whose business areas are not built yet, the tables their
// queries read (testing/tabelas_avisos_teste.h); the request clock pinned
// to a day of the test's choosing; rows written as the other areas will.

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/types/date_time.h"
#include "server/http/despachante_rest.h"
#include "server/tests/api_teste.h"
#include "testing/tabelas_avisos_teste.h"

namespace kvt::server::testes {

class AvisosTest : public ApiTest {
 protected:
  kvt::teste::TestSchema Schema() const override { return kvt::teste::EsquemaRealComTabelasAvisos(); }
  void SetUp() override {
    ApiTest::SetUp();
    // The day is set before the clock is installed, so that no request can read the initial zero
    // as its date.
    Hoje(2026, 12, 14);
    despachante().DefinirRelogio([this] { return core::DateTime(agora_.load()); });
  }

  // The requests' day, at 10:00.
  void Hoje(int ano, int mes, int dia) { agora_ = core::DateTime::FromParts({ano, mes, dia}, {10, 0}).Serial(); }
  // The same moment the server's clock gives, for tests that compare a recorded time with the
  // request's.
  core::DateTime Agora() const { return core::DateTime(agora_.load()); }

  // Runs the statement as given. The helpers below paste their texts between single quotes, so a
  // name or address containing a quote would break the statement.
  void Sql(const std::string& sql) { ctx().Conexao().Execute(sql); }

  // The values of one column in the rows a notice query answers on `dia`
  // ("dd/mm/yyyy"), as text.
  std::vector<std::string> Coluna(const std::string& consulta, const std::string& dia, const std::string& campo) {
    // Builds the parameter list the server expects, for example [{"HOJE":["14/12/2026",3,0]}].
    const std::string parametros = nlohmann::ordered_json::array({{{"HOJE", {dia, 3, 0}}}}).dump();
    const nlohmann::ordered_json dados =
        nlohmann::ordered_json::parse(GetDados("TBD_ControleAvisos." + consulta, parametros));
    // The first element of the answer is an object with one key for each column, and the rows in
    // the second hold bare values in the same order. The position of the key is therefore the
    // index into a row, which works only because ordered_json keeps the keys in the order
    // received.
    std::size_t indice = 0;
    for (auto it = dados[0].begin(); it != dados[0].end() && it.key() != campo; ++it) ++indice;
    std::vector<std::string> valores;
    for (const auto& linha : dados[1]) {
      // For a column that does not exist the index ends up past the last one and at() throws,
      // unless there are no rows, when the result is simply empty.
      const auto& v = linha.at(indice);
      // Text is taken as it is, since dump() would add quotes; other values become their JSON
      // form, such as 31 or null.
      valores.push_back(v.is_string() ? v.get<std::string>() : v.dump());
    }
    return valores;
  }

  // ---- rows of the areas the notices read ----
  void Pessoa(int chave, const std::string& nome, const std::string& email, int tipoPessoa = 0,
              const std::string& nascimento = "1980-01-01") {
    // The default birth date is 1 January, so a person has no birthday on the pinned day unless
    // the test gives one.
    Sql("INSERT INTO TENTIDADES (CHAVE, TDESCRICAO, TEMAIL, NTIPOPESSOA, DDATANASCIMENTO, TTELEFONE) VALUES (" +
        std::to_string(chave) + ", '" + nome + "', '" + email + "', " + std::to_string(tipoPessoa) + ", '" +
        nascimento + "', '(54) 3333-0000')");
  }
  // Marks an existing person as a client; the birthday tests need this row besides the person's
  // own.
  void Cliente(int pessoa) {
    Sql("INSERT INTO TRELACOESENTIDADES (NCHENTIDADE, NTIPOENTIDADE) VALUES (" + std::to_string(pessoa) + ", 0)");
  }
  // Description and plate derive from the key: vehicle 1 is "Ônibus 1" with plate IAB1001, and
  // 1002 has IAB2002. With the default interval of 0 a vehicle brings no revision notice in the
  // sending tests.
  void Veiculo(int chave, int empresa, int km, int kmRevisao = 0, int situacao = 0) {
    Sql("INSERT INTO TFROTA (CHAVE, TDESCRICAO, TPLACA, NCHEMPRESA, NKM, NKM_REVISAO, NSITUACAO_VEICULO) VALUES (" +
        std::to_string(chave) + ", 'Ônibus " + std::to_string(chave) + "', 'IAB" + std::to_string(1000 + chave) +
        "', " + std::to_string(empresa) + ", " + std::to_string(km) + ", " + std::to_string(kmRevisao) + ", " +
        std::to_string(situacao) + ")");
  }
  // The maintenance is always filed under company 1, whatever company owns the vehicle. The
  // default workshop 900 is not created here; a test that relies on it must add that person.
  void Manutencao(int chave, int veiculo, int tipo, const std::string& data, int km, int oficina = 900) {
    Sql("INSERT INTO TMANUTENCOES_FROTA (CHAVE, NCHEMPRESA, NCHFORNECEDOR, NCHVEICULO, NTIPO_MANUTENCAO, "
        "DDATA_MANUTENCAO, NKM_MANUTENCAO) VALUES (" +
        std::to_string(chave) + ", 1, " + std::to_string(oficina) + ", " + std::to_string(veiculo) + ", " +
        std::to_string(tipo) + ", '" + data + "', " + std::to_string(km) + ")");
  }
  // Holds the distance and period until the next maintenance; the date and reading they count from
  // are in the maintenance row, so `manutencao` must name one written by Manutencao.
  void ItemManutencao(int chave, int manutencao, int peca, int km, int periodo, int tipoPeriodo) {
    Sql("INSERT INTO TITENS_MANUTENCAO (CHAVE, NCHMANUTENCAO_FROTA, NCHPECA_SERVICO_FROTA, TDESCRICAO, "
        "NKM_PROXIMA_MANUTENCAO, NPERIODO_PROXIMA_MANUTENCAO, NTIPO_PERIODO_PROXIMA_MANUT) VALUES (" +
        std::to_string(chave) + ", " + std::to_string(manutencao) + ", " + std::to_string(peca) +
        ", 'Troca de óleo', " + std::to_string(km) + ", " + std::to_string(periodo) + ", " +
        std::to_string(tipoPeriodo) + ")");
  }
  // By default the part gives no advance warning in kilometres or days and does not silence its
  // notices; a test overrides only the margin it is about.
  void Peca(int chave, int kmAntes = 0, int diasAntes = 0, int naoNotificar = 0) {
    Sql("INSERT INTO TPECAS_SERVICOS_FROTA (CHAVE, TDESCRICAO, NAVISAR_X_KM_ANTES, NAVISAR_X_DIAS_ANTES, "
        "LNAO_NOTIFICAR) VALUES (" +
        std::to_string(chave) + ", 'Óleo', " + std::to_string(kmAntes) + ", " + std::to_string(diasAntes) + ", " +
        std::to_string(naoNotificar) + ")");
  }
  // Expiry control is on, so the expiry date alone decides whether the document is due. The
  // document number follows the key: 11 gives N-11.
  void DocumentoVeiculo(int chave, int veiculo, const std::string& nome, const std::string& vencimento) {
    Sql("INSERT INTO TDOCS_VEICULO (CHAVE, TDESCRICAO, NCHVEICULO, DDATA_DOCUMENTO, LCONTROLAR_VENCIMENTO, "
        "DDATA_VENCIMENTO, TNUMERO_DOCUMENTO) VALUES (" +
        std::to_string(chave) + ", '" + nome + "', " + std::to_string(veiculo) + ", '2025-12-20', 1, '" + vencimento +
        "', 'N-" + std::to_string(chave) + "')");
  }
  void DocumentoFuncionario(int chave, int funcionario, int tipo, const std::string& nome,
                            const std::string& vencimento) {
    // As for vehicles, expiry control is on and the issue date is fixed. `tipo` changes the
    // wording: in the sending test a document of type 1 goes out with "Exame" in its subject.
    Sql("INSERT INTO TDOCS_EXAMES_FUNC (CHAVE, TDESCRICAO, NTIPO, DDATA_DOCUMENTO, DDATA_VENCIMENTO, NCHFUNCIONARIO, "
        "LCONTROLAR_VENCIMENTO) VALUES (" +
        std::to_string(chave) + ", '" + nome + "', " + std::to_string(tipo) + ", '2025-12-01', '" + vencimento + "', " +
        std::to_string(funcionario) + ", 1)");
  }
  // A trip of company `empresa` whose voucher instalment was handed in on
  // `entregue`, paid `dias` days later; `adiantado` the day its commission
  // was paid in advance, or empty.
  void Voucher(int chave, int empresa, int motorista, const std::string& entregue, int dias,
               const std::string& adiantado = "") {
    // One key serves all seven rows, from the trip sheet to the instalment, so vouchers with
    // different keys share nothing and can be written in any order.
    const std::string c = std::to_string(chave);
    Sql("INSERT INTO TPLANILHAS_VIAGENS (CHAVE, NCHEMPRESA, DDATA_PLANILHA) VALUES (" + c + ", " +
        std::to_string(empresa) + ", '2026-12-10')");
    // NULL has to stay outside the quotes that a date needs, so the quotes are added only when
    // there is a date.
    Sql("INSERT INTO TLANCAMENTO_FROTA (CHAVE, DDATA_ANTECIPACAO_COMISSAO) VALUES (" + c + ", " +
        (adiantado.empty() ? "NULL" : "'" + adiantado + "'") + ")");
    Sql("INSERT INTO TVIAGENS_PLANILHA_VIAGEM (CHAVE, NCHPLANILHA_VIAGEM, NCHLANCAMENTO_FROTA, NCHFUNCIONARIO, "
        "TDESTINO, NHORA_INICIAL) VALUES (" +
        c + ", " + c + ", " + c + ", " + std::to_string(motorista) + ", 'Gramado', 0.375)");
    // Each voucher gets a payment type of its own, because the number of days until payment is
    // stored there; a shared type would give all vouchers the same delay.
    Sql("INSERT INTO TTIPOSPAGAMENTO (CHAVE, TDESCRICAO, NQTD_DIAS_PAG_RECEB_VOUCHER) VALUES (" + c + ", 'Voucher', " +
        std::to_string(dias) + ")");
    Sql("INSERT INTO TCONDICAO_PAGAMENTO_DOCUMENTO (CHAVE, NVALORTOTAL) VALUES (" + c + ", 1250.5)");
    // The payment condition does not name the trip; this row links the two, by kind of origin and
    // document number.
    Sql("INSERT INTO TVINCULO_DOC_COND_PAG_DOC (CHAVE, NORIGEM_DOCUMENTO, NDOCUMENTO, NCHCOND_PAGAMENTO_DOC) VALUES (" +
        c + ", 16, " + c + ", " + c + ")");
    // The single instalment carries the whole 1250.5 of the condition, so instalment and total
    // agree; the two fees are separate amounts.
    Sql("INSERT INTO TPARCELAS_COND_PAGAMENTO_DOC (CHAVE, NCHCOND_PAGAMENTO_DOC, NVALORTOTAL, NCHTIPO_PAGAMENTO, "
        "TNUMERO_VOUCHER, NVALOR_TAXA_TIPO_PAG, NVALOR_TAXA_OP_CARTAO, DDATA_VOUCHER_ENTREGUE) VALUES (" +
        c + ", " + c + ", 1250.5, " + c + ", 'V-" + c + "', 10, 2.5, '" + entregue + "')");
  }
  // A notice of that kind already sent at that moment ("yyyy-mm-dd hh:nn").
  void AvisoEnviado(int tipo, int documento, int item, const std::string& momento) {
    // The key comes from the table's generator, so callers need not pick one. The flags match what
    // a real run records, an e-mail and no workflow, but no recipient row is written.
    Sql("INSERT INTO TCONTROLE_AVISOS (CHAVE, NORIGEM_DOCUMENTO, NDOCUMENTO, NITEM_DOCUMENTO, DDATA_AVISO, LEMAIL, "
        "LWORKFLOW) VALUES (GEN_ID(GNCONTROLE_AVISOS, 1), " +
        std::to_string(tipo) + ", " + std::to_string(documento) + ", " + std::to_string(item) + ", '" + momento +
        "', 1, 0)");
  }

 private:
  // Atomic because the test's thread writes it in Hoje while the server's threads read it through
  // the clock.
  std::atomic<double> agora_{0};
};

}  // namespace kvt::server::testes

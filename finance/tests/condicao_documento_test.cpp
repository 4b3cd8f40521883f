// A document's payment condition written and read over HTTP with the
// client library: the fees of each instalment, rebuilding a condition with
// the card rows and cheques kept on it, the client's second form, cloning
// instalments of the condition register, and the due-date methods.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/enums/tipos_financeiro.h"
#include "core/json/dataset_json.h"
#include "core/schema/schema_scripts.h"
#include "finance/tests/financeiro_teste.h"
#include "testing/rest/corrida_rest.h"
#include "testing/rest/dados_genericos_rest.h"

namespace kvt::finance::testes {
namespace {

using kvt::teste::RespostaRest;

// Sends payment conditions with their instalments as client dataset JSON to the finance server
// methods, then checks the stored rows, fees and error texts. The fixture creates one payment type
// with a fixed fee and one with a percentage, and its helpers chain: Parcela returns a SELECT,
// several can be joined with UNION ALL, Dataset runs the text and Gravar posts the result. Other
// tests work on the register of conditions: cloning an instalment, allowing payment types on it,
// moving the default, merging repeated rows and running the statements from several clients at
// once. The last one calls the due-date methods alone.
class CondicaoDocumentoTest : public FinanceiroServidorTeste {
 protected:
  // The types differ in how the fee is counted: with NTIPO_TAXA 2 the 2.5 is an amount, so an
  // instalment pays 2.50 whatever its value; with 1 the 2 is a percentage, so 150 pays 3.00. The
  // descriptions matter too: 'Boleto' sorts before 'Cartão', which makes fixa_ the default where
  // every type is allowed.
  void SetUp() override {
    FinanceiroServidorTeste::SetUp();
    c_ = banco().CriarCadastroBasico();
    const std::string conta = N(c_.contaBancaria);
    fixa_ =
        banco().Inserir("TTIPOSPAGAMENTO", "TDESCRICAO, NTIPO, NMODALIDADE, NCONTABANCARIA, LATIVO, NTIPO_TAXA, NTAXA",
                        "'Boleto', 1, 0, " + conta + ", 1, 2, 2.5");
    percentual_ =
        banco().Inserir("TTIPOSPAGAMENTO", "TDESCRICAO, NTIPO, NMODALIDADE, NCONTABANCARIA, LATIVO, NTIPO_TAXA, NTAXA",
                        "'Cartão', 1, 2, " + conta + ", 1, 1, 2");
  }

  // The database produces the rows, so the JSON carries the column types of the select. That is
  // why the helpers cast their amounts: a bare 150 would be an integer column.
  std::string Dataset(const std::string& select) {
    core::db::RowSet linhas = ctx().Conexao().Query(select);
    return core::KVTClientDataSetToJson(linhas);
  }
  // One instalment row: key, number, total, due date (as SQL), payment type.
  static std::string Parcela(int chave, int numero, const char* total, const char* vencimento, int tipo,
                             const char* campoVencimento = "DDATA_VENCIMENTO") {
    // Only text is returned, so that callers can join rows with UNION ALL before Dataset runs
    // them; the column names then come from the first SELECT. Value and total are equal because
    // interest, additions and discount are 0, and the voucher is the number with a V, such as V2,
    // to tell the rows apart later.
    return "SELECT " + N(chave) + " CHAVE, " + N(numero) + " NPARCELA, CAST(" + total +
           " AS DOUBLE PRECISION) NVALOR, CAST(0 AS DOUBLE PRECISION) NJUROS, CAST(0 AS DOUBLE PRECISION) "
           "NACRESCIMOS, CAST(0 AS DOUBLE PRECISION) NDESCONTO, CAST(" +
           total + " AS DOUBLE PRECISION) NVALORTOTAL, CAST('" + vencimento + "' AS TIMESTAMP) " + campoVencimento +
           ", " + N(tipo) + " NCHTIPO_PAGAMENTO, CAST('V" + N(numero) + "' AS VARCHAR(20)) TNUMERO_VOUCHER" +
           " FROM RDB$DATABASE";
  }
  // Callers pass a count and a value that agree with the instalments they send beside it, such as
  // 400 and 3 for 150 + 150 + 100.
  std::string Condicao(const char* valor, int parcelas) {
    return Dataset(std::string("SELECT 0 NCHCONDICAO_PAGAMENTO, 0 LAVISTA, 1 NTIPO_CONDICAO, ") + N(parcelas) +
                   " NQTD_PARCELAS, CAST(" + valor +
                   " AS DOUBLE PRECISION) NVALOR, CAST(0 AS DOUBLE PRECISION) "
                   "NJUROS, CAST(0 AS DOUBLE PRECISION) NACRESCIMOS, CAST(0 AS DOUBLE PRECISION) NDESCONTO, CAST(" +
                   valor + " AS DOUBLE PRECISION) NVALORTOTAL FROM RDB$DATABASE");
  }
  // The condition row in the field names of the client's second form.
  std::string CondicaoCliente(const char* valor, int parcelas) {
    return Dataset(std::string("SELECT 0 CONDICAO_PAGAMENTO, 0 AVISTA, 1 TIPO_CONDICAO, ") + N(parcelas) +
                   " QTD_PARCELAS, CAST(" + valor +
                   " AS DOUBLE PRECISION) VALOR, CAST(0 AS DOUBLE PRECISION) JUROS,"
                   " CAST(0 AS DOUBLE PRECISION) ACRESCIMOS, CAST(0 AS DOUBLE PRECISION) DESCONTO, CAST(" +
                   valor + " AS DOUBLE PRECISION) VALORTOTAL FROM RDB$DATABASE");
  }
  // Two card rows for one instalment, each at an operator rate of 3 %. The parts add up to the
  // instalment: 90 and 60 for 150.
  std::string Cartoes(const char* a, const char* b) {
    return Dataset(std::string("SELECT CAST(") + a +
                   " AS DOUBLE PRECISION) NVALORPARCELA, CAST(3 AS DOUBLE PRECISION) NTAXA_OPERADORA FROM RDB$DATABASE"
                   " UNION ALL SELECT CAST(" +
                   b + " AS DOUBLE PRECISION), CAST(3 AS DOUBLE PRECISION) FROM RDB$DATABASE");
  }
  // Key 0 creates a condition; a stored key with eliminar set rebuilds that one. The 12 is the
  // document's origin, which together with documento identifies the link row checked in
  // TVINCULO_DOC_COND_PAG_DOC.
  RespostaRest Gravar(const char* metodo, int chave, bool eliminar, const std::string& corpo, int documento = 50) {
    return rest().Chamar("TdmServerFinanceiro", metodo, {N(chave), "12", N(documento), eliminar ? "true" : "false"},
                         corpo);
  }
  std::string Txt(const std::string& sql) { return banco().Texto(sql); }
  std::int64_t Num(const std::string& sql) { return banco().Inteiro(sql); }

  CadastroBasico c_;
  int fixa_ = 0, percentual_ = 0;
};

TEST_F(CondicaoDocumentoTest, InstalmentsCarryThePaymentTypeAndCardOperatorFees) {
  const std::string parcelas = Dataset(Parcela(0, 1, "150", "2026-05-10", fixa_) + " UNION ALL " +
                                       Parcela(0, 2, "150", "2026-06-10", percentual_) + " UNION ALL " +
                                       Parcela(0, 3, "100", "2026-07-10", percentual_));
  // The third element of the body has one entry per instalment, in the same order, with null where
  // there are no cards. The payment type's fees are 2.50 fixed, 150 × 2 % = 3.00 and 100 × 2 % =
  // 2.00; the operator's are nothing, (90 + 60) × 3 % = 4.50 and (60 + 40) × 3 % = 3.00.
  const RespostaRest r = Gravar("UpdateLancarCondicaoPagtoDoc", 0, false,
                                "[" + Condicao("400", 3) + "," + parcelas + ", [null, " + Cartoes("90", "60") + ", " +
                                    Cartoes("60", "40") + "]]");
  ASSERT_EQ(r.status, 200) << r.corpo;
  const std::string chave = N(r.json.at(0).get<int>());
  EXPECT_EQ(Txt("SELECT LIST(T, ' ') FROM (SELECT CAST(NVALOR_TAXA_TIPO_PAG AS NUMERIC(18, 2)) || '/' ||"
                " CAST(NVALOR_TAXA_OP_CARTAO AS NUMERIC(18, 2)) || '/' || TNUMERO_VOUCHER T"
                " FROM TPARCELAS_COND_PAGAMENTO_DOC WHERE NCHCOND_PAGAMENTO_DOC = " +
                chave + " ORDER BY NPARCELA)"),
            "2.50/0.00/V1 3.00/4.50/V2 2.00/3.00/V3");
  EXPECT_EQ(Num("SELECT NCHCOND_PAGAMENTO_DOC FROM TVINCULO_DOC_COND_PAG_DOC WHERE NORIGEM_DOCUMENTO = 12"
                " AND NDOCUMENTO = 50"),
            r.json.at(0).get<int>());

  // Linking the document to the condition it has already is no change.
  const RespostaRest mesmo = rest().Chamar("TdmServerFinanceiro", "VincularCondicaoDocumento", {"12", "50", chave});
  EXPECT_EQ(mesmo.status, 200) << mesmo.corpo;
  EXPECT_EQ(mesmo.json, nlohmann::json::array());

  const RespostaRest dados = rest().Chamar("TdmServerFinanceiro", "GetDadosCondPagamentoDocEx", {chave});
  ASSERT_EQ(dados.status, 200) << dados.corpo;
  ASSERT_EQ(dados.json["PARCELA"].is_array(), true);
  // The array keeps one place for each of the three instalments even when there is nothing to
  // return, so its length follows the instalments and not the cards.
  EXPECT_EQ(dados.json["CARTOES"], nlohmann::json::array({nullptr, nullptr, nullptr}));
  // Key 0 stands for no condition, and the answer is then an empty object.
  const RespostaRest nenhuma = rest().Chamar("TdmServerFinanceiro", "GetDadosCondPagamentoDocEx", {"0"});
  EXPECT_EQ(nenhuma.json, nlohmann::json::object());
}

TEST_F(CondicaoDocumentoTest, RebuildingAConditionClearsWhatWasKeptOnItsInstalments) {
  // Both saving methods go through the same steps with bodies that differ in their field names.
  // Each case goes from one instalment of 100 to two of 40, so the number of instalments, their
  // totals and the condition's own value all have to change.
  struct Caso {
    const char* metodo;
    std::string corpo;
    std::string corpoNovo;
  } casos[] = {
      {"UpdateLancarCondicaoPagtoDoc",
       "[" + Condicao("100", 1) + "," + Dataset(Parcela(0, 1, "100", "2026-05-10", fixa_)) + "]",
       "[" + Condicao("80", 2) + "," +
           Dataset(Parcela(0, 1, "40", "2026-05-10", fixa_) + " UNION ALL " +
                   Parcela(0, 2, "40", "2026-06-10", fixa_)) +
           "]"},
      {"UpdateLancarCondicaoPagtoDocumento",
       "[" + CondicaoCliente("100", 1) + "," + Dataset(Parcela(0, 1, "100", "2026-05-10", fixa_, "DATA_VENCIMENTO")) +
           "]",
       "[" + CondicaoCliente("80", 2) + "," +
           Dataset(Parcela(0, 1, "40", "2026-05-10", fixa_, "DATA_VENCIMENTO") + " UNION ALL " +
                   Parcela(0, 2, "40", "2026-06-10", fixa_, "DATA_VENCIMENTO")) +
           "]"},
  };
  // Raised before each first save, which gives the two methods documents 61 and 62; the rebuild
  // then uses the same number again.
  int documento = 60;
  for (const Caso& c : casos) {
    const RespostaRest r = Gravar(c.metodo, 0, false, c.corpo, ++documento);
    ASSERT_EQ(r.status, 200) << c.metodo << ": " << r.corpo;
    const std::string chave = N(r.json.at(0).get<int>());
    // The condition has exactly one instalment at this point. Its key is kept because the rows
    // attached below are looked up by it after the rebuild.
    const std::string parcela =
        Txt("SELECT CHAVE FROM TPARCELAS_COND_PAGAMENTO_DOC WHERE NCHCOND_PAGAMENTO_DOC = " + chave);
    // Card rows and cheques of both kinds kept on the instalment, and a
    // received cheque of a payment that must survive.
    for (int tipo : {3, 4}) {
      banco().Inserir("TPAGAMENTOSCARTAO", "NTIPO, NCHPAGAMENTO, NVALORPARCELA", N(tipo) + ", " + parcela + ", 50");
    }
    // What NCHPAGAMENTO refers to depends on NTIPO: kinds 4 and 5 belong to the instalment, while
    // kind 2 belongs to a payment that merely has the same number. Clearing by key alone would
    // delete that one too, so the check below expects kind 2 and nothing else.
    for (int tipo : {4, 5, 2}) {
      banco().Inserir("TCHEQUES", "NTIPO, NCHPAGAMENTO, NVALORCHEQUE", N(tipo) + ", " + parcela + ", 50");
    }
    const RespostaRest novo = Gravar(c.metodo, r.json.at(0).get<int>(), true, c.corpoNovo, documento);
    ASSERT_EQ(novo.status, 200) << c.metodo << ": " << novo.corpo;
    // The rebuild keeps the condition's key and replaces what hangs from it, so whatever refers to
    // the condition still finds it.
    EXPECT_EQ(novo.json.at(0).get<int>(), r.json.at(0).get<int>()) << c.metodo;
    EXPECT_EQ(Txt("SELECT LIST(NPARCELA || ':' || CAST(NVALORTOTAL AS NUMERIC(18, 2)), ' ') FROM"
                  " (SELECT NPARCELA, NVALORTOTAL FROM TPARCELAS_COND_PAGAMENTO_DOC WHERE NCHCOND_PAGAMENTO_DOC = " +
                  chave + " ORDER BY NPARCELA)"),
              "1:40.00 2:40.00")
        << c.metodo;
    EXPECT_EQ(Num("SELECT COUNT(*) FROM TPAGAMENTOSCARTAO WHERE NCHPAGAMENTO = " + parcela), 0) << c.metodo;
    EXPECT_EQ(Txt("SELECT LIST(NTIPO) FROM TCHEQUES WHERE NCHPAGAMENTO = " + parcela), "2") << c.metodo;
    // Amounts are compared in hundredths, 80.00 as 8000, because Num reads whole numbers.
    EXPECT_EQ(Num("SELECT CAST(NVALOR * 100 AS INTEGER) FROM TCONDICAO_PAGAMENTO_DOCUMENTO WHERE CHAVE = " + chave),
              8000)
        << c.metodo;
    // The cheque of kind 2 is meant to survive the rebuild, so it is removed here to let the next
    // case start with no cheques.
    banco().Executar("DELETE FROM TCHEQUES");
  }
}

// Saves a condition of 10 for document 70, then sends the key of its instalment inside a new
// condition for document 71. The second save has to fail as a whole: the instalment keeps its
// 10.00 (1000 in hundredths) instead of the 99 sent, and document 71 gets no link.
TEST_F(CondicaoDocumentoTest, AnInstalmentKeyOfAnotherConditionIsNotRewritten) {
  const RespostaRest a =
      Gravar("UpdateLancarCondicaoPagtoDoc", 0, false,
             "[" + Condicao("10", 1) + "," + Dataset(Parcela(0, 1, "10", "2026-05-10", fixa_)) + "]", 70);
  ASSERT_EQ(a.status, 200) << a.corpo;
  const int alheia = static_cast<int>(Num(
      "SELECT CHAVE FROM TPARCELAS_COND_PAGAMENTO_DOC WHERE NCHCOND_PAGAMENTO_DOC = " + N(a.json.at(0).get<int>())));
  const RespostaRest b = Gravar("UpdateLancarCondicaoPagtoDocumento", 0, false,
                                "[" + CondicaoCliente("99", 1) + "," +
                                    Dataset(Parcela(alheia, 1, "99", "2026-05-10", fixa_, "DATA_VENCIMENTO")) + "]",
                                71);
  EXPECT_EQ(b.status, 500);
  EXPECT_EQ(b.json.value("erro", ""), "Ocorreu um erro ao gravar a parcela nº 1.");
  EXPECT_EQ(
      Num("SELECT CAST(NVALORTOTAL * 100 AS INTEGER) FROM TPARCELAS_COND_PAGAMENTO_DOC WHERE CHAVE = " + N(alheia)),
      1000);
  EXPECT_EQ(Num("SELECT COUNT(*) FROM TVINCULO_DOC_COND_PAG_DOC WHERE NDOCUMENTO = 71"), 0);
}

TEST_F(CondicaoDocumentoTest, ClonedInstalmentsKeepTheirPaymentTypes) {
  const int condicao = banco().Inserir("TCONDICOES_PAGAMENTO", "TDESCRICAO, LAVISTA, LATIVO", "'30/60', 0, 1");
  const int parcela = banco().Inserir("TPARCELAS_CONDICOES_PAGAMENTO",
                                      "NTIPO_VENCIMENTO, NVENCIMENTO, NCHCONDICAO_PAGAMENTO", "1, 30, " + N(condicao));
  // Only fixa_ is marked as the default, so the copies can be checked for the mark as well as for
  // the types.
  for (int tipo : {fixa_, percentual_}) {
    banco().Inserir("TTIPOS_PAGAMENTO_CONDICOES", "NCHTIPO_PAGAMENTO, LPADRAO, NCHPARCELA_CONDICAO_PAGAMENTO",
                    N(tipo) + ", " + (tipo == fixa_ ? "1" : "0") + ", " + N(parcela));
  }
  // Quantities 0 and -1 are answered with status 200 but add nothing, and 3 adds three copies, so
  // the condition ends with 1 + 3 = 4 instalments.
  for (const char* quantidade : {"0", "-1", "3"}) {
    const RespostaRest r = rest().Chamar("TdmServerFinanceiro", "ClonarParcelaCondicaoPgto", {N(parcela), quantidade});
    ASSERT_EQ(r.status, 200) << r.corpo;
  }
  EXPECT_EQ(Txt("SELECT LIST(DISTINCT NTIPO_VENCIMENTO || '/' || NVENCIMENTO) FROM TPARCELAS_CONDICOES_PAGAMENTO"
                " WHERE NCHCONDICAO_PAGAMENTO = " +
                N(condicao)),
            "1/30");
  EXPECT_EQ(Num("SELECT COUNT(*) FROM TPARCELAS_CONDICOES_PAGAMENTO WHERE NCHCONDICAO_PAGAMENTO = " + N(condicao)), 4);
  // Every copy allows the same types, the same one by default.
  EXPECT_EQ(Num("SELECT COUNT(*) FROM TPARCELAS_CONDICOES_PAGAMENTO P WHERE P.NCHCONDICAO_PAGAMENTO = " + N(condicao) +
                " AND (SELECT LIST(T.NCHTIPO_PAGAMENTO || '.' || T.LPADRAO) FROM"
                " (SELECT * FROM TTIPOS_PAGAMENTO_CONDICOES T2 WHERE T2.NCHPARCELA_CONDICAO_PAGAMENTO = P.CHAVE"
                " ORDER BY T2.NCHTIPO_PAGAMENTO) T) = '" +
                N(fixa_) + ".1," + N(percentual_) + ".0'"),
            4);
}

// The two statements of the condition register that clients execute run
// over HTTP, each with its audit row; a building block of the server's
// methods is refused naming its method.
TEST_F(CondicaoDocumentoTest, TheRegistersStatementsRunForClientsAndAreAudited) {
  const int condicao = banco().Inserir("TCONDICOES_PAGAMENTO", "TDESCRICAO, LAVISTA, LATIVO", "'30', 0, 1");
  const int parcela = banco().Inserir("TPARCELAS_CONDICOES_PAGAMENTO",
                                      "NTIPO_VENCIMENTO, NVENCIMENTO, NCHCONDICAO_PAGAMENTO", "1, 30, " + N(condicao));
  const auto executar = [&](const std::string& instrucao, const nlohmann::json& parametros) {
    return kvt::teste::ExecutarRest(rest(), instrucao, parametros);
  };
  // Kept without its SELECT so that the checks can put COUNT(*) or LIST in front and add
  // conditions at the end.
  const std::string daParcela = "FROM TTIPOS_PAGAMENTO_CONDICOES WHERE NCHPARCELA_CONDICAO_PAGAMENTO = " + N(parcela);
  ASSERT_EQ(executar("TBD_TiposPagamentoCondicao.SQLInserirTodosTiposPagamento",
                     {{"PARCELA_COND_PAGAMENTO", parcela}, {"TIPO", 1}})
                .CorpoOuErro(),
            "[null]");
  // The expected count is read from the register, so the check holds however many active types of
  // kind 1 the basic register brings.
  EXPECT_EQ(Num("SELECT COUNT(*) " + daParcela),
            Num("SELECT COUNT(*) FROM TTIPOSPAGAMENTO WHERE LATIVO = 1 AND NTIPO = 1"));
  // The row of percentual_ is chosen because allowing every type doesn't make it the default,
  // which leaves the next statement a mark to move.
  const int segundo =
      static_cast<int>(Num("SELECT CHAVE FROM TTIPOS_PAGAMENTO_CONDICOES WHERE NCHTIPO_PAGAMENTO = " + N(percentual_) +
                           " AND NCHPARCELA_CONDICAO_PAGAMENTO = " + N(parcela)));
  ASSERT_EQ(executar("TBD_TiposPagamentoCondicao.SQLDefinirPadrao",
                     {{"TIPO_PGTO_CONDICAO", segundo}, {"PARCELA_COND_PAGAMENTO", parcela}})
                .CorpoOuErro(),
            "[null]");
  EXPECT_EQ(Txt("SELECT LIST(CHAVE) " + daParcela + " AND LPADRAO = 1"), N(segundo));
  // The two audit rows hold different keys: the statement that adds many rows is recorded under
  // the instalment's key, the one that sets the default under the key of the row it marks.
  EXPECT_EQ(Txt("SELECT LIST(NTIPOLOG || ':' || TTABELA || ':' || NCHAVETABELA, '|') FROM (SELECT * FROM "
                "TAUDITORIAGERAL WHERE TTABELA = 'TTIPOS_PAGAMENTO_CONDICOES' ORDER BY CHAVE)"),
            "2:TTIPOS_PAGAMENTO_CONDICOES:" + N(parcela) + "|3:TTIPOS_PAGAMENTO_CONDICOES:" + N(segundo));

  const RespostaRest bloco = executar("TBD_ParcelasCondicoesPagamento.SQLClonarParcela",
                                      {{"NOVA_CHAVE", 900}, {"PARCELA_COND_PAGAMENTO", parcela}});
  EXPECT_EQ(bloco.Erro(),
            "A instrução TBD_ParcelasCondicoesPagamento.SQLClonarParcela não é executada por clientes: é executada "
            "pelo método ClonarParcelaCondicaoPgto.");
  // Looking for key 900, which only the refused call names, shows that it wrote nothing.
  EXPECT_EQ(Num("SELECT COUNT(*) FROM TPARCELAS_CONDICOES_PAGAMENTO WHERE CHAVE = 900"), 0);
}

// An instalment allows each payment type once, with one default: the
// statement that allows every type makes the first in description order
// the default where there was none, and keeps the one there was; the
// generic insert of a second row of a type or of a second default is
// refused; moving the default to a row of a lower key clears the old one
// first.
TEST_F(CondicaoDocumentoTest, AnInstalmentAllowsEachTypeOnceWithOneDefault) {
  const int condicao = banco().Inserir("TCONDICOES_PAGAMENTO", "TDESCRICAO, LAVISTA, LATIVO", "'30', 0, 1");
  const auto novaParcela = [&] {
    return banco().Inserir("TPARCELAS_CONDICOES_PAGAMENTO", "NTIPO_VENCIMENTO, NVENCIMENTO, NCHCONDICAO_PAGAMENTO",
                           "1, 30, " + N(condicao));
  };
  const auto inserirTodos = [&](int parcela) {
    return kvt::teste::ExecutarRest(rest(), "TBD_TiposPagamentoCondicao.SQLInserirTodosTiposPagamento",
                                    {{"PARCELA_COND_PAGAMENTO", parcela}, {"TIPO", 1}})
        .CorpoOuErro();
  };
  // type:default of each row, in key order.
  const auto tipos = [&](int parcela) {
    // Key order is the order of insertion, so the string also shows in which order the statement
    // added the types.
    return Txt(
        "SELECT LIST(NCHTIPO_PAGAMENTO || ':' || LPADRAO, ' ') FROM (SELECT * FROM TTIPOS_PAGAMENTO_CONDICOES "
        "WHERE NCHPARCELA_CONDICAO_PAGAMENTO = " +
        N(parcela) + " ORDER BY CHAVE)");
  };
  // Boleto, Cartão, Dinheiro.
  const std::string todos = N(fixa_) + ":1 " + N(percentual_) + ":0 " + N(c_.dinheiroReceber) + ":0";
  const int parcela = novaParcela();
  ASSERT_EQ(inserirTodos(parcela), "[null]");
  EXPECT_EQ(tipos(parcela), todos);
  // Running the statement again must add no row and leave the default where it is.
  ASSERT_EQ(inserirTodos(parcela), "[null]");
  EXPECT_EQ(tipos(parcela), todos);

  // Cartão is already there as the default. It was stored first, so it leads the list, and Boleto
  // and Dinheiro follow without the mark although Boleto comes first by description.
  const int comPadrao = novaParcela();
  banco().Inserir("TTIPOS_PAGAMENTO_CONDICOES", "NCHTIPO_PAGAMENTO, LPADRAO, NCHPARCELA_CONDICAO_PAGAMENTO",
                  N(percentual_) + ", 1, " + N(comPadrao));
  ASSERT_EQ(inserirTodos(comPadrao), "[null]");
  EXPECT_EQ(tipos(comPadrao), N(percentual_) + ":1 " + N(fixa_) + ":0 " + N(c_.dinheiroReceber) + ":0");

  // Each attempt breaks one rule only. Using fixa_ with 0 repeats a type without touching the
  // default; dinheiroPagar isn't among the instalment's types yet, so with 1 it clashes only as a
  // second default beside fixa_.
  const struct {
    int tipo, padrao;
    std::string erro;
  } recusas[] = {
      {fixa_, 0,
       "Os valores de NCHPARCELA_CONDICAO_PAGAMENTO, NCHTIPO_PAGAMENTO (" + N(parcela) + ", " + N(fixa_) +
           ") já estão cadastrados em TTIPOS_PAGAMENTO_CONDICOES."},
      {c_.dinheiroPagar, 1,
       "Já existe um registro com os mesmos valores de LPADRAO, NCHPARCELA_CONDICAO_PAGAMENTO em "
       "TTIPOS_PAGAMENTO_CONDICOES."},
  };
  for (const auto& recusa : recusas) {
    const RespostaRest r = Inserir(
        "TBD_TiposPagamentoCondicao",
        {{"NCHPARCELA_CONDICAO_PAGAMENTO", parcela}, {"NCHTIPO_PAGAMENTO", recusa.tipo}, {"LPADRAO", recusa.padrao}});
    EXPECT_EQ(r.status, 500) << r.corpo;
    EXPECT_EQ(r.Erro(), recusa.erro);
  }
  EXPECT_EQ(tipos(parcela), todos);

  const auto chaveDo = [&](int tipo) {
    return static_cast<int>(Num("SELECT CHAVE FROM TTIPOS_PAGAMENTO_CONDICOES WHERE NCHPARCELA_CONDICAO_PAGAMENTO = " +
                                N(parcela) + " AND NCHTIPO_PAGAMENTO = " + N(tipo)));
  };
  // The order matters: the default moves from fixa_ to dinheiroReceber and then back to fixa_,
  // whose row has the lowest key. Firebird checks a unique index row by row, so marking the lower
  // row before clearing the higher one would make two defaults for a moment and fail.
  for (const int tipo : {c_.dinheiroReceber, fixa_}) {
    ASSERT_EQ(kvt::teste::ExecutarRest(rest(), "TBD_TiposPagamentoCondicao.SQLDefinirPadrao",
                                       {{"TIPO_PGTO_CONDICAO", chaveDo(tipo)}, {"PARCELA_COND_PAGAMENTO", parcela}})
                  .CorpoOuErro(),
              "[null]");
    EXPECT_EQ(Txt("SELECT LIST(NCHTIPO_PAGAMENTO) FROM TTIPOS_PAGAMENTO_CONDICOES WHERE LPADRAO = 1 AND "
                  "NCHPARCELA_CONDICAO_PAGAMENTO = " +
                  N(parcela)),
              N(tipo));
  }
}

// The schema step before the indexes merges what two clients stored at
// once: the earliest row of each type stays with its own mark; an instalment
// whose only default was a later copy keeps that type as its default; of
// several defaults the earliest stays.
TEST_F(CondicaoDocumentoTest, TheSchemaStepMergesRepeatedTypesOfAnInstalment) {
  // The scripts are found by part of their file names and kept in the order SchemaScripts() gives
  // them. The merge has to come before the two indexes, which couldn't be created over repeated
  // rows.
  std::vector<std::string> passos;
  for (const core::SchemaScript& s : core::SchemaScripts()) {
    for (const char* nome : {"tipos_pagamento_condicao_repetidos", "itipospagcond_tipo", "itipospagcond_padrao"}) {
      if (s.fileName.find(nome) != std::string_view::npos) passos.emplace_back(s.sql);
    }
  }
  // Stops the test when a script no longer matches or an extra one does, since it would then run a
  // different sequence from the one meant here.
  ASSERT_EQ(passos.size(), 3u);
  // The repeated rows below can't be stored while these indexes stand; the steps create them
  // again.
  banco().Executar("DROP INDEX ITIPOSPAGCOND_TIPO");
  banco().Executar("DROP INDEX ITIPOSPAGCOND_PADRAO");
  const int condicao = banco().Inserir("TCONDICOES_PAGAMENTO", "TDESCRICAO, LAVISTA, LATIVO", "'30', 0, 1");
  // In the first case the earliest row of each type stays, which leaves two defaults, and the
  // earlier, fixa_, wins. In the second the later fixa_ row goes together with its mark, because
  // percentual_ has one already. In the third that mark is the only one, so the earlier fixa_ row
  // takes it over.
  struct Caso {
    const char* nome;
    std::vector<std::pair<int, int>> linhas;  // type, default, in key order
    std::string depois;                       // type:default of the rows left
  } casos[] = {
      {"two statements at once, every row a default",
       {{fixa_, 1}, {percentual_, 1}, {fixa_, 1}, {percentual_, 1}},
       N(fixa_) + ":1 " + N(percentual_) + ":0"},
      {"a copy repeats the type of another row's default",
       {{fixa_, 0}, {percentual_, 1}, {fixa_, 1}},
       N(fixa_) + ":0 " + N(percentual_) + ":1"},
      {"the only default on a copy",
       {{fixa_, 0}, {percentual_, 0}, {fixa_, 1}},
       N(fixa_) + ":1 " + N(percentual_) + ":0"},
      {"no copies", {{percentual_, 0}, {fixa_, 1}}, N(percentual_) + ":0 " + N(fixa_) + ":1"},
  };
  // All cases are stored before the steps run, because afterwards the indexes are back and would
  // refuse the next case's repeats. The keys are kept in the order of casos, so one index reads
  // both.
  std::vector<int> parcelas;
  for (const Caso& c : casos) {
    parcelas.push_back(banco().Inserir("TPARCELAS_CONDICOES_PAGAMENTO",
                                       "NTIPO_VENCIMENTO, NVENCIMENTO, NCHCONDICAO_PAGAMENTO",
                                       "1, 30, " + N(condicao)));
    for (const auto& [tipo, padrao] : c.linhas) {
      banco().Inserir("TTIPOS_PAGAMENTO_CONDICOES", "NCHTIPO_PAGAMENTO, LPADRAO, NCHPARCELA_CONDICAO_PAGAMENTO",
                      N(tipo) + ", " + N(padrao) + ", " + N(parcelas.back()));
    }
  }
  for (const std::string& passo : passos) banco().Executar(passo);
  for (std::size_t i = 0; i < parcelas.size(); ++i) {
    EXPECT_EQ(Txt("SELECT LIST(NCHTIPO_PAGAMENTO || ':' || LPADRAO, ' ') FROM (SELECT * FROM "
                  "TTIPOS_PAGAMENTO_CONDICOES WHERE NCHPARCELA_CONDICAO_PAGAMENTO = " +
                  N(parcelas[i]) + " ORDER BY CHAVE)"),
              casos[i].depois)
        << casos[i].nome;
  }
  // That both indexes exist again also shows that the merge left no repeats in the table.
  EXPECT_EQ(Num("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME STARTING WITH 'ITIPOSPAGCOND_'"), 2);
}

// Clients running the statements of an instalment's types at the same
// moment, as the master and as an ordinary user: the instalment is locked
// before either lists what it writes, so each round ends as the two run
// one after the other would: every type once, one default.
TEST_F(CondicaoDocumentoTest, TheStatementsOfAnInstalmentRunAtOnceEndAsOneAfterTheOther) {
  CriarUsuarioComum("condicoes");
  const std::vector<kvt::teste::UsuarioCorrida> usuarios{{kUsuario, kSenha}, {"condicoes", kSenhaUsuarioComum}};
  const int condicao = banco().Inserir("TCONDICOES_PAGAMENTO", "TDESCRICAO, LAVISTA, LATIVO", "'30', 0, 1");
  const auto instrucao = [](const char* metodo, const nlohmann::json& parametros) {
    return kvt::teste::ChamadaCorrida{
        "TServerMethods", "GetDados",
        kvt::teste::ArgumentosGetDados(std::string("TBD_TiposPagamentoCondicao.") + metodo, parametros, true), ""};
  };
  // Shared by reference between the lambdas below: preparar sets both for a new instalment, the
  // calls are built from them and conferir checks the same instalment. A call therefore has to be
  // built after preparar, never once in advance.
  int parcela = 0, cartao = 0;
  const auto preparar = [&](int) {
    parcela = banco().Inserir("TPARCELAS_CONDICOES_PAGAMENTO", "NTIPO_VENCIMENTO, NVENCIMENTO, NCHCONDICAO_PAGAMENTO",
                              "1, 30, " + N(condicao));
    // Cartão is stored without the mark, so the clients that set the default have a row to name
    // from the start and those that allow every type meet one that exists already.
    cartao = banco().Inserir("TTIPOS_PAGAMENTO_CONDICOES", "NCHTIPO_PAGAMENTO, LPADRAO, NCHPARCELA_CONDICAO_PAGAMENTO",
                             N(percentual_) + ", 0, " + N(parcela));
  };
  const auto inserirTodos = [&] {
    return instrucao("SQLInserirTodosTiposPagamento", {{"PARCELA_COND_PAGAMENTO", parcela}, {"TIPO", 1}});
  };
  // Whatever the order, every type once and one default: the first type in
  // description order when no client set one, Cartão once one did.
  const auto conferir = [&](int padrao, const std::vector<RespostaRest>& respostas) {
    // Every client has to succeed: one that ran into a unique index or a lock conflict would
    // answer something other than [null].
    for (const RespostaRest& r : respostas) EXPECT_EQ(r.CorpoOuErro(), "[null]");
    const std::string daParcela =
        " FROM TTIPOS_PAGAMENTO_CONDICOES WHERE NCHPARCELA_CONDICAO_PAGAMENTO = " + N(parcela);
    // The three are Boleto, Cartão and Dinheiro. The total and the distinct count together show
    // that none is missing and none is repeated.
    EXPECT_EQ(Num("SELECT COUNT(*)" + daParcela), 3);
    EXPECT_EQ(Num("SELECT COUNT(DISTINCT NCHTIPO_PAGAMENTO)" + daParcela), 3);
    EXPECT_EQ(Txt("SELECT LIST(NCHTIPO_PAGAMENTO)" + daParcela + " AND LPADRAO = 1"), N(padrao));
  };
  // The second case has one outcome in either order. If every type is allowed first, Boleto gets
  // the default and the other statement moves it to Cartão; if Cartão is marked first, allowing
  // every type keeps it. Even client numbers set the default and odd ones allow the types, so 2
  // clients give one of each and 8 give four of each.
  const struct {
    const char* nome;
    int padrao;
    std::function<kvt::teste::ChamadaCorrida(int cliente)> chamada;
  } casos[] = {
      {"every client allowing every type", fixa_, [&](int) { return inserirTodos(); }},
      {"clients setting the default while others allow every type", percentual_,
       [&](int cliente) {
         return cliente % 2 == 0 ? instrucao("SQLDefinirPadrao",
                                             {{"TIPO_PGTO_CONDICAO", cartao}, {"PARCELA_COND_PAGAMENTO", parcela}})
                                 : inserirTodos();
       }},
  };
  for (const auto& caso : casos) {
    for (const int clientes : {2, 8}) {
      // Adds the case's name to any failure inside conferir, which receives only the expected
      // default and the answers.
      SCOPED_TRACE(caso.nome);
      kvt::teste::CorridaSemEspera(
          Porta(), usuarios, clientes, 30, preparar, [&](int cliente, int) { return caso.chamada(cliente); },
          [&](int, const std::vector<RespostaRest>& respostas) { conferir(caso.padrao, respostas); });
    }
  }
}

TEST_F(CondicaoDocumentoTest, DueDateMethodsAnswerOverHttp) {
  // Two cases meet a day the target month lacks. From 31/01/2026 the 30 works as a day of the
  // month and falls back to February's last, the 28th; a year after 29/02/2024 is 28/02/2025. In
  // the third, day 10 has already passed on 20/03/2026, so the date moves to 10/04.
  struct Caso {
    const char* metodo;
    std::vector<std::string> argumentos;
    const char* esperado;
  } casos[] = {
      {"ProximoVencimento", {"31/01/2026", "30"}, "28/02/2026"},
      {"ProximoVencimentoIntervalo", {"29/02/2024", N(core::TAnual), "0"}, "28/02/2025"},
      {"ProximoVencimentoTipo", {"20/03/2026", N(core::tvDiaDetermido), "10"}, "10/04/2026"},
  };
  for (const Caso& c : casos) {
    const RespostaRest r = rest().Chamar("TdmServerFinanceiro", c.metodo, c.argumentos);
    ASSERT_EQ(r.status, 200) << c.metodo << ": " << r.corpo;
    // Only the first ten characters, the date as dd/mm/yyyy, are compared, so a time after it
    // makes no difference.
    EXPECT_EQ(r.json.at(0).get<std::string>().substr(0, 10), c.esperado) << c.metodo;
  }
}

}  // namespace
}  // namespace kvt::finance::testes

// Arguments no business can mean, sent to finance's methods over HTTP:
// each is refused with a clear message that carries no engine text, and
// nothing is written.

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/enums/tipos.h"
#include "finance/tests/pagamento_teste.h"
#include "testing/rest/cliente_rest.h"
#include "testing/rest/corpos_de_muitos_nomes.h"

namespace kvt::finance::testes {
namespace {

// Each test prepares valid rows through the inherited helpers, then walks a table of calls that
// spoil one argument or body value, comparing Estado() before and after each call. It ends with
// valid calls, which show that the refusals came from the spoiled value and not from the rest of
// the arguments.
class ArgumentosFinanceiroTest : public PagamentoTeste {
 protected:
  // Every row finance writes, counted, with the open accounts' states: a
  // refused call must leave it as it was.
  std::string Estado() {
    // The status sum sits beside the count because a settled or reopened account changes no count.
    // SUM over an empty table is NULL, and one NULL would turn the whole joined text into NULL,
    // hence the COALESCE. RDB$DATABASE is Firebird's one-row table, which makes this a single line
    // of text.
    return banco().Texto(
        "SELECT (SELECT COUNT(*) || '/' || COALESCE(SUM(NSTATUS), 0) FROM TCONTASPAGAR) || ' ' ||"
        " (SELECT COUNT(*) || '/' || COALESCE(SUM(NSTATUS), 0) FROM TCONTASRECEBER) || ' ' ||"
        " (SELECT COUNT(*) FROM TPAGAMENTOSEFETUADOS) || ' ' || (SELECT COUNT(*) FROM TPAGAMENTOSRECEBIDOS) || ' ' ||"
        " (SELECT COUNT(*) FROM TMOVIMENTACAOBANCARIA) || ' ' || (SELECT COUNT(*) FROM TPAGAMENTOSCARTAO) || ' ' ||"
        " (SELECT COUNT(*) FROM TFECHAMENTO_COMISSAO) || ' ' ||"
        " (SELECT COUNT(*) FROM TPARCELAS_CONDICOES_PAGAMENTO) FROM RDB$DATABASE");
  }

  // A dataset JSON of one row: its fields' names, type codes and values.
  static std::string Linha(const std::vector<std::tuple<const char*, int, nlohmann::ordered_json>>& campos) {
    // Names and values are matched by position, so the object has to keep the order of insertion.
    // A plain nlohmann::json sorts its keys: NPARCELAS would come first in Cartao's row while its
    // value stayed last.
    nlohmann::ordered_json nomes = nlohmann::ordered_json::object();
    nlohmann::ordered_json valores = nlohmann::ordered_json::array();
    for (const auto& [nome, tipo, valor] : campos) {
      // Field names must differ within a row: a repeated name overwrites its entry here but still
      // adds a value below, and the values after it no longer line up with the names.
      nomes[nome] = {tipo, 0};
      valores.push_back(valor);
    }
    // The rows are a list even when there is one, so the values are wrapped once more: a field A
    // of type 0 holding 7 gives [{"A":[0,0]},[[7]]].
    return nlohmann::ordered_json::array({nomes, nlohmann::ordered_json::array({valores})}).dump();
  }
  // One card instalment row with both rates at zero, so that only the value or the number of
  // instalments can be the reason for a refusal.
  static std::string Cartao(double valor, int parcelas) {
    return Linha({{"NVALORPARCELA", 2, valor}, {"NTAXA_OPERADORA", 2, 0}, {"NTAXA_JUROS", 2, 0},
                  {"NPARCELAS", 0, parcelas}});
  }
};

// The accounts, instalments and condition are created first, so they are already part of every
// Estado() taken in the loop. The refused calls must leave them usable, because the valid calls at
// the end work on the same rows.
TEST_F(ArgumentosFinanceiroTest, MeaninglessArgumentsAreRefusedClearlyAndWriteNothing) {
  const int aberta = Conta(2, "100");
  const std::string a = std::to_string(aberta);
  // ASSERT, not EXPECT: without this instalment of the full 100 the payments below could be
  // refused for another reason. In each entry the first value is the payment type, the second the
  // amount and the third the key of an existing instalment, 0 for none.
  ASSERT_EQ(CriarParcelas(2, aberta, Pagamentos({{c_.dinheiroPagar, "100", 0}})).status, 200);
  const int recebida = Conta(1, "100");
  ASSERT_EQ(CriarParcelas(1, recebida, Pagamentos({{TipoPagamento(1, 2), "100", 0}})).status, 200);
  // The highest key is taken as the instalment just created for the receivable. The card cases
  // pass it as their payment, so that their refusals are about the card row in the body.
  const std::string pagamento = std::to_string(banco().Inteiro("SELECT MAX(CHAVE) FROM TPAGAMENTOSRECEBIDOS"));
  const int condicao = banco().Inserir("TCONDICOES_PAGAMENTO", "TDESCRICAO, LAVISTA, LATIVO", "'3x', 0, 1");
  // This one instalment is what ClonarParcelaCondicaoPgto copies below; the count of 360 at the
  // end includes it.
  const std::string parcela = std::to_string(banco().Inserir(
      "TPARCELAS_CONDICOES_PAGAMENTO", "NTIPO_VENCIMENTO, NVENCIMENTO, NCHCONDICAO_PAGAMENTO",
      "1, 30, " + std::to_string(condicao)));
  const std::string empresa = std::to_string(c_.empresa), entidade = std::to_string(c_.entidade);
  // LancarNovaConta(company, payable, origin, document, value, entity, group, charge kind, bank account, due date)
  const auto novaConta = [&](const std::string& valor, const std::string& vencimento = "46000") {
    // Only the value and the due date vary. Decimals are written with a comma, as in "0,004";
    // "100.5" is a case of its own because the point is refused. The due date goes as a number
    // here, which lets the cases try -1000000000 and 1e300.
    return std::vector<std::string>{empresa, "2", "1", "0", valor, entidade, "0", "0", "0", vencimento};
  };
  // Only the amount paid varies. The same list with "100" succeeds at the end of the test, which
  // proves the other eleven arguments valid and pins each refusal on the amount.
  const auto efetuar = [&](const std::string& pago) {
    return std::vector<std::string>{"2", a, Hoje(), a, "", "100", pago, "0", "0", "false", "0", "0"};
  };
  // The base and the commission vary here, while the closed items travel in the body. With "100"
  // and "10" both arguments are above zero, so that case is refused for its item of -100.
  const auto fechar = [&](const std::string& base, const std::string& comissao) {
    return std::vector<std::string>{empresa, entidade, "0", "4", base, "0", comissao};
  };
  struct Caso {
    const char* classe;
    const char* metodo;
    std::vector<std::string> argumentos;
    // Raw JSON text, so that a case can send what the builders' int parameters cannot hold, such
    // as the payment type 2147483648, one above the largest 32-bit integer.
    std::string corpo;
    std::string mensagem;  // part of the refusal; empty: any clear refusal
  } casos[] = {
      {"TdmServerFinanceiro", "EfetuarPagamento", efetuar("-10"), "", "O valor pago deve ser maior que zero."},
      {"TdmServerFinanceiro", "EfetuarPagamento", efetuar("0"), "", "O valor pago deve ser maior que zero."},
      {"TdmServerFinanceiro", "EfetuarPagamento", efetuar("9999999999999"), "",
       "O valor pago passa do máximo permitido"},
      {"TdmServerFinanceiro", "EfetuarPagamento", efetuar("1e300"), "", ""},
      {"TdmServerFinanceiro", "EfetuarPagamento", efetuar("nan"), "", ""},
      {"TdmServerFinanceiro",
       "EfetuarPagamento",
       {"2", "999999", Hoje(), "999999", "", "10", "10", "0", "0", "false", "0", "0"},
       "",
       "Conta não localizada."},
      {"TdmServerFinanceiro",
       "UpdateCriarParcelasPagamento",
       {"2", a, "0", "false"},
       Pagamentos({{c_.dinheiroPagar, "-10", 0}}),
       "O valor da parcela de pagamento deve ser maior que zero."},
      {"TdmServerFinanceiro", "LancarNovaConta", novaConta("-100"), "", "O valor da conta deve ser maior que zero."},
      {"TdmServerFinanceiro", "LancarNovaConta", novaConta("0"), "", "O valor da conta deve ser maior que zero."},
      {"TdmServerFinanceiro", "LancarNovaConta", novaConta("1e300"), "", ""},
      {"TdmServerFinanceiro", "LancarNovaConta", novaConta("99999999999999"), "",
       "O valor da conta passa do máximo permitido"},
      {"TdmServerFinanceiro", "LancarNovaConta", novaConta("nan"), "", ""},
      {"TdmServerFinanceiro", "LancarNovaConta", novaConta("inf"), "", ""},
      {"TdmServerFinanceiro", "LancarNovaConta", novaConta("100", "-1000000000"), "",
       "A data de vencimento não é uma data válida"},
      {"TdmServerFinanceiro", "LancarNovaConta", novaConta("100", "1e300"), "", ""},
      {"TdmServerComissao", "UpdateFecharComissao", fechar("100", "-10"), DetalhesComissao({{6, 1, "100"}}).dump(),
       "O valor da comissão deve ser maior que zero."},
      {"TdmServerComissao", "UpdateFecharComissao", fechar("100", "0"), DetalhesComissao({{6, 1, "100"}}).dump(),
       "O valor da comissão deve ser maior que zero."},
      {"TdmServerComissao", "UpdateFecharComissao", fechar("100", "10"), DetalhesComissao({{6, 1, "-100"}}).dump(),
       "não pode ser negativo"},
      {"TdmServerCartoes",
       "UpdateLancarRecebimentoCartao",
       {empresa, pagamento, "0", "false"},
       Cartao(-10, 1),
       "O valor da parcela do cartão deve ser maior que zero."},
      {"TdmServerCartoes",
       "UpdateLancarRecebimentoCartao",
       {empresa, pagamento, "0", "false"},
       Cartao(10, 2147483647),
       "A quantidade de parcelas deve estar entre 1 e 360."},
      {"TdmServerFinanceiro",
       "ProximoVencimento",
       {"15/12/2026", "2147483647"},
       "",
       "A quantidade de dias do vencimento deve estar entre 0 e 3660."},
      {"TdmServerFinanceiro",
       "ProximoVencimento",
       {"15/12/2026", "-1"},
       "",
       "A quantidade de dias do vencimento deve estar entre 0 e 3660."},
      {"TdmServerFinanceiro",
       "ProximoVencimentoTipo",
       {"15/12/2026", "1", "99999"},
       "",
       "A quantidade de dias do vencimento deve estar entre 0 e 3660."},
      {"TdmServerFinanceiro", "ProximoVencimento", {"15/12/2026", "99999999999"}, "", ""},
      {"TdmServerFinanceiro",
       "ClonarParcelaCondicaoPgto",
       {parcela, "2000"},
       "",
       "A quantidade de parcelas deve estar entre 1 e 360."},
      // Values inside bodies and the keys they name.
      {"TdmServerFinanceiro",
       "UpdateCriarParcelasPagamento",
       {"2", a, "0", "false"},
       Pagamentos({{c_.dinheiroPagar, "0.004", 0}}),
       "O valor da parcela de pagamento deve ser maior que zero."},
      {"TdmServerFinanceiro",
       "UpdateCriarParcelasPagamento",
       {"2", a, "0", "false"},
       Pagamentos({{c_.dinheiroPagar, "10", 99999999}}),
       "A parcela de pagamento 99999999 não pertence à"},
      {"TdmServerFinanceiro",
       "UpdateCriarParcelasPagamento",
       {"2", a, "0", "false"},
       Pagamentos({{c_.dinheiroPagar, "10", -1}}),
       "A parcela de pagamento -1 não pertence à"},
      {"TdmServerFinanceiro",
       "UpdateCriarParcelasPagamento",
       {"2", a, "0", "false"},
       Pagamentos({{99999999, "10", 0}}),
       "Tipo de pagamento 99999999 não encontrado."},
      {"TdmServerFinanceiro",
       "UpdateCriarParcelasPagamento",
       {"2", a, "0", "false"},
       Pagamentos({{0, "10", 0}}),
       "Tipo de pagamento 0 não encontrado."},
      {"TdmServerFinanceiro",
       "UpdateCriarParcelasPagamento",
       {"2", a, "0", "false"},
       R"([{"TIPO_PAGAMENTO":[0,0],"VALOR":[2,0],"CHAVE_PAGAMENTO":[0,0]},[[2147483648,10,0]]])",
       "O valor 2147483648 do campo TIPO_PAGAMENTO não é um número inteiro válido."},
      {"TdmServerFinanceiro", "LancarNovaConta", novaConta("0,004"), "", "O valor da conta deve ser maior que zero."},
      {"TdmServerFinanceiro", "LancarNovaConta", novaConta("100", ""), "", "O argumento 10 ('') não é um valor válido"},
      {"TdmServerFinanceiro", "LancarNovaConta", novaConta("100.5"), "", "o separador decimal é ','"},
      {"TdmServerFinanceiro", "ProximoVencimento", {"01/01/0001", "0"}, "", "O argumento 1 ('01/01/0001')"},
      {"TdmServerFinanceiro", "ProximoVencimento", {"0012-11-10", "0"}, "", "O argumento 1 ('0012-11-10')"},
      {"TdmServerFinanceiro",
       "ProximoVencimento",
       {"31/12/2199", "3660"},
       "",
       "A data calculada passa da faixa aceita (de 01/01/1900 a 31/12/2199)."},
      {"TdmServerFinanceiro",
       "DesfazerPagamento",
       {"2", "-1"},
       "",
       "A conta nº -1 (Contas a pagar) não foi encontrada."},
      {"TdmServerFinanceiro",
       "DesfazerPagamento",
       {"2", "99999999"},
       "",
       "A conta nº 99999999 (Contas a pagar) não foi encontrada."},
      {"TdmServerMovimentacoesBancarias",
       "LancarMovimentacaoConta",
       {"2", "99999999", Hoje()},
       "",
       "A conta nº 99999999 (Contas a pagar) não foi encontrada."},
      {"TdmServerMovimentacoesBancarias",
       "LancarMovimentacaoCheque",
       {"2", "-1", Hoje()},
       "",
       "Cheque -1 não encontrado."},
      {"TdmServerMovimentacoesBancarias",
       "LancarMovimentacaoCartao",
       {"2", "99999999", Hoje()},
       "",
       "Parcela de cartão 99999999 não encontrada."},
      {"TdmServerCartoes",
       "UpdateMontaFatura",
       {},
       "[2147483648]",
       "A lista de parcelas de cartão deve conter apenas chaves (números inteiros até 2.147.483.647): 2147483648 não é "
       "uma."},
      {"TdmServerFinanceiro",
       "UpdateLancarNovaContaComParcelas",
       {empresa, "2", "1", "0", entidade, std::string(5000, 'x'), Hoje(), "false", "false", "0", "0", "", "0"},
       Linha({{"NVALOR", 2, 10},
              {"NJUROS", 2, 0},
              {"NDESCONTO", 2, 0},
              {"NACRESCIMOS", 2, 0},
              {"NVALORTOTAL", 2, 10},
              {"DATA_VENCIMENTO", 4, "01/05/2026"},
              {"NPARCELA", 0, 1},
              {"NCHTIPO_PAGAMENTO", 0, 0}}),
       ""},
  };
  for (const Caso& c : casos) {
    // The last argument names the case in a failure message. UpdateMontaFatura has no arguments,
    // only a body, and back() on an empty vector is undefined behaviour, hence the test for empty.
    SCOPED_TRACE(std::string(c.metodo) + " " + (c.argumentos.empty() ? "" : c.argumentos.back()));
    // Read again for each case, not once before the loop: if a call does write, only its own case
    // fails and the later ones compare with the new state.
    const std::string antes = Estado();
    const kvt::teste::RespostaRest r = rest().Chamar(c.classe, c.metodo, c.argumentos, c.corpo);
    // A refusal is answered with status 500, which does not by itself tell a clear refusal from an
    // unexpected failure. The checks on the message below make that difference.
    EXPECT_EQ(r.status, 500) << r.corpo;
    // Needed beside the substring check: an empty mensagem is found in any text, an empty one
    // included.
    EXPECT_FALSE(r.Erro().empty()) << r.corpo;
    EXPECT_THAT(r.Erro(), ::testing::HasSubstr(c.mensagem));
    // For the cases with no expected message this is the check that keeps a raw database error
    // from counting as a clear refusal.
    kvt::teste::ExpectSemTextoDoMotor(r);
    EXPECT_EQ(Estado(), antes);
  }
  // The same methods with what a business means still work.
  EXPECT_EQ(rest().Chamar("TdmServerFinanceiro", "ProximoVencimento", {"15/12/2026", "3660"}).status, 200);
  // ISO text is year first; a four-digit year is never put in this century.
  EXPECT_EQ(rest().Chamar("TdmServerFinanceiro", "ProximoVencimento", {"2026-11-10", "0"}).json,
            nlohmann::json::array({"11/11/2026"}));
  // With 0 days the answer is the day after the date given, as in the line above. 30/12/2199
  // therefore gives 31/12/2199, the last date accepted, and shows that the upper end of the range
  // is included.
  EXPECT_EQ(rest().Chamar("TdmServerFinanceiro", "ProximoVencimento", {"30/12/2199", "0"}).json,
            nlohmann::json::array({"31/12/2199"}));
  // The limit of 360 counts the instalment that is already there: 1 + 359 = 360 is just allowed.
  EXPECT_EQ(rest().Chamar("TdmServerFinanceiro", "ClonarParcelaCondicaoPgto", {parcela, "359"}).status, 200);
  // Counts the whole table, not one condition, so it holds only while no other instalment exists
  // in the test's database.
  EXPECT_EQ(banco().Inteiro("SELECT COUNT(*) FROM TPARCELAS_CONDICOES_PAGAMENTO"), 360);
  // The argument 1 lies within 1 to 360 and is still refused, because the condition already has
  // 360 and would reach 361. The limit is on the total, not on the number asked for.
  EXPECT_EQ(rest().Chamar("TdmServerFinanceiro", "ClonarParcelaCondicaoPgto", {parcela, "1"}).Erro(),
            "A quantidade de parcelas deve estar entre 1 e 360.");
  // The account is the one all the refused payments named. That it can still be paid in full shows
  // that they left it open with its instalment in place.
  const kvt::teste::RespostaRest pago = rest().Chamar("TdmServerFinanceiro", "EfetuarPagamento", efetuar("100"));
  EXPECT_EQ(pago.status, 200) << pago.corpo;
  // Asks the database as well as the reply: a payment of the full 100 must leave the account with
  // NSTATUS 2.
  EXPECT_EQ(Inteiro(2, aberta, "NSTATUS"), 2);
}

// A receivable's exchange rate is above zero; a document is linked to a
// condition, or posted, only when the document's kind is known and its key
// names one, and the condition exists. Each refusal writes nothing.
TEST_F(ArgumentosFinanceiroTest, RatesAndConditionLinksThatMeanNothingAreRefused) {
  // The account starts with no exchange rate; the query for the rate reads that as 0, the value
  // each refused call must leave.
  const std::string conta = std::to_string(Conta(1, "100"));
  // A condition that exists, so that the cases with a wrong origin or document cannot be refused
  // for the condition.
  const std::string condicao =
      std::to_string(banco().Inserir("TCONDICAO_PAGAMENTO_DOCUMENTO", "NVALORTOTAL", "100"));
  // The rate in ten-thousandths.
  const std::string cotacao =
      "SELECT CAST(COALESCE(NVALOR_COTACAO, 0) * 10000 AS BIGINT) FROM TCONTASRECEBER WHERE CHAVE = " + conta;
  // Links are counted apart because Estado() does not cover their table.
  const std::string vinculos = "SELECT COUNT(*) FROM TVINCULO_DOC_COND_PAG_DOC";
  const std::string pedido = std::to_string(core::tdPedidoVenda);
  // A posting that varies in origin, document and total. The default total of 100 is valid, so the
  // first three posting cases are refused for their origin or document and the two that pass a
  // total for that total.
  const auto posta = [&](const std::string& origem, const std::string& documento, const char* total = "100") {
    return std::vector<std::string>{std::to_string(c_.empresa), "0", "1", origem, documento,
                                    std::to_string(c_.entidade), "0", "0", "15/04/2026", total};
  };
  // Needs neither class nor body: the loop sends each case to TdmServerFinanceiro with arguments
  // alone.
  struct Caso {
    const char* metodo;
    std::vector<std::string> argumentos;
    std::string mensagem;
  };
  // One argument at a time is made meaningless. For the link, the origin is tried with a good key,
  // then the key with a good origin, then the condition with both good, so each message can name
  // the one at fault.
  const Caso casos[] = {
      {"UpdateAtualizarCotacaoMoedaContaReceber", {conta, "-1"}, "A cotação da moeda deve ser maior que zero."},
      {"UpdateAtualizarCotacaoMoedaContaReceber", {conta, "0"}, "A cotação da moeda deve ser maior que zero."},
      {"UpdateAtualizarCotacaoMoedaContaReceber", {conta, "2147483648"},
       "A cotação da moeda passa do máximo permitido (999.999.999)."},
      {"UpdateAtualizarCotacaoMoedaContaReceber", {conta, ""}, "O argumento 2 ('') não é um valor válido"},
      {"VincularCondicaoDocumento", {"0", "1", condicao}, "Documento 1 (origem 0) não encontrado."},
      {"VincularCondicaoDocumento", {"-1", "1", condicao}, "Documento 1 (origem -1) não encontrado."},
      {"VincularCondicaoDocumento", {"99999999", "1", condicao}, "Documento 1 (origem 99999999) não encontrado."},
      {"VincularCondicaoDocumento", {pedido, "0", condicao}, "Documento 0 (origem " + pedido + ") não encontrado."},
      {"VincularCondicaoDocumento", {pedido, "-1", condicao}, "Documento -1 (origem " + pedido + ") não encontrado."},
      {"VincularCondicaoDocumento", {pedido, "1", "99999999"},
       "Condição de pagamento do documento 99999999 não encontrada."},
      {"VincularCondicaoDocumento", {pedido, "1", "-1"}, "Condição de pagamento do documento -1 não encontrada."},
      // A posting's origin, by the same rule.
      {"LancarDocumentoFinanceiro", posta("0", "44"), "Documento 44 (origem 0) não encontrado."},
      {"LancarDocumentoFinanceiro", posta("99999999", "44"), "Documento 44 (origem 99999999) não encontrado."},
      {"LancarDocumentoFinanceiro", posta(pedido, "-1"), "Documento -1 (origem " + pedido + ") não encontrado."},
      {"LancarDocumentoFinanceiro", posta(pedido, "44", "0,004"), "O valor total do documento deve ser maior que zero."},
      {"LancarDocumentoFinanceiro", posta(pedido, "44", "-1"), "O valor total do documento deve ser maior que zero."},
      {"LancarDocumentoFinanceiroEX2",
       {std::to_string(c_.empresa), condicao, "1", "-1", "44", std::to_string(c_.entidade), "0", "0", "15/04/2026",
        "false"},
       "Documento 44 (origem -1) não encontrado."},
  };
  for (const Caso& c : casos) {
    // Reads the first two arguments without a test, so a case added here needs at least two.
    SCOPED_TRACE(std::string(c.metodo) + " " + c.argumentos[0] + "/" + c.argumentos[1]);
    const std::string antes = Estado();
    const kvt::teste::RespostaRest r = rest().Chamar("TdmServerFinanceiro", c.metodo, c.argumentos);
    EXPECT_EQ(r.status, 500) << r.corpo;
    EXPECT_THAT(r.Erro(), ::testing::HasSubstr(c.mensagem));
    EXPECT_EQ(Estado(), antes);
    // The rate and the links are compared with 0, not with a reading taken before the call. Both
    // must start at 0, and a case that did write would make the later ones fail too.
    EXPECT_EQ(banco().Inteiro(cotacao), 0);
    EXPECT_EQ(banco().Inteiro(vinculos), 0);
  }
  // What a business means still works.
  EXPECT_EQ(rest().Chamar("TdmServerFinanceiro", "UpdateAtualizarCotacaoMoedaContaReceber", {conta, "0,004"}).json,
            nlohmann::json::array({true}));
  // 0,004 times 10000 is 40. Read in ten-thousandths the small rate shows up, where a cast of the
  // plain value would give 0. The same 0,004 is refused as an amount of money but is a valid rate.
  EXPECT_EQ(banco().Inteiro(cotacao), 40);
  EXPECT_EQ(rest().Chamar("TdmServerFinanceiro", "VincularCondicaoDocumento", {pedido, "1", condicao}).status, 200);
  // Exactly one: the refused calls left none, and the accepted call adds a single link.
  EXPECT_EQ(banco().Inteiro(vinculos), 1);
}

// Every method of the area that takes a JSON body (LancarRecebimentoCartao and the postings among
// them) refuses an object of very many names in time linear in its size.
TEST_F(ArgumentosFinanceiroTest, AnObjectOfManyNamesIsRefusedInTimeLinearInItsSize) {
  // The shared helper is given the REST client and the modules to go through. A result of 0 fails
  // the test as well, so it cannot pass without a positive answer from the helper.
  EXPECT_GT(kvt::teste::ConferirCorposDeMuitosNomes(rest(), Modulos()), 0);
}

}  // namespace
}  // namespace kvt::finance::testes

// The finance table classes on the real schema: their SQL texts run by
// name, the ledgers' class names, percentages and the delete guard.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/context/request_context.h"
#include "core/dataset/kvt_client_dataset.h"
#include "core/db/transaction_scope.h"
#include "core/errors/excecoes_web_service.h"
#include "core/tables/sql_nomeado.h"
#include "finance/accounts/financeiro.h"
#include "finance/payments/pagamentos.h"
#include "finance/tests/financeiro_teste.h"

namespace kvt::finance::testes {
namespace {

// Calls the finance table classes directly on the test's context and connection, without HTTP.
// SetUp builds a two-level account group, three receivables (open, settled, and one born of a
// document) and one payable, and the tests read these through named SQL, the ledger factories and
// the delete guard. Expected values are worked out from those rows, so changing one in SetUp moves
// results in several tests. The last test builds its own condition documents and reads them back
// with Linhas.
class TabelasFinanceiroTest : public FinanceiroTeste {
 protected:
  // Every row of a query of the test's own: columns joined by " ", rows by "|".
  std::string Linhas(const std::string& sql) {
    core::TKVTClientDataSet linhas(ctx().Conexao().Query(sql));
    std::string texto;
    for (linhas.First(); !linhas.Eof(); linhas.Next()) {
      if (!texto.empty()) texto += "|";
      for (std::size_t i = 0; i < linhas.FieldCount(); ++i) texto += (i ? " " : "") + linhas.FieldValue(i).AsText();
    }
    return texto;
  }

  // The basic records come first because Conta writes their entity and company keys, and the
  // parent group comes before the child that points to it.
  void SetUp() override {
    FinanceiroTeste::SetUp();
    c_ = banco().CriarCadastroBasico();
    pai_ = banco().Inserir("TGRUPOCONTA", "TCODIGO, TDESCRICAO, NTIPO, LATIVO", "'1', 'Receitas', 1, 'T'");
    filho_ = banco().Inserir("TGRUPOCONTA", "TCODIGO, TDESCRICAO, NTIPO, LATIVO, NCHGRUPOCONTAPAI",
                             "'1.1', 'Vendas', 1, 'T', " + std::to_string(pai_));
    // Due at 15:30 on purpose: the report case that ends on 10 May finds this account only if the
    // whole last day is included.
    aberta_ = Conta("TCONTASRECEBER", "'Aberta', 100, 1, '2026-05-10 15:30:00', 1, 0, " + std::to_string(filho_));
    quitada_ = Conta("TCONTASRECEBER", "'Quitada', 50, 2, '2026-05-11 00:00:00', 1, 0, NULL");
    // A NULL status also counts as open, and origin 12 with document 7 makes this the account that
    // belongs to a document.
    pedido_ = Conta("TCONTASRECEBER", "'Pedido', 70, NULL, '2026-06-01 00:00:00', 12, 7, NULL");
    pagar_ = Conta("TCONTASPAGAR", "'Fornecedor', 40, 1, '2026-05-10 00:00:00', 1, 0, NULL");
  }

  // The caller gives the first seven columns in order, from TDESCRICAO to NGRUPOCONTA. The rest is
  // fixed here: a NULL total, zero interest, discount, additions and withheld tax, then entity and
  // company.
  int Conta(const char* tabela, const std::string& valores) {
    return banco().Inserir(
        tabela,
        "TDESCRICAO, NVALOR, NSTATUS, DTVENCIMENTO, NTIPODOCORIGEM, NDOCORIGEM, NGRUPOCONTA, "
        "NVALORTOTAL, NJUROS, NDESCONTO, NACRESCIMOS, NRETENCAO_IMPOSTOS, NCHENTIDADE, NCHEMPRESA",
        valores + ", NULL, 0, 0, 0, 0, " + std::to_string(c_.entidade) + ", " + std::to_string(c_.empresa));
  }

  static std::string S(int chave) { return std::to_string(chave); }

  CadastroBasico c_;
  int pai_ = 0, filho_ = 0, aberta_ = 0, quitada_ = 0, pedido_ = 0, pagar_ = 0;
};

TEST_F(TabelasFinanceiroTest, EveryMethodAnswersItsRows) {
  // Conta leaves NVALORTOTAL NULL, so the totals are filled in before the methods that sum them
  // are asked.
  banco().Executar("UPDATE TCONTASRECEBER SET NVALORTOTAL = NVALOR");
  // Ties the payable to the open receivable as its payment account of type 1, which the
  // SQLContasPagasJuntas and SQLListaContasPagamento cases look up.
  banco().Executar("UPDATE TCONTASPAGAR SET NVALORTOTAL = NVALOR, NTIPOCONTAPAGAMENTO = 1, NCONTAPAGAMENTO = " +
                   S(aberta_));
  const core::DateTime maio10 = core::DateTime::FromDate(2026, 5, 10);
  // The column index counts from zero, and the expected text is that column over all rows, joined
  // by "|". For example SQLListaGrupoConta gives "0|" and the parent's key: the parent group has
  // no parent of its own, the child has one.
  struct Caso {
    const char* metodo;
    std::vector<ParametroTeste> parametros;
    std::size_t coluna;
    std::string esperado;
  } casos[] = {
      {"TBD_ContaReceber.SQLStausConta", {{"CONTA", aberta_}}, 0, "1"},
      {"TBD_ContaReceber.SQLDescricao", {{"CONTA", quitada_}}, 0, "Quitada"},
      {"TBD_ContaReceber.SQLDocumentosOrigemConta", {{"CONTA", pedido_}}, 1, "7"},
      {"TBD_ContaReceber.SQLContasDocumento", {{"ORIGEM", 12}, {"DOCUMENTO", 7}}, 0, S(pedido_)},
      {"TBD_ContaPagar.SQLExisteLancamento", {{"ORIGEM", "1"}, {"DOCUMENTO", "0"}}, 0, "1"},
      // Open means status 0, 1 or NULL; the exceptions are left out.
      {"TBD_ContaReceber.SQLPesquisa", {{"STATUS", true}, {"EXCECOES", S(aberta_) + ", 999"}}, 0, S(pedido_)},
      {"TBD_ContaReceber.SQLPesquisa", {{"CHAVE", S(aberta_)}}, 12, "1.1 - Vendas"},
      {"TBD_ContaReceber.SQlCalcularTotaisPagamento", {{"CONTAS", ""}}, 1, ""},
      {"TBD_ContaReceber.SQlCalcularTotaisPagamento", {{"CONTAS", ""}}, 0, "1"},
      {"TBD_ContaPagar.SQlCalcularTotaisPagamento", {{"CONTAS", S(pagar_)}}, 0, "2"},
      {"TBD_ContaPagar.SQlCalcularTotaisPagamento", {{"CONTAS", S(pagar_)}}, 1, "40"},
      {"TBD_ContaReceber.SQLListaContasDocumento", {{"TIPODOC", 12}, {"DOCUMENTO", "7"}}, 1, S(pedido_)},
      {"TBD_Financeiro.SQLListaContasDocumento", {{"TIPODOC", 12}, {"DOCUMENTO", 7}}, 0, "1"},
      {"TBD_ContaReceber.SQLContasPagasJuntas", {{"TIPO", 1}, {"CONTA", aberta_}}, 0, S(pagar_)},
      {"TBD_ContaReceber.SQLListaContasPagamento", {{"CONTAPAGAMENTO", aberta_}, {"TIPOCONTA", "1"}}, 2, "Fornecedor"},
      // The whole last day counts, whatever the time of the due date.
      {"TBD_ContaReceber.SQLRelatorioContas",
       {{"DATA_DE", core::Value::Timestamp(maio10)},
        {"DATA_ATE", core::Value::Timestamp(maio10)},
        {"DATA_VENCIMENTO", true}},
       2,
       "Aberta"},
      {"TBD_ContaReceber.SQLRelatorioContas",
       {{"CONSIDERAR_CONTAS", 1}, {"AGRUPAR", 0}, {"ORDENAR", 0}},
       16,
       "Receitas/Vendas|/|/"},
      {"TBD_ContaReceber.SQLRelatorioContas", {{"GRUPO_CONTA", filho_}}, 16, "Receitas/Vendas"},
      {"TBD_ContasBancarias.SQLDadosContasBancarias",
       {{"CONTAS", S(c_.contaBancaria)}},
       3,
       "Main | Ag: 0001 | Cc: 12345-6"},
      {"TBD_ContasBancarias.SQLListaContasBancarias", {{"ATIVA", "T"}, {"CONTA_BANCARIA", 0}}, 4, "Main"},
      {"TBD_ContasBancarias.SQLValorChequeEspecial", {{"CONTAS_BANCARIAS", S(c_.contaBancaria)}}, 0, "500"},
      {"TBD_ContasBancarias.SQLValorChequeEspecial", {{"CONTAS_BANCARIAS", ""}}, 0, ""},
      {"TBD_Bancos.SQLListaBancos", {}, 1, "Banco do Brasil"},
      {"TBD_GrupoConta.SQLDadosGruposContasFilhos", {}, 1, "1 - Receitas"},
      {"TBD_GrupoConta.SQLDadosGruposContasFilhos", {{"GRUPO_PAI", pai_}}, 1, "1.1 - Vendas"},
      {"TBD_GrupoConta.SQLContaValida", {{"GRUPO_CONTA", S(filho_)}}, 0, "0"},
      {"TBD_GrupoConta.SQLContaValida", {{"GRUPO_CONTA", S(pai_)}}, 0, "1"},
      {"TBD_GrupoConta.SQLListaGrupoContaPai", {{"TIPO", 1}, {"GRUPOCONTA", pai_}}, 0, S(filho_)},
      {"TBD_GrupoConta.SQLListaGrupoConta", {{"ATIVO", "T"}, {"TIPO", 1}}, 2, "0|" + S(pai_)},
      {"TBD_CondicoesPagamento.SQLListaCondicoesPagamento", {}, 1, "(Personalizada)"},
      {"TBD_TiposPagamento.SQLListaTiposPagamentos", {{"TIPO", 2}, {"PARCELA_COND_PAGAMENTO", 0}}, 1, "Dinheiro pago"},
      {"TBD_TiposPagamento.SQLContaBancariaPadrao", {{"TIPO_PAGAMENTO", c_.dinheiroReceber}}, 0, S(c_.contaBancaria)},
      {"TBD_TiposPagamento.SQLLocalizarTipoPagamento", {{"TIPO_PAGAMENTO", "Dinheiro"}}, 0, S(c_.dinheiroReceber)},
  };
  // The whole column is compared, so an extra row fails a case too. In the report by group the
  // three receivables give "Receitas/Vendas|/|/", since two of them have no group. With an empty
  // list SQlCalcularTotaisPagamento still answers one row, holding the ledger's type and an empty
  // total.
  for (const Caso& c : casos) {
    EXPECT_EQ(banco().Coluna(c.metodo, c.parametros, c.coluna), c.esperado) << c.metodo;
  }
}

TEST_F(TabelasFinanceiroTest, KeyListsTakeOnlyWholeNumbers) {
  // Each text breaks the list in its own way: a second statement, an empty item between commas, a
  // condition, and a word. A fully empty list is a different matter and is accepted, as the table
  // of methods shows.
  for (const char* lista : {"1; DELETE FROM TCONTASPAGAR", "1,,2", "1 OR 1=1", "abc"}) {
    try {
      banco().Linhas("TBD_ContaPagar.SQlCalcularTotaisPagamento", {{"CONTAS", lista}});
      // Reached only when the call did not throw, so a list that slips through is reported with
      // its text.
      ADD_FAILURE() << lista;
    } catch (const core::TExcecoesWebService& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Valor inválido para o parâmetro CONTAS: ") + lista);
    }
  }
  // The payable from SetUp is still there, so the DELETE carried in the first list did not run.
  EXPECT_EQ(banco().Inteiro("SELECT COUNT(*) FROM TCONTASPAGAR"), 1);
}

TEST_F(TabelasFinanceiroTest, TheBaseWithoutTypeHasNoLedger) {
  // The status of an account needs a ledger, which the base class lacks; SQLListaContasDocumento,
  // by contrast, does answer through TBD_Financeiro in the table of methods.
  EXPECT_THROW(banco().Linhas("TBD_Financeiro.SQLStausConta", {{"CONTA", 1}}), core::TExcecoesWebService);
  // Type 1 maps to receivables and 2 to payables. With an empty method the class name comes back
  // without a dot, and another type gives an empty text.
  EXPECT_EQ(TBD_Financeiro::ClasseConta(2, "SQLContasDocumento"), "TBD_ContaPagar.SQLContasDocumento");
  EXPECT_EQ(TBD_Financeiro::ClasseConta(1, ""), "TBD_ContaReceber");
  EXPECT_EQ(TBD_Financeiro::ClasseConta(3, "SQLDescricao"), "");
  // The overload that takes a context returns an object instead of a name, and null for a type
  // without a ledger, so callers must test the result before using it.
  EXPECT_EQ(TBD_Financeiro::ClasseConta(ctx(), 0, 0), nullptr);
  EXPECT_EQ(TBD_Pagamentos::ClassePagamento(2, "SQLLimparParcelasConta"),
            "TBD_PagamentosEfetuados.SQLLimparParcelasConta");
  EXPECT_EQ(TBD_Pagamentos::ClassePagamento(ctx(), 3, 0), nullptr);
}

TEST_F(TabelasFinanceiroTest, PercentagesAreKeptAsAShareOfTheValue) {
  const auto conta = TBD_Financeiro::ClasseConta(ctx(), 2, 0);
  ASSERT_NE(conta, nullptr);
  // The setter takes an amount and the getter answers its share of the account value: 50 of 200 is
  // 25. The value is therefore set first.
  conta->SetValorConta(200);
  conta->SetPercentualJuros(50);
  EXPECT_DOUBLE_EQ(conta->PercentualJuros(), 25);
  // With a value of zero there is nothing to take a share of, and the percentage is 0 instead of
  // the result of a division by zero.
  conta->SetValorConta(0);
  conta->SetPercentualDesconto(50);
  EXPECT_DOUBLE_EQ(conta->PercentualDesconto(), 0);
}

TEST_F(TabelasFinanceiroTest, AnAccountOfADocumentIsDeletedOnlyThroughItsDocument) {
  const auto pedido = TBD_Financeiro::ClasseConta(ctx(), 1, pedido_);
  try {
    // The argument false keeps the guard on, and this account came from document 7, so the call
    // must throw; ADD_FAILURE catches the case where it returns.
    pedido->Excluir(false);
    ADD_FAILURE() << "deleted";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()),
              "Você não pode excluir essa conta, pois a mesma foi originada de um documento (Pedido de venda). "
              "Desfaça o lançamento através do documento que originou a conta.");
  }
  EXPECT_EQ(banco().Inteiro("SELECT COUNT(*) FROM TCONTASRECEBER WHERE CHAVE = " + S(pedido_)), 1);
  // The open account has document 0, so the same guard lets it go.
  EXPECT_TRUE(TBD_Financeiro::ClasseConta(ctx(), 1, aberta_)->Excluir(false));
  // With true the account of a document is deleted as well, which leaves the settled one of the
  // three.
  EXPECT_TRUE(pedido->Excluir(true));
  EXPECT_EQ(banco().Inteiro("SELECT COUNT(*) FROM TCONTASRECEBER"), 1);
}

TEST_F(TabelasFinanceiroTest, DeletingAGroupDeletesItsSubtree) {
  // The open receivable points to the child group; the link is cleared first so that the delete
  // concerns the groups alone.
  banco().Executar("UPDATE TCONTASRECEBER SET NGRUPOCONTA = NULL");
  // Plain SQL that names just the parent, so it is the database itself that removes the child.
  banco().Executar("DELETE FROM TGRUPOCONTA WHERE CHAVE = " + S(pai_));
  EXPECT_EQ(banco().Inteiro("SELECT COUNT(*) FROM TGRUPOCONTA"), 0);
}

// A condition document brought to a new value keeps each instalment's share
// and rates; the cents left by rounding go to the last instalment.
TEST_F(TabelasFinanceiroTest, RecalculatingAConditionKeepsSharesAndTheLastTakesTheRemainder) {
  // In the first case 300 becomes 600, so 100 and 200 become 200 and 400. Interest of 10 on 200 is
  // 5 %, hence 20 on 400 and a total of 420. The document's own interest of 10 on 300 becomes 20
  // on 600.
  struct Caso {
    const char* valorDocumento;
    std::vector<std::pair<const char*, const char*>> parcelas;  // NVALOR, NJUROS
    const char* novoValor;
    std::string parcelasDepois;   // NVALOR NVALORTOTAL of each instalment
    std::string documentoDepois;  // NVALOR NJUROS NVALORTOTAL (the document's interest starts at 10)
  } casos[] = {
      {"300", {{"100", "0"}, {"200", "10"}}, "600", "200 200|400 420", "600 20 620"},
      {"300",
       {{"100", "0"}, {"100", "0"}, {"100", "0"}},
       "100",
       "33,33 33,33|33,33 33,33|33,34 33,34",
       "100 3,33 103,33"},
      {"0", {{"0", "0"}, {"0", "0"}, {"0", "0"}}, "10", "3,33 3,33|3,33 3,33|3,34 3,34", "10 10 20"},
  };
  // In the second case two instalments round to 33,33 and the last takes 100 - 66,66 = 33,34. In
  // the third the old value is 0, so there are no shares to keep: 10 is split evenly, and the
  // document's interest stays at 10 for a total of 20.
  for (const Caso& c : casos) {
    const int condicao = banco().Inserir("TCONDICAO_PAGAMENTO_DOCUMENTO", "NVALOR, NJUROS, NACRESCIMOS, NDESCONTO",
                                         std::string(c.valorDocumento) + ", 10, 0, 0");
    int numero = 0;
    // Instalments are numbered from 1 in list order; the highest number is the one that takes the
    // remainder.
    for (const auto& [valor, juros] : c.parcelas) {
      banco().Inserir("TPARCELAS_COND_PAGAMENTO_DOC",
                      "NCHCOND_PAGAMENTO_DOC, NPARCELA, NVALOR, NJUROS, NACRESCIMOS, NDESCONTO",
                      S(condicao) + ", " + S(++numero) + ", " + valor + ", " + juros + ", 0, 0");
    }
    core::Parametros p;
    p.ParamByName("COND_PAGAMENTO_DOC").SetInteger(condicao);
    p.ParamByName("VALOR").SetText(c.novoValor);
    {
      // The recalculation writes, so it is committed and its scope closed before the rows are read
      // back.
      core::db::TransactionScope t(ctx().Conexao());
      core::ExecutarClasseMetodo(ctx(), "TBD_CondicaoPagamentoDocumento.SQLRecalcularCondicaoParcelas", &p);
      t.Commit();
    }
    // Sorted by instalment so that the remainder appears in the last item. The values come as text
    // with a decimal comma.
    EXPECT_EQ(Linhas("SELECT NVALOR, NVALORTOTAL FROM TPARCELAS_COND_PAGAMENTO_DOC WHERE NCHCOND_PAGAMENTO_DOC = " +
                     S(condicao) + " ORDER BY NPARCELA"),
              c.parcelasDepois)
        << c.novoValor;
    EXPECT_EQ(
        Linhas("SELECT NVALOR, NJUROS, NVALORTOTAL FROM TCONDICAO_PAGAMENTO_DOCUMENTO WHERE CHAVE = " + S(condicao)),
        c.documentoDepois)
        << c.novoValor;
  }
}

}  // namespace
}  // namespace kvt::finance::testes

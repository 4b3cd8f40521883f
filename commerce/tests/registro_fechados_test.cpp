// What a finished sales order keeps (its sellers, executors, installers,
// payment condition, instalments and their link, the credit abated from
// it) and the commission
// closing made from it, over HTTP as an ordinary user and as the master:
// every door (insert, update, delete, the dependants of ControlarExclusao
// deleted or moved, the business methods that add to a document) refuses
// them and leaves the row and the audit trail as they were, for every
// table of the register; the methods that finish, post, close and undo
// still work. Every state table and column an area registered refuses the
// generic insert, and an order's receivable is only its own posting's.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "commerce/tests/pedido_venda_teste.h"
#include "core/db/catalogue.h"
#include "core/enums/tipos.h"
#include "core/enums/tipos_funcionario.h"
#include "core/json/dataset_json.h"
#include "core/tables/colunas_estado.h"
#include "core/tables/documentos_fechados.h"
#include "core/tables/registro_tabelas.h"
#include "testing/rest/cliente_rest.h"
#include "testing/rest/dados_genericos_rest.h"

namespace kvt::commerce::testes {
namespace {

using kvt::teste::ClienteRest;
using kvt::teste::RespostaRest;
using nlohmann::json;

// A row that hangs from the finished order, and how each door would touch it.
struct Pendurada {
  // Class name the generic insert, update and delete take. ControlarExclusao takes a table name
  // instead, which is why Pai keeps a table and the map in Penduradas is keyed by table.
  std::string classe;
  // Key of the existing row the doors are aimed at. It must not be zero, or the refusals would say
  // nothing about a real row.
  int chave = 0;
  std::optional<json> nova;  // a new row naming the finished order (none: a new row names no document)
  json alteracao;            // a field given another value
  struct Pai {
    std::string tabela;
    int chave;
    // Zero skips the move and leaves only the deletion of dependants to be tried.
    int destino;  // ControlarExclusao's move
  };
  // Left empty where no parent is tried, and then both ControlarExclusao calls are skipped.
  std::optional<Pai> pai;  // a row it refers to, whose dependants ControlarExclusao deletes or moves
};

// SetUp leaves one finished order with a product line, a service line, a seller, an executor, an
// installer and a payment condition. Penduradas then adds what only some tests need, such as the
// abatement. Tests compare rows and the audit count with what they read after that preparation.
class RegistroFechadosTest : public PedidoVendaTeste {
 protected:
  // The order of the steps matters: sellers, installers and the condition have to be added while
  // the order is open, because the same calls are refused once FinalizarVenda has run. The keys
  // collected on the way are what the tests aim at.
  void SetUp() override {
    PedidoVendaTeste::SetUp();
    vendedor_ = Inserir("TBD_CadastroEntidade", {{"TDESCRICAO", "Vendedor"}});
    executor_ = Inserir("TBD_CadastroEntidade", {{"TDESCRICAO", "Executor"}});
    instalador_ = Inserir("TBD_CadastroEntidade", {{"TDESCRICAO", "Instalador"}});
    outro_ = Inserir("TBD_CadastroEntidade", {{"TDESCRICAO", "Outro"}});
    // The price of 10 is where the order's total comes from: two chairs make 20, one service at 10
    // makes 30 in all.
    const int produto = ProdutoEmEstoque("Cadeira", 10, 5);
    servico_ = Inserir("TBD_Servicos", {{"TDESCRICAO", "Montagem"}, {"NVALOR_SERVICO", 10.0}, {"LATIVO", 1}});
    pedido_ = NovoPedido();
    // The reply's first element is the key of the new line, not of the product. Installers hang
    // from this line key.
    item_ = Pedido("InserirItemPedido", {N(pedido_), N(produto), "0", "2"}).json[0].get<int>();
    // linhaServico_ is the line within the order, servico_ the service it was made from. A row of
    // TEXECUTORES_SERVICO names both, so the two keys must not be swapped.
    linhaServico_ = Pedido("InserirServicoPedido", {N(pedido_), N(servico_), N(executor_), "1"}).json[0].get<int>();
    EXPECT_TRUE(Verdadeiro(AdicionarVendedor(rest(), vendedor_)));
    EXPECT_TRUE(Verdadeiro(rest().Chamar("TdmServerInstaladores", "UpdateAdicionarInstaladorItemDocumento",
                                         {N(core::tdPedidoVenda), N(item_), N(instalador_)})));
    // One instalment for the whole total, 2 x 10 + 10 = 30. Later tests count on exactly this: a
    // single instalment, numbered 1, worth 30.
    condicao_ = Condicao(pedido_, 30, 1);
    // Finishing posts the receivable: the methods that close still work.
    EXPECT_TRUE(Verdadeiro(Pedido("FinalizarVenda", {N(pedido_)})));
    // Amounts come back as floating point, so they are compared within a tolerance.
    EXPECT_NEAR(Receber(pedido_), 30, 1e-9);
  }

  // The client is a parameter because SetUp needs the call to succeed as the master on an open
  // order, and a later test needs the same call refused for both users on the finished one.
  RespostaRest AdicionarVendedor(ClienteRest& c, int vendedor) {
    return c.Chamar("TdmServerVendedores", "UpdateAdicionarVendedorDocumento",
                    {N(core::tdPedidoVenda), N(pedido_), N(vendedor)});
  }
  // With excluir true the dependants of the row are deleted and destino is passed as 0. With false
  // they are moved to the row destino names.
  RespostaRest Controlar(ClienteRest& c, const std::string& tabela, int chave, bool excluir, int destino) {
    return c.Chamar("TServerMethods", "ControlarExclusao", {tabela, N(chave), excluir ? "true" : "false", N(destino)});
  }
  RespostaRest Excluir(ClienteRest& c, const std::string& classe, int chave) {
    return c.Chamar("TServerMethods", "CancelExcluirDados", {classe, N(chave)});
  }
  // Keys are kept as int throughout the tests, so the integer read from the database is narrowed
  // here.
  int Chave(const std::string& sql) { return static_cast<int>(Inteiro(sql)); }
  std::string Texto(const std::string& sql) { return ctx().Conexao().Query(sql).AsText(0, 0); }
  // Only the number of audit rows is compared, which is enough to show a refused call that still
  // left a trace. Take the count after the test's own preparation, since that may write to the
  // trail as well.
  std::int64_t Auditoria() { return Inteiro("SELECT COUNT(*) FROM TAUDITORIAGERAL"); }

  // Every table the register names for a finished document, by table.
  std::map<std::string, Pendurada> Penduradas() {
    // Ends in AND, so each use must append one more condition. 12 is the sales order's document
    // type, the same number the receivables carry in NTIPODOCORIGEM.
    const std::string doPedido = " WHERE NORIGEM_DOCUMENTO = 12 AND ";
    // A second payment type, so that moving the dependants of the first has a real row to go to.
    // It borrows the bank account of the existing type.
    Executar(
        "INSERT INTO TTIPOSPAGAMENTO (TDESCRICAO, NTIPO, NMODALIDADE, NCONTABANCARIA, LATIVO) "
        "SELECT 'Outro', 1, 0, NCONTABANCARIA, 1 FROM TTIPOSPAGAMENTO WHERE CHAVE = " + N(tipoPagamento_));
    // Reading the highest key finds the row just inserted only while keys grow and nothing else
    // inserts in between. The same holds for the other MAX(CHAVE) reads.
    const int outroTipo = Chave("SELECT MAX(CHAVE) FROM TTIPOSPAGAMENTO");
    // A condition tied to no document. The link's new row and its altered row both point here, so
    // they name a condition that exists and differs from the order's own.
    const int livre = Inserir("TBD_CondicaoPagamentoDocumento", {{"NQTD_PARCELAS", 1}, {"NVALORTOTAL", 5.0}});
    // Two finished returns, the first abated from the order (as an
    // abatement made while it was open left it).
    const auto devolucao = [&] {
      // Written by SQL with the finished flag already set, so no return has to be taken through
      // its own methods. Each call inserts one row and hands back its key.
      Executar("INSERT INTO TDEVOLUCOES (NCHEMPRESA, NCHCLIENTE, LDEVOLUCAO_FINALIZADA) VALUES (" + N(empresa_) +
               ", " + N(cliente_) + ", 1)");
      return Chave("SELECT MAX(CHAVE) FROM TDEVOLUCOES");
    };
    // The declarators run from left to right, so abatida is the first return and outraDevolucao
    // the second. Only the first is abated from the order; the second serves as the new parent and
    // as the move's destination.
    const int abatida = devolucao(), outraDevolucao = devolucao();
    // The order is already finished here, so a request would be refused. The row has to go in by
    // SQL.
    Executar(
        "INSERT INTO TABATIMENTO_DEVOLUCAO_DOC (NCHDEVOLUCAO, NTIPODOCORIGEM, NDOCORIGEM, NVALOR_ABATIDO) VALUES (" +
        N(abatida) + ", 12, " + N(pedido_) + ", 1)");
    // Each case gives class, key, new row, alteration and parent, in that order. An alteration
    // must differ from what is stored, for instance 0.5 against an abated 1, because an update
    // that repeats the stored values is accepted. When the register gains a table, add its case
    // here.
    return {
        {"TABATIMENTO_DEVOLUCAO_DOC",
         {"TBD_AbatimentoDevolucaoDocumento",
          Chave("SELECT CHAVE FROM TABATIMENTO_DEVOLUCAO_DOC WHERE NDOCORIGEM = " + N(pedido_)),
          json{{"NCHDEVOLUCAO", outraDevolucao},
               {"NTIPODOCORIGEM", 12},
               {"NDOCORIGEM", pedido_},
               {"NVALOR_ABATIDO", 1.0}},
          json{{"NVALOR_ABATIDO", 0.5}},
          Pendurada::Pai{"TDEVOLUCOES", abatida, outraDevolucao}}},
        {"TVENDEDORES_DOCUMENTO",
         {"TBD_VendedoresDocumento",
          Chave("SELECT CHAVE FROM TVENDEDORES_DOCUMENTO" + doPedido + "NDOCUMENTO = " + N(pedido_)),
          json{{"NORIGEM_DOCUMENTO", 12}, {"NDOCUMENTO", pedido_}, {"NCHVENDEDOR", outro_}},
          json{{"NCHVENDEDOR", outro_}},
          Pendurada::Pai{"TENTIDADES", vendedor_, outro_}}},
        {"TEXECUTORES_SERVICO",
         {"TBD_ExecutoresServicos",
          Chave("SELECT CHAVE FROM TEXECUTORES_SERVICO" + doPedido + "NCHSERVICO_DOCUMENTO = " + N(linhaServico_)),
          json{{"NORIGEM_DOCUMENTO", 12},
               {"NCHSERVICO_DOCUMENTO", linhaServico_},
               {"NCHSERVICO", servico_},
               {"NCHENTIDADE_SERVICO", outro_}},
          json{{"NCHENTIDADE_SERVICO", outro_}},
          Pendurada::Pai{"TENTIDADES", executor_, outro_}}},
        {"TINSTALADORES_ITEM_DOCUMENTO",
         {"TBD_InstaladoresItemDocumento",
          Chave("SELECT CHAVE FROM TINSTALADORES_ITEM_DOCUMENTO" + doPedido + "NCHITEM_DOCUMENTO = " + N(item_)),
          json{{"NORIGEM_DOCUMENTO", 12}, {"NCHITEM_DOCUMENTO", item_}, {"NCHINSTALADOR", outro_}},
          json{{"NCHINSTALADOR", outro_}},
          Pendurada::Pai{"TENTIDADES", instalador_, outro_}}},
        {"TCONDICAO_PAGAMENTO_DOCUMENTO",
         {"TBD_CondicaoPagamentoDocumento", condicao_, std::nullopt, json{{"NVALORTOTAL", 2.0}}, std::nullopt}},
        {"TPARCELAS_COND_PAGAMENTO_DOC",
         {"TBD_ParcelasCondicaoPagamentoDoc",
          Chave("SELECT CHAVE FROM TPARCELAS_COND_PAGAMENTO_DOC WHERE NCHCOND_PAGAMENTO_DOC = " + N(condicao_)),
          json{{"NCHCOND_PAGAMENTO_DOC", condicao_}, {"NPARCELA", 2}, {"NVALORTOTAL", 1.0}},
          json{{"NVALORTOTAL", 0.01}},
          Pendurada::Pai{"TTIPOSPAGAMENTO", tipoPagamento_, outroTipo}}},
        {"TVINCULO_DOC_COND_PAG_DOC",
         {"TBD_VinculoDocumentosCondicaoPagamentoDoc",
          Chave("SELECT CHAVE FROM TVINCULO_DOC_COND_PAG_DOC" + doPedido + "NDOCUMENTO = " + N(pedido_)),
          json{{"NORIGEM_DOCUMENTO", 12}, {"NDOCUMENTO", pedido_}, {"NCHCOND_PAGAMENTO_DOC", livre}},
          json{{"NCHCOND_PAGAMENTO_DOC", livre}},
          std::nullopt}},
    };
  }

  // GoogleTest builds a new fixture for each test, so these start at zero and SetUp fills them
  // again every time.
  int vendedor_ = 0, executor_ = 0, instalador_ = 0, outro_ = 0, servico_ = 0;
  int pedido_ = 0, item_ = 0, linhaServico_ = 0, condicao_ = 0;
};

// Every refusal carries a sentence of the system's own.
void ExpectRecusada(const RespostaRest& r, const std::string& porta) {
  // These are EXPECT checks, so one door that lets a change through is reported and the remaining
  // doors are still tried.
  EXPECT_EQ(r.status, 500) << porta << ": " << r.corpo;
  EXPECT_FALSE(r.Erro().empty()) << porta << ": " << r.corpo;
  // A failure that merely passed on a database message could also answer 500 with some text, so
  // the status and a non-empty error are not enough to prove a refusal by rule.
  kvt::teste::ExpectSemTextoDoMotor(r);
}

// Each case is tried through five doors, by two users, and only then compared with its snapshot. A
// change that any of those calls let through shows up in the row, in the table's count or in the
// audit count.
TEST_F(RegistroFechadosTest, EveryDoorRefusesTheRowsOfAFinishedOrderAndLeavesThemAsTheyWere) {
  // Built once, before any snapshot, because building the cases inserts rows.
  const std::map<std::string, Pendurada> penduradas = Penduradas();
  // The cases are built from the register itself: a table it names without
  // a case here fails the test.
  for (const std::string& tabela : core::TabelasDeDocumento()) {
    // Checked in one direction only: a registered table needs a case, but a case whose table left
    // the register is not reported.
    EXPECT_TRUE(penduradas.contains(tabela)) << tabela << " is registered but has no case";
  }
  ClienteRest comum = UsuarioComum();
  for (const auto& [tabela, p] : penduradas) {
    SCOPED_TRACE(tabela);
    // Stops the test when the lookup found no row, since refusals aimed at key 0 would prove
    // nothing.
    ASSERT_NE(p.chave, 0);
    // Three readings cover different slips: the row itself shows an alteration, the table's count
    // an insertion or deletion, and the audit count a call that was refused but still logged.
    const json antes = Linha(tabela, p.chave);
    const std::int64_t linhas = Inteiro("SELECT COUNT(*) FROM " + tabela);
    const std::int64_t auditoria = Auditoria();
    // Pointers let one loop serve both clients, and comparing the address with comum tells which
    // one the trace should name.
    for (ClienteRest* cliente : {&rest(), &comum}) {
      SCOPED_TRACE(cliente == &comum ? "ordinary user" : "master");
      // The payment condition has no new row to try: a fresh condition names no document, so
      // nothing would tie it to the finished order.
      if (p.nova) ExpectRecusada(kvt::teste::InserirRest(*cliente, p.classe, *p.nova), "insert");
      ExpectRecusada(kvt::teste::AtualizarRest(*cliente, p.classe, p.chave, p.alteracao), "update");
      ExpectRecusada(Excluir(*cliente, p.classe, p.chave), "delete");
      if (p.pai) {
        // Here the request names the parent, not the protected row. Deleting the seller's
        // dependants, for example, would take the order's TVENDEDORES_DOCUMENTO row with it.
        ExpectRecusada(Controlar(*cliente, p.pai->tabela, p.pai->chave, true, 0), "dependants deleted");
        if (p.pai->destino != 0) {
          ExpectRecusada(Controlar(*cliente, p.pai->tabela, p.pai->chave, false, p.pai->destino), "dependants moved");
        }
      }
    }
    // Compared after both users have tried, so a difference does not tell which of them caused it.
    EXPECT_EQ(Linha(tabela, p.chave), antes);
    EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM " + tabela), linhas);
    EXPECT_EQ(Auditoria(), auditoria);
  }
}

// The counterpart of the refused update: the refusal depends on a value changing, not on the row
// being sent. A client that saves a whole record it only read must not get an error.
TEST_F(RegistroFechadosTest, AWholeRowOfAFinishedOrderSavedAsItWasReadPasses) {
  const int parcela = Chave("SELECT CHAVE FROM TPARCELAS_COND_PAGAMENTO_DOC WHERE NCHCOND_PAGAMENTO_DOC = " +
                            N(condicao_));
  // The stored instalment is number 1 and worth 30, so these are its own values. The first test
  // sends 0.01 for the same column and is refused.
  const RespostaRest r = kvt::teste::AtualizarRest(rest(), "TBD_ParcelasCondicaoPagamentoDoc", parcela,
                                                   {{"NPARCELA", 1}, {"NVALORTOTAL", 30.0}});
  EXPECT_EQ(r.CorpoOuErro(), "[true]");
}

// These methods write several rows in one call, so the test compares the condition's row, a
// summary of its instalments and the number of sellers as well as the replies.
TEST_F(RegistroFechadosTest, TheBusinessMethodsThatAddToADocumentRefuseAFinishedOne) {
  ClienteRest comum = UsuarioComum();
  const json condicaoAntes = Linha("TCONDICAO_PAGAMENTO_DOCUMENTO", condicao_);
  // Count and sum in one text: the order's single instalment reads as 1/30.00, and the two sent
  // below would have made it 2/1.00. The cast fixes two decimals, so the text does not depend on
  // how a double is printed.
  const std::string parcelas = "SELECT COUNT(*) || '/' || CAST(SUM(NVALORTOTAL) AS NUMERIC(18, 2)) "
                               "FROM TPARCELAS_COND_PAGAMENTO_DOC WHERE NCHCOND_PAGAMENTO_DOC = " + N(condicao_);
  const std::string parcelasAntes = Texto(parcelas);
  const std::int64_t vendedores = Inteiro("SELECT COUNT(*) FROM TVENDEDORES_DOCUMENTO");
  const std::int64_t auditoria = Auditoria();
  // Two instalments of 0,50 due in 2030, as the attack sent them.
  auto condicao = ctx().Conexao().Query(
      "SELECT CAST(NULL AS INTEGER) NCHCONDICAO_PAGAMENTO, 0 LAVISTA, 1 NTIPO_CONDICAO, 2 NQTD_PARCELAS,"
      " CAST(1 AS DOUBLE PRECISION) NVALOR, CAST(0 AS DOUBLE PRECISION) NJUROS, CAST(0 AS DOUBLE PRECISION)"
      " NACRESCIMOS, CAST(0 AS DOUBLE PRECISION) NDESCONTO, CAST(1 AS DOUBLE PRECISION) NVALORTOTAL FROM RDB$DATABASE");
  // RDB$DATABASE holds one row, so the union yields N = 1 and N = 2. Two instalments of 0.5 add up
  // to the condition's total of 1, which keeps the request consistent in itself and leaves the
  // finished order as the ground for refusal.
  auto instalments = ctx().Conexao().Query(
      "SELECT 0 CHAVE, N NPARCELA, CAST(0.5 AS DOUBLE PRECISION) NVALOR, CAST(0 AS DOUBLE PRECISION) NJUROS,"
      " CAST(0 AS DOUBLE PRECISION) NACRESCIMOS, CAST(0 AS DOUBLE PRECISION) NDESCONTO,"
      " CAST(0.5 AS DOUBLE PRECISION) NVALORTOTAL, TIMESTAMP '2030-01-10 00:00:00' DDATA_VENCIMENTO, " +
      N(tipoPagamento_) +
      " NCHTIPO_PAGAMENTO, CAST('' AS VARCHAR(20)) TNUMERO_VOUCHER"
      " FROM (SELECT 1 N FROM RDB$DATABASE UNION ALL SELECT 2 FROM RDB$DATABASE)");
  // The body is an array of the two datasets, the condition first and its instalments second. The
  // keys and the document type travel as arguments of the call.
  const std::string corpo =
      "[" + core::KVTClientDataSetToJson(condicao) + "," + core::KVTClientDataSetToJson(instalments) + "]";
  for (ClienteRest* cliente : {&rest(), &comum}) {
    SCOPED_TRACE(cliente == &comum ? "ordinary user" : "master");
    const RespostaRest vendedor = AdicionarVendedor(*cliente, outro_);
    ExpectRecusada(vendedor, "AdicionarVendedorDocumento");
    // Checks the reason too: the sentence must say the document is already finished, so a refusal
    // on other grounds does not pass for this one.
    EXPECT_NE(vendedor.Erro().find("já foi finalizado"), std::string::npos) << vendedor.Erro();
    ExpectRecusada(cliente->Chamar("TdmServerInstaladores", "UpdateAdicionarInstaladorItemDocumento",
                                   {N(core::tdPedidoVenda), N(item_), N(outro_)}),
                   "AdicionarInstaladorItemDocumento");
    // Both names are called with the same arguments and body, so neither can be left open while
    // the other refuses.
    for (const char* metodo : {"UpdateLancarCondicaoPagtoDoc", "UpdateLancarCondicaoPagtoDocumento"}) {
      ExpectRecusada(cliente->Chamar("TdmServerFinanceiro", metodo,
                                     {N(condicao_), N(core::tdPedidoVenda), N(pedido_), "true"}, corpo),
                     metodo);
    }
    ExpectRecusada(cliente->Chamar("TdmServerPedidoVenda", "VincularCondicaoPagamento", {N(pedido_), N(condicao_)}),
                   "VincularCondicaoPagamento");
    // The statements that rewrite a condition are the server's own.
    for (const char* instrucao : {"TBD_ParcelasCondicaoPagamentoDoc.SQLLimparParcelasCondicaoDoc",
                                  "TBD_VinculoDocumentosCondicaoPagamentoDoc.SQLEfetuarVinculo"}) {
      // One set of parameters is sent to both statements; it names the order's own condition and
      // document.
      ExpectRecusada(kvt::teste::ExecutarRest(*cliente, instrucao,
                                              {{"COND_PAG_DOC", condicao_}, {"TIPODOC", 12}, {"DOCUMENTO", pedido_}}),
                     instrucao);
    }
  }
  EXPECT_EQ(Linha("TCONDICAO_PAGAMENTO_DOCUMENTO", condicao_), condicaoAntes);
  EXPECT_EQ(Texto(parcelas), parcelasAntes);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TVENDEDORES_DOCUMENTO"), vendedores);
  EXPECT_EQ(Auditoria(), auditoria);
}

// The account can be reached by its own key or through the account group it belongs to. Both ways
// must give the same sentence, naming the kind of document that posted it.
TEST_F(RegistroFechadosTest, AnAccountADocumentPostedIsRefusedByEveryDoorWithTheClassSentence) {
  ClienteRest comum = UsuarioComum();
  Executar("INSERT INTO TGRUPOCONTA (CHAVE, TDESCRICAO, TCODIGO, NTIPO, LATIVO) VALUES (9077, 'Vendas', '9', 1, 'T')");
  // Finishing the order is not relied on to set a group, so the receivable is tied to 9077 by SQL.
  // Without this the group would have no dependant and deleting its dependants would not touch the
  // account.
  Executar("UPDATE TCONTASRECEBER SET NGRUPOCONTA = 9077 WHERE NTIPODOCORIGEM = 12 AND NDOCORIGEM = " + N(pedido_));
  const int conta = Chave("SELECT MIN(CHAVE) FROM TCONTASRECEBER WHERE NTIPODOCORIGEM = 12 AND NDOCORIGEM = " +
                          N(pedido_));
  // Read after the SQL above, so only what the requests do can change it.
  const std::int64_t auditoria = Auditoria();
  for (ClienteRest* cliente : {&rest(), &comum}) {
    SCOPED_TRACE(cliente == &comum ? "ordinary user" : "master");
    // Both requests are made while the list is built, before the first reply is checked.
    for (const RespostaRest& r : {Excluir(*cliente, "TBD_ContaReceber", conta),
                                  Controlar(*cliente, "TGRUPOCONTA", 9077, true, 0)}) {
      ExpectRecusada(r, "delete");
      EXPECT_NE(r.Erro().find("originada de um documento (Pedido de venda)"), std::string::npos) << r.Erro();
    }
  }
  // The whole 30 is still receivable and the order still finished, so no refused request undid the
  // posting halfway.
  EXPECT_NEAR(Receber(pedido_), 30, 1e-9);
  EXPECT_EQ(Inteiro("SELECT LVENDA_FINALIZADA FROM TPEDIDO_VENDA WHERE CHAVE = " + N(pedido_)), 1);
  EXPECT_EQ(Auditoria(), auditoria);
}

// The test goes through a full cycle: close, try every other way to touch the closing, undo, close
// again. The last step shows that undoing frees the order, not just that the rows are gone.
TEST_F(RegistroFechadosTest, ACommissionClosingIsWrittenOnlyByItsMethodsAndStillClosesAndUndoes) {
  for (const char* tabela : {"TFECHAMENTO_COMISSAO", "TDETALHES_COMISSAO"}) {
    bool registrada = false;
    // The flag stays true once a match is found, so the order of the register does not matter.
    for (const core::TabelaEstado& t : core::TabelasEstado()) registrada = registrada || t.tabela == tabela;
    EXPECT_TRUE(registrada) << tabela;
  }
  // One detail: the finished order, with its total of 30 as the base and 1 per cent as the rate.
  auto detalhes = ctx().Conexao().Query(
      "SELECT 12 NORIGEM, " + N(pedido_) +
      " NDOCUMENTO, TIMESTAMP '2025-03-10 00:00:00' DDATA, CAST(30 AS DOUBLE PRECISION) NVALOR_BASE,"
      " CAST(1 AS DOUBLE PRECISION) NPERCENTUAL_COMISSAO FROM RDB$DATABASE");
  const std::string corpo = core::KVTClientDataSetToJson(detalhes);
  // 30 at 1 per cent gives 30 x 1 / 100 = 0.3, sent as text with a decimal comma. The call is made
  // as the master, whichever client the loop below is on.
  const auto fechar = [&] {
    return rest().Chamar("TdmServerComissao", "UpdateFecharComissao",
                         {N(empresa_), N(vendedor_), "0", N(core::tccPercentualProdutos), "30", "1", "0,3"}, corpo);
  };
  // An ASSERT, because without a closing there would be no rows for the rest of the test to aim
  // at.
  ASSERT_EQ(fechar().CorpoOuErro(), "[true]");
  const int fechamento = Chave("SELECT MAX(CHAVE) FROM TFECHAMENTO_COMISSAO");
  const int detalhe = Chave("SELECT MAX(CHAVE) FROM TDETALHES_COMISSAO");
  // Closings, details and commission payables counted in one text, so a single comparison shows a
  // row added to or taken from any of the three.
  const std::string estado =
      "SELECT (SELECT COUNT(*) FROM TFECHAMENTO_COMISSAO) || '/' || (SELECT COUNT(*) FROM TDETALHES_COMISSAO) || '/' "
      "|| (SELECT COUNT(*) FROM TCONTASPAGAR WHERE NTIPODOCORIGEM = " +
      N(core::tdComissao) + ") FROM RDB$DATABASE";
  const std::string antes = Texto(estado);
  const std::int64_t auditoria = Auditoria();
  ClienteRest comum = UsuarioComum();
  for (ClienteRest* cliente : {&rest(), &comum}) {
    SCOPED_TRACE(cliente == &comum ? "ordinary user" : "master");
    ExpectRecusada(Excluir(*cliente, "TBD_FechamentoComissao", fechamento), "closing deleted");
    ExpectRecusada(Excluir(*cliente, "TBD_DetalhesFechamentoComissao", detalhe), "detail deleted");
    ExpectRecusada(kvt::teste::InserirRest(*cliente, "TBD_DetalhesFechamentoComissao",
                                           {{"NCHFECHAMENTO_COMISSAO", fechamento},
                                            {"NORIGEM_DOCUMENTO", 12},
                                            {"NCHAVE_DOCUMENTO", pedido_},
                                            {"NVALOR_COMISSAO", 0.3}}),
                   "detail inserted");
    ExpectRecusada(kvt::teste::AtualizarRest(*cliente, "TBD_FechamentoComissao", fechamento,
                                             {{"NVALORTOTAL_COMISSAO", 0.01}}),
                   "closing updated");
    // The closing belongs to this seller, so removing or moving the seller's dependants would
    // reach it without naming it.
    ExpectRecusada(Controlar(*cliente, "TENTIDADES", vendedor_, true, 0), "closing deleted as a dependant");
    ExpectRecusada(Controlar(*cliente, "TENTIDADES", vendedor_, false, outro_), "closing moved as a dependant");
    // The very call that passed above must fail now, because the order is already in a closing.
    // Otherwise the same sale would pay commission twice.
    const RespostaRest deNovo = fechar();
    ExpectRecusada(deNovo, "closed again");
  }
  EXPECT_EQ(Texto(estado), antes);
  EXPECT_EQ(Auditoria(), auditoria);
  // Undoing the payable takes the closing with it, and the order closes again.
  ASSERT_EQ(rest()
                .Chamar("TdmServerFinanceiro", "DesfazerLancamentoFinanceiro",
                        {N(core::tdComissao), N(fechamento), "2", "true"})
                .CorpoOuErro(),
            "[true]");
  // The tables can be expected empty because this test made the only closing.
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TFECHAMENTO_COMISSAO"), 0);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TDETALHES_COMISSAO"), 0);
  ASSERT_EQ(fechar().CorpoOuErro(), "[true]");
  // One detail and not two: the undone closing left nothing behind for the new one to add to.
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TDETALHES_COMISSAO"), 1);
}

// A value that fills a column of that type ("T" reads as a set flag in a
// text flag too): what only the column's method may write there.
json ValorPreenchido(core::DataType tipo) {
  // The value must count as filled for its column, so numbers get 1 rather than 0 and dates get a
  // day/month/year text.
  switch (tipo) {
    case core::DataType::Date:
    case core::DataType::Time:
    case core::DataType::DateTime: return "10/03/2025";
    case core::DataType::Text:
    case core::DataType::Memo:
    case core::DataType::Blob: return "T";
    default: return 1;
  }
}

// Whatever each area registered (the tables whose rows record a state, and
// the state columns), the generic insert refuses it to everyone with the
// register's sentence, and writes nothing.
TEST_F(RegistroFechadosTest, EveryRegisteredStateTableAndColumnRefusesTheGenericInsert) {
  ClienteRest comum = UsuarioComum();
  // The register gives only names, so the column's type is taken from the database catalogue to
  // choose a value for it.
  const auto catalogo = ctx().Catalogo();
  const std::int64_t auditoria = Auditoria();
  // With an empty register the loops below would run no checks and the test would pass without
  // proving anything.
  ASSERT_FALSE(core::TabelasEstado().empty());
  ASSERT_FALSE(core::ColunasEstado().empty());
  for (ClienteRest* cliente : {&rest(), &comum}) {
    SCOPED_TRACE(cliente == &comum ? "ordinary user" : "master");
    for (const core::TabelaEstado& t : core::TabelasEstado()) {
      const core::ClasseTabela* classe = core::Tabelas().EncontrarPorTabela(t.tabela);
      if (classe == nullptr) continue;  // no generic door at all
      // An empty object names no column, so the refusal can only come from the table itself being
      // closed.
      const RespostaRest r = kvt::teste::InserirRest(*cliente, classe->Nome(), json::object());
      ExpectRecusada(r, t.tabela);
      // Compared whole, so both the table and the method it points the user to have to be right.
      EXPECT_EQ(r.Erro(), "Os registros da tabela " + t.tabela +
                              " só são incluídos, alterados ou excluídos pelo método " + t.metodo + ".");
    }
    for (const core::ColunaEstado& c : core::ColunasEstado()) {
      const core::ClasseTabela* classe = core::Tabelas().EncontrarPorTabela(c.tabela);
      // Stricter than for the tables above: a state column must belong to a table with a class,
      // since its rows are otherwise open to the generic insert.
      ASSERT_NE(classe, nullptr) << c.tabela;
      const core::db::ColumnInfo* coluna = catalogo->FindTable(c.tabela)->FindColumn(c.coluna);
      ASSERT_NE(coluna, nullptr) << c.tabela << "." << c.coluna;
      // One column at a time, so a refusal is about this column and cannot be owed to another one
      // in the same row.
      const RespostaRest r =
          kvt::teste::InserirRest(*cliente, classe->Nome(), json{{c.coluna, ValorPreenchido(coluna->type)}});
      ExpectRecusada(r, c.tabela + "." + c.coluna);
      // Only the start of the sentence is fixed here; text may follow the method's name.
      EXPECT_NE(
          r.Erro().find("O campo " + c.coluna + " da tabela " + c.tabela + " só é preenchido pelo método " + c.metodo),
          std::string::npos)
          << r.Erro();
    }
  }
  EXPECT_EQ(Auditoria(), auditoria);
}

// An order's receivable is its own posting's: a client's receivable naming
// the open order is refused, and finishing it posts the order's amount.
TEST_F(RegistroFechadosTest, FinishingAnOrderAlwaysPostsItsOwnReceivable) {
  ClienteRest comum = UsuarioComum();
  // A new order is needed because the one from SetUp is already finished. One table at 10 makes
  // the total, and the condition, 10.
  const int produto = ProdutoEmEstoque("Mesa", 10, 5);
  const int pedido = NovoPedido();
  ASSERT_EQ(Pedido("InserirItemPedido", {N(pedido), N(produto), "0", "1"}).status, 200);
  Condicao(pedido, 10, 1);
  for (ClienteRest* cliente : {&comum, &rest()}) {
    // The amount is far from the order's 10 on purpose: had it been accepted in place of the
    // posting, the last check would read 0.01.
    const RespostaRest falsa = kvt::teste::InserirRest(*cliente, "TBD_ContaReceber",
                                                       {{"TDESCRICAO", "Sinal"},
                                                        {"NVALOR", 0.01},
                                                        {"NVALORTOTAL", 0.01},
                                                        {"NSTATUS", 1},
                                                        {"NTIPODOCORIGEM", core::tdPedidoVenda},
                                                        {"NDOCORIGEM", pedido}});
    ExpectRecusada(falsa, "receivable naming the order");
  }
  // Nothing may name the order before it is finished, so whatever is found afterwards was posted
  // by FinalizarVenda.
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TCONTASRECEBER WHERE NTIPODOCORIGEM = 12 AND NDOCORIGEM = " + N(pedido)), 0);
  ASSERT_TRUE(Verdadeiro(Pedido("FinalizarVenda", {N(pedido)})));
  // Exactly the order's total, neither missing nor joined by a second receivable.
  EXPECT_NEAR(Receber(pedido), 10, 1e-9);
}

}  // namespace
}  // namespace kvt::commerce::testes

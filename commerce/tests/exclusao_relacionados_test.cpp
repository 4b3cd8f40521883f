// The dependants of a document's row over HTTP (ControlarExclusao): the
// lines of a finished document are neither deleted, nor moved out of it,
// nor joined by another document's line, whoever asks; what is allowed is
// written as the generic writes write it, audit row included.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "commerce/tests/pedido_venda_teste.h"
#include "core/db/catalogue.h"
#include "core/tables/registro_tabelas.h"
#include "testing/rest/cliente_rest.h"
#include "testing/rest/corrida_rest.h"
#include "testing/rest/dados_genericos_rest.h"
#include "testing/usuarios_teste.h"

namespace kvt::commerce::testes {
namespace {

using kvt::teste::ClienteRest;
using kvt::teste::RespostaRest;
using nlohmann::json;

// A kind of document: how to make one, with one line, and how to finish it
// (by its column, as its method leaves it).
struct TipoDocumento {
  // Labels the case in SCOPED_TRACE, so a failure inside the loop over the kinds tells which one
  // broke.
  const char* nome;
  // The document's own table, sent to ControlarExclusao by its database name, while criar inserts
  // through a TBD_ class name.
  const char* tabela;
  const char* tabelaLinhas;
  // The column of tabelaLinhas that holds the owning document's key. Moving a line means changing
  // this value, so the tests count, find and move lines by it.
  const char* colunaDocumento;
  // Makes a new open document without lines and returns its key; a second call makes another,
  // which gives a test its source and its destination.
  std::function<int()> criar;
  // Adds one line to the document with the given key. It returns nothing, so the tests ask LinhaDe
  // for the new line's key.
  std::function<void(int documento)> linha;
  const char* finalizar;  // an UPDATE of the document's state, ending in "WHERE CHAVE = "
};

// The tests run the same steps over each kind from Tipos(), so a new kind of document is covered
// by adding an entry there. Controlar sends the request, and Linhas and LinhaDe read the result
// straight from the database instead of trusting the reply.
class ExclusaoRelacionadosTest : public PedidoVendaTeste {
 protected:
  // The group goes in before the user that names it, and the password is set last, once the user
  // exists. The fixed key 9050 is both the group's and the user's, and the audit test searches for
  // it as NCHUSUARIO.
  ClienteRest UsuarioComum() {
    Executar("INSERT INTO TGRUPOSPERMISSOES (CHAVE, TDESCRICAO, LCONTROLE_TOTAL) VALUES (9050, 'Loja', 'F')");
    Executar(teste::SqlInserirUsuario("loja", "CHAVE, LATIVO, NCHGRUPOPERMISSOES", "9050, 'T', 9050"));
    DefinirSenha(9050, "senha-loja");
    return ClienteRest(Porta(), "loja", "senha-loja");
  }
  // Arguments travel as text, the flag as "true" or "false". The tests send excluir true with
  // destino 0 to delete the lines, and excluir false with another document's key to move them
  // there.
  RespostaRest Controlar(ClienteRest& c, const char* tabela, int chave, bool excluir, int destino) {
    return c.Chamar("TServerMethods", "ControlarExclusao", {tabela, N(chave), excluir ? "true" : "false", N(destino)});
  }
  std::int64_t Linhas(const TipoDocumento& t, int documento) {
    return Inteiro(std::string("SELECT COUNT(*) FROM ") + t.tabelaLinhas + " WHERE " + t.colunaDocumento + " = " +
                   N(documento));
  }
  // Gives the lowest line key of the document, which is the line itself while there is just one.
  // Call it after linha: without rows MIN yields null and there is no key to return.
  int LinhaDe(const TipoDocumento& t, int documento) {
    return static_cast<int>(Inteiro(std::string("SELECT MIN(CHAVE) FROM ") + t.tabelaLinhas + " WHERE " +
                                    t.colunaDocumento + " = " + N(documento)));
  }
  // Each call registers a fresh product and service for the lines to name. The lambdas copy those
  // two keys, which are locals gone by the time they run, but reach the fixture through this, so
  // the result must not outlive the test. The sales order has to stay first, because the race test
  // reuses tipos[0].
  std::vector<TipoDocumento> Tipos() {
    const int produto = NovoProduto("Parafuso");
    const int servico = Inserir("TBD_Servicos", {{"TDESCRICAO", "Montagem"}, {"NVALOR_SERVICO", 20.0}, {"LATIVO", 1}});
    return {
        {"sales order", "TPEDIDO_VENDA", "TSERVICOS_PEDIDO_VENDA", "NCHPEDIDO_VENDA",
         [=, this] {
           return Inserir("TBD_PedidosVenda", {{"NCHCLIENTE", cliente_},
                                               {"NCHEMPRESA", empresa_},
                                               {"TDESCRICAO", "Balcão"},
                                               {"DDHPEDIDO_VENDA", "10/03/2025"}});
         },
         [=, this](int d) {
           Inserir("TBD_ServicosPedidoVenda",
                   {{"NCHPEDIDO_VENDA", d}, {"NCHSERVICO", servico}, {"NQUANTIDADE", 1.0}, {"NVALOR_UNITARIO", 20.0}});
         },
         "UPDATE TPEDIDO_VENDA SET LVENDA_FINALIZADA = 1 WHERE CHAVE = "},
        {"goods receipt", "TRECEBIMENTO_PRODUTOS", "TITENS_RECEBIMENTO_PRODUTOS", "NCHRECEBIMENTO_PRODUTOS",
         [this] {
           return Inserir("TBD_RecebimentoProdutos", {{"TDESCRICAO", "Fornecedor"}, {"DDHRECEBIMENTO", "10/03/2025"}});
         },
         [=, this](int d) {
           Inserir("TBD_ItensRecebimentoProdutos", {{"NCHRECEBIMENTO_PRODUTOS", d},
                                                    {"NCHPRODUTO", produto},
                                                    {"TCODIGO_PRODUTO", "P"},
                                                    {"NCHUNIDADE_MEDIDA", unidade_},
                                                    {"NCHSUBESTOQUE", loja_},
                                                    {"NQUANTIDADE", 2.0},
                                                    {"NVALOR_UNITARIO", 5.0}});
         },
         "UPDATE TRECEBIMENTO_PRODUTOS SET LRECEBIMENTO_FINALIZADO = 1 WHERE CHAVE = "},
        {"return", "TDEVOLUCOES", "TITENS_DEVOLUCAO", "NCHDEVOLUCAO",
         [this] { return Inserir("TBD_Devolucoes", CamposDevolucao(cliente_)); },
         [=, this](int d) {
           Inserir("TBD_ItensDevolucao", {{"NCHDEVOLUCAO", d},
                                          {"NCHPRODUTO", produto},
                                          {"TCODIGO_PRODUTO", "P"},
                                          {"NVALOR_UNITARIO_VENDA", 12.5},
                                          {"NQUANTIDADE", 1.0},
                                          {"NCHUNIDADE_MEDIDA", unidade_},
                                          {"TUNIDADE_MEDIDA", "UN"},
                                          {"NCHSUBESTOQUE", loja_}});
         },
         "UPDATE TDEVOLUCOES SET LDEVOLUCAO_FINALIZADA = 1 WHERE CHAVE = "},
        {"inventory", "TINVENTARIOS_ESTOQUE", "TPRODUTOS_INVENTARIO_ESTOQUE", "NCHINVENTARIO",
         [this] {
           return Inserir(
               "TBD_Inventarios",
               {{"TDESCRICAO", "Balanço"}, {"NCHESTOQUE", estoque_}, {"DDHINICIO_INVENTARIO", "15/03/2025"}});
         },
         [=, this](int d) {
           Inserir("TBD_ProdutosInventario", {{"NCHINVENTARIO", d},
                                              {"NCHPRODUTO", produto},
                                              {"NCHUNIDADE_MEDIDA", unidade_},
                                              {"NCHSUBESTOQUE", loja_},
                                              {"NQUANTIDADE_ANTERIOR", 0.0},
                                              {"NQUANTIDADE_CONTADA", 1.0}});
         },
         "UPDATE TINVENTARIOS_ESTOQUE SET DDHTERMINO_INVENTARIO = TIMESTAMP '2025-03-16 10:00:00', "
         "NCHUSUARIO_TERMINO_INVENTARIO = 1 WHERE CHAVE = "},
    };
  }
};

// Each kind gets two documents with a line each, and one of them is finished. Three requests by
// two users make six refusals per kind, after which both lines must still be where they were.
TEST_F(ExclusaoRelacionadosTest, AFinishedDocumentsLinesAreNeitherDeletedNorMovedInOrOut) {
  ClienteRest comum = UsuarioComum();
  for (const TipoDocumento& t : Tipos()) {
    SCOPED_TRACE(t.nome);
    const int finalizado = t.criar(), aberto = t.criar();
    t.linha(finalizado);
    t.linha(aberto);
    // Finished by a direct UPDATE once its line is in place, so that there is a line to protect
    // and none of the finishing method's other effects come into play.
    Executar(t.finalizar + N(finalizado));
    // The refusal names the line and its table, not the document. For a move into the finished
    // document the line named is the open one's, since that is the line that would have moved.
    const std::string deFinalizado = "O registro " + N(LinhaDe(t, finalizado)) + " da tabela " + t.tabelaLinhas;
    const std::string deAberto = "O registro " + N(LinhaDe(t, aberto)) + " da tabela " + t.tabelaLinhas;
    struct Caso {
      const char* nome;
      int documento;
      bool excluir;
      int destino;
      std::string erro;
    };
    const Caso casos[] = {
        {"lines deleted", finalizado, true, 0, deFinalizado + " não pode ser excluído: "},
        {"lines moved out", finalizado, false, aberto, deFinalizado + " não pode ser transferido: "},
        {"line moved in", aberto, false, finalizado, deAberto + " não pode ser transferido: "},
    };
    // Counted after the setup, so that audit rows from creating the documents do not blur the
    // comparison: a refused request must add none.
    const std::int64_t auditoria = Inteiro("SELECT COUNT(*) FROM TAUDITORIAGERAL");
    for (ClienteRest* cliente : {&rest(), &comum}) {
      for (const Caso& c : casos) {
        const RespostaRest r = Controlar(*cliente, t.tabela, c.documento, c.excluir, c.destino);
        EXPECT_EQ(r.status, 500) << c.nome << ": " << r.corpo;
        EXPECT_TRUE(r.Erro().starts_with(c.erro)) << c.nome << ": " << r.Erro();
        // The stem without its last letter matches both "finalizado" and "finalizada", as the
        // word's gender changes with the kind of document.
        EXPECT_NE(r.Erro().find("finalizad"), std::string::npos) << c.nome << ": " << r.Erro();
      }
    }
    EXPECT_EQ(Linhas(t, finalizado), 1);
    EXPECT_EQ(Linhas(t, aberto), 1);
    EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TAUDITORIAGERAL"), auditoria);
  }
}

// One line is followed through a move and then a deletion, both asked by the ordinary user, with
// its audit rows counted after each step.
TEST_F(ExclusaoRelacionadosTest, AnOpenDocumentsLinesMoveAndGoWithTheirAuditRows) {
  ClienteRest comum = UsuarioComum();
  for (const TipoDocumento& t : Tipos()) {
    SCOPED_TRACE(t.nome);
    const int origem = t.criar(), destino = t.criar();
    t.linha(origem);
    const int linha = LinhaDe(t, origem);
    // Ends in "NTIPOLOG = " so that the type is appended at each use: 3 for the move, 4 for the
    // deletion. The line keeps its key when it moves, so the same filter serves both.
    const std::string auditada = std::string("SELECT COUNT(*) FROM TAUDITORIAGERAL WHERE NCHUSUARIO = 9050 AND ") +
                                 "TTABELA = '" + t.tabelaLinhas + "' AND NCHAVETABELA = " + N(linha) +
                                 " AND NTIPOLOG = ";
    // Stops the test on failure, because the deletion below acts on destino and needs the line to
    // have arrived there.
    ASSERT_EQ(Controlar(comum, t.tabela, origem, false, destino).CorpoOuErro(), "[true]");
    EXPECT_EQ(Linhas(t, origem), 0);
    EXPECT_EQ(Linhas(t, destino), 1);
    EXPECT_EQ(Inteiro(auditada + "3"), 1);
    ASSERT_EQ(Controlar(comum, t.tabela, destino, true, 0).CorpoOuErro(), "[true]");
    EXPECT_EQ(Linhas(t, destino), 0);
    EXPECT_EQ(Inteiro(auditada + "4"), 1);
  }
}

// Two documents' lines moved both ways at the same moment, as the master
// and as an ordinary user: a line of X into Y while a line of Y goes into X
// (the generic update of the line), and X's lines merged into Y while Y's
// are merged into X (ControlarExclusao). Both documents are locked in key
// order before anything is read, so every round ends as the two calls one
// after the other would: both lines moved; every line in one document,
// never swapped.
TEST_F(ExclusaoRelacionadosTest, LinesMovedBothWaysBetweenTwoDocumentsAtOnceEndAsOneAfterTheOther) {
  // Called for the user it creates; the client it returns is not needed, as the race receives
  // names and passwords.
  UsuarioComum();
  const std::vector<kvt::teste::UsuarioCorrida> usuarios{{kUsuario, kSenha}, {"loja", "senha-loja"}};
  const int outroProduto = NovoProduto("Porca");
  std::vector<TipoDocumento> tipos = Tipos();
  // An order's items too, beside its services.
  const int item = ProdutoEmEstoque("Arruela", 2, 1000);
  // The list copies criar and finalizar out of tipos[0] before push_back can move the vector's
  // storage. Items enter through InserirItemPedido, not the generic insert the other kinds use.
  tipos.push_back({"sales order's items", "TPEDIDO_VENDA", "TITENS_PEDIDO_VENDA", "NCHPEDIDO_VENDA", tipos[0].criar,
                   [&](int d) { EXPECT_EQ(Pedido("InserirItemPedido", {N(d), N(item), "0", "1"}).status, 200); },
                   tipos[0].finalizar});
  for (const TipoDocumento& t : tipos) {
    SCOPED_TRACE(t.nome);
    // The generic update is addressed by class, so the class name is looked up from the line
    // table.
    const std::string classeLinha = core::Tabelas().EncontrarPorTabela(t.tabelaLinhas)->Nome();
    // An inventory counts a product once: the second document's line names
    // another product, so that the two lines may stand in one document.
    const bool deProduto = catalogo().Get(ctx().Conexao())->FindTable(t.tabelaLinhas)->FindColumn("NCHPRODUTO");
    // Shared by reference with the lambdas below: preparar refills both arrays, and index i stands
    // for one document and its line.
    std::array<int, 2> documentos{}, linhas{};
    // Makes two new documents every time it runs, so lines moved in an earlier round cannot enter
    // the counts of the next.
    const auto preparar = [&](int) {
      for (std::size_t i = 0; i < 2; ++i) {
        documentos[i] = t.criar();
        t.linha(documentos[i]);
        linhas[i] = LinhaDe(t, documentos[i]);
      }
      // Line tables without NCHPRODUTO, such as the order's services, have no product to change
      // and are left as they are.
      if (deProduto) {
        Executar(std::string("UPDATE ") + t.tabelaLinhas + " SET NCHPRODUTO = " + N(outroProduto) +
                 " WHERE CHAVE = " + N(linhas[1]));
      }
    };
    // Comparing the body or the error text, instead of the status, makes a failed call show its
    // message.
    const auto todasCertas = [](const std::vector<RespostaRest>& respostas) {
      for (const RespostaRest& r : respostas) EXPECT_EQ(r.CorpoOuErro(), "[true]");
    };
    kvt::teste::CorridaSemEspera(
        Porta(), usuarios, 2, 30, preparar,
        [&](int cliente, int) {
          const std::size_t de = static_cast<std::size_t>(cliente % 2);
          return kvt::teste::ChamadaCorrida{
              "TServerMethods",
              "UpdateAtualizarDados",
              {N(linhas[de])},
              kvt::teste::DeltaRest(classeLinha, {{t.colunaDocumento, documentos[1 - de]}})};
        },
        [&](int, const std::vector<RespostaRest>& respostas) {
          todasCertas(respostas);
          for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(Inteiro(std::string("SELECT ") + t.colunaDocumento + " FROM " + t.tabelaLinhas +
                              " WHERE CHAVE = " + N(linhas[i])),
                      documentos[1 - i]);
          }
        });
    kvt::teste::CorridaSemEspera(
        Porta(), usuarios, 2, 30, preparar,
        [&](int cliente, int) {
          // Client 0 merges document 0 into document 1 and client 1 does the reverse, over the
          // same two keys.
          const std::size_t de = static_cast<std::size_t>(cliente % 2);
          return kvt::teste::ChamadaCorrida{
              "TServerMethods", "ControlarExclusao", {t.tabela, N(documentos[de]), "false", N(documentos[1 - de])}, ""};
        },
        [&](int, const std::vector<RespostaRest>& respostas) {
          todasCertas(respostas);
          // Here the order shows. If X goes into Y first, the counts become 0 and 2, and the
          // second call brings both lines back, giving 2 and 0. One line in each would mean that
          // both calls read before either wrote.
          const std::int64_t emX = Linhas(t, documentos[0]), emY = Linhas(t, documentos[1]);
          EXPECT_TRUE((emX == 2 && emY == 0) || (emX == 0 && emY == 2)) << emX << " and " << emY;
        });
  }
}

}  // namespace
}  // namespace kvt::commerce::testes

// The keys and marks of a document over HTTP, as a client writes them
// through the generic data API: a line names its document by a whole key
// (a number with decimals is no key), and a document's state marks move
// only through the method that changes that state.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "commerce/tests/pedido_venda_teste.h"
#include "core/db/catalogue.h"
#include "core/enums/tipos.h"
#include "core/tables/colunas_estado.h"
#include "testing/rest/cliente_rest.h"
#include "testing/rest/dados_genericos_rest.h"

namespace kvt::commerce::testes {
namespace {

using kvt::teste::ClienteRest;
using kvt::teste::RespostaRest;
using nlohmann::json;

class ColunasEstadoTest : public PedidoVendaTeste {
 protected:
  json CamposPedido() const {
    return {{"NCHCLIENTE", cliente_},
            {"NCHEMPRESA", empresa_},
            {"TDESCRICAO", "Balcão"},
            {"DDHPEDIDO_VENDA", "10/03/2025"}};
  }
  static json CamposRecebimento() { return {{"TDESCRICAO", "Fornecedor"}, {"DDHRECEBIMENTO", "10/03/2025"}}; }
  json CamposInventario() const {
    return {{"TDESCRICAO", "Balanço"}, {"NCHESTOQUE", estoque_}, {"DDHINICIO_INVENTARIO", "15/03/2025"}};
  }
};

// A document finished (here by its column, as its method leaves it) and
// one of its lines as a client inserts it, the document's key written
// exactly as `chave` says.
struct DocumentoComLinha {
  const char* nome;
  const char* tabelaLinhas;
  const char* colunaDocumento;
  std::function<int()> finalizado;
  std::function<std::string(const std::string& chave)> linha;
};

// The delta of a line whose key field holds the raw JSON text `chave`.
std::string DeltaComChave(const std::string& classe, const char* campoChave, json campos, const std::string& chave) {
  json delta = json::parse(kvt::teste::DeltaRest(classe, campos));
  delta[1][campoChave] = json::array({"@CHAVE@", 2, 0});
  std::string texto = delta.dump();
  texto.replace(texto.find("\"@CHAVE@\""), 9, chave);
  return texto;
}

TEST_F(ColunasEstadoTest, ALineWhoseDocumentKeyIsNoWholeNumberIsRefusedAndNothingIsWritten) {
  const int produto = NovoProduto("Parafuso");
  const int servico = Inserir("TBD_Servicos", {{"TDESCRICAO", "Montagem"}, {"NVALOR_SERVICO", 20.0}, {"LATIVO", 1}});
  const std::vector<DocumentoComLinha> documentos = {
      {"sales order", "TSERVICOS_PEDIDO_VENDA", "NCHPEDIDO_VENDA",
       [&] {
         const int d = Inserir("TBD_PedidosVenda", CamposPedido());
         Executar("UPDATE TPEDIDO_VENDA SET LVENDA_FINALIZADA = 1 WHERE CHAVE = " + N(d));
         return d;
       },
       [&](const std::string& chave) {
         return DeltaComChave("TBD_ServicosPedidoVenda", "NCHPEDIDO_VENDA",
                              {{"NCHSERVICO", servico}, {"NQUANTIDADE", 1.0}, {"NVALOR_UNITARIO", 20.0}}, chave);
       }},
      {"goods receipt", "TITENS_RECEBIMENTO_PRODUTOS", "NCHRECEBIMENTO_PRODUTOS",
       [&] {
         const int d = Inserir("TBD_RecebimentoProdutos", CamposRecebimento());
         Executar("UPDATE TRECEBIMENTO_PRODUTOS SET LRECEBIMENTO_FINALIZADO = 1 WHERE CHAVE = " + N(d));
         return d;
       },
       [&](const std::string& chave) {
         return DeltaComChave("TBD_ItensRecebimentoProdutos", "NCHRECEBIMENTO_PRODUTOS",
                              {{"NCHPRODUTO", produto},
                               {"TCODIGO_PRODUTO", "P"},
                               {"NCHUNIDADE_MEDIDA", unidade_},
                               {"NCHSUBESTOQUE", loja_},
                               {"NQUANTIDADE", 2.0},
                               {"NVALOR_UNITARIO", 5.0}},
                              chave);
       }},
      {"return", "TITENS_DEVOLUCAO", "NCHDEVOLUCAO",
       [&] {
         const int d = Inserir("TBD_Devolucoes", CamposDevolucao(cliente_));
         Executar("UPDATE TDEVOLUCOES SET LDEVOLUCAO_FINALIZADA = 1 WHERE CHAVE = " + N(d));
         return d;
       },
       [&](const std::string& chave) {
         return DeltaComChave("TBD_ItensDevolucao", "NCHDEVOLUCAO",
                              {{"NCHPRODUTO", produto},
                               {"TCODIGO_PRODUTO", "P"},
                               {"NVALOR_UNITARIO_VENDA", 12.5},
                               {"NQUANTIDADE", 1.0},
                               {"NCHUNIDADE_MEDIDA", unidade_},
                               {"TUNIDADE_MEDIDA", "UN"},
                               {"NCHSUBESTOQUE", loja_}},
                              chave);
       }},
      {"inventory", "TPRODUTOS_INVENTARIO_ESTOQUE", "NCHINVENTARIO",
       [&] {
         const int d = Inserir("TBD_Inventarios", CamposInventario());
         Executar(
             "UPDATE TINVENTARIOS_ESTOQUE SET DDHTERMINO_INVENTARIO = TIMESTAMP '2025-03-16 10:00:00',"
             " NCHUSUARIO_TERMINO_INVENTARIO = (SELECT MIN(CHAVE) FROM TUSUARIOS) WHERE CHAVE = " +
             N(d));
         return d;
       },
       [&](const std::string& chave) {
         return DeltaComChave("TBD_ProdutosInventario", "NCHINVENTARIO",
                              {{"NCHPRODUTO", produto},
                               {"NCHUNIDADE_MEDIDA", unidade_},
                               {"NCHSUBESTOQUE", loja_},
                               {"NQUANTIDADE_ANTERIOR", 0.0},
                               {"NQUANTIDADE_CONTADA", 1.0}},
                              chave);
       }},
  };
  for (const DocumentoComLinha& doc : documentos) {
    SCOPED_TRACE(doc.nome);
    const int documento = doc.finalizado();
    const std::string linhas = std::string("SELECT COUNT(*) FROM ") + doc.tabelaLinhas;
    const std::int64_t antes = Inteiro(linhas);
    const std::string k = N(documento);
    // What the write cannot store as a whole number is refused naming the
    // column.
    for (const std::string& chave :
         {k + ".5", std::string("true"), std::string("[]"), std::string("{}"), "\"" + k + ".0\""}) {
      SCOPED_TRACE(chave);
      const RespostaRest r = rest().Chamar("TServerMethods", "AcceptInserirDados", {}, doc.linha(chave));
      EXPECT_EQ(r.status, 500) << r.corpo;
      EXPECT_NE(r.Erro().find(std::string("do campo ") + doc.colunaDocumento + " não é um número"), std::string::npos)
          << r.Erro();
      EXPECT_EQ(Inteiro(linhas), antes);
    }
    // The same key written whole, as a number, a whole real or text, is the
    // number the write would store: it reaches the document's own check,
    // which finds it finished.
    for (const std::string& chave : {k, k + ".0", k + "e0", "\"" + k + "\""}) {
      SCOPED_TRACE(chave);
      const RespostaRest r = rest().Chamar("TServerMethods", "AcceptInserirDados", {}, doc.linha(chave));
      EXPECT_EQ(r.status, 500) << r.corpo;
      EXPECT_NE(r.Erro().find("finalizad"), std::string::npos) << r.Erro();
      EXPECT_EQ(Inteiro(linhas), antes);
    }
  }
}

// One state column of a document: how a client creates the document, a
// value the column's method would write, and the method's call.
struct CasoEstado {
  const char* classe;
  const char* tabela;
  const char* coluna;
  const char* metodo;
  json campos;
  json vazio;  // the mark of a document its method has not touched, as a client sends it
  json marca;
  json outraMarca;
  std::function<RespostaRest(int documento)> chamarMetodo;
};

TEST_F(ColunasEstadoTest, StateColumnsAreWrittenOnlyByTheirMethodsWhoeverCalls) {
  ClienteRest comum = UsuarioComum();
  const int produto = ProdutoEmEstoque("Porca", 10, 5);
  const std::vector<CasoEstado> casos = {
      {"TBD_PedidosVenda", "TPEDIDO_VENDA", "LVENDA_FINALIZADA", "FinalizarVenda", CamposPedido(), 0, 1, 2,
       [&](int d) {
         Pedido("InserirItemPedido", {N(d), N(produto), "0", "1"});
         Condicao(d, 10, 1);
         return Pedido("FinalizarVenda", {N(d)});
       }},
      {"TBD_RecebimentoProdutos", "TRECEBIMENTO_PRODUTOS", "LRECEBIMENTO_FINALIZADO", "FinalizarRecebimento",
       CamposRecebimento(), 0, 1, 2,
       [&](int d) { return rest().Chamar("TdmServerRecebimentoProdutos", "FinalizarRecebimento", {N(d)}); }},
      {"TBD_Devolucoes", "TDEVOLUCOES", "LDEVOLUCAO_FINALIZADA", "FinalizarDevolucao", CamposDevolucao(cliente_), 0, 1,
       2, [&](int d) { return rest().Chamar("TdmServerDevolucoes", "FinalizarDevolucao", {N(d)}); }},
      {"TBD_Inventarios", "TINVENTARIOS_ESTOQUE", "DDHTERMINO_INVENTARIO", "FinalizarInventario", CamposInventario(),
       nullptr, "16/03/2025", "17/03/2025",
       [&](int d) {
         return rest().Chamar("TdmServerInventario", "FinalizarInventario", {N(d), "false"});
       }},
  };
  for (const CasoEstado& c : casos) {
    SCOPED_TRACE(c.coluna);
    const std::string contar = std::string("SELECT COUNT(*) FROM ") + c.tabela;
    const auto gravado = [&](int d) { return Linha(c.tabela, d)[c.coluna]; };
    const auto com = [&](json campos, const char* coluna, const json& valor) {
      campos[coluna] = valor;
      return campos;
    };
    const std::string naAlteracao = std::string("O campo ") + c.coluna + " da tabela " + c.tabela +
                                    " só é alterado pelo método " + c.metodo +
                                    "; deixe-o fora da alteração ou envie o valor gravado.";
    const std::string naInsercao = std::string("O campo ") + c.coluna + " da tabela " + c.tabela +
                                   " só é preenchido pelo método " + c.metodo +
                                   "; deixe-o fora do registro novo ou envie-o vazio.";
    // A new row carrying the empty mark is an ordinary insert.
    const RespostaRest criado = kvt::teste::InserirRest(rest(), c.classe, com(c.campos, c.coluna, c.vazio));
    ASSERT_EQ(criado.status, 200) << criado.corpo;
    const int documento = criado.json[0].get<int>();
    const json aberto = gravado(documento);
    for (ClienteRest* cliente : {&rest(), &comum}) {
      // A new row with the mark set: refused, no row.
      const std::int64_t linhas = Inteiro(contar);
      const RespostaRest insercao = kvt::teste::InserirRest(*cliente, c.classe, com(c.campos, c.coluna, c.marca));
      EXPECT_EQ(insercao.status, 500) << insercao.corpo;
      EXPECT_EQ(insercao.Erro(), naInsercao);
      EXPECT_EQ(Inteiro(contar), linhas);
      // Setting the mark of an open document: refused, the mark unchanged.
      const RespostaRest marcar = kvt::teste::AtualizarRest(*cliente, c.classe, documento, {{c.coluna, c.marca}});
      EXPECT_EQ(marcar.status, 500) << marcar.corpo;
      EXPECT_EQ(marcar.Erro(), naAlteracao);
      EXPECT_EQ(gravado(documento), aberto);
      // The row sent back whole with a new description, the mark as the
      // client read it: accepted.
      const json inteira = com(com(c.campos, c.coluna, c.vazio), "TDESCRICAO", "Revisto");
      const RespostaRest salvar = kvt::teste::AtualizarRest(*cliente, c.classe, documento, inteira);
      EXPECT_EQ(salvar.status, 200) << salvar.corpo;
      EXPECT_EQ(Linha(c.tabela, documento)["TDESCRICAO"], "Revisto");
    }

    // The method still writes its mark.
    const RespostaRest metodo = c.chamarMetodo(documento);
    ASSERT_EQ(metodo.status, 200) << metodo.corpo;
    const json marcado = gravado(documento);
    ASSERT_NE(marcado, aberto);
    for (ClienteRest* cliente : {&rest(), &comum}) {
      // Clearing or changing the mark of a finished document: refused.
      for (const json& valor : {json(0), json(nullptr), c.outraMarca}) {
        SCOPED_TRACE(valor.dump());
        const RespostaRest r = kvt::teste::AtualizarRest(*cliente, c.classe, documento, {{c.coluna, valor}});
        EXPECT_EQ(r.status, 500) << r.corpo;
        // A flag's other mark (2) is no flag at all, and is refused as such.
        const bool naoLogico = valor == c.outraMarca && c.coluna[0] == 'L';
        EXPECT_EQ(r.Erro(), naoLogico ? "O valor '" + valor.dump() + "' do campo " + c.coluna +
                                            " não é um valor lógico: use true ou false, T ou F, S ou N, 1 ou 0."
                                      : naAlteracao);
        EXPECT_EQ(gravado(documento), marcado);
      }
      // The finished row's description sent with its mark as stored: accepted.
      const RespostaRest salvar =
          kvt::teste::AtualizarRest(*cliente, c.classe, documento, {{"TDESCRICAO", "Fechado"}, {c.coluna, marcado}});
      EXPECT_EQ(salvar.status, 200) << salvar.corpo;
      EXPECT_EQ(gravado(documento), marcado);
    }
  }
}

// A date or text state column of a row no method has touched yet, and the
// fields of a new row of its table.
struct ColunaVazia {
  const char* classe;
  const char* tabela;
  const char* coluna;
  const char* metodo;
  bool texto;
  json campos;
};

// "Empty" by the column's type: a date only by NULL, a text by NULL or an
// empty text; 0 and "0" name a moment (30/12/1899) or a text like any other
// value, and are refused, whoever writes.
TEST_F(ColunasEstadoTest, ZeroIsNoEmptyDateOrTextWhoeverWrites) {
  ClienteRest comum = UsuarioComum();
  const json nota = {{"NNUMERO", 41}, {"NCHEMPRESA", empresa_}};
  const json inutilizacao = {{"NNUMERO_INICIAL", 7}, {"NNUMERO_FINAL", 9}, {"NCHEMPRESA", empresa_}};
  const std::vector<ColunaVazia> casos = {
      {"TBD_Inventarios", "TINVENTARIOS_ESTOQUE", "DDHTERMINO_INVENTARIO", "FinalizarInventario", false,
       CamposInventario()},
      {"TBD_NotaFiscal", "TNOTA_FISCAL", "DTRANSMISSAO_ATE", "TransmitirNotaFiscal", false, nota},
      {"TBD_NotaFiscal", "TNOTA_FISCAL", "DDATA_HORA_CANCELAMENTO", "CancelarNotaFiscal", false, nota},
      {"TBD_NotaFiscal", "TNOTA_FISCAL", "TPROTOCOLO_CANCELAMENTO", "CancelarNotaFiscal", true, nota},
      {"TBD_NotaFiscal", "TNOTA_FISCAL", "MXML_CANCELAMENTO", "CancelarNotaFiscal", true, nota},
      {"TBD_InutilizacaoNumeracaoNFe", "TINUTILIZACAO_NUMERACAO_NFE", "DDATA_HORA_INUTILIZACAO",
       "InutilizarNumeracaoNFe", false, inutilizacao},
      {"TBD_InutilizacaoNumeracaoNFe", "TINUTILIZACAO_NUMERACAO_NFE", "TPROTOCOLO", "InutilizarNumeracaoNFe", true,
       inutilizacao},
  };
  for (const ColunaVazia& c : casos) {
    SCOPED_TRACE(c.coluna);
    const std::string contar = std::string("SELECT COUNT(*) FROM ") + c.tabela;
    const std::string nulas = contar + " WHERE " + c.coluna + " IS NULL";
    const auto com = [&](const json& valor) {
      json campos = c.campos;
      campos[c.coluna] = valor;
      // Each new note takes a number of its own.
      if (campos.contains("NNUMERO")) campos["NNUMERO"] = Inteiro("SELECT COALESCE(MAX(NNUMERO), 0) + 1 FROM TNOTA_FISCAL");
      return campos;
    };
    std::vector<json> vazios = {nullptr};
    if (c.texto) vazios.push_back("");
    for (ClienteRest* cliente : {&rest(), &comum}) {
      // The empty values are taken, on a new row and on an update.
      int linha = 0;
      for (const json& vazio : vazios) {
        const RespostaRest novo = kvt::teste::InserirRest(*cliente, c.classe, com(vazio));
        ASSERT_EQ(novo.status, 200) << novo.corpo;
        linha = novo.json[0].get<int>();
        EXPECT_EQ(kvt::teste::AtualizarRest(*cliente, c.classe, linha, {{c.coluna, vazio}}).CorpoOuErro(), "[true]");
      }
      const json antes = Linha(c.tabela, linha);
      for (const json& zero : {json(0), json("0")}) {
        SCOPED_TRACE(zero.dump());
        const std::int64_t linhas = Inteiro(contar);
        const RespostaRest insercao = kvt::teste::InserirRest(*cliente, c.classe, com(zero));
        EXPECT_EQ(insercao.status, 500) << insercao.corpo;
        EXPECT_EQ(insercao.Erro(), std::string("O campo ") + c.coluna + " da tabela " + c.tabela +
                                       " só é preenchido pelo método " + c.metodo +
                                       "; deixe-o fora do registro novo ou envie-o vazio.");
        EXPECT_EQ(Inteiro(contar), linhas);
        const RespostaRest alteracao = kvt::teste::AtualizarRest(*cliente, c.classe, linha, {{c.coluna, zero}});
        EXPECT_EQ(alteracao.status, 500) << alteracao.corpo;
        EXPECT_EQ(alteracao.Erro(), std::string("O campo ") + c.coluna + " da tabela " + c.tabela +
                                        " só é alterado pelo método " + c.metodo +
                                        "; deixe-o fora da alteração ou envie o valor gravado.");
        EXPECT_EQ(Linha(c.tabela, linha), antes);
      }
      EXPECT_EQ(Inteiro(nulas) + (c.texto ? Inteiro(contar + " WHERE " + c.coluna + " = ''") : 0), Inteiro(contar));
    }
  }
}

// A column holds one plain value: a JSON object or list sent for a text
// field would be stored as its JSON text (a user named {"a":1} never logs
// in again), and is refused naming the field, nothing written.
TEST_F(ColunasEstadoTest, AnObjectOrAListForATextFieldIsRefusedNamingIt) {
  ClienteRest comum = UsuarioComum();
  const int pedido = Inserir("TBD_PedidosVenda", CamposPedido());
  struct Caso {
    const char* nome;
    ClienteRest* cliente;
    const char* classe;
    const char* tabela;
    int chave;
    const char* campo;
  };
  const Caso casos[] = {
      {"the master renaming itself", &rest(), "TBD_Usuario", "TUSUARIOS", 1, "TDESCRICAO"},
      {"the master on an order", &rest(), "TBD_PedidosVenda", "TPEDIDO_VENDA", pedido, "TDESCRICAO"},
      {"an ordinary user on an order", &comum, "TBD_PedidosVenda", "TPEDIDO_VENDA", pedido, "TDESCRICAO"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const json antes = Linha(c.tabela, c.chave);
    const std::int64_t linhas = Inteiro(std::string("SELECT COUNT(*) FROM ") + c.tabela);
    for (const auto& [valor, forma] : {std::pair{json{{"a", 1}}, "um objeto"}, std::pair{json{"a", 1}, "uma lista"}}) {
      SCOPED_TRACE(valor.dump());
      const std::string mensagem = std::string("O campo ") + c.campo + " recebeu " + forma +
                                   " JSON; envie um valor simples (texto, número ou data).";
      for (const int codigo : {1, 5}) {
        json delta = json::parse(kvt::teste::DeltaRest(c.classe, {{c.campo, "x"}}));
        delta[1][c.campo] = json::array({valor, codigo, 0});
        const RespostaRest alteracao =
            c.cliente->Chamar("TServerMethods", "UpdateAtualizarDados", {std::to_string(c.chave)}, delta.dump());
        EXPECT_EQ(alteracao.status, 500) << alteracao.corpo;
        EXPECT_EQ(alteracao.Erro(), mensagem);
        const RespostaRest insercao = c.cliente->Chamar("TServerMethods", "AcceptInserirDados", {}, delta.dump());
        EXPECT_EQ(insercao.status, 500) << insercao.corpo;
        EXPECT_EQ(insercao.Erro(), mensagem);
      }
    }
    EXPECT_EQ(Linha(c.tabela, c.chave), antes);
    EXPECT_EQ(Inteiro(std::string("SELECT COUNT(*) FROM ") + c.tabela), linhas);
  }
}

// A whole order row sent back as it was read, every column included, is an
// ordinary update.
TEST_F(ColunasEstadoTest, AWholeOrderRowSentBackUnchangedIsTaken) {
  ClienteRest comum = UsuarioComum();
  const int pedido = Inserir("TBD_PedidosVenda", CamposPedido());
  const json lida = Linha("TPEDIDO_VENDA", pedido);
  for (ClienteRest* cliente : {&rest(), &comum}) {
    json inteira = lida;
    inteira.erase("CHAVE");
    EXPECT_EQ(kvt::teste::AtualizarRest(*cliente, "TBD_PedidosVenda", pedido, inteira).CorpoOuErro(), "[true]");
    EXPECT_EQ(Linha("TPEDIDO_VENDA", pedido), lida);
  }
}

// Every declared state column is a column of the real schema: a name
// misspelt in the list would guard nothing.
TEST_F(ColunasEstadoTest, EveryDeclaredStateColumnExistsInTheSchema) {
  const auto catalogo = ctx().Catalogo();
  for (const core::ColunaEstado& c : core::ColunasEstado()) {
    const core::db::TableInfo* tabela = catalogo->FindTable(c.tabela);
    ASSERT_NE(tabela, nullptr) << c.tabela;
    EXPECT_NE(tabela->FindColumn(c.coluna), nullptr) << c.tabela << "." << c.coluna;
  }
}

}  // namespace
}  // namespace kvt::commerce::testes

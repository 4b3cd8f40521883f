// A flag sent in any spelling clients use, over HTTP, by the master and an
// ordinary user: stored in the column's own form, compared with a state
// column as the flag it spells, refused naming the field when it spells
// none; and a whole row read before its document was finished is told so.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commerce/tests/pedido_venda_teste.h"
#include "testing/rest/cliente_rest.h"
#include "testing/rest/dados_genericos_rest.h"

namespace kvt::commerce::testes {
namespace {

using kvt::teste::ClienteRest;
using kvt::teste::RespostaRest;
using nlohmann::json;

class LeituraLogicaTest : public PedidoVendaTeste {
 protected:
  ClienteRest UsuarioComum() { return UsuarioDeGrupoComum(9040, "balcao"); }
  json CamposPedido() const {
    return {{"NCHCLIENTE", cliente_},
            {"NCHEMPRESA", empresa_},
            {"TDESCRICAO", "Balcão"},
            {"DDHPEDIDO_VENDA", "10/03/2025"}};
  }
  // An update whose fields are given as [value, code, size], as a client writes them.
  static RespostaRest Atualizar(ClienteRest& cliente, const std::string& classe, int chave, const json& campos) {
    return cliente.Chamar("TServerMethods", "UpdateAtualizarDados", {std::to_string(chave)},
                          json::array({json{{"ClasseServidor", classe}}, campos}).dump());
  }
  static RespostaRest InserirComo(ClienteRest& cliente, const std::string& classe, const json& campos) {
    return cliente.Chamar("TServerMethods", "AcceptInserirDados", {},
                          json::array({json{{"ClasseServidor", classe}}, campos}).dump());
  }
  int PedidoFinalizado(const std::string& descricao) {
    const int produto = ProdutoEmEstoque(descricao, 10, 5);
    json campos = CamposPedido();
    campos["TDESCRICAO"] = descricao;
    const int pedido = Inserir("TBD_PedidosVenda", campos);
    Pedido("InserirItemPedido", {N(pedido), N(produto), "0", "1"});
    Condicao(pedido, 10, 1);
    EXPECT_TRUE(Verdadeiro(Pedido("FinalizarVenda", {N(pedido)})));
    return pedido;
  }
};

struct Grafia {
  json valor;
  int codigo;
};

const std::vector<Grafia> kVerdadeiras = {{"true", 7}, {"T", 7}, {"True", 1}, {"t", 1},  {"S", 1},
                                          {"s", 7},    {"1", 1}, {1, 0},      {true, 7}, {"TRUE", 1}};
const std::vector<Grafia> kFalsas = {{"false", 7}, {"F", 7}, {"False", 1}, {"f", 1},   {"N", 1},
                                     {"n", 7},     {"0", 1}, {0, 0},       {false, 7}, {"FALSE", 1}};
const std::vector<Grafia> kInvalidas = {{"x", 1}, {"2", 1}, {2, 0}, {"verdadeiro", 7}, {"sim", 1}, {-1, 7}};

std::string Recusa(const json& valor, const char* campo) {
  const std::string texto = valor.is_string() ? valor.get<std::string>() : valor.dump();
  return "O valor '" + texto + "' do campo " + campo +
         " não é um valor lógico: use true ou false, T ou F, S ou N, 1 ou 0.";
}

// A number flag column (SMALLINT 1/0) and a text one ("T"/"F"): every
// spelling is stored in the column's form; a value that spells no flag is
// refused naming the field, the row as it was.
TEST_F(LeituraLogicaTest, EverySpellingOfAFlagIsStoredInTheColumnsForm) {
  ClienteRest comum = UsuarioComum();
  struct Coluna {
    const char* classe;
    const char* tabela;
    const char* campo;
    int chave;
    const char* verdadeiro;
    const char* falso;
  };
  const Coluna colunas[] = {
      {"TBD_Produtos", "TPRODUTOS", "LATIVO", ProdutoEmEstoque("Arruela", 1, 1), "1", "0"},
      {"TBD_CentroCusto", "TCENTROCUSTO", "LATIVO", Inserir("TBD_CentroCusto", {{"TDESCRICAO", "Loja"}}), "T", "F"},
  };
  for (const Coluna& c : colunas) {
    SCOPED_TRACE(c.tabela);
    for (ClienteRest* cliente : {&rest(), &comum}) {
      for (const auto& [grafias, esperado] : {std::pair{&kVerdadeiras, c.verdadeiro}, std::pair{&kFalsas, c.falso}}) {
        for (const Grafia& g : *grafias) {
          SCOPED_TRACE(g.valor.dump() + " " + std::to_string(g.codigo));
          const RespostaRest r = Atualizar(*cliente, c.classe, c.chave, {{c.campo, {g.valor, g.codigo, 1}}});
          EXPECT_EQ(r.CorpoOuErro(), "[true]");
          EXPECT_EQ(Linha(c.tabela, c.chave)[c.campo], esperado);
        }
      }
      for (const Grafia& g : kInvalidas) {
        SCOPED_TRACE(g.valor.dump());
        const RespostaRest r = Atualizar(*cliente, c.classe, c.chave, {{c.campo, {g.valor, g.codigo, 1}}});
        EXPECT_EQ(r.status, 500) << r.corpo;
        EXPECT_EQ(r.Erro(), Recusa(g.valor, c.campo));
        EXPECT_EQ(Linha(c.tabela, c.chave)[c.campo], c.falso);
      }
    }
  }
}

// A whole row sent back with a state column in any true spelling is the
// stored state, and the rest of the row is saved; a draft invoice's unset
// mark spelt "F" is its stored 0, not an engine's conversion error.
TEST_F(LeituraLogicaTest, AStateColumnComparesAsTheFlagItSpells) {
  ClienteRest comum = UsuarioComum();
  const int pedido = PedidoFinalizado("Porca");
  for (ClienteRest* cliente : {&rest(), &comum}) {
    for (const Grafia& g : kVerdadeiras) {
      SCOPED_TRACE(g.valor.dump());
      const std::string descricao = "Revisto " + g.valor.dump();
      const RespostaRest r =
          Atualizar(*cliente, "TBD_PedidosVenda", pedido,
                    {{"TDESCRICAO", {descricao, 1, 250}}, {"LVENDA_FINALIZADA", {g.valor, g.codigo, 0}}});
      EXPECT_EQ(r.CorpoOuErro(), "[true]");
      EXPECT_EQ(Linha("TPEDIDO_VENDA", pedido)["LVENDA_FINALIZADA"], "1");
    }
    const RespostaRest invalido = Atualizar(*cliente, "TBD_PedidosVenda", pedido,
                                            {{"TDESCRICAO", {"Outro", 1, 250}}, {"LVENDA_FINALIZADA", {"x", 1, 0}}});
    EXPECT_EQ(invalido.Erro(), Recusa("x", "LVENDA_FINALIZADA"));
  }
  const int nota = Inserir("TBD_NotaFiscal", {{"NNUMERO", 77}, {"NCHEMPRESA", empresa_}, {"LASSINADA", 0}});
  for (ClienteRest* cliente : {&rest(), &comum}) {
    for (const Grafia& g : kFalsas) {
      SCOPED_TRACE(g.valor.dump());
      const RespostaRest r = Atualizar(*cliente, "TBD_NotaFiscal", nota,
                                       {{"TDEST_NOME", {"Cliente", 1, 60}}, {"LASSINADA", {g.valor, g.codigo, 0}}});
      EXPECT_EQ(r.CorpoOuErro(), "[true]");
      EXPECT_EQ(Linha("TNOTA_FISCAL", nota)["LASSINADA"], "0");
    }
    // Set in any spelling, the mark is read as the flag and refused as a
    // state column, whatever type code it came with; the draft stays.
    const json antes = Linha("TNOTA_FISCAL", nota);
    for (const Grafia& g : kVerdadeiras) {
      for (const int codigo : {g.codigo, 0, 1}) {
        SCOPED_TRACE(g.valor.dump() + " " + std::to_string(codigo));
        const RespostaRest r = Atualizar(*cliente, "TBD_NotaFiscal", nota,
                                         {{"TDEST_NOME", {"Outro", 1, 60}}, {"LASSINADA", {g.valor, codigo, 0}}});
        EXPECT_EQ(r.Erro(),
                  "O campo LASSINADA da tabela TNOTA_FISCAL só é alterado pelo método TransmitirNotaFiscal; deixe-o "
                  "fora da alteração ou envie o valor gravado.");
        const RespostaRest nova = InserirComo(
            *cliente, "TBD_NotaFiscal",
            {{"NNUMERO", {78, 0, 0}}, {"NCHEMPRESA", {empresa_, 0, 0}}, {"LASSINADA", {g.valor, codigo, 0}}});
        EXPECT_EQ(nova.Erro(),
                  "O campo LASSINADA da tabela TNOTA_FISCAL só é preenchido pelo método TransmitirNotaFiscal; deixe-o "
                  "fora do registro novo ou envie-o vazio.");
      }
    }
    EXPECT_EQ(Linha("TNOTA_FISCAL", nota), antes);
  }
}

// An order read before a colleague finished it, saved with the empty mark
// it was read with: the client is told the order was finished since and to
// read it again, nothing written. A whole row that itself sets the mark
// still hears that only the method writes it.
TEST_F(LeituraLogicaTest, AWholeRowReadBeforeItsDocumentWasFinishedIsToldToReadItAgain) {
  ClienteRest comum = UsuarioComum();
  const int aberto = Inserir("TBD_PedidosVenda", CamposPedido());
  const int pedido = PedidoFinalizado("Parafuso");
  const json antes = Linha("TPEDIDO_VENDA", pedido);
  for (ClienteRest* cliente : {&rest(), &comum}) {
    for (const Grafia& lido : {Grafia{0, 0}, Grafia{"F", 1}, Grafia{nullptr, 0}, Grafia{false, 7}}) {
      SCOPED_TRACE(lido.valor.dump());
      // What a finished order still takes (its description), with the mark
      // as the client read it.
      const RespostaRest r =
          Atualizar(*cliente, "TBD_PedidosVenda", pedido,
                    {{"TDESCRICAO", {"Editado", 1, 250}}, {"LVENDA_FINALIZADA", {lido.valor, lido.codigo, 0}}});
      EXPECT_EQ(r.status, 500) << r.corpo;
      EXPECT_EQ(r.Erro(), "O registro " + N(pedido) +
                              " da tabela TPEDIDO_VENDA foi finalizado pelo método FinalizarVenda depois de lido; "
                              "leia-o de novo antes de alterá-lo.");
      EXPECT_EQ(Linha("TPEDIDO_VENDA", pedido), antes);
    }
    const RespostaRest marcar = Atualizar(*cliente, "TBD_PedidosVenda", aberto,
                                          {{"TDESCRICAO", {"Marcado", 1, 250}}, {"LVENDA_FINALIZADA", {"T", 1, 0}}});
    EXPECT_EQ(marcar.Erro(),
              "O campo LVENDA_FINALIZADA da tabela TPEDIDO_VENDA só é alterado pelo método FinalizarVenda; deixe-o "
              "fora da alteração ou envie o valor gravado.");
    EXPECT_EQ(Linha("TPEDIDO_VENDA", aberto)["TDESCRICAO"], "Balcão");
  }
}

// A change a finished order refuses (its date, which its posting read),
// sent with the mark as the client read it before the finish: whichever
// check refuses first, the client hears that the order was finished since
// it read it and is to read it again; sent without the mark, that the
// order is finished. Nothing is written.
TEST_F(LeituraLogicaTest, ARefusedChangeOfARowReadBeforeItsFinishIsToldToReadItAgain) {
  ClienteRest comum = UsuarioComum();
  const int pedido = PedidoFinalizado("Arruela");
  const json antes = Linha("TPEDIDO_VENDA", pedido);
  for (ClienteRest* cliente : {&rest(), &comum}) {
    SCOPED_TRACE(cliente == &comum ? "ordinary user" : "master");
    for (const Grafia& lido : {Grafia{0, 0}, Grafia{"F", 1}, Grafia{nullptr, 0}}) {
      SCOPED_TRACE(lido.valor.dump());
      const RespostaRest r =
          Atualizar(*cliente, "TBD_PedidosVenda", pedido,
                    {{"DDHPEDIDO_VENDA", {"11/03/2025", 3, 0}}, {"LVENDA_FINALIZADA", {lido.valor, lido.codigo, 0}}});
      EXPECT_EQ(r.status, 500) << r.corpo;
      EXPECT_EQ(r.Erro(), "O registro " + N(pedido) +
                              " da tabela TPEDIDO_VENDA foi finalizado pelo método FinalizarVenda depois de lido; "
                              "leia-o de novo antes de alterá-lo.");
    }
    const RespostaRest semMarca =
        Atualizar(*cliente, "TBD_PedidosVenda", pedido, {{"DDHPEDIDO_VENDA", {"11/03/2025", 3, 0}}});
    EXPECT_NE(semMarca.Erro().find("já foi finalizado"), std::string::npos) << semMarca.corpo;
    EXPECT_EQ(Linha("TPEDIDO_VENDA", pedido), antes);
  }
}

}  // namespace
}  // namespace kvt::commerce::testes

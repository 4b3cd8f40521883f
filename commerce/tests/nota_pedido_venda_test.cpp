// Invoices drawn from finished sales orders over HTTP: the client reads the
// order's items as a dataset, sends back the rows it chose, and the server
// writes the invoice from the stored order items (whatever else the rows
// say), with the fiscal data of each product, the recipient's street kind
// from the client's address and the header totals as the items' sums. A
// refused draw keeps nothing and leaves its number free; an item goes on
// one uncancelled invoice only.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "commerce/invoices/notas_fiscais.h"
#include "commerce/tests/emissao_nfe_teste.h"
#include "core/enums/tipos.h"
#include "core/json/dataset_json.h"
#include "testing/pki_teste.h"
#include "testing/rest/cliente_rest.h"
#include "testing/rest/corrida_rest.h"
#include "testing/rest/dados_genericos_rest.h"

namespace kvt::commerce::testes {
namespace {

using kvt::teste::RespostaRest;
using nlohmann::json;
using nlohmann::ordered_json;

std::string N(int v) { return std::to_string(v); }

// Ordinals of the ICMS situation (CST) and of the street kinds.
constexpr int kCST00 = 0;
constexpr int kCST20 = 2;
constexpr int kCST41 = 5;
constexpr int kCST60 = 9;
constexpr int kCST90 = 13;
constexpr int kCSOSN102 = 2;

class NotaPedidoVendaTest : public EmissaoNFeTeste {
 protected:
  void SetUp() override {
    EmissaoNFeTeste::SetUp();
    // The company issues from São Paulo in the normal regime.
    Executar(
        "UPDATE TEMPRESAS SET NREGIME = 2, TDESCRICAO = 'EMPRESA TESTE', TIE = '111222330343', TTELEFONE = "
        "'1133334444', TCEP = '01001-000', NTIPOENDERECO = 0, TLOGRADOURO = 'das Flores', TNUMERO = '100', "
        "NCHBAIRRO = 9001, NCHCIDADE = 9001, NCHESTADO = 9001, NCHPAIS = 9001 WHERE CHAVE = " +
        N(empresa_));
    cliente_ = Cliente("CLIENTE DE TESTE SA", 1, "11222333000181", 1, 3);
    Executar("INSERT INTO TBANCOS (TCODIGOBANCO, TDESCRICAO) VALUES ('001', 'Banco')");
  }

  // A client with one address of kind `tipoEndereco` (1 home, 2 business;
  // 0 none) on a street of kind `tipoLogradouro`.
  int Cliente(const std::string& nome, int tipoPessoa, const std::string& documento, int tipoEndereco,
              int tipoLogradouro) {
    const int cliente = Inserir("TBD_CadastroEntidade", {{"TDESCRICAO", nome},
                                                         {"NTIPOPESSOA", tipoPessoa},
                                                         {"TCPF_CNPJ", documento},
                                                         {"TRG_IE", "123456785016"},
                                                         {"TEMAIL", kEmailDestinatario}});
    if (tipoEndereco != 0) {
      Executar(
          "INSERT INTO TENDERECOS_ENTIDADES (NCHENTIDADE, NTIPO_ENDERECO, NTIPO_LOGRADOURO, TLOGRADOURO, TNUMERO, "
          "TCEP, NCHPAIS, NCHESTADO, NCHCIDADE, NCHBAIRRO) VALUES (" +
          N(cliente) + ", " + N(tipoEndereco) + ", " + N(tipoLogradouro) +
          ", 'Paulista', '2000', '01310-100', 9001, 9001, 9001, 9001)");
    }
    return cliente;
  }

  // A product with its NCM, its fiscal operation (outgoing CST and CSOSN)
  // and its ICMS rate in São Paulo, bought and sold at `preco`, with stock.
  int Produto(const std::string& nome, double preco, int cst, double aliquota) {
    const int produto = NovoProduto(nome, {{"TCODIGO_PRODUTO", "C-" + nome}, {"TCODIGO_BARRAS", "7891234567895"}});
    Executar("UPDATE TPRODUTOS SET NCHNCM = " + N(ncm_) + " WHERE CHAVE = " + N(produto));
    Executar("UPDATE TTABELA_PRECO_PRODUTO SET NVALOR_COMPRA = " + std::to_string(preco) +
             " WHERE NCHPRODUTO = " + N(produto));
    // One operation per situation: products of the same CST share it.
    Executar(
        "UPDATE OR INSERT INTO TOPERACOES_FISCAIS (NCHCFOP_ENTRADA, NCHCFOP_SAIDA, NORIGEM_MERCADORIA, "
        "NCST_ICMS_SAIDA, NCSOSN_SAIDA) VALUES (" +
        N(cfop_) + ", " + N(cfop_) + ", 0, " + N(cst) + ", " + N(kCSOSN102) +
        ") MATCHING (NCHCFOP_ENTRADA, NCHCFOP_SAIDA, NCST_ICMS_SAIDA, NCSOSN_SAIDA)");
    Executar("INSERT INTO TVINCULO_PRODUTOS_OP_FISCAIS (NCHPRODUTO, NCHOPERACAO_FISCAL) SELECT " + N(produto) +
             ", CHAVE FROM TOPERACOES_FISCAIS WHERE NCST_ICMS_SAIDA = " + N(cst));
    Executar(
        "INSERT INTO TALIQUOTAS_ESTADUAIS_PRODUTOS (NCHPRODUTO, NCHESTADO, NALIQUOTA_ICMS, NMVA_ICMS, "
        "NDETERMINACAO_BASE_ICMS, NDETERMINACAO_BASE_ICMS_ST) VALUES (" +
        N(produto) + ", 9001, " + std::to_string(aliquota) + ", 40, 3, 0)");
    EXPECT_EQ(Movimentar("01/03/2025", produto, loja_, core::tdRecebimento, 100).status, 200);
    return produto;
  }

  RespostaRest Pedido(const std::string& metodo, const std::vector<std::string>& args) {
    return rest().Chamar("TdmServerPedidoVenda", metodo, args);
  }

  // An open order of `cliente` whose items are (product, quantity).
  int NovoPedido(int cliente, const std::vector<std::pair<int, int>>& itens, std::vector<int>* chavesItens) {
    const int pedido = Inserir("TBD_PedidosVenda", {{"NCHCLIENTE", cliente},
                                                    {"NCHEMPRESA", empresa_},
                                                    {"TDESCRICAO", "CLIENTE DO PEDIDO"},
                                                    {"NTIPO_LOGRADOURO", 1},
                                                    {"MOBSERVACOES", "Entregar pela manhã"},
                                                    {"DDHPEDIDO_VENDA", "10/03/2025"}});
    for (const auto& [produto, quantidade] : itens) {
      const RespostaRest r = Pedido("InserirItemPedido", {N(pedido), N(produto), "0", N(quantidade)});
      EXPECT_EQ(r.status, 200) << r.corpo;
      if (chavesItens && r.status == 200) chavesItens->push_back(r.json[0].get<int>());
    }
    return pedido;
  }

  // The order finished through its module: a one-instalment payment
  // condition of its total, then FinalizarVenda.
  void Finalizar(int pedido) {
    const double total = Real("SELECT NVALOR_TOTAL FROM TPEDIDO_VENDA WHERE CHAVE = " + N(pedido));
    const std::string valor = "CAST(" + std::to_string(total) + " AS DOUBLE PRECISION)";
    const std::string zero = "CAST(0 AS DOUBLE PRECISION)";
    auto condicao = ctx().Conexao().Query(
        "SELECT CAST(NULL AS INTEGER) NCHCONDICAO_PAGAMENTO, 0 LAVISTA, 1 NTIPO_CONDICAO, 1 NQTD_PARCELAS, " + valor +
        " NVALOR, " + zero + " NJUROS, " + zero + " NACRESCIMOS, " + zero + " NDESCONTO, " + valor +
        " NVALORTOTAL FROM RDB$DATABASE");
    auto parcela = ctx().Conexao().Query(
        "SELECT 0 CHAVE, 1 NPARCELA, " + valor + " NVALOR, " + zero + " NJUROS, " + zero + " NACRESCIMOS, " + zero +
        " NDESCONTO, " + valor + " NVALORTOTAL, CAST(TIMESTAMP '2025-04-10' AS TIMESTAMP) DDATA_VENCIMENTO, " +
        N(dinheiro_) + " NCHTIPO_PAGAMENTO, CAST('' AS VARCHAR(20)) TNUMERO_VOUCHER FROM RDB$DATABASE");
    const RespostaRest lancada = rest().Chamar(
        "TdmServerFinanceiro", "UpdateLancarCondicaoPagtoDoc", {"0", N(core::tdPedidoVenda), N(pedido), "false"},
        "[" + core::KVTClientDataSetToJson(condicao) + "," + core::KVTClientDataSetToJson(parcela) + "]");
    ASSERT_EQ(lancada.status, 200) << lancada.corpo;
    ASSERT_EQ(Pedido("VincularCondicaoPagamento", {N(pedido), N(lancada.json[0].get<int>())}).status, 200);
    const RespostaRest finalizada = Pedido("FinalizarVenda", {N(pedido)});
    ASSERT_EQ(finalizada.status, 200) << finalizada.corpo;
    ASSERT_TRUE(finalizada.json[0].get<bool>());
  }

  // The order's items as the client reads them (a dataset), keeping the
  // rows of `escolhidos` (all when empty); `alterar` overwrites columns of
  // every row kept, as a client could.
  std::string ItensEscolhidos(int pedido, const std::set<int>& escolhidos, const json& alterar = json::object()) {
    const RespostaRest r =
        kvt::teste::DadosRest(rest(), "TBD_ItensPedidoVenda.SQLListaItensPedido", {{"PEDIDO", pedido}});
    EXPECT_EQ(r.status, 200) << r.corpo;
    ordered_json dados = ordered_json::parse(r.corpo);
    std::vector<std::string> colunas;
    for (const auto& [nome, tipo] : dados[0].items()) colunas.push_back(nome);
    ordered_json linhas = ordered_json::array();
    for (ordered_json linha : dados[1]) {
      for (std::size_t c = 0; c < colunas.size(); ++c) {
        if (alterar.contains(colunas[c])) linha[c] = alterar[colunas[c]];
      }
      const auto chave = std::find(colunas.begin(), colunas.end(), "CHAVE") - colunas.begin();
      if (escolhidos.empty() || escolhidos.count(linha[static_cast<std::size_t>(chave)].get<int>())) {
        linhas.push_back(linha);
      }
    }
    dados[1] = linhas;
    return dados.dump();
  }

  RespostaRest Gerar(int pedido, const std::string& itens, bool assinar = false, bool transmitir = false) {
    return rest().Chamar("TdmServerNotaFiscal", "UpdateGerarNotaFiscalPedidoVenda",
                         {N(pedido), assinar ? "true" : "false", transmitir ? "true" : "false"}, itens);
  }
  int Gerada(const RespostaRest& r) {
    EXPECT_EQ(r.status, 200) << r.corpo;
    return r.status == 200 ? r.json[0].get<int>() : 0;
  }

  // A column of a row as text ("" for NULL).
  std::string Texto(const std::string& tabela, const std::string& coluna, int chave) {
    const auto linhas = ctx().Conexao().Query("SELECT " + coluna + " FROM " + tabela + " WHERE CHAVE = " + N(chave));
    return linhas.IsEmpty() || linhas.IsNull(0, 0) ? std::string() : linhas.AsText(0, 0);
  }
  double Valor(const std::string& tabela, const std::string& coluna, int chave) {
    return Real("SELECT COALESCE(" + coluna + ", 0) FROM " + tabela + " WHERE CHAVE = " + N(chave));
  }
  int ProximoNumero() {
    return static_cast<int>(
        Inteiro("SELECT COALESCE(MAX(NNUMERO), 0) + 1 FROM TNOTA_FISCAL WHERE NCHEMPRESA = " + N(empresa_)));
  }
  // The invoice items drawn from the order item, with their invoice.
  std::int64_t ItensNotaDoItemPedido(int itemPedido) {
    return Inteiro("SELECT COUNT(*) FROM TITENS_PEDIDO_NF WHERE NCHITEM_PEDIDO = " + N(itemPedido));
  }

  int cliente_ = 0;
};

// The whole draw: header from the order, its company and its client,
// items in the order chosen with the stored quantities, prices and
// discounts (not what the rows sent say), each item's ICMS by its CST,
// and totals that are the items' sums.
TEST_F(NotaPedidoVendaTest, AnInvoiceDrawnFromAFinishedOrderStatesTheStoredSale) {
  struct Caso {
    const char* nome;
    int cst;
    double aliquota;
    double preco;
    int quantidade;
    bool icmsProprio;
  };
  const Caso casos[] = {
      {"CST 00 taxed", kCST00, 18, 10, 2, true},
      {"CST 20 reduced base", kCST20, 12, 4, 5, true},
      {"CST 90 other", kCST90, 7, 3, 1, true},
      {"CST 41 not taxed", kCST41, 18, 6, 3, false},
      {"CST 60 charged before", kCST60, 18, 8, 1, false},
  };
  std::vector<std::pair<int, int>> linhas;
  for (const Caso& c : casos) linhas.emplace_back(Produto(c.nome, c.preco, c.cst, c.aliquota), c.quantidade);
  std::vector<int> itensPedido;
  const int pedido = NovoPedido(cliente_, linhas, &itensPedido);
  ASSERT_EQ(itensPedido.size(), std::size(casos));
  ASSERT_EQ(Pedido("AplicarDescontoItem", {N(itensPedido[0]), "1", "1,5"}).status, 200);
  ASSERT_EQ(Pedido("AplicarDescontoPedido", {N(pedido), "0", "10"}).status, 200);
  Executar(
      "UPDATE TITENS_PEDIDO_VENDA SET NVALOR_FRETE = 1.25, NVALOR_SEGURO = 0.5, NVALOR_OUTROS = 0.75, "
      "MINFO_ADICIONAIS = 'Lote 7' WHERE CHAVE = " +
      N(itensPedido[1]));
  Finalizar(pedido);
  const int numero = ProximoNumero();

  // The rows sent claim other quantities and prices, and come in reverse
  // order of keys: the invoice follows the rows' order and the stored sale.
  const std::string corpo = ItensEscolhidos(pedido, {}, {{"NQUANTIDADE", 999}, {"NVALOR_UNITARIO", 0.01}});
  ordered_json invertido = ordered_json::parse(corpo);
  std::reverse(invertido[1].begin(), invertido[1].end());
  const int nota = Gerada(Gerar(pedido, invertido.dump(), true, false));
  ASSERT_NE(nota, 0);

  EXPECT_EQ(Inteiro("SELECT NNUMERO FROM TNOTA_FISCAL WHERE CHAVE = " + N(nota)), numero);
  const std::vector<std::pair<const char*, std::string>> cabecalho = {
      {"NMODELO", "55"},
      {"NSERIE", "1"},
      {"NTIPO_NOTA_FISCAL", "1"},
      {"NTIPO_EMISSAO", "0"},
      {"NFINALIDADE", "0"},
      {"TNATUREZA_OPERACAO", "VENDA MERC. ADQ.TERCEIROS"},
      {"TVERSAO_SISTEMA", "1.0.0"},
      {"TUF", "SP"},
      {"TCODIGO_UF", "35"},
      {"TCODIGO_MUNICIPIO", "3550308"},
      {"MINFO_COMPLEMENTARES", "Entregar pela manhã"},
      {"TEMIT_CNPJ", kvt::teste::PkiTeste::kCNPJEmpresa},
      {"TEMIT_NOME", "EMPRESA TESTE"},
      {"TEMIT_FANTASIA", "Parafusos Paulistas"},
      {"TEMIT_CIDADE", "São Paulo"},
      {"NEMIT_REGIME", "2"},
      {"NCHENTIDADE_DEST", N(cliente_)},
      {"TDEST_NOME", "CLIENTE DO PEDIDO"},
      {"TDEST_CPF_CNPJ", "11222333000181"},
      {"TDEST_IE", "123456785016"},
      {"TDEST_EMAIL", kEmailDestinatario},
      {"NDEST_TIPO_PESSOA", "1"},
      // The street kind is the address's (3), not the order's (1).
      {"NDEST_TIPO_LOGRADOURO", "3"},
      {"TDEST_LOGRADOURO", "Paulista"},
      {"TDEST_CEP", "01310-100"},
      {"TDEST_BAIRRO", "Centro"},
      {"TDEST_UF", "SP"},
      {"LTRANSMITIDA", ""},
  };
  for (const auto& [coluna, esperado] : cabecalho) {
    EXPECT_EQ(Texto("TNOTA_FISCAL", coluna, nota), esperado) << coluna;
  }

  // Items in the rows' order (reversed), each from its stored order item.
  const auto itens = ctx().Conexao().Query(
      "SELECT INF.CHAVE, IPN.NCHITEM_PEDIDO FROM TITENS_NOTA_FISCAL INF JOIN TITENS_PEDIDO_NF IPN ON "
      "IPN.NCHITEM_NOTA_FISCAL = INF.CHAVE WHERE INF.NCHNOTA_FISCAL = " +
      N(nota) + " ORDER BY INF.NITEM");
  ASSERT_EQ(itens.RecordCount(), std::size(casos));
  double produtos = 0, desconto = 0, total = 0, base = 0, icms = 0;
  for (std::size_t i = 0; i < std::size(casos); ++i) {
    const Caso& c = casos[std::size(casos) - 1 - i];
    SCOPED_TRACE(c.nome);
    const int item = static_cast<int>(itens.AsInteger(i, 0));
    const int itemPedido = static_cast<int>(itens.AsInteger(i, 1));
    EXPECT_EQ(itemPedido, itensPedido[std::size(casos) - 1 - i]);
    for (const char* coluna :
         {"NQUANTIDADE", "NVALOR_UNITARIO", "NVALOR_TOTAL", "NVALOR_FRETE", "NVALOR_SEGURO", "NVALOR_OUTROS"}) {
      EXPECT_DOUBLE_EQ(Valor("TITENS_NOTA_FISCAL", coluna, item), Valor("TITENS_PEDIDO_VENDA", coluna, itemPedido))
          << coluna;
    }
    EXPECT_DOUBLE_EQ(Valor("TITENS_NOTA_FISCAL", "NQUANTIDADE", item), c.quantidade);
    const double descontoPedido = Valor("TITENS_PEDIDO_VENDA", "NVALOR_DESCONTO", itemPedido) +
                                  Valor("TITENS_PEDIDO_VENDA", "NVALOR_DESCONTO_PEDIDO", itemPedido);
    EXPECT_GT(descontoPedido, 0);
    EXPECT_DOUBLE_EQ(Valor("TITENS_NOTA_FISCAL", "NVALOR_DESCONTO", item), descontoPedido);
    const double totalItem = Valor("TITENS_NOTA_FISCAL", "NVALOR_TOTAL", item);
    EXPECT_EQ(Texto("TITENS_NOTA_FISCAL", "TCST_ICMS", item), TextoCSTIcms(c.cst));
    for (const char* coluna : {"TDESCRICAO", "TCODIGO_PRODUTO", "NCHPRODUTO", "NCHUNIDADE_MEDIDA"}) {
      EXPECT_EQ(Texto("TITENS_NOTA_FISCAL", coluna, item), Texto("TITENS_PEDIDO_VENDA", coluna, itemPedido)) << coluna;
    }
    EXPECT_EQ(Texto("TITENS_NOTA_FISCAL", "TNCM", item), "73181500");
    EXPECT_EQ(Texto("TITENS_NOTA_FISCAL", "TCFOP", item), "5.102");
    EXPECT_EQ(Texto("TITENS_NOTA_FISCAL", "TUNIDADE_MEDIDA", item), "UN");
    EXPECT_EQ(Texto("TITENS_NOTA_FISCAL", "TCODIGO_BARRAS_TRIB", item), "7891234567895");
    EXPECT_DOUBLE_EQ(Valor("TITENS_NOTA_FISCAL", "NBASE_CALCULO_ICMS", item), c.icmsProprio ? totalItem : 0);
    EXPECT_NEAR(Valor("TITENS_NOTA_FISCAL", "NVALOR_ICMS", item), c.icmsProprio ? totalItem * c.aliquota / 100 : 0,
                1e-9);
    EXPECT_DOUBLE_EQ(Valor("TITENS_NOTA_FISCAL", "NALIQUOTA_ICMS", item), c.aliquota);
    produtos += c.preco * c.quantidade;
    desconto += descontoPedido;
    total += totalItem;
    if (c.icmsProprio) {
      base += totalItem;
      icms += totalItem * c.aliquota / 100;
    }
  }
  EXPECT_EQ(Texto("TITENS_NOTA_FISCAL", "MINFO_ADICIONAIS",
                  static_cast<int>(Inteiro("SELECT NCHITEM_NOTA_FISCAL FROM TITENS_PEDIDO_NF WHERE NCHITEM_PEDIDO = " +
                                           N(itensPedido[1])))),
            "Lote 7");

  // The header: the items' sums, freight, insurance and other costs too.
  EXPECT_NEAR(Valor("TNOTA_FISCAL", "NVALOR_TOTAL_PRODUTOS", nota), produtos, 1e-9);
  EXPECT_NEAR(Valor("TNOTA_FISCAL", "NVALOR_DESCONTO", nota), desconto, 1e-9);
  EXPECT_NEAR(Valor("TNOTA_FISCAL", "NVALOR_TOTAL", nota), total, 1e-9);
  EXPECT_NEAR(Valor("TNOTA_FISCAL", "NVALOR_TOTAL", nota), Valor("TPEDIDO_VENDA", "NVALOR_TOTAL", pedido), 1e-9);
  EXPECT_NEAR(Valor("TNOTA_FISCAL", "NBASE_CALCULO_ICMS", nota), base, 1e-9);
  EXPECT_NEAR(Valor("TNOTA_FISCAL", "NVALOR_ICMS", nota), icms, 1e-9);
  EXPECT_DOUBLE_EQ(Valor("TNOTA_FISCAL", "NVALOR_FRETE", nota), 1.25);
  EXPECT_DOUBLE_EQ(Valor("TNOTA_FISCAL", "NVALOR_SEGURO", nota), 0.5);
  EXPECT_DOUBLE_EQ(Valor("TNOTA_FISCAL", "NVALOR_OUTROS", nota), 0.75);
  EXPECT_DOUBLE_EQ(Valor("TNOTA_FISCAL", "NVALOR_ST", nota), 0);

  // The order now finds its invoice and no item left without one; the
  // invoice's receivables are the order's.
  const auto notas = Linhas("TBD_PedidosVenda.SQLNotasFiscaisPedido", {{"PEDIDO", pedido}});
  ASSERT_EQ(notas.size(), 1u);
  EXPECT_EQ(notas[0]["CHAVE"], nota);
  EXPECT_EQ(Linhas("TBD_PedidosVenda.SQLQtdItensPendentesNotaFiscal", {{"PEDIDO", pedido}})[0]["QTD_ITENS_SEM_NF"], 0);
  const auto financeiro = Linhas("TBD_NotaFiscal.SQLFinanceiroNF", {{"NOTA_FISCAL", nota}});
  ASSERT_EQ(financeiro.size(), 1u);
  EXPECT_NEAR(financeiro[0]["NVALOR"].get<double>(), Valor("TPEDIDO_VENDA", "NVALOR_TOTAL", pedido), 1e-6);
}

// Who the recipient is and which address it gets: a natural person has no
// state registration, a client with only a business address gets that one,
// and the Simples Nacional company writes CSOSN items without ICMS.
TEST_F(NotaPedidoVendaTest, RecipientAddressAndRegimeFollowTheClientAndTheCompany) {
  const int produto = Produto("A", 10, kCST00, 18);
  struct Caso {
    const char* nome;
    int tipoPessoa;
    const char* documento;
    int tipoEndereco;
    int regime;
    const char* ie;
    const char* situacao;  // CST in the normal regime, CSOSN in the Simples Nacional
  };
  const Caso casos[] = {
      {"natural person at home, normal regime", 0, "52998224725", 1, 2, "", "00"},
      {"business address only, Simples Nacional", 1, "11222333000262", 2, 1, "123456785016", "102"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Executar("UPDATE TEMPRESAS SET NREGIME = " + N(c.regime) + " WHERE CHAVE = " + N(empresa_));
    const int cliente = Cliente(c.nome, c.tipoPessoa, c.documento, c.tipoEndereco, 2);
    std::vector<int> itens;
    const int pedido = NovoPedido(cliente, {{produto, 2}}, &itens);
    Finalizar(pedido);
    const int nota = Gerada(Gerar(pedido, ItensEscolhidos(pedido, {})));
    ASSERT_NE(nota, 0);
    EXPECT_EQ(Texto("TNOTA_FISCAL", "TDEST_IE", nota), c.ie);
    EXPECT_EQ(Texto("TNOTA_FISCAL", "NDEST_TIPO_LOGRADOURO", nota), "2");
    EXPECT_EQ(Texto("TNOTA_FISCAL", "TDEST_CIDADE", nota), "São Paulo");
    const int item =
        static_cast<int>(Inteiro("SELECT CHAVE FROM TITENS_NOTA_FISCAL WHERE NCHNOTA_FISCAL = " + N(nota)));
    const bool normal = c.regime == 2;
    EXPECT_EQ(Texto("TITENS_NOTA_FISCAL", normal ? "TCST_ICMS" : "TCSOSN", item), c.situacao);
    EXPECT_DOUBLE_EQ(Valor("TITENS_NOTA_FISCAL", "NVALOR_ICMS", item), normal ? 20 * 0.18 : 0);
    EXPECT_DOUBLE_EQ(Valor("TNOTA_FISCAL", "NVALOR_ICMS", nota), normal ? 20 * 0.18 : 0);
    EXPECT_DOUBLE_EQ(Valor("TITENS_NOTA_FISCAL", "NMVA_ST", item), normal ? 40 : 0);
  }
}

// Refused draws: the message, nothing stored, the number still free; an
// item goes on one uncancelled invoice only.
TEST_F(NotaPedidoVendaTest, RefusedDrawsKeepNothingAndAnItemGoesOnOneInvoice) {
  const int produto = Produto("A", 10, kCST00, 18);
  std::vector<int> itens, outros;
  const int pedido = NovoPedido(cliente_, {{produto, 1}, {produto, 2}}, &itens);
  const int outro = NovoPedido(cliente_, {{produto, 3}}, &outros);
  Finalizar(pedido);
  Finalizar(outro);
  const int semEndereco = Cliente("Sem endereço", 1, "11222333000343", 0, 0);
  const int pedidoSemEndereco = NovoPedido(semEndereco, {{produto, 1}}, nullptr);
  // An item of the other order smuggled into this order's rows.
  ordered_json misturado = ordered_json::parse(ItensEscolhidos(pedido, {itens[0]}));
  misturado[1].push_back(ordered_json::parse(ItensEscolhidos(outro, {}))[1][0]);
  ordered_json semLinhas = ordered_json::parse(ItensEscolhidos(pedido, {}));
  semLinhas[1] = ordered_json::array();
  const int numero = ProximoNumero();

  struct Caso {
    const char* nome;
    RespostaRest resposta;
    std::string erro;
  };
  const Caso casos[] = {
      {"empty array", Gerar(pedido, "[]"), "Não foi possível gerar a nota fiscal porque nenhum item foi selecionado."},
      {"dataset without rows", Gerar(pedido, semLinhas.dump()),
       "Não foi possível gerar a nota fiscal porque nenhum item foi selecionado."},
      {"rows without the item key", Gerar(pedido, R"([{"NQUANTIDADE": 1}])"),
       "Os itens selecionados não informam o item do pedido de venda (CHAVE)."},
      {"unknown order", Gerar(999999, ItensEscolhidos(pedido, {})), "O Pedido de venda N° 999999 não foi encontrado."},
      {"item of another order", Gerar(pedido, misturado.dump()),
       "O item " + N(outros[0]) + " não é do pedido de venda N° " + N(pedido) + "."},
      {"unknown item", Gerar(pedido, R"([{"CHAVE": 999999}])"),
       "O item 999999 não é do pedido de venda N° " + N(pedido) + "."},
      {"client without address", Gerar(pedidoSemEndereco, ItensEscolhidos(pedidoSemEndereco, {})),
       "O endereço do cliente não foi informado."},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(c.resposta.status, 500) << c.resposta.corpo;
    EXPECT_EQ(c.resposta.Erro(), c.erro);
  }
  EXPECT_EQ(ProximoNumero(), numero);
  EXPECT_EQ(ItensNotaDoItemPedido(itens[0]), 0);

  // One item now, the other later: each goes on one invoice, and the
  // first cannot go on a second one, not even twice in one request.
  const int primeira = Gerada(Gerar(pedido, ItensEscolhidos(pedido, {itens[0]})));
  ASSERT_NE(primeira, 0);
  EXPECT_EQ(Inteiro("SELECT NNUMERO FROM TNOTA_FISCAL WHERE CHAVE = " + N(primeira)), numero);
  const std::string jaNaNota =
      "O item " + N(itens[0]) + " do pedido de venda N° " + N(pedido) + " já está na nota fiscal nº " + N(numero) + ".";
  EXPECT_EQ(Gerar(pedido, ItensEscolhidos(pedido, {})).Erro(), jaNaNota);
  EXPECT_EQ(Gerar(pedido, json::array({{{"CHAVE", itens[1]}}, {{"CHAVE", itens[1]}}}).dump()).Erro(),
            "O item " + N(itens[1]) + " do pedido de venda N° " + N(pedido) + " já está na nota fiscal nº " +
                N(numero + 1) + ".");
  EXPECT_EQ(ProximoNumero(), numero + 1);
  EXPECT_EQ(ItensNotaDoItemPedido(itens[1]), 0);
  const int segunda = Gerada(Gerar(pedido, json::array({{{"CHAVE", itens[1]}}}).dump()));
  ASSERT_NE(segunda, 0);
  EXPECT_EQ(Inteiro("SELECT NNUMERO FROM TNOTA_FISCAL WHERE CHAVE = " + N(segunda)), numero + 1);

  // Once the first invoice is cancelled its item may be invoiced again.
  Executar("UPDATE TNOTA_FISCAL SET LCANCELADA = 1 WHERE CHAVE = " + N(primeira));
  const int terceira = Gerada(Gerar(pedido, ItensEscolhidos(pedido, {itens[0]})));
  EXPECT_NE(terceira, 0);
  EXPECT_EQ(ItensNotaDoItemPedido(itens[0]), 2);
}

// A fault in the third item (a product without NCM, one without fiscal
// data) undoes the first two and the invoice: its number is free again.
TEST_F(NotaPedidoVendaTest, AFaultInALaterItemRollsTheWholeInvoiceBack) {
  const int a = Produto("A", 10, kCST00, 18);
  const int b = Produto("B", 5, kCST00, 18);
  const int semNCM = Produto("Sem NCM", 3, kCST00, 18);
  const int semFiscal = Produto("Sem fiscal", 2, kCST00, 18);
  std::vector<int> itens;
  const int pedido = NovoPedido(cliente_, {{a, 1}, {b, 1}, {semNCM, 1}, {semFiscal, 1}}, &itens);
  Finalizar(pedido);
  Executar("UPDATE TPRODUTOS SET NCHNCM = NULL WHERE CHAVE = " + N(semNCM));
  Executar("DELETE FROM TALIQUOTAS_ESTADUAIS_PRODUTOS WHERE NCHPRODUTO = " + N(semFiscal));
  const int numero = ProximoNumero();

  struct Caso {
    const char* nome;
    int terceiro;
    std::string erro;
  };
  const Caso casos[] = {
      {"no NCM", itens[2], "Não foi informado o NCM do produto " + N(semNCM) + " - Sem NCM."},
      {"no fiscal data", itens[3],
       "As informações de operações fiscais e/ou alíquotas estaduais do produto " + N(semFiscal) +
           " - Sem fiscal não foram encontradas."},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const RespostaRest r = Gerar(pedido, ItensEscolhidos(pedido, {itens[0], itens[1], c.terceiro}));
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.Erro(), c.erro);
    EXPECT_EQ(ProximoNumero(), numero);
    EXPECT_EQ(ItensNotaDoItemPedido(itens[0]), 0);
    EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TNOTA_FISCAL WHERE NNUMERO = " + N(numero)), 0);
  }
  // The first two alone make the invoice of that number.
  const int nota = Gerada(Gerar(pedido, ItensEscolhidos(pedido, {itens[0], itens[1]})));
  EXPECT_EQ(Inteiro("SELECT NNUMERO FROM TNOTA_FISCAL WHERE CHAVE = " + N(nota)), numero);
}

// Transmitting at once: a document that could never leave (a postal code
// that is not a number) is refused before any contact and keeps nothing.
TEST_F(NotaPedidoVendaTest, ADocumentThatCannotLeaveIsRefusedBeforeTheSendAndKeepsNothing) {
  const int produto = Produto("A", 10, kCST00, 18);
  std::vector<int> itens;
  const int pedido = NovoPedido(cliente_, {{produto, 2}}, &itens);
  Finalizar(pedido);
  Executar("UPDATE TENDERECOS_ENTIDADES SET TCEP = 'SEM CEP' WHERE NCHENTIDADE = " + N(cliente_));
  const int numero = ProximoNumero();
  const std::size_t pedidosAntes = autoridade_.Pedidos().size();

  const RespostaRest r = Gerar(pedido, ItensEscolhidos(pedido, {}), true, true);
  EXPECT_EQ(r.status, 500);
  EXPECT_NE(r.Erro().find("SEM CEP"), std::string::npos) << r.Erro();
  EXPECT_EQ(autoridade_.Pedidos().size(), pedidosAntes);
  EXPECT_EQ(ProximoNumero(), numero);
  EXPECT_EQ(ItensNotaDoItemPedido(itens[0]), 0);
}

// Transmitting at once: the invoice drawn, authorised by the authority,
// stored as transmitted and archived. A price in tenths of a cent still
// gives a document whose vNF is what the receivables add up to: each line
// is worth its gross value in cents.
TEST_F(NotaPedidoVendaTest, DrawnAndTransmittedAtOnceTheInvoiceIsAuthorisedAndStored) {
  const int produto = Produto("A", 10, kCST00, 18);
  const int fracionado = Produto("B", 3.3333, kCST00, 18);
  std::vector<int> itens;
  const int pedido = NovoPedido(cliente_, {{produto, 2}, {fracionado, 3}}, &itens);
  ASSERT_EQ(Pedido("AplicarDescontoPedido", {N(pedido), "0", "3,33"}).status, 200);
  Finalizar(pedido);
  const RespostaRest r = Gerar(pedido, ItensEscolhidos(pedido, {}), true, true);
  const int nota = Gerada(r);
  ASSERT_NE(nota, 0);
  EXPECT_EQ(Texto("TNOTA_FISCAL", "LTRANSMITIDA", nota), "1");
  const std::string chave = Texto("TNOTA_FISCAL", "TCHAVE_ACESSO", nota);
  ASSERT_EQ(chave.size(), 44u);
  EXPECT_NE(ArquivoXML(chave + "-nfe.xml").find("<nfeProc"), std::string::npos);
  const std::string xml = Texto("TNOTA_FISCAL", "MXML", nota);
  EXPECT_NE(xml.find("<nfeProc"), std::string::npos);
  const auto valor = [&](const std::string& marca, std::size_t desde = 0) {
    const std::size_t p = xml.find("<" + marca + ">", desde);
    return p == std::string::npos ? -1.0 : std::stod(xml.substr(p + marca.size() + 2));
  };
  // 3 x 3.3333 is 9.9999: the line is worth 10.00, the products 30.00.
  EXPECT_DOUBLE_EQ(valor("vProd", xml.find("nItem=\"2\"")), 10.00);
  EXPECT_DOUBLE_EQ(valor("vProd", xml.find("<ICMSTot>")), 30.00);
  const auto financeiro = Linhas("TBD_NotaFiscal.SQLFinanceiroNF", {{"NOTA_FISCAL", nota}});
  double receber = 0;
  for (const auto& parcela : financeiro) receber += parcela["NVALOR"].get<double>();
  EXPECT_NEAR(valor("vNF"), receber, 1e-9);
  EXPECT_NEAR(valor("vNF"), Valor("TPEDIDO_VENDA", "NVALOR_TOTAL", pedido), 1e-9);
}

// From the send on the invoice stays stored whatever came back: the
// authority failed the batch, the client is told which invoice it was, and
// that invoice keeps its number and its items, untransmitted.
TEST_F(NotaPedidoVendaTest, FromTheSendOnTheInvoiceStaysStoredWhateverCameBack) {
  const int produto = Produto("A", 10, kCST00, 18);
  std::vector<int> itens;
  const int pedido = NovoPedido(cliente_, {{produto, 2}}, &itens);
  Finalizar(pedido);
  const int numero = ProximoNumero();
  autoridade_.Programar("enviNFe", kvt::teste::AutoridadeFiscalLocal::Falha::FalhaSoap);

  const RespostaRest r = Gerar(pedido, ItensEscolhidos(pedido, {}), true, true);
  EXPECT_EQ(r.status, 500);
  EXPECT_FALSE(autoridade_.PedidosDe("enviNFe").empty());
  const int nota =
      static_cast<int>(Inteiro("SELECT COALESCE(MAX(CHAVE), 0) FROM TNOTA_FISCAL WHERE NNUMERO = " + N(numero) +
                               " AND NCHEMPRESA = " + N(empresa_)));
  ASSERT_NE(nota, 0);
  EXPECT_EQ(r.Erro().rfind("A nota fiscal de chave " + N(nota) + " foi gravada, mas não foi transmitida: ", 0), 0u)
      << r.Erro();
  EXPECT_NE(Texto("TNOTA_FISCAL", "LTRANSMITIDA", nota), "1");
  EXPECT_EQ(ItensNotaDoItemPedido(itens[0]), 1);
  EXPECT_EQ(ProximoNumero(), numero + 1);
}

// Two invoices drawn at the same moment from two orders both get their
// numbers, the next two of the series one after the other, as the master
// and as an ordinary user: each number is taken under the series' lock.
// The first pair meets a series no invoice has opened yet, which one of
// them opens while the other waits.
TEST_F(NotaPedidoVendaTest, TwoInvoicesDrawnAtOnceAreBothNumbered) {
  const int produto = Produto("A", 10, kCST00, 18);
  UsuarioDeGrupoComum(9040, "faturista");
  const int primeiro = ProximoNumero();
  std::vector<int> pedidos;
  std::vector<std::string> corpos;
  const auto preparar = [&](int) {
    pedidos.clear();
    corpos.clear();
    for (int i = 0; i < 2; ++i) {
      pedidos.push_back(NovoPedido(cliente_, {{produto, 1}}, nullptr));
      corpos.push_back(ItensEscolhidos(pedidos.back(), {}));
    }
  };
  const auto chamada = [&](int cliente, int) {
    const std::size_t i = static_cast<std::size_t>(cliente);
    return kvt::teste::ChamadaCorrida{
        "TdmServerNotaFiscal", "UpdateGerarNotaFiscalPedidoVenda", {N(pedidos[i]), "false", "false"}, corpos[i]};
  };
  const auto conferir = [&](int, const std::vector<RespostaRest>& respostas) {
    std::set<std::int64_t> numeros;
    for (const RespostaRest& r : respostas) {
      kvt::teste::ExpectSemTextoDoMotor(r);
      const int nota = Gerada(r);
      numeros.insert(Inteiro("SELECT COALESCE(MAX(NNUMERO), 0) FROM TNOTA_FISCAL WHERE CHAVE = " + N(nota)));
    }
    ASSERT_EQ(numeros.size(), 2u);
    EXPECT_EQ(*numeros.rbegin(), *numeros.begin() + 1);
    EXPECT_EQ(*numeros.rbegin(), ProximoNumero() - 1);
  };
  kvt::teste::CorridaRest(Porta(), kUsuario, kSenha, 2, 1, preparar, chamada, conferir);
  kvt::teste::CorridaSemEspera(Porta(), {{kUsuario, kSenha}, {"faturista", "senha-faturista"}}, 2, 15, preparar,
                               chamada, conferir);
  // 31 rounds of two invoices, numbered without a gap.
  EXPECT_EQ(
      Inteiro("SELECT COUNT(*) FROM TNOTA_FISCAL WHERE NCHEMPRESA = " + N(empresa_) + " AND NNUMERO >= " + N(primeiro)),
      62);
  EXPECT_EQ(ProximoNumero(), primeiro + 62);
}

// Items written into one invoice at the same moment through the generic
// insert each take their own item number, under the invoice's lock.
TEST_F(NotaPedidoVendaTest, ItemsAddedAtOnceToOneInvoiceTakeTheirOwnNumbers) {
  const int produto = Produto("A", 10, kCST00, 18);
  std::vector<int> itens;
  const int pedido = NovoPedido(cliente_, {{produto, 1}}, &itens);
  const int nota = Gerada(Gerar(pedido, ItensEscolhidos(pedido, {})));
  ASSERT_NE(nota, 0);
  const json campos = {{"NCHNOTA_FISCAL", nota}, {"NCHPRODUTO", produto},         {"TDESCRICAO", "A"},
                       {"NQUANTIDADE", 1},       {"NVALOR_UNITARIO", 10},         {"NVALOR_TOTAL", 10},
                       {"NCHCFOP", cfop_},       {"NCHUNIDADE_MEDIDA", unidade_}, {"NCHUNIDADE_TRIB", unidade_}};
  kvt::teste::CorridaSemEspera(
      Porta(), {{kUsuario, kSenha}}, 4, 3, [](int) {},
      [&](int, int) {
        return kvt::teste::ChamadaCorrida{
            "TServerMethods", "AcceptInserirDados", {}, kvt::teste::DeltaRest("TBD_ItensNotaFiscal", campos)};
      },
      [&](int rodada, const std::vector<RespostaRest>& respostas) {
        for (const RespostaRest& r : respostas) ASSERT_EQ(r.status, 200) << r.corpo;
        EXPECT_EQ(Inteiro("SELECT COUNT(DISTINCT NITEM) FROM TITENS_NOTA_FISCAL WHERE NCHNOTA_FISCAL = " + N(nota)),
                  1 + 4 * (rodada + 1));
      });
}

}  // namespace
}  // namespace kvt::commerce::testes

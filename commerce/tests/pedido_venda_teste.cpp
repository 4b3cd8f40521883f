/*
 * Lays down the data a sales-order test needs and offers the steps such a test repeats. SetUp
 * stores a client and a payment type, and their keys, kept in cliente_ and tipoPagamento_, feed
 * NovoPedido and Condicao, so it has to run before either. Payment conditions travel as HTTP
 * calls, while fixed rows are written, and results read back, by direct SQL. Helpers check the
 * HTTP status with non-fatal expectations, so a test goes on after a failed step with a fallback
 * value.
 */
#include "commerce/tests/pedido_venda_teste.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "core/enums/tipos.h"
#include "core/json/dataset_json.h"
#include "testing/usuarios_teste.h"

namespace kvt::commerce::testes {

using kvt::teste::RespostaRest;
using nlohmann::json;

std::string N(int v) { return std::to_string(v); }

// Formats with four decimals, then swaps the point for a comma: 2.5 becomes "2.5000" and then
// "2,5000". This needs a C locale that writes a point, because replace throws when find returns
// npos.
std::string D(double v) {
  char texto[64];
  std::snprintf(texto, sizeof texto, "%.4f", v);
  std::string s = texto;
  s.replace(s.find('.'), 1, ",");
  return s;
}

void PedidoVendaTeste::SetUp() {
  ComercioServidorTeste::SetUp();
  cliente_ = static_cast<int>(Inserir("TBD_CadastroEntidade", {{"TDESCRICAO", "Cliente"}}));
  // One payment type for the instalments.
  Executar("INSERT INTO TBANCOS (TCODIGOBANCO, TDESCRICAO) VALUES ('001', 'Banco')");
  // The bank, the account and the payment type form a chain in which each insert takes the highest
  // key of the table before it, so the three statements must keep this order. Over an empty table
  // MAX would still give one row, with a NULL link.
  Executar(
      "INSERT INTO TCONTABANCARIA (TDESCRICAO, TAGENCIA, TCC, LATIVA, NBANCO) "
      "SELECT 'Caixa', '1', '2', 'T', MAX(CHAVE) FROM TBANCOS");
  Executar(
      "INSERT INTO TTIPOSPAGAMENTO (TDESCRICAO, NTIPO, NMODALIDADE, NCONTABANCARIA, LATIVO) "
      "SELECT 'Dinheiro', 1, 0, MAX(CHAVE), 1 FROM TCONTABANCARIA");
  tipoPagamento_ = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TTIPOSPAGAMENTO"));
}

RespostaRest PedidoVendaTeste::Pedido(const std::string& metodo, const std::vector<std::string>& args) {
  return rest().Chamar("TdmServerPedidoVenda", metodo, args);
}

int PedidoVendaTeste::NovoPedido() {
  return Inserir("TBD_PedidosVenda", {{"NCHCLIENTE", cliente_},
                                      {"NCHEMPRESA", empresa_},
                                      {"TDESCRICAO", "Balcão"},
                                      {"DDHPEDIDO_VENDA", "10/03/2025"}});
}

int PedidoVendaTeste::ProdutoEmEstoque(const std::string& nome, double preco, double quantidade) {
  const int produto = NovoProduto(nome, {{"TCODIGO_BARRAS", "789" + nome}});
  // There is no filter by price table, so the purchase price goes into every link row the product
  // already has. That is why the product is created first.
  Executar("UPDATE TTABELA_PRECO_PRODUTO SET NVALOR_COMPRA = " + std::to_string(preco) +
           " WHERE NCHPRODUTO = " + N(produto));
  EXPECT_EQ(Movimentar("01/03/2025", produto, loja_, core::tdRecebimento, quantidade).status, 200);
  return produto;
}

// A missing row gives an empty object, whereas a NULL column is present under its name as a JSON
// null, so a test can tell the two apart.
json PedidoVendaTeste::Linha(const std::string& tabela, int chave) {
  const auto rows = ctx().Conexao().Query("SELECT * FROM " + tabela + " WHERE CHAVE = " + N(chave));
  json linha = json::object();
  if (rows.IsEmpty()) return linha;
  for (std::size_t c = 0; c < rows.FieldCount(); ++c) {
    const core::Value v = rows.GetValue(0, c);
    linha[rows.Field(c).name] = v.IsNull() ? json() : json(v.AsText());
  }
  return linha;
}

double PedidoVendaTeste::Valor(const std::string& tabela, const std::string& coluna, int chave) {
  return Real("SELECT COALESCE(" + coluna + ", 0) FROM " + tabela + " WHERE CHAVE = " + N(chave));
}

// Builds the condition and its instalments as two typed result sets, so the JSON sent carries real
// column types. For 90 in 3 instalments each is 30, due 30, 60 and 90 days after 10 March 2025,
// the date NovoPedido uses: 9 April, 9 May and 8 June. parcelas must be at least 1, since with 0
// the instalment query would be empty text.
int PedidoVendaTeste::Condicao(int pedido, double valor, int parcelas) {
  std::string linhas;
  for (int i = 1; i <= parcelas; ++i) {
    const std::string v = "CAST(" + std::to_string(valor / parcelas) + " AS DOUBLE PRECISION)";
    linhas += (i == 1 ? "" : " UNION ALL ") + std::string("SELECT 0 CHAVE, ") + N(i) + " NPARCELA, " + v +
              " NVALOR, CAST(0 AS DOUBLE PRECISION) NJUROS, CAST(0 AS DOUBLE PRECISION) NACRESCIMOS,"
              " CAST(0 AS DOUBLE PRECISION) NDESCONTO, " +
              v + " NVALORTOTAL, CAST(DATEADD(" + N(30 * i) + " DAY TO TIMESTAMP '2025-03-10') AS TIMESTAMP) " +
              "DDATA_VENCIMENTO, " + N(tipoPagamento_) +
              " NCHTIPO_PAGAMENTO, CAST('' AS VARCHAR(20)) TNUMERO_VOUCHER FROM RDB$DATABASE";
  }
  const std::string total = "CAST(" + std::to_string(valor) + " AS DOUBLE PRECISION)";
  auto condicao =
      ctx().Conexao().Query("SELECT CAST(NULL AS INTEGER) NCHCONDICAO_PAGAMENTO, 0 LAVISTA, 1 NTIPO_CONDICAO, " +
                            N(parcelas) + " NQTD_PARCELAS, " + total +
                            " NVALOR, CAST(0 AS DOUBLE PRECISION) NJUROS, CAST(0 AS DOUBLE PRECISION) NACRESCIMOS,"
                            " CAST(0 AS DOUBLE PRECISION) NDESCONTO, " +
                            total + " NVALORTOTAL FROM RDB$DATABASE");
  auto instalments = ctx().Conexao().Query(linhas);
  const RespostaRest r = rest().Chamar(
      "TdmServerFinanceiro", "UpdateLancarCondicaoPagtoDoc", {"0", N(core::tdPedidoVenda), N(pedido), "false"},
      "[" + core::KVTClientDataSetToJson(condicao) + "," + core::KVTClientDataSetToJson(instalments) + "]");
  EXPECT_EQ(r.status, 200) << r.corpo;
  // The expectation above does not stop the function, so the status is tested again before the
  // body is read; 0 stands for a failed call.
  return r.status == 200 ? r.json[0].get<int>() : 0;
}

double PedidoVendaTeste::Receber(int pedido) {
  return Real("SELECT COALESCE(SUM(NVALORTOTAL), 0) FROM TCONTASRECEBER WHERE NTIPODOCORIGEM = 12 AND NDOCORIGEM = " +
              N(pedido));
}

// A failed call returns false but has already recorded a failure, so a test that expects false
// cannot pass on an error reply.
bool PedidoVendaTeste::Verdadeiro(const RespostaRest& r) {
  EXPECT_EQ(r.status, 200) << r.corpo;
  return r.status == 200 && r.json[0].get<bool>();
}

// The user row points at group 9030, so the group goes in first, and the password is set before
// the client that logs in with it is built. The keys are fixed, so a second call on the same
// database would insert them again.
kvt::teste::ClienteRest PedidoVendaTeste::UsuarioComum() {
  Executar("INSERT INTO TGRUPOSPERMISSOES (CHAVE, TDESCRICAO, LCONTROLE_TOTAL) VALUES (9030, 'Balcão', 'F')");
  Executar(teste::SqlInserirUsuario("balcao", "CHAVE, LATIVO, NCHGRUPOPERMISSOES", "9030, 'T', 9030"));
  DefinirSenha(9030, "senha-balcao");
  return kvt::teste::ClienteRest(Porta(), "balcao", "senha-balcao");
}

}  // namespace kvt::commerce::testes

/*
 * Fills the database with the rows an NF-e is assembled from. SetUp stores the shared reference
 * data and keeps the generated keys in the fixture's fields, and the helpers combine those keys
 * into invoices, items and receivables. A test calls NovaNota, then NovoItem with the invoice's
 * key, then NovaConta with the item's key. Several statements find the row just inserted through
 * MAX(CHAVE), so their order matters and nothing else may insert into those tables in between.
 */
#include "commerce/tests/nota_fiscal_teste.h"

#include <string>

namespace kvt::commerce::testes {

using nlohmann::json;

void NotaFiscalTeste::SetUp() {
  // The base goes first: the company, the unit and the SQL helpers used below are inherited from
  // it.
  ComercioServidorTeste::SetUp();
  // The places have fixed keys in the 9001 range, so that later statements and the invoice
  // defaults can name them directly. They go from country to district, each row naming the ones
  // before it.
  Executar("INSERT INTO TPAISES (CHAVE, TDESCRICAO, TCODIGOBACEN) VALUES (9001, 'BRASIL', '1058')");
  Executar(
      "INSERT INTO TESTADOS (CHAVE, TDESCRICAO, TSIGLA, NCHPAIS, TCODIGOIBGE) VALUES (9001, 'São Paulo', 'SP', "
      "9001, '35')");
  Executar(
      "INSERT INTO TCIDADES (CHAVE, TDESCRICAO, NCHESTADO, NCHPAIS, TCODIGOIBGE) VALUES (9001, 'São Paulo', 9001, "
      "9001, '3550308')");
  // A city without its IBGE code: the invoice keeps the code it was given.
  Executar(
      "INSERT INTO TCIDADES (CHAVE, TDESCRICAO, NCHESTADO, NCHPAIS, TCODIGOIBGE) VALUES (9002, 'Osasco', 9001, "
      "9001, '')");
  Executar(
      "INSERT INTO TBAIRROS (CHAVE, TDESCRICAO, NCHCIDADE, NCHESTADO, NCHPAIS) VALUES (9001, 'Centro', 9001, 9001, "
      "9001)");
  ncm_ = Inserir("TBD_NCM", {{"TNCM", "73181500"}, {"TDESCRICAO", "Parafusos"}});
  // The CFOP is looked up, not inserted, so the database must already hold 5.102. MIN settles on
  // one row should there be several.
  cfop_ = static_cast<int>(Inteiro("SELECT MIN(CHAVE) FROM TCFOP WHERE TCFOP = '5.102'"));
  produto_ = NovoProduto("Parafuso", {{"TCODIGO_PRODUTO", "P-1"}});
  Executar("UPDATE TPRODUTOS SET NCHNCM = " + std::to_string(ncm_) + " WHERE CHAVE = " + std::to_string(produto_));

  // An aggregate without GROUP BY returns one row even from an empty TBANCOS, so the SELECT still
  // supplies an account, with NBANCO NULL.
  Executar(
      "INSERT INTO TCONTABANCARIA (TDESCRICAO, TAGENCIA, TCC, LATIVA, NBANCO) "
      "SELECT 'Caixa', '1', '2', 'T', MAX(CHAVE) FROM TBANCOS");
  // Needs the account above, which TipoPagamento links to. Modality 0 is written to the NF-e as
  // payment 01, and 2 as a card.
  dinheiro_ = TipoPagamento("Dinheiro", 0);
  cartao_ = TipoPagamento("Cartão", 2);
  // Stored right before the operator, which takes the newest entity as its supplier.
  Executar("INSERT INTO TENTIDADES (TDESCRICAO, TCPF_CNPJ) VALUES ('Operadora', '11.444.777/0001-61')");
  // A credit operator: LDEBITO 0 gives payment code 03 and NBANDEIRA 2 gives brand 02 in the NF-e.
  Executar(
      "INSERT INTO TOPERADORAS_CARTAO (TDESCRICAO, LATIVO, LDEBITO, NBANDEIRA, NCHFORNECEDOR) "
      "SELECT 'Master crédito', 1, 0, 2, MAX(CHAVE) FROM TENTIDADES");
  operadora_ = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TOPERADORAS_CARTAO"));
}

// Adds an active payment type on the newest bank account and returns its key. The name goes into
// the SQL text as it is, so it must not contain an apostrophe.
int NotaFiscalTeste::TipoPagamento(const char* nome, int modalidade) {
  Executar(std::string("INSERT INTO TTIPOSPAGAMENTO (TDESCRICAO, NTIPO, NMODALIDADE, NCONTABANCARIA, LATIVO) "
                       "SELECT '") +
           nome + "', 1, " + std::to_string(modalidade) + ", MAX(CHAVE), 1 FROM TCONTABANCARIA");
  return static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TTIPOSPAGAMENTO"));
}

int NotaFiscalTeste::NovaNota(int numero, const json& campos) {
  // The invoice type is not among the defaults, so the assembly meets a NULL there and has to fall
  // back to tnSaida. Regime 2 is the normal one, which makes the items use their CST.
  json nota = {{"NCHEMPRESA", empresa_},
               {"NMODELO", 55},
               {"NSERIE", 1},
               {"NNUMERO", numero},
               {"NTIPO_EMISSAO", 0},
               {"NFINALIDADE", 0},
               {"NINDICADOR_PAGAMENTO", 0},
               {"TNATUREZA_OPERACAO", "VENDA DE MERCADORIA"},
               {"TEMIT_CNPJ", "11222333000181"},
               {"TEMIT_IE", "111222333444"},
               {"TEMIT_NOME", "EMPRESA DE TESTE LTDA"},
               {"TEMIT_TELEFONE", "1133334444"},
               {"TEMIT_CEP", "01001-000"},
               {"NEMIT_TIPO_LOGRADOURO", 0},
               {"TEMIT_LOGRADOURO", "das Flores"},
               {"TEMIT_NUMERO", "100"},
               {"NCHBAIRRO_EMIT", 9001},
               {"NCHCIDADE_EMIT", 9001},
               {"NCHESTADO_EMIT", 9001},
               {"NCHPAIS_EMIT", 9001},
               {"NEMIT_REGIME", 2},
               {"TDEST_CPF_CNPJ", "11444777000161"},
               {"TDEST_IE", ""},
               {"TDEST_NOME", "CLIENTE DE TESTE SA"},
               {"TDEST_CEP", "01310-100"},
               {"NDEST_TIPO_LOGRADOURO", 1},
               {"TDEST_LOGRADOURO", "Paulista"},
               {"TDEST_NUMERO", "2000"},
               {"NCHBAIRRO_DEST", 9001},
               {"NCHCIDADE_DEST", 9001},
               {"NCHESTADO_DEST", 9001},
               {"NCHPAIS_DEST", 9001},
               {"NDEST_TIPO_PESSOA", "1"}};
  // Runs after the defaults, so a column given by the caller wins and an unknown one is added.
  for (const auto& [k, v] : campos.items()) nota[k] = v;
  return Inserir("TBD_NotaFiscal", nota);
}

int NotaFiscalTeste::NovoItem(int nota, const json& campos) {
  // Both NCST_ICMS and NCSOSN are filled, which leaves the choice to the invoice's regime. The tax
  // figures belong together: 3 × 2.50 = 7.50 as base, and 18% of it is 1.35.
  json item = {{"NCHNOTA_FISCAL", nota},
               {"NCHPRODUTO", produto_},
               {"TCODIGO_PRODUTO", "P-1"},
               {"TDESCRICAO", "Parafuso"},
               {"TCODIGO_BARRAS", "7891234567895"},
               {"NCHNCM", ncm_},
               {"NCHUNIDADE_MEDIDA", unidade_},
               {"NCHUNIDADE_TRIB", unidade_},
               {"NQUANTIDADE", 3.0},
               {"NVALOR_UNITARIO", 2.5},
               {"NVALOR_FRETE", 0.125},
               {"NCHCFOP", cfop_},
               {"NCST_ICMS", 0},
               {"NCSOSN", 2},
               {"NORIGEM_MERCADORIA", 0},
               {"NDETERMINACAO_BASE_ICMS", 3},
               {"NDETERMINACAO_BASE_ICMS_ST", 0},
               {"NBASE_CALCULO_ICMS", 7.5},
               {"NALIQUOTA_ICMS", 18.0},
               {"NVALOR_ICMS", 1.35}};
  // Replaces single columns without recalculating others: an item given quantity 1 keeps the base
  // of 7.50 and the ICMS of 1.35 unless the caller changes them too.
  for (const auto& [k, v] : campos.items()) item[k] = v;
  return Inserir("TBD_ItensNotaFiscal", item);
}

// Builds the chain that leads from an invoice item back to its money: order, order item, link to
// the invoice item, then the receivable that names the order as its origin. Each call makes a new
// order.
void NotaFiscalTeste::NovaConta(int itemNota, double valor, bool cartao) {
  Executar("INSERT INTO TPEDIDO_VENDA (NCHEMPRESA) VALUES (" + std::to_string(empresa_) + ")");
  const std::string pedido = std::to_string(Inteiro("SELECT MAX(CHAVE) FROM TPEDIDO_VENDA"));
  Executar("INSERT INTO TITENS_PEDIDO_VENDA (NCHPEDIDO_VENDA, NCHPRODUTO, NCHUNIDADE_MEDIDA) VALUES (" + pedido +
           ", " + std::to_string(produto_) + ", " + std::to_string(unidade_) + ")");
  Executar("INSERT INTO TITENS_PEDIDO_NF (NCHITEM_PEDIDO, NCHITEM_NOTA_FISCAL) SELECT MAX(CHAVE), " +
           std::to_string(itemNota) + " FROM TITENS_PEDIDO_VENDA");
  const std::string tipo = std::to_string(cartao ? cartao_ : dinheiro_);
  // The value is written with six decimals, 7.62 as 7.620000.
  Executar("INSERT INTO TCONTASRECEBER (NTIPODOCORIGEM, NDOCORIGEM, NVALORTOTAL, NTIPOCOBRANCA) VALUES (12, " +
           pedido + ", " + std::to_string(valor) + ", " + tipo + ")");
  // A cash receivable stays without a payment row; only a card has the operator and authorisation
  // to record.
  if (!cartao) return;
  // The payment points to the receivable just inserted, and the card row below points to this
  // payment, so the three inserts must stay in this order.
  Executar("INSERT INTO TPAGAMENTOSRECEBIDOS (NCONTA, NTIPOCONTA, NTIPOPAGAMENTO, NVALOR) SELECT MAX(CHAVE), 1, " +
           tipo + ", " + std::to_string(valor) + " FROM TCONTASRECEBER");
  Executar(
      "INSERT INTO TPAGAMENTOSCARTAO (NTIPO, NCHPAGAMENTO, NCHOPERADORA_CARTAO, TAUTORIZACAO) SELECT 1, "
      "MAX(CHAVE), " +
      std::to_string(operadora_) + ", 'AUT-77' FROM TPAGAMENTOSRECEBIDOS");
}

}  // namespace kvt::commerce::testes

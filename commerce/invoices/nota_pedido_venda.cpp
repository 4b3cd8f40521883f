/*
 * Turns selected items of a sales order into an NF-e invoice row with its item rows, leaving the
 * document itself to be assembled later from those rows. ItensSelecionadosPedido reads the item
 * keys out of the client's JSON, and GravarNotaFiscalPedidoVenda takes them from there. The header
 * is saved first because the items need its key. GravarItem then locks, checks and copies one
 * order item at a time, adding to a shared Totais, and the header is reopened at the end to
 * receive those sums. Refusals are raised as exceptions, and nothing here commits or rolls back,
 * so the caller's transaction decides what stays.
 */
#include "commerce/invoices/nota_pedido_venda.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "commerce/gravacao_comercio.h"
#include "commerce/invoices/notas_fiscais.h"
#include "commerce/invoices/numeracao_nota.h"
#include "commerce/valor_bruto_linha.h"
#include "core/context/request_context.h"
#include "core/db/leitura_decisiva.h"
#include "core/db/row_set.h"
#include "core/db/trava_linha.h"
#include "core/errors/excecao_conflito.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/dataset_json.h"
#include "core/json/leitura_json.h"
#include "core/log/server_log.h"
#include "core/params/parametros.h"
#include "core/tables/sql_nomeado.h"

namespace kvt::commerce {

namespace {

// Used for an empty selection both while reading the JSON and again before writing the invoice.
constexpr const char* kNenhumItem = "Não foi possível gerar a nota fiscal porque nenhum item foi selecionado.";
// Covers every shape the keys cannot be read from: rows that are not objects, a missing CHAVE, and
// a CHAVE that is not a whole number in range.
constexpr const char* kSemChaveItem = "Os itens selecionados não informam o item do pedido de venda (CHAVE).";

// An invoice drawn from an order is an NF-e (model 55) of series 1.
constexpr int kModelo = 55;
// The log line for a repeated number spells this series out in its text, so the two change
// together.
constexpr int kSerie = 1;

// The company's regime of the normal taxation (`crtRegimeNormal`); any
// other is the Simples Nacional.
constexpr int kRegimeNormal = 2;

// The ICMS situations whose document carries an ICMS base and value of its
// own; the others (exempt, deferred, charged before by substitution...)
// carry none, so their items and the header add nothing.
bool CSTComICMSProprio(int ordinal) {
  constexpr std::array<std::string_view, 5> kTributados = {"00", "10", "20", "70", "90"};
  // The column holds the position in the enumeration, not the code printed on the document, so the
  // comparison is made on the code's text.
  const std::string cst = TextoCSTIcms(ordinal);
  return std::find(kTributados.begin(), kTributados.end(), cst) != kTributados.end();
}

// Accepts a key as an integer, a float without fraction or a numeric string, because clients write
// it in different ways. 12, 12.0 and "12" give 12; 12.5, -1 and null raise. Zero passes here and
// is left for the item's own lookup to judge.
int ChaveDeJson(const nlohmann::ordered_json& valor) {
  if (valor.is_number_integer()) {
    // Read as 64 bits first, so that a key beyond the range of int is refused and not cut down to
    // another item's key.
    const std::int64_t chave = valor.get<std::int64_t>();
    if (chave >= 0 && chave <= std::numeric_limits<int>::max()) return static_cast<int>(chave);
  }
  if (valor.is_number_float()) {
    const double d = valor.get<double>();
    // The range is tested before the cast, since converting an out-of-range double to int is
    // undefined.
    if (d >= 0 && d <= std::numeric_limits<int>::max() && d == std::floor(d)) return static_cast<int>(d);
  }
  if (valor.is_string()) {
    if (const std::optional<std::int32_t> chave = core::Inteiro32DoJson(valor); chave && *chave >= 0) return *chave;
  }
  throw core::TExcecoesWebService(kSemChaveItem);
}

// Runs a query with one integer parameter and leaves the cursor on the first row. A key that
// matches nothing gives an empty set, not an error, so callers test IsEmpty before relying on a
// column.
core::db::RowSet Consultar(core::RequestContext& ctx, const char* sql, const char* parametro, int valor) {
  core::Parametros p;
  p.ParamByName(parametro).SetInteger(valor);
  core::db::RowSet linhas = ctx.Conexao().Query(sql, &p);
  linhas.First();
  return linhas;
}

// Sets one field of a record already opened with ObterCampos; used where the field to write
// depends on the case.
void Definir(core::TBaseTabelasBD& obj, std::string_view campo, const core::Value& valor) {
  core::TKVTClientDataSet& cds = obj.CDS();
  cds.SetFieldValue(cds.FieldIndex(campo), valor);
}

// The named query's rows for one integer parameter.
core::TKVTClientDataSet ConsultarNomeado(core::RequestContext& ctx, std::string_view classeMetodo,
                                         std::initializer_list<std::pair<const char*, int>> parametros) {
  core::Parametros p;
  for (const auto& [nome, valor] : parametros) p.ParamByName(nome).SetInteger(valor);
  core::TKVTClientDataSet linhas = core::ConsultarClasseMetodo(ctx, classeMetodo, &p);
  linhas.First();
  return linhas;
}

// The client's home address, else its business address.
core::TKVTClientDataSet EnderecoCliente(core::RequestContext& ctx, int cliente) {
  // The list's order is the preference: the second query runs only when the first finds no row.
  for (const char* consulta : {"TBD_EnderecosEntidades.SQLEnderecoResidencialEntidade",
                               "TBD_EnderecosEntidades.SQLEnderecoComercialEntidade"}) {
    core::TKVTClientDataSet endereco = ConsultarNomeado(ctx, consulta, {{"ENTIDADE", cliente}});
    if (!endereco.IsEmpty()) return endereco;
  }
  throw core::TExcecoesWebService("O endereço do cliente não foi informado.");
}

// TDESCRICAO becomes the recipient's name on the invoice, so the name is the one on the order; the
// client query below does not fetch one.
constexpr const char* kSqlPedido =
    "SELECT NCHCLIENTE, NCHEMPRESA, TDESCRICAO, MOBSERVACOES FROM TPEDIDO_VENDA WHERE CHAVE = :PEDIDO";
// TRG_IE is copied as a state registration only when NTIPOPESSOA is 1.
constexpr const char* kSqlCliente =
    "SELECT NTIPOPESSOA, TCPF_CNPJ, TRG_IE, TTELEFONE, TEMAIL FROM TENTIDADES WHERE CHAVE = :CLIENTE";
// The outer join keeps the company's row when its state matches nothing, so that case gives a null
// CODIGO_UF instead of a company reported as not found.
constexpr const char* kSqlEmpresa =
    "SELECT E.NREGIME, E.TCNPJ, E.TIE, E.TIEST, E.TIM, E.TDESCRICAO, E.TNOMEFANTASIA, E.TTELEFONE, E.TCEP,\r\n"
    "       E.NTIPOENDERECO, E.TLOGRADOURO, E.TNUMERO, E.TCOMPLEMENTO, E.NCHBAIRRO, E.NCHCIDADE, E.NCHESTADO,\r\n"
    "       E.NCHPAIS, UF.TCODIGOIBGE CODIGO_UF\r\n"
    "  FROM TEMPRESAS E\r\n"
    "  LEFT JOIN TESTADOS UF ON UF.CHAVE = E.NCHESTADO\r\n"
    " WHERE E.CHAVE = :EMPRESA";
// Held until the invoice is committed, so that two requests never put the
// same order item on two invoices.
constexpr const char* kColunasItemPedido =
    "NCHPEDIDO_VENDA, NCHPRODUTO, TDESCRICAO, TCODIGO_PRODUTO, NCHUNIDADE_MEDIDA, NQUANTIDADE,\r\n"
    "       NVALOR_UNITARIO, NVALOR_TOTAL, NVALOR_OUTROS, NVALOR_FRETE, NVALOR_SEGURO, NVALOR_DESCONTO,\r\n"
    "       NVALOR_DESCONTO_PEDIDO, MINFO_ADICIONAIS";
// A cancelled invoice releases its items for a new one. A null LCANCELADA counts as not cancelled,
// so such an invoice still holds its item.
constexpr const char* kSqlNotaDoItem =
    "SELECT FIRST 1 NF.NNUMERO\r\n"
    "  FROM TITENS_PEDIDO_NF IPN\r\n"
    "  JOIN TITENS_NOTA_FISCAL INF ON INF.CHAVE = IPN.NCHITEM_NOTA_FISCAL\r\n"
    "  JOIN TNOTA_FISCAL NF ON NF.CHAVE = INF.NCHNOTA_FISCAL\r\n"
    " WHERE IPN.NCHITEM_PEDIDO = :ITEM AND COALESCE(NF.LCANCELADA, 0) = 0";
constexpr const char* kSqlProduto = "SELECT TDESCRICAO, NCHNCM, TCODIGO_BARRAS FROM TPRODUTOS WHERE CHAVE = :PRODUTO";

// The sums the header takes from its items.
struct Totais {
  // Gross value of the lines, before discounts; it is computed from price and quantity, while
  // `total` adds up the NVALOR_TOTAL stored on the order items.
  double produtos = 0;
  double desconto = 0;
  double total = 0;
  double baseICMS = 0;
  double icms = 0;
  double frete = 0;
  double seguro = 0;
  double outros = 0;
};

// Copies one order item to the invoice `nota`, links the two and adds its values to `totais`.
// `estado` is the company's state, which selects the tax data, and `regimeNormal` decides between
// CST and CSOSN. It raises on the first problem, when rows of earlier items may already be
// written, so the caller must not commit after an exception.
void GravarItem(core::RequestContext& ctx, int nota, int pedido, int chaveItem, int estado, bool regimeNormal,
                Totais& totais) {
  // The lock comes before the check for an existing invoice. In the other order, two requests
  // could both find the item free and then both link it.
  core::db::RowSet item = core::db::TravarLinha(ctx.Conexao(), "TITENS_PEDIDO_VENDA", kColunasItemPedido, chaveItem);
  item.First();
  // A missing item and an item of another order get the same answer. The emptiness test stands
  // first so that no column is read without a row.
  if (item.IsEmpty() || item.AsInteger("NCHPEDIDO_VENDA") != pedido) {
    throw core::TExcecoesWebService("O item %d não é do pedido de venda N° %d.", chaveItem, pedido);
  }
  // Read while the item's lock is held, so the answer still stands when the link is inserted
  // below.
  const core::db::RowSet faturado =
      core::db::LerDecisivo(ctx.Conexao(), [&] { return Consultar(ctx, kSqlNotaDoItem, "ITEM", chaveItem); });
  if (!faturado.IsEmpty()) {
    throw core::TExcecoesWebService("O item %d do pedido de venda N° %d já está na nota fiscal nº %d.", chaveItem,
                                    pedido, static_cast<int>(faturado.AsInteger(0)));
  }

  const int chaveProduto = static_cast<int>(item.AsInteger("NCHPRODUTO"));
  const core::db::RowSet produto = Consultar(ctx, kSqlProduto, "PRODUTO", chaveProduto);
  const std::string descricaoProduto = produto.IsEmpty() ? std::string() : produto.AsText("TDESCRICAO");
  const int ncm = produto.IsEmpty() ? 0 : static_cast<int>(produto.AsInteger("NCHNCM"));
  // A product that was not found has NCM 0 and is refused here too, with an empty description.
  // Past this point the product row is known to exist, which is why the barcode is read further
  // down without another test.
  if (ncm == 0) {
    throw core::TExcecoesWebService("Não foi informado o NCM do produto %d - %s.", chaveProduto, descricaoProduto);
  }
  // Tax data is looked up by the emitter's state and the product. The CFOP it gives is stored as
  // found; ExigirCFOPDoDestino later compares its first digit with the recipient's place, before
  // the document is signed.
  const core::TKVTClientDataSet fiscal = ConsultarNomeado(ctx, "TBD_ItensNotaFiscal.SQLDadosFiscaisProduto",
                                                          {{"ESTADO", estado}, {"PRODUTO", chaveProduto}});
  if (fiscal.IsEmpty()) {
    throw core::TExcecoesWebService(
        "As informações de operações fiscais e/ou alíquotas estaduais do produto %d - %s não foram encontradas.",
        chaveProduto, descricaoProduto);
  }

  const double quantidade = item.AsReal("NQUANTIDADE");
  const double unitario = item.AsReal("NVALOR_UNITARIO");
  const double total = item.AsReal("NVALOR_TOTAL");
  // The invoice item has a single discount column, so the item's own discount and its share of the
  // order's are joined: 5.00 and 2.50 are stored as 7.50.
  const double desconto = item.AsReal("NVALOR_DESCONTO") + item.AsReal("NVALOR_DESCONTO_PEDIDO");
  const double frete = item.AsReal("NVALOR_FRETE");
  const double seguro = item.AsReal("NVALOR_SEGURO");
  const double outros = item.AsReal("NVALOR_OUTROS");
  const int cst = fiscal.GetInt("NCST_ICMS_SAIDA");
  // Outside the normal regime the CST is not considered at all, so base, rate and value are zero
  // there.
  const bool icmsProprio = regimeNormal && CSTComICMSProprio(cst);
  const double aliquota = regimeNormal ? fiscal.GetExt("NALIQUOTA_ICMS") : 0.0;
  const double base = icmsProprio ? total : 0.0;
  // In the normal regime, a total of 200.00 at 18% under CST 00 gives base 200.00 and ICMS 36.00.
  // Under CST 40 base and value are 0, though the rate of 18 is still written. The value is not
  // rounded here; MontarItem rounds it to two decimals when the document is built.
  const double icms = icmsProprio ? total * aliquota / 100 : 0.0;

  TBD_ItensNotaFiscal novo(ctx);
  // Key 0 opens a new record; the header update at the end passes a real key to reopen an existing
  // one.
  novo.ObterCampos(0);
  // One barcode serves both the commercial and the taxable unit. It may be empty or invalid, since
  // the document's assembly then writes "SEM GTIN".
  const std::string barras = produto.AsText("TCODIGO_BARRAS");
  // The taxable unit, quantity and price repeat the commercial ones. Substitution, base reduction,
  // II and IPI amounts are written as explicit zeros, so the document's substitution total is zero
  // for these items.
  PreencherCampos(novo,
                  {{"NCHNOTA_FISCAL", core::Value(nota)},
                   {"NCHPRODUTO", core::Value(chaveProduto)},
                   {"TDESCRICAO", item.GetValue("TDESCRICAO")},
                   {"TCODIGO_PRODUTO", item.GetValue("TCODIGO_PRODUTO")},
                   {"TCODIGO_BARRAS", core::Value(barras)},
                   {"TCODIGO_BARRAS_TRIB", core::Value(barras)},
                   {"NCHNCM", core::Value(ncm)},
                   {"TEX_TIPI", core::Value("")},
                   {"NCHCFOP", fiscal.FieldValue(fiscal.FieldIndex("NCHCFOP_SAIDA"))},
                   {"NCHUNIDADE_MEDIDA", item.GetValue("NCHUNIDADE_MEDIDA")},
                   {"NCHUNIDADE_TRIB", item.GetValue("NCHUNIDADE_MEDIDA")},
                   {"NQUANTIDADE", core::Value(quantidade)},
                   {"NQUANTIDADE_TRIB", core::Value(quantidade)},
                   {"NVALOR_UNITARIO", core::Value(unitario)},
                   {"NVALOR_TRIB", core::Value(unitario)},
                   {"NVALOR_TOTAL", core::Value(total)},
                   {"NVALOR_OUTROS", core::Value(outros)},
                   {"NVALOR_FRETE", core::Value(frete)},
                   {"NVALOR_SEGURO", core::Value(seguro)},
                   {"NVALOR_DESCONTO", core::Value(desconto)},
                   {"MINFO_ADICIONAIS", item.GetValue("MINFO_ADICIONAIS")},
                   {"NORIGEM_MERCADORIA", fiscal.FieldValue(fiscal.FieldIndex("NORIGEM_MERCADORIA"))},
                   {"NDETERMINACAO_BASE_ICMS", fiscal.FieldValue(fiscal.FieldIndex("NDETERMINACAO_BASE_ICMS"))},
                   {"NDETERMINACAO_BASE_ICMS_ST", fiscal.FieldValue(fiscal.FieldIndex("NDETERMINACAO_BASE_ICMS_ST"))},
                   {"NBASE_CALCULO_ICMS", core::Value(base)},
                   {"NALIQUOTA_ICMS", core::Value(aliquota)},
                   {"NVALOR_ICMS", core::Value(icms)},
                   {"NMVA_ST", core::Value(regimeNormal ? fiscal.GetExt("NMVA_ICMS") : 0.0)},
                   {"NPERC_RED_BASE_CALCULO_ST", core::Value(0.0)},
                   {"NBASE_CALCULO_ST", core::Value(0.0)},
                   {"NALIQUOTA_ICMS_ST", core::Value(0.0)},
                   {"NVALOR_ICMS_ST", core::Value(0.0)},
                   {"NPERC_RED_BASE_CALCULO_ICMS", core::Value(0.0)},
                   {"NVALOR_II", core::Value(0.0)},
                   {"NVALOR_IPI", core::Value(0.0)}});
  // MontarItem chooses the column to read by the emitter's regime, which the header stores from
  // the same NREGIME tested here. Both sides must keep the same rule, or the document would read
  // the column left unwritten.
  if (regimeNormal) {
    Definir(novo, "NCST_ICMS", core::Value(cst));
  } else {
    Definir(novo, "NCSOSN", fiscal.FieldValue(fiscal.FieldIndex("NCSOSN_SAIDA")));
  }
  // The link below needs the new item's key, which exists only after a successful save.
  if (!novo.Gravar()) {
    throw core::TExcecoesWebService("Ocorreu um erro ao inserir o produto %d - %s.", chaveProduto, descricaoProduto);
  }
  // The link is what later finds the order's receivables and refuses the
  // item on a second invoice: without it the invoice cannot stand.
  if (InserirRegistro<TBD_ItensPedidoNotaFiscal>(
          ctx, {{"NCHITEM_PEDIDO", core::Value(chaveItem)},
                {"NCHITEM_NOTA_FISCAL", core::Value(novo.UltimaChaveInserida())}}) == 0) {
    throw core::TExcecoesWebService("Ocorreu um erro ao vincular o produto %d - %s ao item do pedido de venda.",
                                    chaveProduto, descricaoProduto);
  }

  // ValorBrutoLinha is also what the document uses for vProd, so header and document count a line
  // the same way. 3 units at 10.00 with 2.00 of discount add 30.00 to `produtos` and 2.00 to
  // `desconto`. The sums grow only after the item and its link are saved.
  totais.produtos += ValorBrutoLinha(unitario, quantidade);
  totais.desconto += desconto;
  totais.total += total;
  totais.baseICMS += base;
  totais.icms += icms;
  totais.frete += frete;
  totais.seguro += seguro;
  totais.outros += outros;
}

}  // namespace

// Returns the selected item keys in the order received, repeated keys included, and never an empty
// list. Two forms are read: a serialised dataset and a plain array of objects with CHAVE. One bad
// row refuses the whole selection, so an invoice is never drawn from part of it.
std::vector<int> ItensSelecionadosPedido(const nlohmann::ordered_json& itens) {
  std::vector<int> chaves;
  // A dataset is a pair of an object and an array. A plain list of two rows is not mistaken for
  // one, because its second element is an object.
  const bool dataset = itens.is_array() && itens.size() == 2 && itens[0].is_object() && itens[1].is_array();
  if (dataset) {
    core::db::RowSet linhas;
    try {
      core::JSonToKVTClientDataSet(itens, linhas);
    } catch (const std::exception&) {
      // Whatever the parser raised is replaced by the message about the missing key, which tells
      // the client what the selection lacks.
      throw core::TExcecoesWebService(kSemChaveItem);
    }
    // Tested before the column, so a dataset without rows is reported as an empty selection even
    // when it has no CHAVE.
    if (linhas.IsEmpty()) throw core::TExcecoesWebService(kNenhumItem);
    const int campo = linhas.FindField("CHAVE");
    if (campo < 0) throw core::TExcecoesWebService(kSemChaveItem);
    for (linhas.First(); !linhas.Eof(); linhas.Next()) {
      const core::Value valor = linhas.GetValue(static_cast<std::size_t>(campo));
      // Values are wrapped as JSON again so that both forms pass through the checks of
      // ChaveDeJson; a text column holding "12" works as an integer one does.
      if (valor.kind() == core::ValueKind::Integer) {
        chaves.push_back(ChaveDeJson(nlohmann::ordered_json(valor.AsInteger())));
      } else {
        chaves.push_back(ChaveDeJson(nlohmann::ordered_json(valor.AsText())));
      }
    }
    return chaves;
  }
  // Null, an empty array and an empty object all mean nothing was selected. Other values that are
  // not arrays, such as a bare number or text, fall to the next test.
  if (itens.is_null() || itens.empty()) throw core::TExcecoesWebService(kNenhumItem);
  if (!itens.is_array()) throw core::TExcecoesWebService(kSemChaveItem);
  for (const nlohmann::ordered_json& linha : itens) {
    // The object test must come first: the key can be looked up only in an object.
    if (!linha.is_object() || !linha.contains("CHAVE")) throw core::TExcecoesWebService(kSemChaveItem);
    chaves.push_back(ChaveDeJson(linha["CHAVE"]));
  }
  return chaves;
}

// Writes the invoice for `itens` of the order `pedido` and returns its key, or 0 when the final
// update of the header does not save. Other failures raise. The order, the client's address and
// the company are checked before a number is taken, so those refusals use none up.
int GravarNotaFiscalPedidoVenda(core::RequestContext& ctx, int pedido, const std::vector<int>& itens) {
  // ItensSelecionadosPedido never returns an empty list; this guards against a list built in
  // another way, which would leave an invoice without items.
  if (itens.empty()) throw core::TExcecoesWebService(kNenhumItem);
  const core::db::RowSet venda = Consultar(ctx, kSqlPedido, "PEDIDO", pedido);
  if (venda.IsEmpty()) throw core::TExcecoesWebService("O Pedido de venda N° %d não foi encontrado.", pedido);
  const int cliente = static_cast<int>(venda.AsInteger("NCHCLIENTE"));
  const core::db::RowSet pessoa = Consultar(ctx, kSqlCliente, "CLIENTE", cliente);
  const core::TKVTClientDataSet endereco = EnderecoCliente(ctx, cliente);

  const int chaveEmpresa = static_cast<int>(venda.AsInteger("NCHEMPRESA"));
  const core::db::RowSet empresa = Consultar(ctx, kSqlEmpresa, "EMPRESA", chaveEmpresa);
  if (empresa.IsEmpty()) {
    throw core::TExcecoesWebService("A empresa %d do pedido de venda N° %d não foi encontrada.", chaveEmpresa, pedido);
  }
  // Decided once from the company and passed to each item, so that one invoice never mixes CST and
  // CSOSN.
  const bool regimeNormal = empresa.AsInteger("NREGIME") == kRegimeNormal;
  // The emitter's state, not the client's, is both the invoice's state and the key to the items'
  // tax data.
  const int estado = static_cast<int>(empresa.AsInteger("NCHESTADO"));
  const int numero = TomarNumeroNota(ctx, chaveEmpresa, kModelo, kSerie);

  // This first save carries no totals, because the items that define them cannot be written before
  // the invoice has a key.
  TBD_NotaFiscal nota(ctx);
  nota.ObterCampos(0);
  // Only the place keys are written: the invoice's own save copies the
  // place names and codes of both parties from them.
  PreencherCampos(nota, {{"NCHEMPRESA", core::Value(chaveEmpresa)},
                         {"TVERSAO_SISTEMA", core::Value("1.0.0")},
                         {"TNATUREZA_OPERACAO", core::Value("VENDA MERC. ADQ.TERCEIROS")},
                         {"NMODELO", core::Value(kModelo)},
                         {"NSERIE", core::Value(kSerie)},
                         {"NNUMERO", core::Value(numero)},
                         {"NTIPO_NOTA_FISCAL", core::Value(1)},
                         {"NTIPO_EMISSAO", core::Value(0)},
                         {"NFINALIDADE", core::Value(0)},
                         {"NINDICADOR_PAGAMENTO", core::Value(0)},
                         {"NCHESTADO", core::Value(estado)},
                         {"TCODIGO_UF", empresa.GetValue("CODIGO_UF")},
                         {"MINFO_COMPLEMENTARES", venda.GetValue("MOBSERVACOES")},
                         {"MINFO_ADICIONAIS_FISCO", core::Value("")},
                         // the emitter: the order's company
                         {"NEMIT_REGIME", empresa.GetValue("NREGIME")},
                         {"TEMIT_CNPJ", empresa.GetValue("TCNPJ")},
                         {"TEMIT_IE", empresa.GetValue("TIE")},
                         {"TEMIT_IEST", empresa.GetValue("TIEST")},
                         {"TEMIT_IM", empresa.GetValue("TIM")},
                         {"TEMIT_NOME", empresa.GetValue("TDESCRICAO")},
                         {"TEMIT_FANTASIA", empresa.GetValue("TNOMEFANTASIA")},
                         {"TEMIT_TELEFONE", empresa.GetValue("TTELEFONE")},
                         {"TEMIT_CEP", empresa.GetValue("TCEP")},
                         {"NEMIT_TIPO_LOGRADOURO", empresa.GetValue("NTIPOENDERECO")},
                         {"TEMIT_LOGRADOURO", empresa.GetValue("TLOGRADOURO")},
                         {"TEMIT_NUMERO", empresa.GetValue("TNUMERO")},
                         {"TEMIT_COMPLEMENTO", empresa.GetValue("TCOMPLEMENTO")},
                         {"NCHBAIRRO_EMIT", empresa.GetValue("NCHBAIRRO")},
                         {"NCHCIDADE_EMIT", empresa.GetValue("NCHCIDADE")},
                         {"NCHESTADO_EMIT", empresa.GetValue("NCHESTADO")},
                         {"NCHPAIS_EMIT", empresa.GetValue("NCHPAIS")},
                         // the recipient: the order's client at its address
                         {"NCHENTIDADE_DEST", core::Value(cliente)},
                         {"TDEST_INSCRICAO_SUFRAMA", core::Value("")},
                         {"TDEST_NOME", venda.GetValue("TDESCRICAO")},
                         {"NDEST_TIPO_LOGRADOURO", endereco.FieldValue(endereco.FieldIndex("NTIPO_LOGRADOURO"))},
                         {"TDEST_CEP", endereco.FieldValue(endereco.FieldIndex("TCEP"))},
                         {"TDEST_LOGRADOURO", endereco.FieldValue(endereco.FieldIndex("TLOGRADOURO"))},
                         {"TDEST_NUMERO", endereco.FieldValue(endereco.FieldIndex("TNUMERO"))},
                         {"TDEST_COMPLEMENTO", endereco.FieldValue(endereco.FieldIndex("TCOMPLEMENTO"))},
                         {"NCHBAIRRO_DEST", endereco.FieldValue(endereco.FieldIndex("NCHBAIRRO"))},
                         {"NCHCIDADE_DEST", endereco.FieldValue(endereco.FieldIndex("NCHCIDADE"))},
                         {"NCHESTADO_DEST", endereco.FieldValue(endereco.FieldIndex("NCHESTADO"))},
                         {"NCHPAIS_DEST", endereco.FieldValue(endereco.FieldIndex("NCHPAIS"))}});
  // Without a client row the recipient's document, telephone and e-mail stay unwritten; the
  // address was required separately above.
  if (!pessoa.IsEmpty()) {
    PreencherCampos(nota, {{"NDEST_TIPO_PESSOA", pessoa.GetValue("NTIPOPESSOA")},
                           {"TDEST_CPF_CNPJ", pessoa.GetValue("TCPF_CNPJ")},
                           {"TDEST_TELEFONE", pessoa.GetValue("TTELEFONE")},
                           {"TDEST_EMAIL", pessoa.GetValue("TEMAIL")}});
    // Only a legal person is a contributor with a state registration.
    if (pessoa.AsInteger("NTIPOPESSOA") == 1) Definir(nota, "TDEST_IE", pessoa.GetValue("TRG_IE"));
  }
  // Two failures are told apart: a repeated number becomes a conflict, while a save that returns
  // false becomes an ordinary error.
  bool gravada = false;
  try {
    gravada = nota.Gravar();
  } catch (const NumeroNotaRepetido&) {
    // The number was taken under the series' lock: only an invoice written
    // with a number of its own, committed meanwhile, holds it. Nothing of
    // this call is kept, and it runs again past that number.
    core::AddLog("O número %d da série 1 da empresa %d foi gravado por outra transação ao mesmo tempo.", numero,
                 chaveEmpresa);
    // The message is passed as an argument and not as the format, so a percent sign in it would
    // stay plain text.
    throw core::TExcecaoConflito("%s", core::kMensagemRegistroEmAlteracao);
  }
  if (!gravada) throw core::TExcecoesWebService("Ocorreu um erro ao gravar a nota fiscal no banco de dados.");
  const int chaveNota = nota.UltimaChaveInserida();

  Totais totais;
  // Items are locked and written in the order received, and the first one refused ends the call by
  // its exception.
  for (const int item : itens) GravarItem(ctx, chaveNota, pedido, item, estado, regimeNormal, totais);

  // The header states what its items state, so that the invoice always
  // agrees with the document assembled from its items.
  TBD_NotaFiscal cabecalho(ctx);
  // The saved row is loaded again into a second object, and only the sums and the fixed zeros are
  // set on it.
  cabecalho.ObterCampos(chaveNota);
  PreencherCampos(cabecalho, {{"NVALOR_TOTAL_PRODUTOS", core::Value(totais.produtos)},
                              {"NVALOR_DESCONTO", core::Value(totais.desconto)},
                              {"NVALOR_TOTAL", core::Value(totais.total)},
                              {"NBASE_CALCULO_ICMS", core::Value(totais.baseICMS)},
                              {"NVALOR_ICMS", core::Value(totais.icms)},
                              {"NBASE_CALCULO_ST", core::Value(0.0)},
                              {"NVALOR_ST", core::Value(0.0)},
                              {"NVALOR_FRETE", core::Value(totais.frete)},
                              {"NVALOR_SEGURO", core::Value(totais.seguro)},
                              {"NVALOR_II", core::Value(0.0)},
                              {"NVALOR_IPI", core::Value(0.0)},
                              {"NVALOR_PIS", core::Value(0.0)},
                              {"NVALOR_COFINS", core::Value(0.0)},
                              {"NVALOR_OUTROS", core::Value(totais.outros)},
                              {"NVALOR_TOTAL_TRIBUTOS", core::Value(0.0)}});
  // A failed update is reported as key 0 and not as an exception, although the invoice and its
  // items were already written in the transaction. The caller must treat 0 as a failure and not
  // commit.
  return cabecalho.Gravar() ? chaveNota : 0;
}

}  // namespace kvt::commerce

/*
 * Keeps a sales order consistent with its item and service lines: it supplies their SQL, guards
 * their writes and recomputes their money. RegistrarPedidosVenda hangs the hooks on the three
 * tables. Before a write, the hooks refuse a change of fixed fields once the order is finished and
 * note how a discount was given; after it, RecalcularValoresPedido reads both kinds of line,
 * spreads the order's discount over them and saves what changed, then the order itself. Those
 * inner saves skip the after-update hook, or the recalculation would call itself. The open check
 * and the finish meet on the order's row lock, so the check has to come before the write it
 * protects.
 */
#include "commerce/sales/pedidos_venda.h"

#include <array>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "commerce/gravacao_comercio.h"
#include "commerce/linha_delta.h"
#include "commerce/returns/limites_devolucao.h"
#include "commerce/valor_bruto_linha.h"
#include "core/context/request_context.h"
#include "core/db/trava_linha.h"
#include "core/enums/tipos.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/campo_delta.h"
#include "core/json/leitura_json.h"
#include "core/money/validacao_valores.h"
#include "core/params/parametros_sql.h"
#include "core/sql/montagem_sql.h"
#include "core/tables/colunas_estado.h"
#include "core/tables/documentos_fechados.h"
#include "core/tables/recusa_exclusao.h"
#include "core/tables/registro_tabelas.h"
#include "core/tables/sql_nomeado.h"
#include "core/tables/sql_nomeado_decisivo.h"
#include "core/text/ascii.h"

namespace kvt::commerce {

using core::Parametros;
using core::RedefinirInteiros;
using nlohmann::ordered_json;

// ---- SQL texts ----

std::string TBD_PedidosVenda::SQLPesquisa() {
  // The statement below knows the table only as P, so the alias is set before the filter is built
  // and spliced in.
  DefinirAliasTabela("P");
  std::string sql =
      "SELECT P.CHAVE, P.NCHCLIENTE, P.TDESCRICAO, P.DDHPEDIDO_VENDA, P.NVALOR_TOTAL\r\n"
      "  FROM TPEDIDO_VENDA P\r\n" +
      MontarFiltroPesquisa().ComWhere();
  // The condition is added only for a parameter that is present, not null and true; otherwise
  // finished orders are listed too. A null LVENDA_FINALIZADA counts as open, as it does in
  // PedidoFinalizado.
  const core::Parametro* abertos = ParametrosSql().FindParam("NAO_FINALIZADOS");
  if (abertos && !abertos->IsNull() && abertos->value.AsBoolean()) {
    core::AdicionarCondicaoSQL(sql, "COALESCE(P.LVENDA_FINALIZADA, 0) = 0");
  }
  return sql + " ORDER BY P.DDHPEDIDO_VENDA DESC";
}

// The customer and company joins are inner, so an order lacking either gives no row at all, while
// a missing vehicle brand or model only leaves its column null. The address comes from a procedure
// fed by the company's columns; joined with ON 1 = 1, it cannot drop the order when it returns
// nothing.
std::string TBD_PedidosVenda::SQLDadosImpressao() {
  RedefinirInteiros(ParametrosSql(), {"PEDIDO"});
  return "SELECT P.*, E.ENDERECO, EMP.TTELEFONE TELEFONE_EMPRESA, EMP.TNOMEFANTASIA,\r\n"
         "       MV.TDESCRICAO MARCA_VEICULO, MMV.TDESCRICAO MODELO_VEICULO\r\n"
         "  FROM TPEDIDO_VENDA P\r\n"
         "  JOIN TENTIDADES C ON C.CHAVE = P.NCHCLIENTE\r\n"
         "  JOIN TEMPRESAS EMP ON EMP.CHAVE = P.NCHEMPRESA\r\n"
         "  LEFT JOIN PRC_ENDERECO(EMP.NTIPOENDERECO, EMP.TLOGRADOURO, EMP.TNUMERO, EMP.TCOMPLEMENTO,\r\n"
         "                         EMP.NCHBAIRRO) E ON 1 = 1\r\n"
         "  LEFT JOIN TMARCAS_VEICULOS MV ON MV.CHAVE = P.NCHMARCA_VEICULO\r\n"
         "  LEFT JOIN TMODELOS_VEICULOS MMV ON MMV.CHAVE = P.NCHMODELO_VEICULO\r\n"
         " WHERE P.CHAVE = :PEDIDO";
}

// An order reaches its invoices through its item lines, so DISTINCT is needed: three lines on one
// invoice would otherwise return its key three times. Services take no part in this path.
std::string TBD_PedidosVenda::SQLNotasFiscaisPedido() {
  RedefinirInteiros(ParametrosSql(), {"PEDIDO"});
  return "SELECT DISTINCT NF.CHAVE\r\n"
         "  FROM TITENS_PEDIDO_VENDA IPV\r\n"
         "  JOIN TITENS_PEDIDO_NF IPN ON IPN.NCHITEM_PEDIDO = IPV.CHAVE\r\n"
         "  JOIN TITENS_NOTA_FISCAL INF ON INF.CHAVE = IPN.NCHITEM_NOTA_FISCAL\r\n"
         "  JOIN TNOTA_FISCAL NF ON NF.CHAVE = INF.NCHNOTA_FISCAL\r\n"
         " WHERE IPV.NCHPEDIDO_VENDA = :PEDIDO";
}

// Any link to an invoice item takes the line out of the count, whatever quantity was invoiced
// through it. Services are not counted.
std::string TBD_PedidosVenda::SQLQtdItensPendentesNotaFiscal() {
  RedefinirInteiros(ParametrosSql(), {"PEDIDO"});
  return "SELECT COUNT(1) QTD_ITENS_SEM_NF\r\n"
         "  FROM TITENS_PEDIDO_VENDA IPV\r\n"
         " WHERE IPV.NCHPEDIDO_VENDA = :PEDIDO\r\n"
         "   AND NOT EXISTS (SELECT 1 FROM TITENS_PEDIDO_NF IPN WHERE IPN.NCHITEM_PEDIDO = IPV.CHAVE)";
}

std::string TBD_PedidosVenda::SQLVincularCondicaoPagamento() {
  Parametros& p = ParametrosSql();
  RedefinirInteiros(p, {"COND_PAG_DOC", "PEDIDO"});
  const core::Parametro* condicao = p.FindParam("COND_PAG_DOC");
  // Key 0 stands for no condition and is stored as NULL, so passing 0 unlinks the order from its
  // payment condition.
  if (condicao && !condicao->IsNull() && condicao->value.AsInteger() == 0) p.ParamByName("COND_PAG_DOC").Clear();
  return "UPDATE TPEDIDO_VENDA SET NCHCOND_PAGAMENTO_DOC = :COND_PAG_DOC WHERE CHAVE = :PEDIDO";
}

std::string TBD_ItensPedidoVenda::SQLChaveItensPedido() {
  RedefinirInteiros(ParametrosSql(), {"PEDIDO"});
  return "SELECT CHAVE FROM TITENS_PEDIDO_VENDA WHERE NCHPEDIDO_VENDA = :PEDIDO";
}

// GanchosItem finds the order of a line through this text, by way of PedidoDaLinha; the parameter
// name has to stay equal to kParametroItem.
std::string TBD_ItensPedidoVenda::SQLPedidoItem() {
  RedefinirInteiros(ParametrosSql(), {"ITEM_PEDIDO"});
  return "SELECT NCHPEDIDO_VENDA FROM TITENS_PEDIDO_VENDA WHERE CHAVE = :ITEM_PEDIDO";
}

// An order without items still gives one row, with a count of 0 and null sums. SOMA_VALOR_ITENS
// adds unrounded products while the recalculation takes each line in cents, so the two can differ:
// three lines of 1 x 0.333 sum to 0.999 here and to 0.99 there.
std::string TBD_ItensPedidoVenda::SQLValoresTotaisItens() {
  RedefinirInteiros(ParametrosSql(), {"PEDIDO"});
  return "SELECT SUM(NQUANTIDADE) NQUANTIDADE, SUM(NVALOR_UNITARIO * NQUANTIDADE) SOMA_VALOR_ITENS,\r\n"
         "       COUNT(1) QTD_ITENS, SUM(NVALOR_DESCONTO) NVALOR_DESCONTO,\r\n"
         "       SUM(NVALOR_DESCONTO_PEDIDO) NVALOR_DESCONTO_PEDIDO, SUM(NVALOR_TOTAL) NVALOR_TOTAL\r\n"
         "  FROM TITENS_PEDIDO_VENDA WHERE NCHPEDIDO_VENDA = :PEDIDO";
}

// SELECIONADO is a constant 1, so each row arrives already marked. SUBTOTAL is the gross value
// before any discount, and DESCONTO_TOTAL joins the line's own discount to its share of the
// order's, a null counting as 0.
std::string TBD_ItensPedidoVenda::SQLListaItensPedido() {
  RedefinirInteiros(ParametrosSql(), {"PEDIDO"});
  return "SELECT 1 SELECIONADO, CHAVE, TCODIGO_PRODUTO, NCHPRODUTO, TDESCRICAO, NCHSUBESTOQUE, NVALOR_UNITARIO,\r\n"
         "       NQUANTIDADE, NCHUNIDADE_MEDIDA, (NVALOR_UNITARIO * NQUANTIDADE) SUBTOTAL, TUNIDADE_MEDIDA,\r\n"
         "       NPERC_DESCONTO, NVALOR_DESCONTO, NVALOR_DESCONTO_PEDIDO,\r\n"
         "       COALESCE(NVALOR_DESCONTO, 0) + COALESCE(NVALOR_DESCONTO_PEDIDO, 0) DESCONTO_TOTAL,\r\n"
         "       NVALOR_FRETE, NVALOR_SEGURO, NVALOR_OUTROS, NVALOR_TOTAL, MINFO_ADICIONAIS\r\n"
         "  FROM TITENS_PEDIDO_VENDA WHERE NCHPEDIDO_VENDA = :PEDIDO\r\n"
         " ORDER BY CHAVE";
}

std::string TBD_ServicosPedidoVenda::SQLChaveServicosPedido() {
  RedefinirInteiros(ParametrosSql(), {"PEDIDO"});
  return "SELECT CHAVE FROM TSERVICOS_PEDIDO_VENDA WHERE NCHPEDIDO_VENDA = :PEDIDO";
}

// The counterpart of SQLPedidoItem for services: GanchosServico reads it, and its parameter name
// has to match kParametroServico.
std::string TBD_ServicosPedidoVenda::SQLPedidoServico() {
  RedefinirInteiros(ParametrosSql(), {"SERVICO_PEDIDO"});
  return "SELECT NCHPEDIDO_VENDA FROM TSERVICOS_PEDIDO_VENDA WHERE CHAVE = :SERVICO_PEDIDO";
}

std::string TBD_ServicosPedidoVenda::SQLValoresTotaisServicos() {
  RedefinirInteiros(ParametrosSql(), {"PEDIDO"});
  return "SELECT SUM(NQUANTIDADE) NQUANTIDADE, SUM(NVALOR_UNITARIO * NQUANTIDADE) SOMA_VALOR_SERVICOS,\r\n"
         "       COUNT(1) QTD_ITENS, SUM(NVALOR_DESCONTO) NVALOR_DESCONTO,\r\n"
         "       SUM(NVALOR_DESCONTO_PEDIDO) NVALOR_DESCONTO_PEDIDO, SUM(NVALOR_TOTAL) NVALOR_TOTAL\r\n"
         "  FROM TSERVICOS_PEDIDO_VENDA WHERE NCHPEDIDO_VENDA = :PEDIDO";
}

// The left joins keep a service that has no executor. One with two matching executor rows comes
// back twice, so adding up this list would count it twice; SQLValoresTotaisServicos sums the lines
// without that join.
std::string TBD_ServicosPedidoVenda::SQLListaServicosPedido() {
  RedefinirInteiros(ParametrosSql(), {"PEDIDO"});
  return "SELECT 1 SELECIONADO, SP.CHAVE, SP.TCODIGO_SERVICO, SP.NCHSERVICO, SP.TDESCRICAO,\r\n"
         "       E.TDESCRICAO EXECUTOR, SP.NVALOR_UNITARIO, SP.NQUANTIDADE,\r\n"
         "       (SP.NVALOR_UNITARIO * SP.NQUANTIDADE) SUBTOTAL, SP.NPERC_DESCONTO, SP.NVALOR_DESCONTO,\r\n"
         "       SP.NVALOR_DESCONTO_PEDIDO,\r\n"
         "       COALESCE(SP.NVALOR_DESCONTO, 0) + COALESCE(SP.NVALOR_DESCONTO_PEDIDO, 0) DESCONTO_TOTAL,\r\n"
         "       SP.NVALOR_TOTAL, SP.MINFO_ADICIONAIS\r\n"
         "  FROM TSERVICOS_PEDIDO_VENDA SP\r\n"
         "  LEFT JOIN TEXECUTORES_SERVICO ES ON ES.NORIGEM_DOCUMENTO = 12 AND ES.NCHSERVICO_DOCUMENTO = SP.CHAVE\r\n"
         "  LEFT JOIN TENTIDADES E ON E.CHAVE = ES.NCHENTIDADE_SERVICO\r\n"
         " WHERE SP.NCHPEDIDO_VENDA = :PEDIDO\r\n"
         " ORDER BY SP.CHAVE";
}

// ---- finished orders ----

bool PedidoFinalizado(core::RequestContext& ctx, int chavePedido) {
  // Held by a write of the order or its lines: the finish waits for it, or
  // it for the finish, so a line is either finished with the order or
  // refused.
  const core::db::RowSet linha =
      core::db::TravarLinhaSeEscrevendo(ctx.Conexao(), "TPEDIDO_VENDA", "COALESCE(LVENDA_FINALIZADA, 0)", chavePedido);
  // An order that does not exist gives no row and is answered as not finished; a null flag was
  // already turned into 0 by the query.
  return !linha.IsEmpty() && linha.AsInteger(0, 0) == 1;
}

// Throws when the order is finished and returns quietly when it is open or not found. An order
// already noted as open in this request skips the query, which matters when many lines of one
// order are written together.
void ExigirPedidoAberto(core::RequestContext& ctx, int chavePedido) {
  if (ctx.DocumentoVistoAberto(core::tdPedidoVenda, chavePedido)) return;
  if (PedidoFinalizado(ctx, chavePedido)) {
    throw core::TExcecoesWebService("O pedido de venda Nº %d já foi finalizado e não pode ser alterado.", chavePedido);
  }
  // Read under the order's lock, which the transaction holds to its end.
  if (ctx.Conexao().LinhaTravada(TBD_PedidosVenda::kTabela, chavePedido)) {
    // The answer is remembered only when the row is locked: without the lock another transaction
    // could finish the order right after the read, and the note would let later writes through.
    ctx.AnotarDocumentoAberto(core::tdPedidoVenda, chavePedido);
  }
}

namespace {

// How a line's or the order's own discount was given, decided by the
// fields the write carries: a percentage wins over a value.
void TipoAlteracaoDesconto(ordered_json& delta) {
  // A write that carries neither discount field leaves the stored type alone. With both filled the
  // type is 1, with only the value filled it is 2, and with the fields sent but empty it is 0,
  // which tells the recalculation to derive nothing.
  ordered_json* campos = core::CamposDoDelta(delta);
  if (!campos) return;
  ordered_json* percentual = core::CampoDoDelta(delta, "NPERC_DESCONTO");
  ordered_json* valor = core::CampoDoDelta(delta, "NVALOR_DESCONTO");
  if (!percentual && !valor) return;
  const int tipo = core::CampoComValor(percentual) ? 1 : core::CampoComValor(valor) ? 2 : 0;
  ordered_json* campoTipo = core::CampoDoDelta(delta, "NTIPO_ALTERACAO_DESCONTO");
  // The type has to be worked out before this insertion: ordered_json keeps its members in a
  // vector, so adding one can move the others and leave percentual and valor pointing at freed
  // memory.
  if (!campoTipo) campoTipo = &((*campos)["NTIPO_ALTERACAO_DESCONTO"] = ordered_json::array({0, 0, 0}));
  // The new value goes in the first slot; a field the client already sent keeps its other slots.
  if (campoTipo->is_array() && !campoTipo->empty()) {
    (*campoTipo)[0] = tipo;
  } else {
    *campoTipo = ordered_json::array({tipo, 0, 0});
  }
}

// What a finished order keeps as it was taken out of stock and posted.
// Its totals too: what they say was posted, and a line's total is what a
// return of it gives back.
constexpr std::array kCamposPedidoFixos{"NCHCLIENTE",
                                        "NPERC_DESCONTO",
                                        "NVALOR_DESCONTO",
                                        "NTIPO_ALTERACAO_DESCONTO",
                                        "DDHPEDIDO_VENDA",
                                        "NCHEMPRESA",
                                        "NCHCOND_PAGAMENTO_DOC",
                                        "NVALOR_VENDA",
                                        "NVALOR_DESCONTO_PRODUTOS",
                                        "NVALOR_DESCONTO_SERVICOS",
                                        "NVALOR_TOTAL"};
// One list serves items and services, hence both NCHPRODUTO and NCHSERVICO. A field left out of
// it, such as MINFO_ADICIONAIS, can still be written after the order is finished, so a new column
// that affects stock or money belongs here.
constexpr std::array kCamposLinhaFixos{"NCHPEDIDO_VENDA",
                                       "NCHPRODUTO",
                                       "NCHSERVICO",
                                       "NCHUNIDADE_MEDIDA",
                                       "NCHSUBESTOQUE",
                                       "NVALOR_UNITARIO",
                                       "NQUANTIDADE",
                                       "NPERC_DESCONTO",
                                       "NVALOR_DESCONTO",
                                       "NTIPO_ALTERACAO_DESCONTO",
                                       "NVALOR_DESCONTO_PEDIDO",
                                       "NVALOR_TOTAL"};

// There is no stored order yet to lock or to find finished, so only the discount type is settled.
bool PedidoConsistirInsert(core::RequestContext&, ordered_json& delta) {
  TipoAlteracaoDesconto(delta);
  return true;
}

// The credits abated from an order are its customer's in its company: the
// order keeps them while it has abatements.
void ExigirTitularDosAbatimentos(core::RequestContext& ctx, int chave, ordered_json& delta) {
  // A write that touches neither field cannot change whose credits these are, and leaves before
  // the stored row is needed.
  if (!core::CampoDoDelta(delta, "NCHCLIENTE") && !core::CampoDoDelta(delta, "NCHEMPRESA")) return;
  const LinhaDelta linha(ctx, TBD_PedidosVenda::kNome, chave, delta);
  // Sending the same customer and company back is no change: it takes no lock and is not checked
  // against the abatements.
  if (linha.Inteiro("NCHCLIENTE") == linha.Original("NCHCLIENTE") &&
      linha.Inteiro("NCHEMPRESA") == linha.Original("NCHEMPRESA")) {
    return;
  }
  // Under the order's lock, which an abatement takes before it reads whose
  // the order is.
  core::db::TravarLinhaSeEscrevendo(ctx.Conexao(), TBD_PedidosVenda::kTabela, "CHAVE", chave);
  ExigirAbatimentosDoTitular(
      ctx, core::tdPedidoVenda, chave,
      {static_cast<int>(linha.Inteiro("NCHCLIENTE")), static_cast<int>(linha.Inteiro("NCHEMPRESA"))});
}

// The checks run before the delta is completed, and any of them stops the write by throwing. A
// write made only of fields outside kCamposPedidoFixos passes on a finished order.
bool PedidoConsistirUpdate(core::RequestContext& ctx, int chave, ordered_json& delta) {
  if (core::DeltaDaAlgum(delta, kCamposPedidoFixos)) ExigirPedidoAberto(ctx, chave);
  ExigirTitularDosAbatimentos(ctx, chave, delta);
  TipoAlteracaoDesconto(delta);
  return true;
}

// Runs after both insert and update, since the totals depend on the discount just written. For a
// finished order the recalculation returns without touching anything.
bool PedidoDepois(core::RequestContext& ctx, int chave) {
  TBD_PedidosVenda::RecalcularValoresPedido(ctx, chave);
  return true;
}

// The order a line belongs to, by its class's named SQL.
int PedidoDaLinha(core::RequestContext& ctx, const char* classeMetodo, const char* parametro, int linha) {
  // The callers take 0 as a line that belongs to no order.
  Parametros p;
  p.ParamByName(parametro).SetInteger(linha);
  return core::ObterInteiroClasseMetodo(ctx, classeMetodo, &p);
}

// The write hooks of a line, shared by items and services; the two kinds differ only in the named
// SQL that finds the order and in its parameter, so both are template arguments.
template <const char* kClasseMetodo, const char* kParametro>
struct GanchosLinha {
  static bool ConsistirInsert(core::RequestContext& ctx, ordered_json& delta) {
    const int pedido = core::InteiroDoDelta(delta, "NCHPEDIDO_VENDA");
    if (pedido != 0) ExigirPedidoAberto(ctx, pedido);
    TipoAlteracaoDesconto(delta);
    return true;
  }
  // Moving a line alters two orders, so both have to be open: taking a line from order 5 to order
  // 8 is refused if either is finished. The present order is passed as a callback, which lets the
  // locking helper read it itself instead of relying on a key read before the locks. A destination
  // of 0 means the write names no order.
  static bool ConsistirUpdate(core::RequestContext& ctx, int chave, ordered_json& delta) {
    if (core::DeltaDaAlgum(delta, kCamposLinhaFixos)) {
      const int destino = core::InteiroDoDelta(delta, "NCHPEDIDO_VENDA");
      const auto atual = core::db::TravarDocumentosDaLinha(
          ctx.Conexao(), "TPEDIDO_VENDA", [&] { return PedidoDaLinha(ctx, kClasseMetodo, kParametro, chave); },
          destino);
      ExigirPedidoAberto(ctx, static_cast<int>(atual));
      if (destino != 0) ExigirPedidoAberto(ctx, destino);
    }
    TipoAlteracaoDesconto(delta);
    return true;
  }
  // An update need not carry the order's key, so it is read from the stored line. A line without
  // an order gives 0, for which the recalculation finds no row and returns.
  static bool Depois(core::RequestContext& ctx, int chave) {
    TBD_PedidosVenda::RecalcularValoresPedido(ctx, PedidoDaLinha(ctx, kClasseMetodo, kParametro, chave));
    return true;
  }
  // A finished order's lines stay, whoever deletes them.
  static void RecusarExclusao(core::RequestContext& ctx, int chave) {
    const int pedido = PedidoDaLinha(ctx, kClasseMetodo, kParametro, chave);
    if (pedido != 0) ExigirPedidoAberto(ctx, pedido);
  }
};

// The names are arrays with static storage because a string literal cannot be a template argument.
// The text is looked up at run time, so it has to match the class and the name registered below.
constexpr char kPedidoItem[] = "TBD_ItensPedidoVenda.SQLPedidoItem";
constexpr char kParametroItem[] = "ITEM_PEDIDO";
constexpr char kPedidoServico[] = "TBD_ServicosPedidoVenda.SQLPedidoServico";
constexpr char kParametroServico[] = "SERVICO_PEDIDO";
using GanchosItem = GanchosLinha<kPedidoItem, kParametroItem>;
using GanchosServico = GanchosLinha<kPedidoServico, kParametroServico>;

// Values are kept to 4 decimals: two amounts that agree there are the
// same stored value, however the doubles computed them.
bool MesmoValorGuardado(const core::Value& guardado, double novo) {
  // A stored null differs from everything, even 0, so the first recalculation of a line fills its
  // empty columns. A percentage stored as 33.3333 equals a computed 33.33333, 0.00003 away, while
  // 33.3334 does not.
  return !guardado.IsNull() && std::fabs(guardado.AsReal() - novo) < 0.00005;
}

// One line of the order (item or service) as the recalculation sees it.
struct LinhaPedido {
  std::int64_t chave = 0;
  double bruto = 0;  // NVALOR_UNITARIO * NQUANTIDADE, in cents
  double percentual = 0;
  double valor = 0;  // the line's own discount
  // LerLinhas leaves this at 0; RepartirDescontoPedido or RecalcularLinhas fills it in before
  // GravarLinhas uses it for the total.
  double descontoPedido = 0;
  // The order is shared with columns 3 to 6 of the query in LerLinhas and with `novos` in
  // GravarLinhas; changing one means changing all three.
  std::array<core::Value, 4> guardados;  // NPERC_DESCONTO, NVALOR_DESCONTO, NVALOR_DESCONTO_PEDIDO, NVALOR_TOTAL
};

struct Linhas {
  const char* tabela;
  bool servicos;
  std::vector<LinhaPedido> linhas;
  double soma = 0;   // the gross sum, each line in cents
  double descontos = 0;  // the sum of the lines' own discounts
};

// The lines of one kind, each with its own discount brought up to date
// from the way it was given; money rounded to the cent.
Linhas LerLinhas(core::RequestContext& ctx, int pedido, const char* tabela, bool servicos) {
  Parametros p;
  p.ParamByName("PEDIDO").SetInteger(pedido);
  // Columns are read by position below. The order by key decides which line is last, so the cents
  // left over from the order's discount fall on the same line at each recalculation.
  const core::db::RowSet rs =
      ctx.Conexao().Query(std::string("SELECT CHAVE, NVALOR_UNITARIO, NQUANTIDADE, NPERC_DESCONTO, NVALOR_DESCONTO,"
                                      " NVALOR_DESCONTO_PEDIDO, NVALOR_TOTAL, NTIPO_ALTERACAO_DESCONTO FROM ") +
                              tabela + " WHERE NCHPEDIDO_VENDA = :PEDIDO ORDER BY CHAVE",
                          &p);
  const auto real = [&](std::size_t linha, std::size_t coluna) {
    const core::Value v = rs.GetValue(linha, coluna);
    return v.IsNull() ? 0.0 : v.AsReal();
  };
  Linhas l{tabela, servicos, {}, 0, 0};
  for (std::size_t i = 0; i < rs.RecordCount(); ++i) {
    LinhaPedido linha;
    linha.chave = rs.AsInteger(i, 0);
    // The gross value in cents, as the line's invoice item states it.
    linha.bruto = ValorBrutoLinha(real(i, 1), real(i, 2));
    linha.percentual = real(i, 3);
    linha.valor = core::ArredondarCentavos(real(i, 4));
    const core::Value tipo = rs.GetValue(i, 7);
    // Type 1 derives the value from the percentage: 10% of 33.33 is 3.333, kept as 3.33. Type 2
    // derives the percentage from the value: 5.00 off 40.00 is 12.5, left unrounded, with a gross
    // of 0 or less giving 0 instead of a division by zero. Any other type keeps the stored pair.
    switch (tipo.IsNull() ? 0 : tipo.AsInteger()) {
      case 1: linha.valor = core::ArredondarCentavos(linha.bruto * linha.percentual / 100); break;
      case 2: linha.percentual = linha.bruto <= 0 ? 0 : linha.valor * 100 / linha.bruto; break;
      default: break;
    }
    // The values are kept as stored, before rounding or derivation, so that GravarLinhas notices
    // when either changed them.
    for (std::size_t c = 0; c < linha.guardados.size(); ++c) linha.guardados[c] = rs.GetValue(i, 3 + c);
    l.soma += linha.bruto;
    l.descontos += linha.valor;
    l.linhas.push_back(std::move(linha));
  }
  return l;
}

// Each line's share of the order-level discount `valorPedido` (fraction f
// of what the line is worth after its own discount), in cents; the last
// line of all takes what the others left, so that the shares add up to the
// order's discount.
void RepartirDescontoPedido(std::array<Linhas*, 2> grupos, double f, double valorPedido) {
  // Three lines of 10.00 with an order discount of 10.00 give f = 0.3333...: each share rounds to
  // 3.33, 9.99 in all, and the last line becomes 3.33 + 10.00 - 9.99 = 3.34. Items come before
  // services, so the last line is a service whenever the services have a gross sum above 0. The
  // pointer stays valid because neither vector grows here.
  LinhaPedido* ultima = nullptr;
  double repartido = 0;
  for (Linhas* g : grupos) {
    for (LinhaPedido& linha : g->linhas) {
      linha.descontoPedido = g->soma > 0 ? core::ArredondarCentavos((linha.bruto - linha.valor) * f) : 0;
      repartido += linha.descontoPedido;
      // A group with no gross sum gets no share, so its lines may not take the remainder either.
      if (g->soma > 0) ultima = &linha;
    }
  }
  if (ultima && f != 0) ultima->descontoPedido = core::ArredondarCentavos(ultima->descontoPedido + valorPedido - repartido);
}

// Saves the lines whose stored values differ from the new ones, without
// the after-update hook (which would recompute the order again).
template <typename T>
void GravarLinhas(core::RequestContext& ctx, int pedido, const Linhas& l) {
  for (const LinhaPedido& linha : l.linhas) {
    // A line of 10.00 with no discount of its own and a share of 3.34 is worth 6.66. Credits
    // abated from the order are not taken off here.
    const double total = linha.bruto - linha.valor - linha.descontoPedido;
    const std::array<double, 4> novos{linha.percentual, linha.valor, linha.descontoPedido, total};
    bool igual = true;
    for (std::size_t c = 0; c < novos.size(); ++c) igual = igual && MesmoValorGuardado(linha.guardados[c], novos[c]);
    if (igual) continue;
    T registro(ctx);
    registro.ObterCampos(static_cast<int>(linha.chave));
    // A line that can no longer be loaded is skipped, not inserted anew.
    if (registro.Inserindo()) continue;
    PreencherCampos(registro, {{"NPERC_DESCONTO", core::Value(novos[0])},
                               {"NVALOR_DESCONTO", core::Value(novos[1])},
                               {"NVALOR_DESCONTO_PEDIDO", core::Value(novos[2])},
                               {"NVALOR_TOTAL", core::Value(novos[3])}});
    if (registro.Gravar(true)) continue;
    if (l.servicos) {
      throw core::TExcecoesWebService("Ocorreu um erro ao calcular o valor total dos serviços do pedido Nº %d.",
                                      pedido);
    }
    throw core::TExcecoesWebService("Ocorreu um erro ao calcular o valor total dos itens do pedido Nº %d.", pedido);
  }
}

template <typename T>
void RecalcularLinhas(core::RequestContext& ctx, int pedido, double f, bool servicos) {
  // Works on one kind of line alone, with f as a fraction (0.1 for 10%), and rounds each share by
  // itself: with f at one third, three lines of 10.00 get 3.33 each, 9.99 together. Placing the
  // remaining cent needs both kinds and the order's discount, which is what
  // RecalcularValoresPedido has.
  Linhas l = LerLinhas(ctx, pedido, T::kTabela, servicos);
  for (LinhaPedido& linha : l.linhas) {
    linha.descontoPedido = l.soma > 0 ? core::ArredondarCentavos((linha.bruto - linha.valor) * f) : 0;
  }
  GravarLinhas<T>(ctx, pedido, l);
}

}  // namespace

void TBD_ItensPedidoVenda::RecalcularValoresItens(core::RequestContext& ctx, int chavePedido,
                                                  double fatorDescontoPedido) {
  RecalcularLinhas<TBD_ItensPedidoVenda>(ctx, chavePedido, fatorDescontoPedido, false);
}

void TBD_ServicosPedidoVenda::RecalcularValoresServicos(core::RequestContext& ctx, int chavePedido,
                                                        double fatorDescontoPedido) {
  RecalcularLinhas<TBD_ServicosPedidoVenda>(ctx, chavePedido, fatorDescontoPedido, true);
}

// The lines and the order computed together in memory, then only what
// changed is saved: a recalculation that finds the order as it stands
// writes nothing, so the finish's own save of a finished order never
// reaches the guard of its lines. A finished order's values stand as they
// were posted.
void TBD_PedidosVenda::RecalcularValoresPedido(core::RequestContext& ctx, int chavePedido) {
  TBD_PedidosVenda pedido(ctx);
  pedido.Carregar(chavePedido);
  // A record still in insert state after Carregar means the key named no order; going on would
  // work on an empty one.
  if (pedido.Inserindo() || pedido.VendaFinalizada()) return;
  // Both kinds are read before anything is saved, because the order's discount is taken on their
  // joint value and spread over both.
  Linhas itens = LerLinhas(ctx, chavePedido, TBD_ItensPedidoVenda::kTabela, false);
  Linhas servicos = LerLinhas(ctx, chavePedido, TBD_ServicosPedidoVenda::kTabela, true);
  const double venda = itens.soma + servicos.soma;
  pedido.SetValorDescontoItens(itens.descontos);
  pedido.SetValorDescontoServicos(servicos.descontos);
  pedido.SetValorVenda(venda);

  // Items of 100.00 with 10.00 off and services of 50.00 give a sale of 150.00 and a base of
  // 140.00. An order discount of 10% is then 14.00, and with 20.00 of abated credit the total is
  // 106.00.
  const double base = venda - (itens.descontos + servicos.descontos);
  double percentual = pedido.PercentualDesconto();
  double valor = pedido.ValorDesconto();
  switch (pedido.TipoAlteracaoDesconto()) {
    case 1: valor = core::ArredondarCentavos(base * percentual / 100); break;
    // The value was typed, so the percentage follows from it, unrounded, to keep the shares close
    // to the exact fraction. With nothing left to discount both become 0, which also avoids
    // dividing by zero.
    case 2:
      if (base <= 0) {
        percentual = 0;
        valor = 0;
      } else {
        percentual = valor * 100 / base;
      }
      break;
    default: break;
  }
  pedido.SetPercentualDesconto(percentual);
  pedido.SetValorDesconto(valor);
  // The fraction shares the discount out, and the value in cents is what the shares have to add up
  // to.
  RepartirDescontoPedido({&itens, &servicos}, percentual / 100, valor);
  GravarLinhas<TBD_ItensPedidoVenda>(ctx, chavePedido, itens);
  GravarLinhas<TBD_ServicosPedidoVenda>(ctx, chavePedido, servicos);

  // The credit is read afresh from the abatements rather than from the order's stored figure. It
  // lowers only the order's total, so the lines' totals add up to more than the order's by the
  // abated amount.
  pedido.SetValorDevolucaoAbatido(ValorAbatidoPedido(ctx, chavePedido));
  const double total = base - valor - pedido.ValorDevolucaoAbatido();
  pedido.SetValorTotal(total);
  if (total > 0) {
    Parametros pc;
    pc.ParamByName("TIPODOC").SetInteger(core::tdPedidoVenda);
    pc.ParamByName("DOCUMENTO").SetInteger(chavePedido);
    // An order linked to no payment condition gives 0 and has no instalments to recompute.
    const int condicao = core::ObterInteiroClasseMetodoDecisivo(
        ctx, "TBD_VinculoDocumentosCondicaoPagamentoDoc.SQLCondicaoPagamentoDocumento", &pc);
    if (condicao != 0) RecalcularParcelasPedido(ctx, condicao, total);
  }
  // The abated value is a state column: only this recalculation writes it.
  const core::EscritaDeEstado abatido(ctx);
  // Skipping the after-update hook is essential: that hook is this recalculation. `abatido` is a
  // named object so that it lives until this save is done.
  if (!pedido.Gravar(true)) {
    throw core::TExcecoesWebService("Ocorreu um erro ao calcular o valor total do pedido Nº %d.", chavePedido);
  }
}

double ValorAbatidoPedido(core::RequestContext& ctx, int chavePedido) {
  Parametros p;
  p.ParamByName("TIPO_DOC").SetInteger(core::tdPedidoVenda);
  p.ParamByName("DOCUMENTO").SetInteger(chavePedido);
  // Rounded so that the order's total is worked out from whole cents.
  return core::ArredondarCentavos(
      core::ObterRealClasseMetodo(ctx, "TBD_AbatimentoDevolucaoDocumento.SQLValorAbatidoDocumento", &p));
}

void RecalcularParcelasPedido(core::RequestContext& ctx, int condicao, double totalPedido) {
  Parametros pr;
  pr.ParamByName("COND_PAGAMENTO_DOC").SetInteger(condicao);
  // The total is a difference of doubles and may carry a binary tail, as 0.3 - 0.1 is not exactly
  // 0.2; rounding hands the instalments an amount in cents.
  pr.ParamByName("VALOR").SetReal(core::ArredondarCentavos(totalPedido));
  core::ExecutarClasseMetodo(ctx, "TBD_CondicaoPagamentoDocumento.SQLRecalcularCondicaoParcelas", &pr);
}

void RegistrarPedidosVenda(core::RegistroTabelas& registro) {
  core::RegistrarColunasEstado(TBD_PedidosVenda::kTabela, {"LVENDA_FINALIZADA"}, "FinalizarVenda");
  // ExigirPedidoAberto serves as the refusal to delete an order and as the check of the closable
  // document type, so deletes and writes follow the same rule and the same lock.
  core::RegistrarRecusaExclusao(TBD_PedidosVenda::kTabela, &ExigirPedidoAberto);
  core::RegistrarDocumentoFechavel(core::tdPedidoVenda, &ExigirPedidoAberto);
  core::RegistrarRecusaExclusao(TBD_ItensPedidoVenda::kTabela, &GanchosItem::RecusarExclusao);
  core::RegistrarRecusaExclusao(TBD_ServicosPedidoVenda::kTabela, &GanchosServico::RecusarExclusao);
  core::GanchosEscrita pedido;
  pedido.ConsistirInsert = &PedidoConsistirInsert;
  pedido.ConsistirUpdate = &PedidoConsistirUpdate;
  // Insert and update share one after hook, since either can change what the totals are built
  // from.
  pedido.DepoisInsert = &PedidoDepois;
  pedido.DepoisUpdate = &PedidoDepois;
  using P = TBD_PedidosVenda;
  registro.Registrar<P>()
      .Ganchos(std::move(pedido))
      .Sql("SQLDadosImpressao", &P::SQLDadosImpressao)
      .Sql("SQLNotasFiscaisPedido", &P::SQLNotasFiscaisPedido)
      .Sql("SQLQtdItensPendentesNotaFiscal", &P::SQLQtdItensPendentesNotaFiscal)
      .Sql("SQLVincularCondicaoPagamento", &P::SQLVincularCondicaoPagamento);

  core::GanchosEscrita item;
  item.ConsistirInsert = &GanchosItem::ConsistirInsert;
  item.ConsistirUpdate = &GanchosItem::ConsistirUpdate;
  item.DepoisInsert = &GanchosItem::Depois;
  item.DepoisUpdate = &GanchosItem::Depois;
  using I = TBD_ItensPedidoVenda;
  // SQLPedidoItem has to stay registered under this exact name: the item hooks find it through
  // kPedidoItem, so a rename here would still compile.
  registro.Registrar<I>()
      .Ganchos(std::move(item))
      .Sql("SQLChaveItensPedido", &I::SQLChaveItensPedido)
      .Sql("SQLPedidoItem", &I::SQLPedidoItem)
      .Sql("SQLValoresTotaisItens", &I::SQLValoresTotaisItens)
      .Sql("SQLListaItensPedido", &I::SQLListaItensPedido);

  core::GanchosEscrita servico;
  servico.ConsistirInsert = &GanchosServico::ConsistirInsert;
  servico.ConsistirUpdate = &GanchosServico::ConsistirUpdate;
  servico.DepoisInsert = &GanchosServico::Depois;
  servico.DepoisUpdate = &GanchosServico::Depois;
  using S = TBD_ServicosPedidoVenda;
  // The same holds for SQLPedidoServico, which kPedidoServico names for the service hooks.
  registro.Registrar<S>()
      .Ganchos(std::move(servico))
      .Sql("SQLChaveServicosPedido", &S::SQLChaveServicosPedido)
      .Sql("SQLPedidoServico", &S::SQLPedidoServico)
      .Sql("SQLValoresTotaisServicos", &S::SQLValoresTotaisServicos)
      .Sql("SQLListaServicosPedido", &S::SQLListaServicosPedido);
}

}  // namespace kvt::commerce

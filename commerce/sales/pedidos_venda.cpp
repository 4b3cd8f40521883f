#include "commerce/sales/pedidos_venda.h"

#include <array>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/context/request_context.h"
#include "core/enums/tipos.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/campo_delta.h"
#include "core/params/parametros_sql.h"
#include "core/sql/montagem_sql.h"
#include "core/tables/recusa_exclusao.h"
#include "core/tables/registro_tabelas.h"
#include "core/tables/sql_nomeado.h"
#include "core/text/ascii.h"

namespace kvt::commerce {

using core::Parametros;
using core::RedefinirInteiros;
using nlohmann::ordered_json;

// ---- SQL texts ----

std::string TBD_PedidosVenda::SQLPesquisa() {
  DefinirAliasTabela("P");
  std::string sql =
      "SELECT P.CHAVE, P.NCHCLIENTE, P.TDESCRICAO, P.DDHPEDIDO_VENDA, P.NVALOR_TOTAL\r\n"
      "  FROM TPEDIDO_VENDA P\r\n" +
      MontarFiltroPesquisa().ComWhere();
  const core::Parametro* abertos = ParametrosSql().FindParam("NAO_FINALIZADOS");
  if (abertos && !abertos->IsNull() && abertos->value.AsBoolean()) {
    core::AdicionarCondicaoSQL(sql, "COALESCE(P.LVENDA_FINALIZADA, 0) = 0");
  }
  return sql + " ORDER BY P.DDHPEDIDO_VENDA DESC";
}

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

std::string TBD_PedidosVenda::SQLNotasFiscaisPedido() {
  RedefinirInteiros(ParametrosSql(), {"PEDIDO"});
  return "SELECT DISTINCT NF.CHAVE\r\n"
         "  FROM TITENS_PEDIDO_VENDA IPV\r\n"
         "  JOIN TITENS_PEDIDO_NF IPN ON IPN.NCHITEM_PEDIDO = IPV.CHAVE\r\n"
         "  JOIN TITENS_NOTA_FISCAL INF ON INF.CHAVE = IPN.NCHITEM_NOTA_FISCAL\r\n"
         "  JOIN TNOTA_FISCAL NF ON NF.CHAVE = INF.NCHNOTA_FISCAL\r\n"
         " WHERE IPV.NCHPEDIDO_VENDA = :PEDIDO";
}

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
  if (condicao && !condicao->IsNull() && condicao->value.AsInteger() == 0) p.ParamByName("COND_PAG_DOC").Clear();
  return "UPDATE TPEDIDO_VENDA SET NCHCOND_PAGAMENTO_DOC = :COND_PAG_DOC WHERE CHAVE = :PEDIDO";
}

std::string TBD_ItensPedidoVenda::SQLChaveItensPedido() {
  RedefinirInteiros(ParametrosSql(), {"PEDIDO"});
  return "SELECT CHAVE FROM TITENS_PEDIDO_VENDA WHERE NCHPEDIDO_VENDA = :PEDIDO";
}

std::string TBD_ItensPedidoVenda::SQLPedidoItem() {
  RedefinirInteiros(ParametrosSql(), {"ITEM_PEDIDO"});
  return "SELECT NCHPEDIDO_VENDA FROM TITENS_PEDIDO_VENDA WHERE CHAVE = :ITEM_PEDIDO";
}

std::string TBD_ItensPedidoVenda::SQLValoresTotaisItens() {
  RedefinirInteiros(ParametrosSql(), {"PEDIDO"});
  return "SELECT SUM(NQUANTIDADE) NQUANTIDADE, SUM(NVALOR_UNITARIO * NQUANTIDADE) SOMA_VALOR_ITENS,\r\n"
         "       COUNT(1) QTD_ITENS, SUM(NVALOR_DESCONTO) NVALOR_DESCONTO,\r\n"
         "       SUM(NVALOR_DESCONTO_PEDIDO) NVALOR_DESCONTO_PEDIDO, SUM(NVALOR_TOTAL) NVALOR_TOTAL\r\n"
         "  FROM TITENS_PEDIDO_VENDA WHERE NCHPEDIDO_VENDA = :PEDIDO";
}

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
  Parametros p;
  p.ParamByName("PEDIDO").SetInteger(chavePedido);
  return ctx.Conexao().ScalarInteger("SELECT COALESCE(LVENDA_FINALIZADA, 0) FROM TPEDIDO_VENDA WHERE CHAVE = :PEDIDO",
                                     &p) == 1;
}

void ExigirPedidoAberto(core::RequestContext& ctx, int chavePedido) {
  if (PedidoFinalizado(ctx, chavePedido)) {
    throw core::TExcecoesWebService("O pedido de venda Nº %d já foi finalizado e não pode ser alterado.", chavePedido);
  }
}

namespace {

// How a line's or the order's own discount was given, decided by the
// fields the write carries: a percentage wins over a value.
void TipoAlteracaoDesconto(ordered_json& delta) {
  ordered_json* campos = core::CamposDoDelta(delta);
  if (!campos) return;
  ordered_json* percentual = core::CampoDoDelta(delta, "NPERC_DESCONTO");
  ordered_json* valor = core::CampoDoDelta(delta, "NVALOR_DESCONTO");
  if (!percentual && !valor) return;
  const int tipo = core::CampoComValor(percentual) ? 1 : core::CampoComValor(valor) ? 2 : 0;
  ordered_json* campoTipo = core::CampoDoDelta(delta, "NTIPO_ALTERACAO_DESCONTO");
  if (!campoTipo) campoTipo = &((*campos)["NTIPO_ALTERACAO_DESCONTO"] = ordered_json::array({0, 0, 0}));
  if (campoTipo->is_array() && !campoTipo->empty()) {
    (*campoTipo)[0] = tipo;
  } else {
    *campoTipo = ordered_json::array({tipo, 0, 0});
  }
}

// What a finished order keeps as it was taken out of stock and posted.
constexpr std::array kCamposPedidoFixos{
    "NCHCLIENTE",      "NPERC_DESCONTO", "NVALOR_DESCONTO",      "NTIPO_ALTERACAO_DESCONTO",
    "DDHPEDIDO_VENDA", "NCHEMPRESA",     "NCHCOND_PAGAMENTO_DOC"};
constexpr std::array kCamposLinhaFixos{
    "NCHPEDIDO_VENDA", "NCHPRODUTO",  "NCHSERVICO",     "NCHUNIDADE_MEDIDA", "NCHSUBESTOQUE",
    "NVALOR_UNITARIO", "NQUANTIDADE", "NPERC_DESCONTO", "NVALOR_DESCONTO",   "NTIPO_ALTERACAO_DESCONTO"};

template <std::size_t N>
bool AlteraAlgum(ordered_json& delta, const std::array<const char*, N>& nomes) {
  for (const char* nome : nomes) {
    if (core::CampoDoDelta(delta, nome)) return true;
  }
  return false;
}

int InteiroDelta(ordered_json& delta, std::string_view nome) {
  ordered_json* campo = core::CampoDoDelta(delta, nome);
  if (!core::CampoComValor(campo)) return 0;
  const ordered_json& v = campo->is_array() ? (*campo)[0] : *campo;
  if (v.is_number_integer()) return v.get<int>();
  if (v.is_string()) return static_cast<int>(core::Value(v.get<std::string>()).AsInteger());
  return 0;
}

bool PedidoConsistirInsert(core::RequestContext&, ordered_json& delta) {
  TipoAlteracaoDesconto(delta);
  return true;
}

bool PedidoConsistirUpdate(core::RequestContext& ctx, int chave, ordered_json& delta) {
  if (AlteraAlgum(delta, kCamposPedidoFixos)) ExigirPedidoAberto(ctx, chave);
  TipoAlteracaoDesconto(delta);
  return true;
}

bool PedidoDepois(core::RequestContext& ctx, int chave) {
  TBD_PedidosVenda::RecalcularValoresPedido(ctx, chave);
  return true;
}

// The order a line belongs to, by its class's named SQL.
int PedidoDaLinha(core::RequestContext& ctx, const char* classeMetodo, const char* parametro, int linha) {
  Parametros p;
  p.ParamByName(parametro).SetInteger(linha);
  return core::ObterInteiroClasseMetodo(ctx, classeMetodo, &p);
}

template <const char* kClasseMetodo, const char* kParametro>
struct GanchosLinha {
  static bool ConsistirInsert(core::RequestContext& ctx, ordered_json& delta) {
    const int pedido = InteiroDelta(delta, "NCHPEDIDO_VENDA");
    if (pedido != 0) ExigirPedidoAberto(ctx, pedido);
    TipoAlteracaoDesconto(delta);
    return true;
  }
  static bool ConsistirUpdate(core::RequestContext& ctx, int chave, ordered_json& delta) {
    if (AlteraAlgum(delta, kCamposLinhaFixos)) {
      ExigirPedidoAberto(ctx, PedidoDaLinha(ctx, kClasseMetodo, kParametro, chave));
      const int destino = InteiroDelta(delta, "NCHPEDIDO_VENDA");
      if (destino != 0) ExigirPedidoAberto(ctx, destino);
    }
    TipoAlteracaoDesconto(delta);
    return true;
  }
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

constexpr char kPedidoItem[] = "TBD_ItensPedidoVenda.SQLPedidoItem";
constexpr char kParametroItem[] = "ITEM_PEDIDO";
constexpr char kPedidoServico[] = "TBD_ServicosPedidoVenda.SQLPedidoServico";
constexpr char kParametroServico[] = "SERVICO_PEDIDO";
using GanchosItem = GanchosLinha<kPedidoItem, kParametroItem>;
using GanchosServico = GanchosLinha<kPedidoServico, kParametroServico>;

double Real(const core::TKVTClientDataSet& cds, std::string_view campo) { return cds.GetExt(campo); }

void Definir(core::TKVTClientDataSet& cds, std::string_view campo, double valor) {
  cds.SetFieldValue(cds.FieldIndex(campo), core::Value(valor));
}

// The sums of the order's lines (items or services), NULL read as 0.
core::TKVTClientDataSet Totais(core::RequestContext& ctx, const char* classeMetodo, int pedido) {
  Parametros p;
  p.ParamByName("PEDIDO").SetInteger(pedido);
  return core::ConsultarClasseMetodo(ctx, classeMetodo, &p);
}

struct Linhas {
  const char* chaves;
  const char* totais;
  const char* soma;
  bool servicos;
};

constexpr Linhas kItens{"TBD_ItensPedidoVenda.SQLChaveItensPedido", "TBD_ItensPedidoVenda.SQLValoresTotaisItens",
                        "SOMA_VALOR_ITENS", false};
constexpr Linhas kServicos{"TBD_ServicosPedidoVenda.SQLChaveServicosPedido",
                           "TBD_ServicosPedidoVenda.SQLValoresTotaisServicos", "SOMA_VALOR_SERVICOS", true};

// Each line's own discount brought up to date from the way it was given,
// its share of the order-level discount (fraction f of what the line is
// worth after its own discount) and its total; saved without the
// after-update hook, which would recompute the order again. The lines are
// read at once; only a line whose stored values differ is saved (a save of
// equal values writes nothing anyway).
template <typename T>
void RecalcularLinhas(core::RequestContext& ctx, int pedido, double f, const Linhas& l) {
  Parametros p;
  p.ParamByName("PEDIDO").SetInteger(pedido);
  const core::db::RowSet linhas =
      ctx.Conexao().Query(std::string("SELECT CHAVE, NVALOR_UNITARIO, NQUANTIDADE, NPERC_DESCONTO, NVALOR_DESCONTO,"
                                      " NVALOR_DESCONTO_PEDIDO, NVALOR_TOTAL, NTIPO_ALTERACAO_DESCONTO FROM ") +
                              T::kTabela + " WHERE NCHPEDIDO_VENDA = :PEDIDO ORDER BY CHAVE",
                          &p);
  const auto real = [&](std::size_t linha, std::size_t coluna) {
    const core::Value v = linhas.GetValue(linha, coluna);
    return v.IsNull() ? 0.0 : v.AsReal();
  };
  // The gross sum over the lines, as SUM(NVALOR_UNITARIO * NQUANTIDADE).
  double soma = 0;
  for (std::size_t i = 0; i < linhas.RecordCount(); ++i) soma += real(i, 1) * real(i, 2);
  for (std::size_t i = 0; i < linhas.RecordCount(); ++i) {
    const double bruto = real(i, 1) * real(i, 2);
    double percentual = real(i, 3);
    double valor = real(i, 4);
    const core::Value tipo = linhas.GetValue(i, 7);
    switch (tipo.IsNull() ? 0 : tipo.AsInteger()) {
      case 1: valor = bruto * percentual / 100; break;
      case 2: percentual = bruto <= 0 ? 0 : valor * 100 / bruto; break;
      default: break;
    }
    const double descontoPedido = soma > 0 ? (bruto - valor) * f : 0;
    const double total = bruto - valor - descontoPedido;
    const auto igual = [&](std::size_t coluna, double novo) {
      const core::Value v = linhas.GetValue(i, coluna);
      return !v.IsNull() && v.AsReal() == novo;
    };
    if (igual(3, percentual) && igual(4, valor) && igual(5, descontoPedido) && igual(6, total)) continue;
    T linha(ctx);
    linha.ObterCampos(static_cast<int>(linhas.AsInteger(i, 0)));
    if (linha.Inserindo()) continue;
    core::TKVTClientDataSet& cds = linha.CDS();
    Definir(cds, "NPERC_DESCONTO", percentual);
    Definir(cds, "NVALOR_DESCONTO", valor);
    Definir(cds, "NVALOR_DESCONTO_PEDIDO", descontoPedido);
    Definir(cds, "NVALOR_TOTAL", total);
    if (linha.Gravar(true)) continue;
    if (l.servicos) {
      throw core::TExcecoesWebService("Ocorreu um erro ao calcular o valor total dos serviços do pedido Nº %d.",
                                      pedido);
    }
    throw core::TExcecoesWebService("Ocorreu um erro ao calcular o valor total dos itens do pedido Nº %d.", pedido);
  }
}

}  // namespace

void TBD_ItensPedidoVenda::RecalcularValoresItens(core::RequestContext& ctx, int chavePedido,
                                                  double fatorDescontoPedido) {
  RecalcularLinhas<TBD_ItensPedidoVenda>(ctx, chavePedido, fatorDescontoPedido, kItens);
}

void TBD_ServicosPedidoVenda::RecalcularValoresServicos(core::RequestContext& ctx, int chavePedido,
                                                        double fatorDescontoPedido) {
  RecalcularLinhas<TBD_ServicosPedidoVenda>(ctx, chavePedido, fatorDescontoPedido, kServicos);
}

void TBD_PedidosVenda::RecalcularValoresPedido(core::RequestContext& ctx, int chavePedido) {
  TBD_PedidosVenda pedido(ctx);
  pedido.Carregar(chavePedido);
  if (pedido.Inserindo()) return;
  TBD_ItensPedidoVenda::RecalcularValoresItens(ctx, chavePedido, 0);
  TBD_ServicosPedidoVenda::RecalcularValoresServicos(ctx, chavePedido, 0);

  const core::TKVTClientDataSet itens = Totais(ctx, kItens.totais, chavePedido);
  const core::TKVTClientDataSet servicos = Totais(ctx, kServicos.totais, chavePedido);
  const double descontoItens = Real(itens, "NVALOR_DESCONTO");
  const double descontoServicos = Real(servicos, "NVALOR_DESCONTO");
  const double venda = Real(itens, kItens.soma) + Real(servicos, kServicos.soma);
  pedido.SetValorDescontoItens(descontoItens);
  pedido.SetValorDescontoServicos(descontoServicos);
  pedido.SetValorVenda(venda);

  const double base = venda - (descontoItens + descontoServicos);
  double percentual = pedido.PercentualDesconto();
  double valor = pedido.ValorDesconto();
  switch (pedido.TipoAlteracaoDesconto()) {
    case 1: valor = base * percentual / 100; break;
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
  TBD_ItensPedidoVenda::RecalcularValoresItens(ctx, chavePedido, percentual / 100);
  TBD_ServicosPedidoVenda::RecalcularValoresServicos(ctx, chavePedido, percentual / 100);

  const double total = base - valor - pedido.ValorDevolucaoAbatido();
  pedido.SetValorTotal(total);
  // A finished order's instalments were posted as they stand.
  if (total > 0 && !pedido.VendaFinalizada()) {
    Parametros pc;
    pc.ParamByName("TIPODOC").SetInteger(core::tdPedidoVenda);
    pc.ParamByName("DOCUMENTO").SetInteger(chavePedido);
    const int condicao = core::ObterInteiroClasseMetodo(
        ctx, "TBD_VinculoDocumentosCondicaoPagamentoDoc.SQLCondicaoPagamentoDocumento", &pc);
    if (condicao != 0) {
      Parametros pr;
      pr.ParamByName("COND_PAGAMENTO_DOC").SetInteger(condicao);
      pr.ParamByName("VALOR").SetReal(total);
      core::ExecutarClasseMetodo(ctx, "TBD_CondicaoPagamentoDocumento.SQLRecalcularCondicaoParcelas", &pr);
    }
  }
  if (!pedido.Gravar(true)) {
    throw core::TExcecoesWebService("Ocorreu um erro ao calcular o valor total do pedido Nº %d.", chavePedido);
  }
}

void RegistrarPedidosVenda(core::RegistroTabelas& registro) {
  core::RegistrarRecusaExclusao(TBD_PedidosVenda::kTabela, &ExigirPedidoAberto);
  core::RegistrarRecusaExclusao(TBD_ItensPedidoVenda::kTabela, &GanchosItem::RecusarExclusao);
  core::RegistrarRecusaExclusao(TBD_ServicosPedidoVenda::kTabela, &GanchosServico::RecusarExclusao);
  core::GanchosEscrita pedido;
  pedido.ConsistirInsert = &PedidoConsistirInsert;
  pedido.ConsistirUpdate = &PedidoConsistirUpdate;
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
  registro.Registrar<S>()
      .Ganchos(std::move(servico))
      .Sql("SQLChaveServicosPedido", &S::SQLChaveServicosPedido)
      .Sql("SQLPedidoServico", &S::SQLPedidoServico)
      .Sql("SQLValoresTotaisServicos", &S::SQLValoresTotaisServicos)
      .Sql("SQLListaServicosPedido", &S::SQLListaServicosPedido);
}

}  // namespace kvt::commerce

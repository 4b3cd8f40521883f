/*
 * Builds the queries on services and on the people linked to documents, gives a service without a
 * code its own key as code, and tells the core which document a link row belongs to. A
 * salesperson's link names its document directly, while executor and installer links name only a
 * line, so their document is read from the line's table. The registration at the end joins these
 * parts: it sets the columns and the resolver of each link table, the hook that fills the code,
 * and the names the queries are reached by.
 */
#include "commerce/services/servicos.h"

#include "commerce/gravacao_comercio.h"
#include "core/context/request_context.h"
#include "core/enums/tipos.h"
#include "core/tables/documentos_fechados.h"
#include "core/params/parametros_sql.h"
#include "core/sql/montagem_sql.h"
#include "core/tables/registro_tabelas.h"
#include "core/text/ascii.h"

namespace kvt::commerce {

using core::RedefinirInteiros;

std::string TBD_Servicos::SQLPesquisa() {
  std::string sql = "SELECT CHAVE, TCODIGO_SERVICO, TDESCRICAO, NVALOR_SERVICO FROM TSERVICOS\r\n" +
                    MontarFiltroPesquisa().ComWhere();
  // The presence of INATIVOS is what counts, not its value: sent as 0 it still brings the inactive
  // services. Without it, a service whose LATIVO is null is left out like one marked 0.
  if (!ParametrosSql().FindParam("INATIVOS")) core::AdicionarCondicaoSQL(sql, "COALESCE(LATIVO, 0) = 1");
  return sql;
}

std::string TBD_Servicos::SQLCodigoDescricaoServico() {
  RedefinirInteiros(ParametrosSql(), {"SERVICO"});
  return "SELECT CHAVE, TCODIGO_SERVICO, TDESCRICAO FROM TSERVICOS WHERE CHAVE = :SERVICO";
}

std::string TBD_Servicos::SQLLocalizaServicoPorCodigo() {
  // The code is text, so the parameter is left as it was sent instead of being turned into a whole
  // number like the keys in the other queries.
  return "SELECT CHAVE, TDESCRICAO FROM TSERVICOS WHERE TCODIGO_SERVICO = :CODIGO_SERVICO";
}

// The category test is an EXISTS, so a person who holds both 3 and 6 comes once. A null dismissal
// flag counts as not dismissed.
std::string TBD_Servicos::SQLFuncionariosServico() {
  return "SELECT DISTINCT F.CHAVE, F.TDESCRICAO\r\n"
         "  FROM TENTIDADES F\r\n"
         " WHERE EXISTS (SELECT 1 FROM TRELACOESENTIDADES R\r\n"
         "                WHERE R.NCHENTIDADE = F.CHAVE AND R.NTIPOENTIDADE IN (3, 6))\r\n"
         "   AND COALESCE(F.LFUNCIONARIO_DEMITIDO, 0) = 0\r\n"
         " ORDER BY 2";
}

std::string TBD_ExecutoresServicos::SQLGetChavePeloServicoDocumento() {
  RedefinirInteiros(ParametrosSql(), {"ORIGEM_DOCUMENTO", "SERVICO_DOCUMENTO"});
  return "SELECT ES.CHAVE FROM TEXECUTORES_SERVICO ES\r\n"
         " WHERE ES.NORIGEM_DOCUMENTO = :ORIGEM_DOCUMENTO AND ES.NCHSERVICO_DOCUMENTO = :SERVICO_DOCUMENTO";
}

// Keys repeat between origins, so both conditions are needed: without the origin, the salespeople
// of order 40 would mix with those of invoice 40. The join drops a link whose person is no longer
// in TENTIDADES.
std::string TBD_VendedoresDocumento::SQLListaVendedoresDocumento() {
  RedefinirInteiros(ParametrosSql(), {"ORIGEM_DOCUMENTO", "DOCUMENTO"});
  return "SELECT VD.CHAVE, VD.NCHVENDEDOR, E.TDESCRICAO VENDEDOR\r\n"
         "  FROM TVENDEDORES_DOCUMENTO VD\r\n"
         "  JOIN TENTIDADES E ON E.CHAVE = VD.NCHVENDEDOR\r\n"
         " WHERE VD.NORIGEM_DOCUMENTO = :ORIGEM_DOCUMENTO AND VD.NDOCUMENTO = :DOCUMENTO";
}

std::string TBD_InstaladoresItemDocumento::SQLListaInstaladoresItemDocumento() {
  RedefinirInteiros(ParametrosSql(), {"ORIGEM_DOCUMENTO", "ITEM_DOCUMENTO"});
  return "SELECT IID.CHAVE, IID.NCHINSTALADOR, I.TDESCRICAO INSTALADOR\r\n"
         "  FROM TINSTALADORES_ITEM_DOCUMENTO IID\r\n"
         "  JOIN TENTIDADES I ON I.CHAVE = IID.NCHINSTALADOR\r\n"
         " WHERE IID.NORIGEM_DOCUMENTO = :ORIGEM_DOCUMENTO AND IID.NCHITEM_DOCUMENTO = :ITEM_DOCUMENTO\r\n"
         " ORDER BY I.TDESCRICAO";
}

// The origin is fixed in the text because the join reads NCHITEM_DOCUMENTO as a key of
// TITENS_PEDIDO_VENDA. Without that condition, an installer of another document's item with the
// same key number would show up under this order.
std::string TBD_InstaladoresItemDocumento::SQLListaInstaladoresItensPedidoVenda() {
  RedefinirInteiros(ParametrosSql(), {"PEDIDO_VENDA", "ITEM_PEDIDO"});
  return "SELECT IID.CHAVE, IID.NCHINSTALADOR, I.TDESCRICAO INSTALADOR, IID.NCHITEM_DOCUMENTO, IPV.TCODIGO_PRODUTO\r\n"
         "  FROM TINSTALADORES_ITEM_DOCUMENTO IID\r\n"
         "  JOIN TENTIDADES I ON I.CHAVE = IID.NCHINSTALADOR\r\n"
         "  JOIN TITENS_PEDIDO_VENDA IPV ON IPV.CHAVE = IID.NCHITEM_DOCUMENTO\r\n"
         " WHERE IID.NORIGEM_DOCUMENTO = 12 AND IPV.NCHPEDIDO_VENDA = :PEDIDO_VENDA\r\n"
         "   AND (IPV.CHAVE = :ITEM_PEDIDO OR :ITEM_PEDIDO = 0)\r\n"
         " ORDER BY I.TDESCRICAO";
}

namespace {

// A service is always found by a code: a blank one becomes its key. The
// save runs this hook again, which then finds the code set.
bool CodigoServico(core::RequestContext& ctx, int chave) {
  // A service saved as key 57 with a blank code gets the code "57". The save made here calls the
  // hook once more, which stops at the test for a filled code; without that test the two would
  // call each other without end.
  TBD_Servicos servico(ctx);
  servico.ObterCampos(chave);
  if (servico.Inserindo()) return true;
  // Trimmed first, so a code made only of spaces counts as blank and is replaced too.
  if (!core::Trim(servico.CDS().GetStr("TCODIGO_SERVICO")).empty()) return true;
  PreencherCampos(servico, {{"TCODIGO_SERVICO", core::Value(std::to_string(chave))}});
  return servico.Gravar();
}

}  // namespace

namespace {

// The document of a line that carries installers or service executors,
// by the document's origin code.
struct LinhaDeDocumento {
  int origem;
  const char* documentoDaLinha;  // over :LINHA
};

constexpr LinhaDeDocumento kItens[] = {
    {core::tdPedidoVenda, "SELECT NCHPEDIDO_VENDA FROM TITENS_PEDIDO_VENDA WHERE CHAVE = :LINHA"},
    {core::tdDevolucaoVenda, "SELECT NCHDEVOLUCAO FROM TITENS_DEVOLUCAO WHERE CHAVE = :LINHA"},
    {core::tdRecebimento, "SELECT NCHRECEBIMENTO_PRODUTOS FROM TITENS_RECEBIMENTO_PRODUTOS WHERE CHAVE = :LINHA"},
    {core::tdNotaFiscal, "SELECT NCHNOTA_FISCAL FROM TITENS_NOTA_FISCAL WHERE CHAVE = :LINHA"},
};
constexpr LinhaDeDocumento kServicos[] = {
    {core::tdPedidoVenda, "SELECT NCHPEDIDO_VENDA FROM TSERVICOS_PEDIDO_VENDA WHERE CHAVE = :LINHA"},
};

// Finds the document that owns a linked line. The values come in the order of the columns given at
// registration, origin first and line key second, so the two places must change together. With
// kItens, an order's item 91 that belongs to order 40 gives the pair tdPedidoVenda and 40. The
// list is a template argument so that each list yields a plain function of its own to register.
template <const auto& kLinhas>
std::vector<core::DocumentoOrigem> DocumentoDaLinha(core::RequestContext& ctx, const std::vector<core::Value>& linha) {
  if (linha[0].IsNull() || linha[1].IsNull()) return {};
  const int origem = static_cast<int>(linha[0].AsInteger());
  for (const LinhaDeDocumento& l : kLinhas) {
    if (l.origem != origem) continue;
    core::Parametros p;
    p.ParamByName("LINHA").SetInteger(linha[1].AsInteger());
    const core::db::RowSet documento = ctx.Conexao().Query(l.documentoDaLinha, &p);
    // A line that is gone, or that has no document, yields an empty list instead of an error, as
    // do a null key and an origin outside the list.
    if (documento.IsEmpty() || documento.GetValue(0, 0).IsNull()) return {};
    return {{origem, static_cast<int>(documento.AsInteger(0, 0))}};
  }
  return {};
}

}  // namespace

void RegistrarServicos(core::RegistroTabelas& registro) {
  // The people of a finished document are those its commission was made from.
  core::RegistrarTabelaDeDocumento(TBD_VendedoresDocumento::kTabela, {"NORIGEM_DOCUMENTO", "NDOCUMENTO"},
                                   &core::OrigemEDocumento);
  // The key here is that of a service line, so it needs kServicos: with kItens the same number
  // would be looked up among the product lines and could lead to another order.
  core::RegistrarTabelaDeDocumento(TBD_ExecutoresServicos::kTabela, {"NORIGEM_DOCUMENTO", "NCHSERVICO_DOCUMENTO"},
                                   &DocumentoDaLinha<kServicos>);
  core::RegistrarTabelaDeDocumento(TBD_InstaladoresItemDocumento::kTabela, {"NORIGEM_DOCUMENTO", "NCHITEM_DOCUMENTO"},
                                   &DocumentoDaLinha<kItens>);
  core::GanchosEscrita ganchos;
  // The same hook runs after both writes, so a code blanked by a later edit is filled again just
  // as on the first save.
  ganchos.DepoisInsert = &CodigoServico;
  ganchos.DepoisUpdate = &CodigoServico;
  registro.Registrar<TBD_Servicos>()
      .Ganchos(std::move(ganchos))
      .Sql("SQLCodigoDescricaoServico", &TBD_Servicos::SQLCodigoDescricaoServico)
      .Sql("SQLLocalizaServicoPorCodigo", &TBD_Servicos::SQLLocalizaServicoPorCodigo)
      .Sql("SQLFuncionariosServico", &TBD_Servicos::SQLFuncionariosServico);
  registro.Registrar<TBD_ExecutoresServicos>().Sql("SQLGetChavePeloServicoDocumento",
                                                   &TBD_ExecutoresServicos::SQLGetChavePeloServicoDocumento);
  registro.Registrar<TBD_VendedoresDocumento>().Sql("SQLListaVendedoresDocumento",
                                                    &TBD_VendedoresDocumento::SQLListaVendedoresDocumento);
  using I = TBD_InstaladoresItemDocumento;
  registro.Registrar<I>()
      .Sql("SQLListaInstaladoresItemDocumento", &I::SQLListaInstaladoresItemDocumento)
      .Sql("SQLListaInstaladoresItensPedidoVenda", &I::SQLListaInstaladoresItensPedidoVenda);
}

}  // namespace kvt::commerce

/*
 * Carries out the calls a client makes on a goods receipt: discounting it, removing an item,
 * recalculating it, linking a payment condition, finishing it and taking in the supplier's invoice
 * XML. The methods that work on a stored receipt here open a transaction scope first, then check
 * the key, and report a bad key or input by throwing. Whatever changes items or precedes finishing
 * goes through RecalcularValoresRecebimento, so the totals follow the items. Finishing is the last
 * step: it sets prices and stock from those totals and then closes the receipt. The XML calls only
 * settle where the text comes from and pass it on.
 */
#include "commerce/receiving/server_recebimento.h"

#include <cmath>
#include <string_view>

#include <nlohmann/json.hpp>

#include "commerce/desconto_valido.h"
#include "commerce/receiving/autorizacao_nfe_fornecedor.h"
#include "commerce/receiving/importacao_xml_nfe.h"
#include "commerce/receiving/recebimentos.h"
#include "commerce/stock/movimentacao_estoque.h"
#include "core/context/request_context.h"
#include "core/db/transaction_scope.h"
#include "core/db/trava_linha.h"
#include "core/enums/tipos.h"
#include "core/errors/excecoes_web_service.h"
#include "core/tables/colunas_estado.h"
#include "core/tables/documentos_fechados.h"
#include "core/tables/exigir_registro.h"
#include "core/tables/sql_nomeado.h"
#include "finance/conditions/condicao_documento.h"
#include "rest/corpo_json.h"
#include "rest/registro_modulos.h"
#include "rest/registros.h"

namespace kvt::commerce {

namespace {

// A key that names nothing is said so, never answered false.
constexpr core::FormatText kRecebimentoInexistente = "Recebimento de produtos Nº %d não encontrado.";
constexpr core::FormatText kItemInexistente = "Item de recebimento de produtos Nº %d não encontrado.";

// What a discount given as a value may take at most: what the items are
// worth after their own discounts.
double ValorDescontavel(TBD_RecebimentoProdutos& recebimento) {
  // With items worth 200 and 15 of line discounts, at most 185 is left for the receipt discount to
  // take.
  const core::TKVTClientDataSet& r = recebimento.CDS();
  return r.GetExt("NVALOR_RECEBIMENTO") - r.GetExt("NVALOR_DESCONTO_PRODUTOS");
}

// The supplier's XML as the call brings it: in the path (the older form,
// for documents of a few dozen kilobytes) or as the body, either the
// document itself or a JSON array holding it as its one text.
std::string XMLDaChamada(const std::string& caminho, const std::string& corpo) {
  // A text in the path wins and is returned untouched; the body is then not looked at.
  if (!caminho.empty()) return caminho;
  std::string_view texto = corpo;
  // The UTF-8 byte order mark would otherwise be the first character found, and a JSON array
  // behind it would pass for the document itself.
  if (texto.starts_with("\xEF\xBB\xBF")) texto.remove_prefix(3);
  const std::size_t inicio = texto.find_first_not_of(" \t\r\n");
  // An XML document cannot start with a bracket, so the first non-blank character tells the two
  // forms apart. Blanks are skipped for this test only and stay in the returned text. An empty or
  // blank body is returned as it is, leaving its refusal to the importer.
  if (inicio == std::string_view::npos || texto[inicio] != '[') return std::string(texto);
  const nlohmann::json vetor = rest::LerCorpoJson(corpo);
  // The size is tested before the element is read, because indexing an empty constant array is
  // undefined.
  if (!vetor.is_array() || vetor.size() != 1 || !vetor[0].is_string()) {
    throw core::TExcecoesWebService("O XML da nota fiscal deve vir como texto ou num vetor JSON de um único texto.");
  }
  return vetor[0].get<std::string>();
}

}  // namespace

// The type here is 0 for a percentage and 1 for a value, which are not the codes of the enum
// TipoAlteracaoDesconto, where these are 1 and 2. Only the field entered is set; its counterpart
// is left to the derivation that follows a write.
bool TdmServerRecebimentoProdutos::AplicarDescontoRecebimento(int aChaveRecebimento, int aTipoDesconto,
                                                              double aDesconto) {
  core::RequestContext& ctx = Contexto();
  core::db::TransactionScope transacao(ctx.Conexao());
  TBD_RecebimentoProdutos recebimento(ctx);
  recebimento.Carregar(aChaveRecebimento);
  if (recebimento.Inserindo()) throw core::TExcecoesWebService(kRecebimentoInexistente, aChaveRecebimento);
  // Comparisons with NaN are false, so a range check written as a comparison could let one
  // through; it is stopped before any limit is applied.
  if (!std::isfinite(aDesconto)) throw core::TExcecoesWebService("O desconto informado não é um número.");
  ExigirDescontoValido(aTipoDesconto, aDesconto, ValorDescontavel(recebimento));
  switch (aTipoDesconto) {
    case 0: recebimento.SetPercentualDesconto(aDesconto); break;
    case 1: recebimento.SetValorDesconto(aDesconto); break;
    default: throw core::TExcecoesWebService("Tipo de desconto inválido.");
  }
  const bool gravado = recebimento.Gravar();
  transacao.Finish(gravado);
  return gravado;
}

bool TdmServerRecebimentoProdutos::ExcluirItemRecebimento(int aChaveItemRecebimento) {
  core::RequestContext& ctx = Contexto();
  core::db::TransactionScope transacao(ctx.Conexao());
  TBD_ItensRecebimentoProdutos item(ctx);
  item.Carregar(aChaveItemRecebimento);
  if (item.Inserindo()) throw core::TExcecoesWebService(kItemInexistente, aChaveItemRecebimento);
  // Read before the deletion, since the recalculation below still needs to know which receipt the
  // item belonged to.
  const int recebimento = item.Recebimento();
  ExigirRecebimentoAberto(ctx, recebimento);
  // A deletion that is refused answers false, while an unknown key or a finished receipt throws.
  if (!item.Excluir(false)) {
    transacao.Rollback();
    return false;
  }
  // Runs in the same transaction as the deletion, so no committed state has the item gone but its
  // value still in the totals.
  RecalcularValoresRecebimento(ctx, recebimento);
  transacao.Commit();
  return true;
}

bool TdmServerRecebimentoProdutos::RecalcularTotaisRecebimento(int aChaveRecebimento) {
  core::RequestContext& ctx = Contexto();
  core::db::TransactionScope transacao(ctx.Conexao());
  // The recalculation silently ignores a receipt that does not exist, so without this check a
  // wrong key would be answered true. A finished receipt passes, keeps its values and is also
  // answered true.
  core::ExigirRegistro(ctx, "TRECEBIMENTO_PRODUTOS", aChaveRecebimento, kRecebimentoInexistente);
  RecalcularValoresRecebimento(ctx, aChaveRecebimento);
  transacao.Commit();
  return true;
}

bool TdmServerRecebimentoProdutos::VincularCondicaoPagamento(int aChaveRecebimento, int aChaveCondicaoPagamentoDoc) {
  core::RequestContext& ctx = Contexto();
  core::db::TransactionScope transacao(ctx.Conexao());
  TBD_RecebimentoProdutos recebimento(ctx);
  recebimento.Carregar(aChaveRecebimento);
  // The object serves only to prove that the receipt exists; the link itself is written by the
  // named statement below, not by Gravar.
  if (recebimento.Inserindo()) throw core::TExcecoesWebService(kRecebimentoInexistente, aChaveRecebimento);
  ExigirRecebimentoAberto(ctx, aChaveRecebimento);
  // The condition is what a posting of the receipt was made from.
  core::ExigirLinhaDeDocumentoAberto(ctx, TBD_RecebimentoProdutos::kTabela, aChaveRecebimento);
  finance::ExigirCondicaoDocumento(ctx, aChaveCondicaoPagamentoDoc);
  core::Parametros p;
  p.ParamByName("COND_PAG_DOC").SetInteger(aChaveCondicaoPagamentoDoc);
  p.ParamByName("RECEBIMENTO").SetInteger(aChaveRecebimento);
  core::ExecutarClasseMetodo(ctx, "TBD_RecebimentoProdutos.SQLVincularCondicaoPagamento", &p);
  transacao.Commit();
  return true;
}

bool TdmServerRecebimentoProdutos::FinalizarRecebimento(int aChaveRecebimento) {
  core::RequestContext& ctx = Contexto();
  core::db::TransactionScope transacao(ctx.Conexao());
  // Held until the end: a second finish waits here and then finds the
  // receipt finished, so the goods enter stock once.
  const core::db::RowSet situacao = core::db::TravarLinha(ctx.Conexao(), "TRECEBIMENTO_PRODUTOS",
                                                          "COALESCE(LRECEBIMENTO_FINALIZADO, 0)", aChaveRecebimento);
  if (situacao.IsEmpty()) {
    throw core::TExcecoesWebService("O recebimento nº %d não foi encontrado.", aChaveRecebimento);
  }
  if (situacao.AsInteger(0, 0) == 1) throw core::TExcecoesWebService("O recebimento já foi finalizado.");
  TBD_RecebimentoProdutos recebimento(ctx);
  // The totals as the items now stand, so that every unit cost carries its
  // share of the receipt discount.
  RecalcularValoresRecebimento(ctx, aChaveRecebimento);
  // Loaded after the recalculation on purpose: this object is written back at the end, and one
  // loaded earlier would hold the totals from before it.
  recebimento.Carregar(aChaveRecebimento);

  core::Parametros p;
  p.ParamByName("RECEBIMENTO").SetInteger(aChaveRecebimento);
  // Also read after the recalculation, so each line brings its current share of the receipt
  // discount.
  core::TKVTClientDataSet itens =
      core::ConsultarClasseMetodo(ctx, "TBD_ItensRecebimentoProdutos.SQLListaItensRecebimento", &p);
  // A unit cost needs a quantity to spread the discounts over; nothing
  // enters stock while any item lacks one.
  for (itens.First(); !itens.Eof(); itens.Next()) {
    // Written as a negated comparison so that NaN is refused along with zero and negative
    // quantities. The whole list is checked before the first price or stock change.
    if (!(itens.GetExt("NQUANTIDADE") > 0)) {
      throw core::TExcecoesWebService("A quantidade do produto %s no recebimento deve ser maior que zero.",
                                      itens.GetStr("TCODIGO_PRODUTO"));
    }
  }
  // Taken for the whole list at once, ahead of the first movement, instead of item by item inside
  // the loop.
  TravarEstoquesDasLinhas(ctx, itens);
  for (itens.First(); !itens.Eof(); itens.Next()) {
    const double quantidade = itens.GetExt("NQUANTIDADE");
    // The unit value is per unit but both discounts are for the whole line, hence the divisions.
    // For 4 units at 10 with a line discount of 2 and a receipt share of 4, the cost is 10 - 0.5 -
    // 1 = 8.5.
    const double valorCompra = itens.GetExt("NVALOR_UNITARIO") - itens.GetExt("NVALOR_DESCONTO") / quantidade -
                               itens.GetExt("NVALOR_DESCONTO_RECEBIMENTO") / quantidade;
    core::Parametros precos;
    precos.ParamByName("VALOR_COMPRA").SetReal(valorCompra);
    precos.ParamByName("VALOR_CUSTO").SetReal(valorCompra);
    precos.ParamByName("PRODUTO").SetInteger(itens.GetInt("NCHPRODUTO"));
    // Changes every price row of the product, whichever table it belongs to. When a product
    // appears on several lines, the last one read sets the price.
    ctx.Conexao().Execute(
        "UPDATE TTABELA_PRECO_PRODUTO T\r\n"
        "   SET T.NVALOR_COMPRA = :VALOR_COMPRA,\r\n"
        "       T.NVALOR_CUSTO = :VALOR_CUSTO\r\n"
        " WHERE NCHPRODUTO = :PRODUTO",
        &precos);
    const bool entrou = MovimentarEstoque(ctx, {.dataHoraFiscal = recebimento.DataHoraRecebimento(),
                                                .produto = itens.GetInt("NCHPRODUTO"),
                                                .subestoque = itens.GetInt("NCHSUBESTOQUE"),
                                                .tipoDocumento = core::tdRecebimento,
                                                .itemDocumento = itens.GetInt("CHAVE"),
                                                .unidadeMedida = itens.GetInt("NCHUNIDADE_MEDIDA"),
                                                .quantidade = quantidade,
                                                .numeroLote = "",
                                                .numeroSerie = ""});
    // A false answer becomes an exception, so the finish stops before the flag is set and before
    // Finish is reached, whatever the earlier items already did.
    if (!entrou) {
      throw core::TExcecoesWebService("Erro ao realizar a entrada no estoque do produto %s.",
                                      itens.GetStr("TCODIGO_PRODUTO"));
    }
  }
  // Set only now because a finished receipt is no longer recalculated; set any earlier, it would
  // freeze the old totals.
  recebimento.SetRecebimentoFinalizado(true);
  const bool gravado = core::GravarComEstado(ctx, recebimento);
  transacao.Finish(gravado);
  return gravado;
}

// Opens no transaction scope here, unlike the methods above; the importer gets the context and its
// integer result is passed on unchanged.
int TdmServerRecebimentoProdutos::UpdateImportarXML(int AEmpresa, const std::string& AXML, rest::CorpoTexto ACorpo) {
  return ImportarXMLNFe(Contexto(), AEmpresa, XMLDaChamada(AXML, ACorpo.texto));
}

bool TdmServerRecebimentoProdutos::UpdateCadastrarProdutosXML(int AEmpresa, const std::string& AXML,
                                                              rest::CorpoTexto ACorpo) {
  return CadastrarProdutosXMLNFe(Contexto(), AEmpresa, XMLDaChamada(AXML, ACorpo.texto));
}

bool TdmServerRecebimentoProdutos::UpdateConfirmarNFeRecebimento(int ARecebimento) {
  return ConfirmarNFeRecebimento(Contexto(), ARecebimento);
}

void TdmServerRecebimentoProdutos::Registrar(rest::Registros& registros) {
  using M = TdmServerRecebimentoProdutos;
  // Clients reach a method by the text given here, so renaming the C++ method alone leaves the
  // published name as it was, and changing the text breaks existing callers.
  registros.modulos.Registrar<M>()
      .Metodo<&M::AplicarDescontoRecebimento>("AplicarDescontoRecebimento")
      .Metodo<&M::ExcluirItemRecebimento>("ExcluirItemRecebimento")
      .Metodo<&M::RecalcularTotaisRecebimento>("RecalcularTotaisRecebimento")
      .Metodo<&M::VincularCondicaoPagamento>("VincularCondicaoPagamento")
      .Metodo<&M::FinalizarRecebimento>("FinalizarRecebimento")
      .Metodo<&M::UpdateImportarXML>("UpdateImportarXML")
      .Metodo<&M::UpdateCadastrarProdutosXML>("UpdateCadastrarProdutosXML")
      .Metodo<&M::UpdateConfirmarNFeRecebimento>("UpdateConfirmarNFeRecebimento");
}

}  // namespace kvt::commerce

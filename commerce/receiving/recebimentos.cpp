/*
 * Keeps goods receipts consistent: it builds their SQL, checks writes to receipts, items and grid
 * rows, and recomputes discounts and totals. RegistrarRecebimentos ties it together by registering
 * the hooks, delete refusals and named queries. Before a write, the ConsistirInsert and
 * ConsistirUpdate hooks refuse a finished receipt through ExigirRecebimentoAberto and record which
 * discount figure was entered. After a header or item write, RecalcularValoresRecebimento spreads
 * the header discount over the items and stores the new totals. Every hook here returns true, so a
 * refusal reaches the caller as an exception.
 */
#include "commerce/receiving/recebimentos.h"

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "commerce/linha_delta.h"
#include "commerce/quantidade_linha.h"
#include "core/context/request_context.h"
#include "core/db/trava_linha.h"
#include "core/enums/tipos.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/campo_delta.h"
#include "core/json/leitura_json.h"
#include "core/params/parametros_sql.h"
#include "core/sql/montagem_sql.h"
#include "core/tables/colunas_estado.h"
#include "core/tables/documentos_fechados.h"
#include "core/tables/recusa_exclusao.h"
#include "core/tables/registro_tabelas.h"
#include "core/tables/sql_nomeado.h"
#include "core/text/ascii.h"
#include "core/text/textos.h"
#include "finance/origins/origens_documento.h"

namespace kvt::commerce {

using core::RedefinirInteiros;

std::string TBD_RecebimentoProdutos::SQLPesquisa() {
  // Only the presence of the parameter counts, not its value: when it is given, finished receipts
  // are listed too.
  const bool todos = ParametrosSql().FindParam("NAO_FINALIZADOS") != nullptr;
  std::string sql =
      "SELECT R.CHAVE, R.NCHFORNECEDOR, R.TDESCRICAO, R.DDHRECEBIMENTO, R.NVALOR_TOTAL, R.LNFE_CONFIRMADA_SEFAZ\r\n"
      "  FROM TRECEBIMENTO_PRODUTOS R\r\n" +
      MontarFiltroPesquisa().ComWhere();
  // The condition goes in before ORDER BY is appended, since SQL takes no WHERE condition after
  // it. COALESCE makes a receipt whose flag was never set count as open.
  if (!todos) core::AdicionarCondicaoSQL(sql, "COALESCE(R.LRECEBIMENTO_FINALIZADO, 0) = 0");
  return sql + "\r\n ORDER BY R.DDHRECEBIMENTO DESC";
}

// Counts the receipts with the same number, model, series and supplier; 0 means the note has not
// been received yet. All four are compared because two suppliers may use the same number and
// series.
std::string TBD_RecebimentoProdutos::SQLNotaFiscalJaCadastrada() {
  RedefinirInteiros(ParametrosSql(), {"NUMERO_NF", "MODELO", "SERIE"});
  // The supplier by the digits of its CPF/CNPJ, however either side was
  // punctuated.
  core::Parametro& cnpj = ParametrosSql().ParamByName("CNPJ");
  // Rewrites the bound value itself, so "12.345.678/0001-95" is compared as "12345678000195" with
  // the digits-only column.
  cnpj.SetText(core::SomenteNumeros(cnpj.value.AsText(), false));
  return "SELECT COUNT(1) FROM TRECEBIMENTO_PRODUTOS R\r\n"
         " INNER JOIN TENTIDADES E ON E.CHAVE = R.NCHFORNECEDOR\r\n"
         " WHERE R.NNUMERO_NOTA_FISCAL = :NUMERO_NF AND R.NMODELO_NOTA_FISCAL = :MODELO\r\n"
         "   AND R.NSERIE_NOTA_FISCAL = :SERIE AND E.TCPF_CNPJ_NUMEROS = :CNPJ";
}

std::string TBD_RecebimentoProdutos::SQLVincularCondicaoPagamento() {
  core::Parametros& p = ParametrosSql();
  RedefinirInteiros(p, {"COND_PAG_DOC", "RECEBIMENTO"});
  core::Parametro& condicao = p.ParamByName("COND_PAG_DOC");
  // A payment term of 0 means none and is stored as NULL, so the column never holds a 0 that
  // matches no term. The null test comes first so that a null value is not read as an integer.
  if (!condicao.IsNull() && condicao.value.AsInteger() == 0) condicao.value = core::Value();
  return "UPDATE TRECEBIMENTO_PRODUTOS SET NCHCOND_PAGAMENTO_DOC = :COND_PAG_DOC WHERE CHAVE = :RECEBIMENTO";
}

std::string TBD_ItensRecebimentoProdutos::SQLCadastro() {
  std::string sql = TBaseTabelasBD::SQLCadastro();
  // The filter by receipt is optional: without the parameter the base class's statement is
  // returned unchanged.
  if (ParametrosSql().FindParam("RECEBIMENTO")) {
    RedefinirInteiros(ParametrosSql(), {"RECEBIMENTO"});
    core::AdicionarCondicaoSQL(sql, "NCHRECEBIMENTO_PRODUTOS = :RECEBIMENTO");
  }
  return sql;
}

std::string TBD_ItensRecebimentoProdutos::SQLPesquisa() {
  RedefinirInteiros(ParametrosSql(), {"RECEBIMENTO"});
  // The statement already has its WHERE, so the search filter is joined with AND; the header's
  // search has none and joins its filter with WHERE.
  return "SELECT I.CHAVE, I.NCHPRODUTO, I.TCODIGO_PRODUTO, I.TDESCRICAO, I.NQUANTIDADE, I.TUNIDADE_MEDIDA,\r\n"
         "       I.NVALOR_TOTAL\r\n"
         "  FROM TITENS_RECEBIMENTO_PRODUTOS I\r\n"
         " WHERE I.NCHRECEBIMENTO_PRODUTOS = :RECEBIMENTO" +
         MontarFiltroPesquisa().ComAnd() + "\r\n ORDER BY I.CHAVE ASC";
}

std::string TBD_ItensRecebimentoProdutos::SQLListaItensRecebimento() {
  RedefinirInteiros(ParametrosSql(), {"RECEBIMENTO"});
  // SUBTOTAL is the gross amount, before either discount. DESCONTO_TOTAL adds the item's own
  // discount and its share of the header's, each through COALESCE because in SQL a NULL on one
  // side would make the whole sum NULL. The inner join leaves out an item whose product row does
  // not exist.
  return "SELECT IR.CHAVE, IR.TCODIGO_PRODUTO, IR.NCHPRODUTO, IR.TDESCRICAO, IR.NCHSUBESTOQUE, IR.NVALOR_UNITARIO,\r\n"
         "       IR.NQUANTIDADE, IR.NCHUNIDADE_MEDIDA, (IR.NVALOR_UNITARIO * IR.NQUANTIDADE) SUBTOTAL,\r\n"
         "       IR.TUNIDADE_MEDIDA, IR.NPERC_DESCONTO, IR.NVALOR_DESCONTO, IR.NVALOR_DESCONTO_RECEBIMENTO,\r\n"
         "       COALESCE(IR.NVALOR_DESCONTO, 0) + COALESCE(IR.NVALOR_DESCONTO_RECEBIMENTO, 0) DESCONTO_TOTAL,\r\n"
         "       IR.NVALOR_TOTAL, COALESCE(P.LCONTROLA_GRADE, 0) LCONTROLA_GRADE\r\n"
         "  FROM TITENS_RECEBIMENTO_PRODUTOS IR\r\n"
         " INNER JOIN TPRODUTOS P ON P.CHAVE = IR.NCHPRODUTO\r\n"
         " WHERE IR.NCHRECEBIMENTO_PRODUTOS = :RECEBIMENTO\r\n"
         " ORDER BY IR.CHAVE";
}

std::string TBD_ItensRecebimentoProdutos::SQLValoresTotaisItens() {
  RedefinirInteiros(ParametrosSql(), {"RECEBIMENTO"});
  // An aggregate without GROUP BY gives one row even for a receipt without items: QTD_ITENS is
  // then 0 and the sums are NULL. SOMA_VALOR_ITENS is gross, while NVALOR_TOTAL sums the totals
  // the last recalculation stored.
  return "SELECT SUM(IR.NQUANTIDADE) NQUANTIDADE, SUM(IR.NVALOR_UNITARIO * IR.NQUANTIDADE) SOMA_VALOR_ITENS,\r\n"
         "       COUNT(1) QTD_ITENS, SUM(IR.NVALOR_DESCONTO) NVALOR_DESCONTO,\r\n"
         "       SUM(IR.NVALOR_DESCONTO_RECEBIMENTO) NVALOR_DESCONTO_RECEBIMENTO, SUM(IR.NVALOR_TOTAL) NVALOR_TOTAL\r\n"
         "  FROM TITENS_RECEBIMENTO_PRODUTOS IR\r\n"
         " WHERE IR.NCHRECEBIMENTO_PRODUTOS = :RECEBIMENTO";
}

std::string TBD_ItensRecebimentoProdutos::SQLChaveItensRecebimento() {
  RedefinirInteiros(ParametrosSql(), {"RECEBIMENTO"});
  return "SELECT CHAVE FROM TITENS_RECEBIMENTO_PRODUTOS WHERE NCHRECEBIMENTO_PRODUTOS = :RECEBIMENTO";
}

std::string TBD_ItensRecebimentoProdutos::SQLProdutoCodigoFornecedor() {
  RedefinirInteiros(ParametrosSql(), {"FORNECEDOR"});
  return "SELECT FIRST 1 I.NCHPRODUTO FROM TITENS_RECEBIMENTO_PRODUTOS I\r\n"
         " INNER JOIN TRECEBIMENTO_PRODUTOS R ON R.CHAVE = I.NCHRECEBIMENTO_PRODUTOS\r\n"
         " WHERE R.NCHFORNECEDOR = :FORNECEDOR AND I.TCODIGO_PRODUTO = :CODIGO\r\n"
         " ORDER BY I.CHAVE DESC";
}

std::string TBD_ItensRecebimentoProdutos::SQLRecebimentoItem() {
  RedefinirInteiros(ParametrosSql(), {"ITEM_RECEBIMENTO"});
  return "SELECT NCHRECEBIMENTO_PRODUTOS FROM TITENS_RECEBIMENTO_PRODUTOS WHERE CHAVE = :ITEM_RECEBIMENTO";
}

std::string TBD_GradeItensRecebimento::SQLVisualizacaoGradeItemRecebimento() {
  RedefinirInteiros(ParametrosSql(), {"ITEM_RECEBIMENTO"});
  // Two keys come back: CHAVE_GRADE is the product's grid entry, CHAVE the row that holds the
  // quantity received for it.
  return "SELECT G.CHAVE CHAVE_GRADE, I.CHAVE, G.TDESCRICAO, I.NQUANTIDADE\r\n"
         "  FROM TGRADE_ITENS_RECEBIMENTO I\r\n"
         " INNER JOIN TGRADE_PRODUTOS G ON G.CHAVE = I.NCHGRADE_PRODUTOS\r\n"
         " WHERE I.NCHITEM_RECEBIMENTO = :ITEM_RECEBIMENTO";
}

void ExigirRecebimentoAberto(core::RequestContext& ctx, int recebimento) {
  // Held by a write of the receipt or its lines: the finish waits for it,
  // or it for the finish.
  const core::db::RowSet linha = core::db::TravarLinhaSeEscrevendo(
      ctx.Conexao(), "TRECEBIMENTO_PRODUTOS", "COALESCE(LRECEBIMENTO_FINALIZADO, 0)", recebimento);
  // No row means nothing to protect, so a key that matches no receipt passes. Callers rely on this
  // when an item or a write leads to no receipt and the key is 0.
  if (!linha.IsEmpty() && linha.AsInteger(0, 0) == 1) {
    throw core::TExcecoesWebService("O recebimento nº %d já foi finalizado e não pode ser alterado.", recebimento);
  }
}

namespace {

core::Parametros ParametroRecebimento(int recebimento) {
  core::Parametros p;
  p.ParamByName("RECEBIMENTO").SetInteger(recebimento);
  return p;
}

// A base of 0 has no percentage: the value discount on it stands alone.
double Percentual(double desconto, double base) { return base <= 0 ? 0.0 : desconto * 100 / base; }

}  // namespace

void RecalcularValoresItens(core::RequestContext& ctx, int recebimento, double fator) {
  const core::Parametros p = ParametroRecebimento(recebimento);
  core::TKVTClientDataSet chaves =
      core::ConsultarClasseMetodo(ctx, "TBD_ItensRecebimentoProdutos.SQLChaveItensRecebimento", &p);
  double soma = 0;
  if (!chaves.IsEmpty()) {
    core::TKVTClientDataSet totais =
        core::ConsultarClasseMetodo(ctx, "TBD_ItensRecebimentoProdutos.SQLValoresTotaisItens", &p);
    soma = totais.GetExt("SOMA_VALOR_ITENS");
  }
  for (chaves.First(); !chaves.Eof(); chaves.Next()) {
    TBD_ItensRecebimentoProdutos item(ctx);
    item.Carregar(chaves.GetInt("CHAVE"));
    // Carregar leaves a record in insert mode when the key finds no row. Without this check, an
    // item deleted after the keys were listed would be saved as a new one.
    if (item.Inserindo()) continue;
    const double bruto = item.ValorUnitario() * item.Quantidade();
    // The figure the user entered is kept and the other one derived from it, so a changed quantity
    // or price moves only the derived one. With any other code both figures stay as stored.
    if (item.TipoAlteracaoDesconto() == kDescontoPercentual) {
      item.SetValorDesconto(bruto * item.PercentualDesconto() / 100);
    } else if (item.TipoAlteracaoDesconto() == kDescontoValor) {
      item.SetPercentualDesconto(Percentual(item.ValorDesconto(), bruto));
    }
    // For an item of 2 x 50 with a 10% discount and a factor of 0.1, the gross is 100, the own
    // discount 10, the share (100 - 10) * 0.1 = 9 and the total 81.
    const double parte = soma > 0 ? (bruto - item.ValorDesconto()) * fator : 0.0;
    item.SetValorDescontoRecebimento(parte);
    item.SetValorTotal(bruto - item.ValorDesconto() - parte);
    if (!item.Gravar(true)) {
      throw core::TExcecoesWebService("Ocorreu um erro ao calcular o valor total dos itens do recebimento Nº %d.",
                                      recebimento);
    }
  }
}

void RecalcularValoresRecebimento(core::RequestContext& ctx, int recebimento) {
  TBD_RecebimentoProdutos cabecalho(ctx);
  cabecalho.Carregar(recebimento);
  // A finished receipt keeps the amounts it was finished with, so this returns without an error,
  // as it does for a key that finds no receipt.
  if (cabecalho.Inserindo() || cabecalho.RecebimentoFinalizado()) return;
  // This first pass, with factor 0, settles the items' own discounts. It must come before the
  // totals are read, because NVALOR_DESCONTO sums the discounts it has just saved.
  RecalcularValoresItens(ctx, recebimento, 0);
  const core::Parametros p = ParametroRecebimento(recebimento);
  core::TKVTClientDataSet totais =
      core::ConsultarClasseMetodo(ctx, "TBD_ItensRecebimentoProdutos.SQLValoresTotaisItens", &p);
  const double descontoItens = totais.GetExt("NVALOR_DESCONTO");
  const double valorRecebimento = totais.GetExt("SOMA_VALOR_ITENS");
  cabecalho.SetValorDescontoItens(descontoItens);
  cabecalho.SetValorRecebimento(valorRecebimento);
  // The header discount applies to what remains after the items' own discounts. With a gross of
  // 200 and item discounts of 10 the base is 190: 10% gives a value of 19, and a value of 19 gives
  // back 10%. The code saved next records which of the two was calculated.
  const double base = valorRecebimento - descontoItens;
  if (cabecalho.TipoAlteracaoDesconto() == kDescontoPercentual) {
    cabecalho.SetValorDesconto(base * cabecalho.PercentualDesconto() / 100);
    cabecalho.SetTipoAlteracaoDesconto(kDescontoValorCalculado);
  } else if (cabecalho.TipoAlteracaoDesconto() == kDescontoValor) {
    cabecalho.SetPercentualDesconto(Percentual(cabecalho.ValorDesconto(), base));
    cabecalho.SetTipoAlteracaoDesconto(kDescontoPercentualCalculado);
  }
  // The second pass spreads the header discount now that its percentage is known. Items of 100
  // less 10 and of 100 less nothing get shares of 9 and 10, which add up to the header's 19; their
  // totals of 81 and 90 match the header's 200 - 10 - 19 = 171.
  RecalcularValoresItens(ctx, recebimento, cabecalho.PercentualDesconto() / 100);
  cabecalho.SetValorTotal(valorRecebimento - descontoItens - cabecalho.ValorDesconto());
  if (!cabecalho.Gravar(true)) {
    throw core::TExcecoesWebService("Ocorreu um erro ao calcular o valor total do recebimento Nº %d.", recebimento);
  }
}

namespace {

// The code of what the client entered, when the write carries a discount.
// The header prefers the value and takes back the codes a recalculation
// left; an item prefers the percentage.
void DefinirTipoAlteracaoDesconto(nlohmann::ordered_json& delta, bool cabecalho) {
  nlohmann::ordered_json* valor = core::CampoDoDelta(delta, "NVALOR_DESCONTO");
  nlohmann::ordered_json* percentual = core::CampoDoDelta(delta, "NPERC_DESCONTO");
  // A write that touches neither figure leaves the stored code alone.
  if (!valor && !percentual) return;
  nlohmann::ordered_json* tipo = core::CampoDoDelta(delta, "NTIPO_ALTERACAO_DESCONTO");
  if (!tipo) {
    // The fields sit in the delta's second element. Adding one to an ordered_json object can move
    // its other members in memory, so all three pointers are looked up again afterwards.
    delta[1]["NTIPO_ALTERACAO_DESCONTO"] = nlohmann::ordered_json::array({0, 0, 0});
    tipo = core::CampoDoDelta(delta, "NTIPO_ALTERACAO_DESCONTO");
    valor = core::CampoDoDelta(delta, "NVALOR_DESCONTO");
    percentual = core::CampoDoDelta(delta, "NPERC_DESCONTO");
  }
  if (!tipo->is_array() || tipo->empty()) *tipo = nlohmann::ordered_json::array({0, 0, 0});
  const nlohmann::ordered_json& atual = (*tipo)[0];
  // A code that is not an integer, or does not fit in 32 bits, is read as 0. For an item the code
  // sent is not used at all.
  const int enviado = atual.is_number_integer() ? core::Inteiro32DoJson(atual).value_or(0) : 0;
  int codigo = kDescontoNenhum;
  // kDescontoValorCalculado says the value was derived, so the percentage was what had been
  // entered; the next branch is the reverse. Turning the code back lets the recalculation after
  // the write derive the other figure again.
  if (cabecalho && enviado == kDescontoValorCalculado) {
    codigo = kDescontoPercentual;
  } else if (cabecalho && enviado == kDescontoPercentualCalculado) {
    codigo = kDescontoValor;
  } else if (cabecalho) {
    // When both figures are filled in, say a value of 19 and 10%, the header keeps the 19 and
    // derives the percentage; an item would keep the 10%.
    codigo = core::CampoComValor(valor)        ? kDescontoValor
             : core::CampoComValor(percentual) ? kDescontoPercentual
                                               : kDescontoNenhum;
  } else {
    codigo = core::CampoComValor(percentual) ? kDescontoPercentual
             : core::CampoComValor(valor)    ? kDescontoValor
                                             : kDescontoNenhum;
  }
  (*tipo)[0] = codigo;
}

// What a finished receipt still takes: its description and stored XML.
constexpr std::array<std::string_view, 2> kAlteraveisFinalizado = {"TDESCRICAO", "MXML"};

bool RecebimentoConsistirInsert(core::RequestContext&, nlohmann::ordered_json& delta) {
  DefinirTipoAlteracaoDesconto(delta, true);
  return true;
}

bool RecebimentoConsistirUpdate(core::RequestContext& ctx, int chave, nlohmann::ordered_json& delta) {
  TBD_RecebimentoProdutos registro(ctx);
  registro.Carregar(chave);
  // Only fields whose value really changes are checked, so a client may send back the whole record
  // of a finished receipt. A field outside the list goes to ExigirRecebimentoAberto, which reads
  // the flag again and raises the usual message.
  if (!registro.Inserindo() && registro.RecebimentoFinalizado()) {
    const LinhaDelta linha(ctx, TBD_RecebimentoProdutos::kNome, chave, delta);
    for (const std::string& campo : linha.CamposAlterados()) {
      bool permitido = false;
      for (std::string_view livre : kAlteraveisFinalizado) permitido = permitido || campo == livre;
      if (!permitido) ExigirRecebimentoAberto(ctx, chave);
    }
  }
  DefinirTipoAlteracaoDesconto(delta, true);
  return true;
}

bool RecebimentoDepois(core::RequestContext& ctx, int chave) {
  RecalcularValoresRecebimento(ctx, chave);
  return true;
}

int RecebimentoDoItem(core::RequestContext& ctx, int item) {
  core::Parametros p;
  p.ParamByName("ITEM_RECEBIMENTO").SetInteger(item);
  return core::ObterInteiroClasseMetodo(ctx, "TBD_ItensRecebimentoProdutos.SQLRecebimentoItem", &p);
}

// The receipt a write of an item names (0 when it names none).
int RecebimentoDoDelta(const nlohmann::ordered_json& delta) {
  return core::InteiroDoDelta(delta, "NCHRECEBIMENTO_PRODUTOS");
}

// The receipt a line belongs to, with it and the one the line moves to
// locked in key order (TravarDocumentosDaLinha).
int TravarRecebimentosDaLinha(core::RequestContext& ctx, const std::function<std::int64_t()>& atual, int destino) {
  // Locking in key order keeps two opposite moves, one from receipt 5 to 8 and one from 8 to 5,
  // from each waiting for the other. The current receipt is passed as a function, so it is the
  // locking call that looks it up.
  return static_cast<int>(
      core::db::TravarDocumentosDaLinha(ctx.Conexao(), TBD_RecebimentoProdutos::kTabela, atual, destino));
}

constexpr const char* kQuantidadeRecebida = "A quantidade recebida";

bool ItemConsistirInsert(core::RequestContext& ctx, nlohmann::ordered_json& delta) {
  ExigirRecebimentoAberto(ctx, RecebimentoDoDelta(delta));
  ExigirQuantidadeDoDelta(delta, "NQUANTIDADE", kQuantidadeRecebida);
  DefinirTipoAlteracaoDesconto(delta, false);
  return true;
}

bool ItemConsistirUpdate(core::RequestContext& ctx, int chave, nlohmann::ordered_json& delta) {
  // Both ends of a move must be open: taking a line out of a finished receipt would change it as
  // much as adding one. When the write names no receipt `destino` is 0, and its check finds no row
  // and passes.
  const int destino = RecebimentoDoDelta(delta);
  ExigirRecebimentoAberto(ctx, TravarRecebimentosDaLinha(
                                   ctx, [&] { return RecebimentoDoItem(ctx, chave); }, destino));
  ExigirRecebimentoAberto(ctx, destino);
  ExigirQuantidadeDoDelta(delta, "NQUANTIDADE", kQuantidadeRecebida);
  DefinirTipoAlteracaoDesconto(delta, false);
  return true;
}

bool ItemDepois(core::RequestContext& ctx, int chave) {
  // The receipt is read from the saved row, because an update need not name it.
  RecalcularValoresRecebimento(ctx, RecebimentoDoItem(ctx, chave));
  return true;
}

bool GradeConsistirInsert(core::RequestContext& ctx, nlohmann::ordered_json& delta) {
  const int item = core::InteiroDoDelta(delta, "NCHITEM_RECEBIMENTO");
  // A grid row knows only its item, so the receipt is reached through that item.
  if (item != 0) ExigirRecebimentoAberto(ctx, RecebimentoDoItem(ctx, item));
  return true;
}

bool GradeConsistirUpdate(core::RequestContext& ctx, int chave, nlohmann::ordered_json& delta) {
  const int item = core::InteiroDoDelta(delta, "NCHITEM_RECEBIMENTO");
  const int destino = item != 0 ? RecebimentoDoItem(ctx, item) : 0;
  const int atual = TravarRecebimentosDaLinha(
      ctx,
      [&] {
        TBD_GradeItensRecebimento grade(ctx);
        grade.Carregar(chave);
        // A grid row that no longer exists gives 0, which skips the check of the current receipt
        // below.
        return grade.Inserindo() ? 0 : RecebimentoDoItem(ctx, grade.ItemRecebimento());
      },
      destino);
  if (atual != 0) ExigirRecebimentoAberto(ctx, atual);
  if (destino != 0) ExigirRecebimentoAberto(ctx, destino);
  return true;
}

void RecusarExclusaoItem(core::RequestContext& ctx, int chave) {
  ExigirRecebimentoAberto(ctx, RecebimentoDoItem(ctx, chave));
}

void RecusarExclusaoGrade(core::RequestContext& ctx, int chave) {
  TBD_GradeItensRecebimento grade(ctx);
  grade.Carregar(chave);
  // Deleting a grid row changes the receipt just as deleting its item does, so the same refusal
  // applies; a row already gone has nothing to refuse.
  if (!grade.Inserindo()) RecusarExclusaoItem(ctx, grade.ItemRecebimento());
}

// A receipt is posted to payables by finance's own methods and keeps no
// flag of it: undoing the posting removes its accounts and nothing else.
// Its row and items are what the posting read.
void RegistrarOrigemRecebimento() {
  finance::ManipuladorOrigem m;
  m.tabela = TBD_RecebimentoProdutos::kTabela;
  m.livres = {"TDESCRICAO"};
  m.linhas = {{TBD_ItensRecebimentoProdutos::kTabela, "NCHRECEBIMENTO_PRODUTOS"}};
  m.DesfazerLancamento = [](core::RequestContext&, int) { return true; };
  m.Existe = [](core::RequestContext& ctx, int documento) {
    TBD_RecebimentoProdutos recebimento(ctx);
    recebimento.Carregar(documento);
    return !recebimento.Inserindo();
  };
  // The handler is filed under tdRecebimento, the same document type under which the
  // closed-document check is registered below.
  finance::Origens().Registrar(core::tdRecebimento, std::move(m));
}

}  // namespace

void RegistrarRecebimentos(core::RegistroTabelas& registro) {
  RegistrarOrigemRecebimento();
  core::RegistrarColunasEstado(TBD_RecebimentoProdutos::kTabela, {"LRECEBIMENTO_FINALIZADO"}, "FinalizarRecebimento");
  core::RegistrarColunasEstado(TBD_RecebimentoProdutos::kTabela, {"LNFE_CONFIRMADA_SEFAZ", "DDHCONFIRMACAO_SEFAZ"},
                               "ConfirmarNFeRecebimento");
  // Rows that exist only to be locked by the supplier-note import.
  core::RegistrarTabelaEstado("TTRAVAS_IMPORTACAO_NFE", "ImportarXML");
  // One function serves as both the delete refusal and the closed-document check, so both give the
  // same message and take the same lock.
  core::RegistrarRecusaExclusao(TBD_RecebimentoProdutos::kTabela, &ExigirRecebimentoAberto);
  core::RegistrarDocumentoFechavel(core::tdRecebimento, &ExigirRecebimentoAberto);
  core::RegistrarRecusaExclusao(TBD_ItensRecebimentoProdutos::kTabela, &RecusarExclusaoItem);
  core::RegistrarRecusaExclusao(TBD_GradeItensRecebimento::kTabela, &RecusarExclusaoGrade);
  using R = TBD_RecebimentoProdutos;
  // Named queries are found by text at run time, as in
  // "TBD_RecebimentoProdutos.SQLNotaFiscalJaCadastrada". The compiler will not notice a name
  // changed here but not in its callers.
  registro.Registrar<R>()
      .Ganchos({.ConsistirInsert = &RecebimentoConsistirInsert,
                .ConsistirUpdate = &RecebimentoConsistirUpdate,
                .DepoisInsert = &RecebimentoDepois,
                .DepoisUpdate = &RecebimentoDepois})
      .Sql("SQLNotaFiscalJaCadastrada", &R::SQLNotaFiscalJaCadastrada)
      .Sql("SQLVincularCondicaoPagamento", &R::SQLVincularCondicaoPagamento);
  using I = TBD_ItensRecebimentoProdutos;
  registro.Registrar<I>()
      .Ganchos({.ConsistirInsert = &ItemConsistirInsert,
                .ConsistirUpdate = &ItemConsistirUpdate,
                .DepoisInsert = &ItemDepois,
                .DepoisUpdate = &ItemDepois})
      .Sql("SQLListaItensRecebimento", &I::SQLListaItensRecebimento)
      .Sql("SQLValoresTotaisItens", &I::SQLValoresTotaisItens)
      .Sql("SQLChaveItensRecebimento", &I::SQLChaveItensRecebimento)
      .Sql("SQLRecebimentoItem", &I::SQLRecebimentoItem)
      .Sql("SQLProdutoCodigoFornecedor", &I::SQLProdutoCodigoFornecedor);
  using G = TBD_GradeItensRecebimento;
  // The grid has no hook after a write because the receipt's sums read only the item rows, so a
  // grid quantity does not change them.
  registro.Registrar<G>()
      .Ganchos({.ConsistirInsert = &GradeConsistirInsert, .ConsistirUpdate = &GradeConsistirUpdate})
      .Sql("SQLVisualizacaoGradeItemRecebimento", &G::SQLVisualizacaoGradeItemRecebimento);
}

}  // namespace kvt::commerce

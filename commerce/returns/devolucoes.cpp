#include "commerce/returns/devolucoes.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <nlohmann/json.hpp>

#include "commerce/documento_finalizado.h"
#include "commerce/linha_delta.h"
#include "commerce/quantidade_linha.h"
#include "commerce/returns/limites_devolucao.h"
#include "commerce/sales/pedidos_venda.h"
#include "core/context/request_context.h"
#include "core/db/leitura_decisiva.h"
#include "core/db/trava_linha.h"
#include "core/enums/tipos.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/campo_delta.h"
#include "core/params/parametros_sql.h"
#include "core/sql/montagem_sql.h"
#include "core/tables/colunas_estado.h"
#include "core/tables/documentos_fechados.h"
#include "core/tables/recusa_exclusao.h"
#include "core/tables/registro_tabelas.h"
#include "core/tables/sql_nomeado.h"
#include "core/text/ascii.h"

namespace kvt::commerce {

using core::RedefinirInteiros;

namespace {

// The credit of the finished returns the condition selects: their items'
// totals less what was abated from each, every return counted once;
// NULL when no finished return matches.
std::string SQLSaldo(std::string_view condicao) {
  return "SELECT CASE WHEN COUNT(*) = 0 THEN NULL ELSE SUM(X.ITENS) - SUM(X.ABATIDO) END SALDO_DEVOLUCAO\r\n"
         "  FROM (SELECT COALESCE((SELECT SUM(I.NVALOR_TOTAL) FROM TITENS_DEVOLUCAO I\r\n"
         "                          WHERE I.NCHDEVOLUCAO = D.CHAVE), 0) ITENS,\r\n"
         "               COALESCE((SELECT SUM(A.NVALOR_ABATIDO) FROM TABATIMENTO_DEVOLUCAO_DOC A\r\n"
         "                          WHERE A.NCHDEVOLUCAO = D.CHAVE), 0) ABATIDO\r\n"
         "          FROM TDEVOLUCOES D\r\n"
         "         WHERE " +
         std::string(condicao) + " AND COALESCE(D.LDEVOLUCAO_FINALIZADA, 0) = 1) X";
}

std::string MensagemFinalizada(int devolucao) {
  return core::Format("A devolução Nº %d já foi finalizada e não pode ser alterada.", devolucao);
}

// 1 finished, 0 open, -1 no such return.
int SituacaoDevolucao(core::RequestContext& ctx, int devolucao) {
  // Held by a write of the return or its lines: the finish waits for it, or
  // it for the finish, never both at once.
  const core::db::RowSet linha = core::db::TravarLinhaSeEscrevendo(
      ctx.Conexao(), "TDEVOLUCOES", "COALESCE(LDEVOLUCAO_FINALIZADA, 0)", devolucao);
  if (linha.IsEmpty()) return -1;
  return linha.AsInteger(0, 0) == 1 ? 1 : 0;
}

// The return a write's delta names in NCHDEVOLUCAO (0 when it names none).
int DevolucaoDoDelta(const nlohmann::ordered_json& delta) { return core::InteiroDoDelta(delta, "NCHDEVOLUCAO"); }

void RecusarSeFinalizada(core::RequestContext& ctx, int devolucao) {
  if (devolucao != 0 && SituacaoDevolucao(ctx, devolucao) == 1) {
    throw core::TExcecoesWebService("%s", MensagemFinalizada(devolucao));
  }
}

bool PossuiItens(core::RequestContext& ctx, int devolucao) {
  core::Parametros p;
  p.ParamByName("DEVOLUCAO").SetInteger(devolucao);
  return core::db::ExisteDecisivo(ctx.Conexao(),
                                  "SELECT COUNT(*) FROM TITENS_DEVOLUCAO WHERE NCHDEVOLUCAO = :DEVOLUCAO", &p);
}

// The document a return comes from is what its lines were bounded and
// priced by: it does not change once the return has lines.
void ExigirOrigemMantida(core::RequestContext& ctx, int chave, const LinhaDelta& linha) {
  const bool mudou = linha.Inteiro("NTIPODOCORIGEM") != linha.Original("NTIPODOCORIGEM") ||
                     linha.Inteiro("NDOCORIGEM") != linha.Original("NDOCORIGEM");
  if (mudou && PossuiItens(ctx, chave)) {
    throw core::TExcecoesWebService(
        "A devolução Nº %d já tem itens, contados e valorados pelo documento de que é feita (tipo %d, Nº %d): ele não "
        "muda; exclua os itens antes de trocá-lo.",
        chave, static_cast<int>(linha.Original("NTIPODOCORIGEM")), static_cast<int>(linha.Original("NDOCORIGEM")));
  }
}

// The columns that decide whose a return's credit is.
constexpr std::array<const char*, 4> kColunasTitular = {"NCHCLIENTE", "NCHEMPRESA", "NTIPODOCORIGEM", "NDOCORIGEM"};

bool EscreveTitular(nlohmann::ordered_json& delta) {
  return std::ranges::any_of(kColunasTitular, [&](const char* c) { return core::CampoDoDelta(delta, c) != nullptr; });
}

// A return is its sale's customer's and company's, as the write leaves its
// header: the sale its header names, or else the one its lines name.
void ExigirTitularDaVenda(core::RequestContext& ctx, int chave, const LinhaDelta& linha) {
  DocumentoDevolvido origem{static_cast<int>(linha.Inteiro("NTIPODOCORIGEM")),
                            static_cast<int>(linha.Inteiro("NDOCORIGEM"))};
  if (origem.documento == 0) origem = OrigemPelasLinhas(ctx, chave, nullptr);
  ExigirTitularDaOrigem(ctx, chave, origem,
                        {static_cast<int>(linha.Inteiro("NCHCLIENTE")), static_cast<int>(linha.Inteiro("NCHEMPRESA"))});
}

bool DevolucaoConsistirInsert(core::RequestContext& ctx, nlohmann::ordered_json& delta) {
  if (EscreveTitular(delta)) ExigirTitularDaVenda(ctx, 0, LinhaDelta(ctx, TBD_Devolucoes::kNome, 0, delta));
  return true;
}

bool DevolucaoConsistirUpdate(core::RequestContext& ctx, int chave, nlohmann::ordered_json& delta) {
  if (SituacaoDevolucao(ctx, chave) == 1) {
    RecusarAlteracaoFinalizado(ctx, TBD_Devolucoes::kTabela, chave, delta, {"TDESCRICAO"}, MensagemFinalizada(chave));
  }
  if (!EscreveTitular(delta)) return true;
  const LinhaDelta linha(ctx, TBD_Devolucoes::kNome, chave, delta);
  ExigirOrigemMantida(ctx, chave, linha);
  ExigirTitularDaVenda(ctx, chave, linha);
  return true;
}

bool DevolucaoDepois(core::RequestContext& ctx, int chave) {
  TBD_Devolucoes::RecalcularValoresDevolucao(ctx, chave);
  return true;
}

int DevolucaoDoItem(core::RequestContext& ctx, int item) {
  core::Parametros p;
  p.ParamByName("ITEM_DEVOLUCAO").SetInteger(item);
  return core::ObterInteiroClasseMetodo(ctx, "TBD_ItensDevolucao.SQLDevolucaoItem", &p);
}

constexpr const char* kQuantidadeDevolvida = "A quantidade devolvida";

// Amounts stored as doubles are the same to the hundredth of a cent.
bool MesmoValor(double a, double b) { return std::fabs(a - b) < 0.00005; }

// The line as the write leaves it: a line naming a sale's line binds its
// return to that sale, and the line is within what the return's origin
// document sold; the finish checks again under that document's lock. Its
// unit value is set after the write, by the recalculation.
void ExigirItemDentroDaOrigem(core::RequestContext& ctx, int chave, const nlohmann::ordered_json& delta) {
  const LinhaDelta linha(ctx, TBD_ItensDevolucao::kNome, chave, delta);
  const int devolucao = static_cast<int>(linha.Inteiro("NCHDEVOLUCAO"));
  if (devolucao == 0) return;
  const core::Value quantidade = linha.Valor("NQUANTIDADE");
  const ItemDevolvido item{chave, static_cast<int>(linha.Inteiro("NCHPRODUTO")),
                           static_cast<int>(linha.Inteiro("NCHITEM_DOCORIGEM")),
                           quantidade.IsNull() ? 0.0 : quantidade.AsReal()};
  VincularDevolucaoAVenda(ctx, devolucao, item.itemOrigem);
  ExigirDevolucaoDentroDaOrigem(ctx, devolucao, &item, false);
}

bool ItemConsistirInsert(core::RequestContext& ctx, nlohmann::ordered_json& delta) {
  RecusarSeFinalizada(ctx, DevolucaoDoDelta(delta));
  ExigirQuantidadeDoDelta(delta, "NQUANTIDADE", kQuantidadeDevolvida);
  ExigirItemDentroDaOrigem(ctx, 0, delta);
  return true;
}

// What the bound of a line reads: a write of none of them (the values the
// recalculation sets) leaves the line within it as it was checked, and the
// finish checks every line again.
constexpr std::array kColunasDoLimite{"NCHDEVOLUCAO", "NCHPRODUTO", "NCHITEM_DOCORIGEM", "NQUANTIDADE"};

bool ItemConsistirUpdate(core::RequestContext& ctx, int chave, nlohmann::ordered_json& delta) {
  const int destino = DevolucaoDoDelta(delta);
  const int atual = static_cast<int>(core::db::TravarDocumentosDaLinha(
      ctx.Conexao(), TBD_Devolucoes::kTabela, [&] { return DevolucaoDoItem(ctx, chave); }, destino));
  if (atual != 0 && SituacaoDevolucao(ctx, atual) == 1) {
    RecusarAlteracaoFinalizado(ctx, TBD_ItensDevolucao::kTabela, chave, delta, {}, MensagemFinalizada(atual));
  }
  if (destino != atual) RecusarSeFinalizada(ctx, destino);
  ExigirQuantidadeDoDelta(delta, "NQUANTIDADE", kQuantidadeDevolvida);
  if (core::DeltaDaAlgum(delta, kColunasDoLimite)) ExigirItemDentroDaOrigem(ctx, chave, delta);
  return true;
}

// The engine refuses it too; here the refusal comes first, as the system's
// message that the deletion of a dependant can name the line with.
void RecusarExclusaoItem(core::RequestContext& ctx, int chave) {
  RecusarSeFinalizada(ctx, DevolucaoDoItem(ctx, chave));
}

bool ItemDepois(core::RequestContext& ctx, int chave) {
  const int devolucao = DevolucaoDoItem(ctx, chave);
  if (devolucao != 0) TBD_Devolucoes::RecalcularValoresDevolucao(ctx, devolucao);
  return true;
}

// An abatement uses credit the return has: the return is finished and the
// value fits in what is left of it (the row being changed counts only as it
// is written) and in what the document it is abated from, of the same
// customer and company, still has open. The return's row is held meanwhile, then the
// document's, so that two abatements never both spend the same balance.
struct Abatimento {
  int chave = 0;  // 0 for a new row
  int devolucao = 0;
  int tipoDocumento = 0;
  int documento = 0;
  double valor = 0;
};

void ConferirAbatimento(core::RequestContext& ctx, const Abatimento& a) {
  if (a.devolucao == 0) throw core::TExcecoesWebService("A devolução do abatimento não foi informada.");
  if (a.valor < 0) throw core::TExcecoesWebService("O valor abatido não pode ser negativo.");
  if (!TravarDevolucao(ctx, a.devolucao)) {
    throw core::TExcecoesWebService("A devolução Nº %d não foi finalizada e não pode ser abatida.", a.devolucao);
  }
  // What the return credits is computed from its sale at every abatement,
  // whatever it stored (a credit from before that rule counts only what the
  // sale charged), less what its other abatements took.
  core::Parametros p;
  p.ParamByName("DEVOLUCAO").SetInteger(a.devolucao);
  p.ParamByName("ABATIMENTO").SetInteger(a.chave);
  const double abatido = ctx.Conexao().ScalarReal(
      "SELECT COALESCE(SUM(NVALOR_ABATIDO), 0) FROM TABATIMENTO_DEVOLUCAO_DOC\r\n"
      " WHERE NCHDEVOLUCAO = :DEVOLUCAO AND CHAVE <> :ABATIMENTO",
      &p);
  const double saldo = CreditoDaDevolucao(ctx, a.devolucao) - abatido;
  // Amounts are sums of doubles: a value equal to the balance to the
  // hundredth of a cent still fits.
  if (a.valor > saldo + 0.00005) {
    throw core::TExcecoesWebService("O valor abatido (%.2f) é maior que o saldo da devolução Nº %d (%.2f).", a.valor,
                                    a.devolucao, std::max(0.0, saldo));
  }
  ExigirValorEmAbertoDocumento(ctx, a.chave, a.devolucao, TitularDaDevolucao(ctx, a.devolucao), a.tipoDocumento,
                               a.documento, a.valor);
}

// The abatement as the write leaves it.
Abatimento AbatimentoDoDelta(core::RequestContext& ctx, int chave, const nlohmann::ordered_json& delta) {
  const LinhaDelta linha(ctx, TBD_AbatimentoDevolucaoDocumento::kNome, chave, delta);
  const core::Value valor = linha.Valor("NVALOR_ABATIDO");
  return {chave, static_cast<int>(linha.Inteiro("NCHDEVOLUCAO")), static_cast<int>(linha.Inteiro("NTIPODOCORIGEM")),
          static_cast<int>(linha.Inteiro("NDOCORIGEM")), valor.IsNull() ? 0.0 : valor.AsReal()};
}

bool AbatimentoConsistirInsert(core::RequestContext& ctx, nlohmann::ordered_json& delta) {
  ConferirAbatimento(ctx, AbatimentoDoDelta(ctx, 0, delta));
  return true;
}

bool AbatimentoConsistirUpdate(core::RequestContext& ctx, int chave, nlohmann::ordered_json& delta) {
  core::Parametros p;
  p.ParamByName("CHAVE").SetInteger(chave);
  const core::db::RowSet atual = ctx.Conexao().Query(
      "SELECT NCHDEVOLUCAO, COALESCE(NVALOR_ABATIDO, 0), COALESCE(NTIPODOCORIGEM, 0), COALESCE(NDOCORIGEM, 0)\r\n"
      "  FROM TABATIMENTO_DEVOLUCAO_DOC WHERE CHAVE = :CHAVE",
      &p);
  if (atual.IsEmpty()) return true;
  const Abatimento abatimento = AbatimentoDoDelta(ctx, chave, delta);
  // The document's abated value is the sum of its abatements: an abatement
  // moved would leave the one it left behind with a stale total.
  if (abatimento.devolucao != static_cast<int>(atual.AsInteger(0, 0)) ||
      abatimento.tipoDocumento != static_cast<int>(atual.AsInteger(0, 2)) ||
      abatimento.documento != static_cast<int>(atual.AsInteger(0, 3))) {
    throw core::TExcecoesWebService(
        "O abatimento Nº %d não muda de devolução nem de documento; exclua-o e faça outro.", chave);
  }
  ConferirAbatimento(ctx, abatimento);
  return true;
}

// The abated value of the document follows its abatements.
bool AbatimentoDepois(core::RequestContext& ctx, int chave) {
  TBD_AbatimentoDevolucaoDocumento abatimento(ctx);
  abatimento.Carregar(chave);
  if (!abatimento.Inserindo() && abatimento.TipoDocOrigem() == core::tdPedidoVenda) {
    TBD_PedidosVenda::RecalcularValoresPedido(ctx, abatimento.ChaveDocumento());
  }
  return true;
}

}  // namespace

std::string TBD_Devolucoes::SQLPesquisa() {
  DefinirAliasTabela("D");
  const bool todas = ParametrosSql().FindParam("NAO_FINALIZADOS") != nullptr;
  std::string sql = "SELECT D.CHAVE, D.NCHCLIENTE, D.TDESCRICAO, D.DDATAHORA_DEVOLUCAO\r\n  FROM TDEVOLUCOES D\r\n" +
                    MontarFiltroPesquisa().ComWhere();
  if (!todas) core::AdicionarCondicaoSQL(sql, "COALESCE(D.LDEVOLUCAO_FINALIZADA, 0) = 0");
  return sql + "\r\n ORDER BY D.DDATAHORA_DEVOLUCAO DESC";
}

std::string TBD_Devolucoes::SQLSaldoDevolucao() {
  RedefinirInteiros(ParametrosSql(), {"DEVOLUCAO"});
  return SQLSaldo("D.CHAVE = :DEVOLUCAO");
}

std::string TBD_Devolucoes::SQLSaldoDevolucoes() {
  RedefinirInteiros(ParametrosSql(), {"CLIENTE"});
  return SQLSaldo("D.NCHCLIENTE = :CLIENTE");
}

void TBD_Devolucoes::RecalcularValoresDevolucao(core::RequestContext& ctx, int chaveDevolucao) {
  TBD_ItensDevolucao::RecalcularValoresItens(ctx, chaveDevolucao);
}

std::string TBD_ItensDevolucao::SQLCadastro() {
  core::Parametros& p = ParametrosSql();
  RedefinirInteiros(p, {"DEVOLUCAO"});
  std::string sql = MontarSelect("*") + MontarFiltroCadastro();
  if (p.FindParam("DEVOLUCAO")) core::AdicionarCondicaoSQL(sql, "NCHDEVOLUCAO = :DEVOLUCAO");
  return sql;
}

std::string TBD_ItensDevolucao::SQLPesquisa() {
  DefinirAliasTabela("I");
  RedefinirInteiros(ParametrosSql(), {"DEVOLUCAO"});
  return "SELECT I.CHAVE, I.NCHPRODUTO, I.TCODIGO_PRODUTO, I.TDESCRICAO, I.NQUANTIDADE, I.TUNIDADE_MEDIDA, "
         "I.NVALOR_TOTAL\r\n"
         "  FROM TITENS_DEVOLUCAO I\r\n"
         " WHERE I.NCHDEVOLUCAO = :DEVOLUCAO\r\n" +
         MontarFiltroPesquisa().ComAnd() + "\r\n ORDER BY I.CHAVE DESC";
}

std::string TBD_ItensDevolucao::SQLListaItensDevolucao() {
  RedefinirInteiros(ParametrosSql(), {"DEVOLUCAO"});
  return "SELECT CHAVE, TCODIGO_PRODUTO, NCHPRODUTO, TDESCRICAO, NCHSUBESTOQUE, NVALOR_UNITARIO_VENDA, NQUANTIDADE,\r\n"
         "       NCHUNIDADE_MEDIDA, (NVALOR_UNITARIO_VENDA * NQUANTIDADE) SUBTOTAL, TUNIDADE_MEDIDA, NVALOR_TOTAL\r\n"
         "  FROM TITENS_DEVOLUCAO\r\n"
         " WHERE NCHDEVOLUCAO = :DEVOLUCAO\r\n"
         " ORDER BY CHAVE";
}

std::string TBD_ItensDevolucao::SQLChaveItensDevolucao() {
  RedefinirInteiros(ParametrosSql(), {"DEVOLUCAO"});
  return "SELECT CHAVE FROM TITENS_DEVOLUCAO WHERE NCHDEVOLUCAO = :DEVOLUCAO";
}

std::string TBD_ItensDevolucao::SQLDevolucaoItem() {
  RedefinirInteiros(ParametrosSql(), {"ITEM_DEVOLUCAO"});
  return "SELECT NCHDEVOLUCAO FROM TITENS_DEVOLUCAO WHERE CHAVE = :ITEM_DEVOLUCAO";
}

std::string TBD_ItensDevolucao::SQLValoresTotaisItens() {
  RedefinirInteiros(ParametrosSql(), {"DEVOLUCAO"});
  return "SELECT SUM(NQUANTIDADE) NQUANTIDADE, SUM(NVALOR_UNITARIO_VENDA * NQUANTIDADE) SOMA_VALOR_ITENS,\r\n"
         "       COUNT(1) QTD_ITENS, SUM(NVALOR_TOTAL) NVALOR_TOTAL\r\n"
         "  FROM TITENS_DEVOLUCAO\r\n"
         " WHERE NCHDEVOLUCAO = :DEVOLUCAO";
}

// Each line's unit value is what its sale charged and its total the credit
// CreditosDaDevolucao computes, to the cent, whatever the client wrote;
// only lines that differ are saved. A finished return's credit stands as
// it was finished.
void TBD_ItensDevolucao::RecalcularValoresItens(core::RequestContext& ctx, int chaveDevolucao) {
  if (SituacaoDevolucao(ctx, chaveDevolucao) == 1) return;
  for (const CreditoLinha& credito : CreditosDaDevolucao(ctx, chaveDevolucao)) {
    if (MesmoValor(credito.unitarioGravado, credito.unitario) && MesmoValor(credito.gravado, credito.total) &&
        !credito.semTotal) {
      continue;
    }
    TBD_ItensDevolucao item(ctx);
    item.Carregar(credito.chave);
    if (item.Inserindo()) continue;
    item.SetValorUnitarioVenda(credito.unitario);
    item.SetValorTotal(credito.total);
    if (!item.Gravar(true)) {
      throw core::TExcecoesWebService("Ocorreu um erro ao calcular o valor total dos itens da devolução Nº %d.",
                                      chaveDevolucao);
    }
  }
}

std::string TBD_AbatimentoDevolucaoDocumento::SQLCadastro() {
  core::Parametros& p = ParametrosSql();
  RedefinirInteiros(p, {"TIPO_DOC", "DOCUMENTO"});
  std::string sql = MontarSelect("*") + MontarFiltroCadastro();
  if (p.FindParam("TIPO_DOC")) core::AdicionarCondicaoSQL(sql, "NTIPODOCORIGEM = :TIPO_DOC");
  if (p.FindParam("DOCUMENTO")) core::AdicionarCondicaoSQL(sql, "NDOCORIGEM = :DOCUMENTO");
  return sql;
}

std::string TBD_AbatimentoDevolucaoDocumento::SQLPesquisa() {
  DefinirAliasTabela("A");
  RedefinirInteiros(ParametrosSql(), {"TIPO_DOC", "DOCUMENTO"});
  return "SELECT A.CHAVE, A.NCHDEVOLUCAO, A.NVALOR_ABATIDO\r\n"
         "  FROM TABATIMENTO_DEVOLUCAO_DOC A\r\n"
         " WHERE A.NTIPODOCORIGEM = :TIPO_DOC AND A.NDOCORIGEM = :DOCUMENTO\r\n" +
         MontarFiltroPesquisa().ComAnd() + "\r\n ORDER BY A.CHAVE DESC";
}

std::string TBD_AbatimentoDevolucaoDocumento::SQLValorAbatidoDocumento() {
  RedefinirInteiros(ParametrosSql(), {"TIPO_DOC", "DOCUMENTO"});
  return "SELECT SUM(NVALOR_ABATIDO) VALOR_ABATIDO FROM TABATIMENTO_DEVOLUCAO_DOC\r\n"
         " WHERE NTIPODOCORIGEM = :TIPO_DOC AND NDOCORIGEM = :DOCUMENTO";
}

bool TravarDevolucao(core::RequestContext& ctx, int chaveDevolucao) {
  const core::db::RowSet linha =
      core::db::TravarLinha(ctx.Conexao(), "TDEVOLUCOES", "COALESCE(LDEVOLUCAO_FINALIZADA, 0)", chaveDevolucao);
  if (linha.IsEmpty()) throw core::TExcecoesWebService("A devolução Nº %d não foi encontrada.", chaveDevolucao);
  return linha.AsInteger(0, 0) == 1;
}

void RegistrarDevolucoes(core::RegistroTabelas& registro) {
  core::RegistrarColunasEstado(TBD_Devolucoes::kTabela, {"LDEVOLUCAO_FINALIZADA"}, "FinalizarDevolucao");
  // An order's abated value is the sum of its abatements, kept by their
  // writes; the abatements of a finished order are what its receivables
  // were made from.
  core::RegistrarColunasEstado(TBD_PedidosVenda::kTabela, {"NVALOR_DEVOLUCAO_ABATIDO"},
                               TBD_AbatimentoDevolucaoDocumento::kNome);
  core::RegistrarTabelaDeDocumento(TBD_AbatimentoDevolucaoDocumento::kTabela, {"NTIPODOCORIGEM", "NDOCORIGEM"},
                                   &core::OrigemEDocumento);
  core::RegistrarRecusaExclusao(TBD_ItensDevolucao::kTabela, &RecusarExclusaoItem);
  core::RegistrarDocumentoFechavel(core::tdDevolucaoVenda, &RecusarSeFinalizada);
  using D = TBD_Devolucoes;
  registro.Registrar<D>()
      .Ganchos({.ConsistirInsert = &DevolucaoConsistirInsert,
                .ConsistirUpdate = &DevolucaoConsistirUpdate,
                .DepoisInsert = &DevolucaoDepois,
                .DepoisUpdate = &DevolucaoDepois})
      .Sql("SQLSaldoDevolucao", &D::SQLSaldoDevolucao)
      .Sql("SQLSaldoDevolucoes", &D::SQLSaldoDevolucoes);
  using I = TBD_ItensDevolucao;
  registro.Registrar<I>()
      .Ganchos({.ConsistirInsert = &ItemConsistirInsert,
                .ConsistirUpdate = &ItemConsistirUpdate,
                .DepoisInsert = &ItemDepois,
                .DepoisUpdate = &ItemDepois})
      .Sql("SQLListaItensDevolucao", &I::SQLListaItensDevolucao)
      .Sql("SQLChaveItensDevolucao", &I::SQLChaveItensDevolucao)
      .Sql("SQLDevolucaoItem", &I::SQLDevolucaoItem)
      .Sql("SQLValoresTotaisItens", &I::SQLValoresTotaisItens);
  using A = TBD_AbatimentoDevolucaoDocumento;
  registro.Registrar<A>()
      .Ganchos({.ConsistirInsert = &AbatimentoConsistirInsert,
                .ConsistirUpdate = &AbatimentoConsistirUpdate,
                .DepoisInsert = &AbatimentoDepois,
                .DepoisUpdate = &AbatimentoDepois})
      .Sql("SQLValorAbatidoDocumento", &A::SQLValorAbatidoDocumento);
}

}  // namespace kvt::commerce

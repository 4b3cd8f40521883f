// The cash boxes of a trip sheet: closing and reopening the sheet's main
// box, withdrawals and supplies in an auxiliary box, and whether an
// auxiliary box may be reopened.

#include <cmath>
#include <string>

#include "core/dataset/kvt_client_dataset.h"
#include "core/db/transaction_scope.h"
#include "core/enums/tipos.h"
#include "core/errors/excecoes_web_service.h"
#include "core/money/validacao_valores.h"
#include "core/params/parametros.h"
#include "core/system_tables/usuario.h"
#include "core/tables/colunas_estado.h"
#include "core/tables/exigir_registro.h"
#include "core/tables/sql_nomeado.h"
#include "core/tables/sql_nomeado_decisivo.h"
#include "core/text/ascii.h"
#include "core/types/regional.h"
#include "fleet/cash/movimentacoes_caixa.h"
#include "fleet/finance_link/vinculo_financeiro.h"
#include "fleet/queue/fila_planilha.h"
#include "fleet/server/server_frota.h"
#include "fleet/sheets/planilha_viagens.h"

namespace kvt::fleet {

namespace {

// Keeps the money side of a trip sheet consistent between its main box, its auxiliary boxes and
// the trips themselves. Closing and reopening are mirror images: both take the sheet through
// PlanilhaDoCaixa, which holds its row, then write or delete the movements whose origin is
// kOrigemViagemPlanilha, and save the sheet's closed flag last, inside one transaction.
// Withdrawals and supplies share LancarMovimentoAuxiliar and differ by one flag. Business refusals
// are thrown with a message for the user, while a false result comes from a save that failed or
// from a plain "no" to a question.
constexpr int kOrigemViagemPlanilha = 16;
// 28 and 29 are stored as the movement's document type, so reopening a sheet, which deletes origin
// 16 alone, leaves withdrawals and supplies in place.
constexpr int kOrigemSangria = 28;
constexpr int kOrigemSuprimento = 29;
// Counted and computed cash are the same below a cent.
constexpr double kTolerancia = 0.009;
// Shared by posting to an auxiliary box and by the reopening check, so a missing box reads the
// same in both; %d takes the box's key.
constexpr core::FormatText kAuxiliarInexistente = "Caixa auxiliar (%d) não encontrado.";

// Needs a transaction already open in the caller, because the hold on the sheet's row lasts only
// as long as that transaction. Gives back a sheet that exists, or throws.
std::unique_ptr<TBD_PlanilhasViagens> PlanilhaDoCaixa(core::RequestContext& ctx, int chave) {
  auto planilha = core::AbrirTabela<TBD_PlanilhasViagens>(ctx, chave);
  // A key that finds no row leaves the record in insert mode, which is how "not found" shows here
  // and in the other methods.
  if (chave <= 0 || planilha->Inserindo()) throw core::TExcecoesWebService("Caixa número %d não encontrado.", chave);
  // The sheet's row is held until the end of the transaction, so that two
  // dispatchers closing or reopening it are served one after the other; it
  // is read again once held.
  TravarPlanilha(ctx, chave);
  // A caller that had to wait for the row would otherwise go on with values read before the other
  // one committed.
  planilha->Reabrir();
  return planilha;
}

// For message texts only; the comparisons in FecharCaixaPlanilha work on the unrounded amounts.
std::string DuasCasas(double valor) { return core::Regional().FormatFixed(valor, 2); }

// Checks the box, its owner and its sheet, then stores one movement. The save is the last step, so
// a refusal thrown earlier leaves no movement behind.
bool LancarMovimentoAuxiliar(core::RequestContext& ctx, int chaveAuxiliar, double valor, int justificativa,
                             int entidade, core::DateTime dataReferencia, bool sangria) {
  // The amount carries no sign: whether it goes in or out is told by the movement's type further
  // down.
  core::ExigirValorPositivo(valor, "O valor");
  const auto auxiliar = core::AbrirTabela<TBD_AuxiliaresPlanilhaViagem>(ctx, chaveAuxiliar);
  if (chaveAuxiliar <= 0 || auxiliar->Inserindo()) throw core::TExcecoesWebService(kAuxiliarInexistente, chaveAuxiliar);
  if (auxiliar->CaixaFechado()) throw core::TExcecoesWebService("Caixa auxiliar (%d) já está fechado.", chaveAuxiliar);
  // The box belongs to an employee and the request to a user, so the two are compared through the
  // employee linked to the user. A user linked to employee 15 cannot post to the box of employee
  // 12.
  const auto usuario = core::AbrirTabela<core::TBD_Usuario>(ctx, ctx.Usuario().Id);
  if (usuario->Inserindo() || usuario->ChaveFuncionario() != auxiliar->Funcionario()) {
    throw core::TExcecoesWebService("O caixa auxiliar aberto (%d) não pertence ao usuário autenticado.", chaveAuxiliar);
  }
  // The sheet is taken from the box, not from the caller, so the two cannot disagree. An open box
  // under a closed sheet is refused too.
  const auto planilha = core::AbrirTabela<TBD_PlanilhasViagens>(ctx, auxiliar->Planilha());
  if (planilha->Inserindo()) throw core::TExcecoesWebService("Caixa número %d não encontrado.", auxiliar->Planilha());
  if (planilha->CaixaFechdo()) {
    throw core::TExcecoesWebService("O caixa da planilha (%d) já está fechado.", auxiliar->Planilha());
  }

  core::DateTime referencia = dataReferencia;
  // A withdrawal keeps the date it was given. A supply keeps it only when its justification asks
  // for a reference date.
  if (!sangria) {
    core::Parametros p;
    p.ParamByName("CHAVE").SetInteger(justificativa);
    // MAX over no rows still gives one row with null, which COALESCE turns into 0, so an unknown
    // justification counts as one that asks for no date.
    const bool informarData =
        ctx.Conexao().ScalarInteger(
            "SELECT COALESCE(MAX(LINFORMAR_DATA_REFERENCIA), 0) FROM TJUSTIFICATIVAS_CAIXA WHERE CHAVE = :CHAVE", &p) ==
        1;
    // Today without the time: a supply sent for the 3rd and posted on the 10th at 14:30 is stored
    // with the 10th at 00:00.
    if (!informarData) referencia = ctx.Agora().DatePart();
  }
  const core::DateTime agora = ctx.Agora();
  // Key 0 opens a new record instead of reading one.
  const auto movimento = core::AbrirTabela<TBD_MovimentacoesCaixaPlanilhaViagem>(ctx, 0);
  movimento->SetPlanilha(auxiliar->Planilha());
  movimento->SetDataHoraLancamento(agora);
  movimento->SetDataHoraMovimentacao(agora);
  movimento->SetTipoDocumento(sangria ? kOrigemSangria : kOrigemSuprimento);
  // 2 is money leaving the box and 1 money entering it; closing the sheet stores trip cash with 1
  // as well.
  movimento->SetTipo(sangria ? 2 : 1);
  movimento->SetValor(valor);
  movimento->SetJustificativa(justificativa);
  movimento->SetEntidade(entidade);
  movimento->SetAuxiliarCaixaPlanilha(chaveAuxiliar);
  movimento->SetDataReferencia(referencia);
  return movimento->Gravar();
}

}  // namespace

// Checks first, writes afterwards: no auxiliary box open, a checker named, both divergences
// justified, then trip cash and the sheet itself. It returns true or throws; an exception leaves
// before Commit, so no half-closed sheet is committed.
bool TdmServerFrota::FecharCaixaPlanilha(int AChavePlanilha, const std::string& AJustificativaDivergencia) {
  core::RequestContext& ctx = Contexto();
  core::db::TransactionScope transacao(ctx.Conexao());
  const auto planilha = PlanilhaDoCaixa(ctx, AChavePlanilha);

  // The same parameters serve the search for an open box and, further down, the computed balance.
  core::Parametros caixa;
  caixa.ParamByName("PLANILHA").SetInteger(AChavePlanilha);
  caixa.ParamByName("AUXILIAR").SetInteger(0);
  // The answer is the key of an open box, quoted in the message; 0 means there is none.
  const int auxiliarAberto =
      core::ObterInteiroClasseMetodoDecisivo(ctx, "TBD_AuxiliaresPlanilhaViagem.SQLGetCaixaAberto", &caixa);
  if (auxiliarAberto != 0) {
    throw core::TExcecoesWebService("Favor fechar o caixa auxiliar (%d) antes de fechar o caixa principal.",
                                    auxiliarAberto);
  }
  // The checker must have been saved on the sheet beforehand, since this call has no parameter for
  // it.
  if (planilha->FuncionarioConferenciaCaixaFinal() == 0) {
    throw core::TExcecoesWebService("Favor informar quem conferiu o fechamento do caixa.");
  }

  core::Parametros anteriorP;
  anteriorP.ParamByName("DATA").SetDate(planilha->Data().DatePart());
  anteriorP.ParamByName("PERIODO").SetInteger(planilha->TipoPeriodo());
  anteriorP.ParamByName("PLANILHA").SetInteger(AChavePlanilha);
  const double anterior =
      core::ObterRealClasseMetodo(ctx, "TBD_MovimentacoesCaixaPlanilhaViagem.SQLGetSaldoUltimoCaixa", &anteriorP);
  const double atual = core::ObterRealClasseMetodo(ctx, "TBD_AuxiliaresPlanilhaViagem.SQLGetSaldoUltimoCaixa", &caixa);
  const double inicial = planilha->ValorCaixaInicial();
  const double final = planilha->ValorCaixaFinal();
  // With 100.00 at opening and 120.00 left by the previous box, the gap of 20.00 needs a reason; a
  // gap of 0.005 passes. This reason is read from the sheet, and one made of blanks counts as
  // none.
  if (std::fabs(anterior - inicial) > kTolerancia && core::Trim(planilha->JustificativaDivergenciaAbertura()).empty()) {
    throw core::TExcecoesWebService(
        "Não é possível fechar o caixa porque há divergência entre o valor inicial (R$ %s) informado e o valor final "
        "do caixa anterior (R$ %s) e nenhuma justificativa foi apresentada.",
        DuasCasas(inicial), DuasCasas(anterior));
  }
  // Same rule for the counted against the computed amount, but here the reason comes with the
  // call.
  if (std::fabs(atual - final) > kTolerancia && core::Trim(AJustificativaDivergencia).empty()) {
    throw core::TExcecoesWebService(
        "Não é possível fechar o caixa porque há divergência entre o valor final (R$ %s) informado e o valor atual "
        "(R$ %s) contido no caixa do sistema e nenhuma justificativa foi apresentada.",
        DuasCasas(final), DuasCasas(atual));
  }

  // The cash drivers left in the boxes for their trips is kept on the trips
  // while the sheet is open; closing stores it as movements.
  const core::DateTime agora = ctx.Agora();
  core::Parametros extratoP;
  extratoP.ParamByName("PLANILHA").SetInteger(AChavePlanilha);
  extratoP.ParamByName("AUXILIAR_PLANILHA").SetInteger(-1);
  core::TKVTClientDataSet extrato =
      core::ConsultarClasseMetodo(ctx, "TBD_MovimentacoesCaixaPlanilhaViagem.SQLGetMovimentacoesCaixa", &extratoP);
  const std::size_t colunaChave = extrato.FieldIndex("CHAVE");
  for (extrato.First(); !extrato.Eof(); extrato.Next()) {
    // A row with a key is already a stored movement, and saving it again would double it. Only
    // trip rows without a key are turned into movements.
    if (!extrato.IsNull(colunaChave) || extrato.GetInt("NTIPODOCORIGEM") != kOrigemViagemPlanilha) continue;
    const auto movimento = core::AbrirTabela<TBD_MovimentacoesCaixaPlanilhaViagem>(ctx, 0);
    movimento->SetPlanilha(AChavePlanilha);
    movimento->SetDataHoraLancamento(agora);
    // The movement keeps the trip's own moment, while the posting time above is that of the
    // closing.
    movimento->SetDataHoraMovimentacao(extrato.GetDH("DDATA_HORA_MOVIMENTACAO"));
    movimento->SetTipoDocumento(kOrigemViagemPlanilha);
    movimento->SetDocumento(extrato.GetInt("NDOCORIGEM"));
    movimento->SetTipo(1);
    movimento->SetValor(extrato.GetExt("NVALOR"));
    movimento->SetEntidade(extrato.GetInt("CHAVE_ENTIDADE"));
    // The cash stays attributed to the auxiliary box the statement gives for it.
    movimento->SetAuxiliarCaixaPlanilha(extrato.GetInt("NCHAUXILIAR_PLANILHA_VIAGEM"));
    if (!movimento->Gravar()) {
      throw core::TExcecoesWebService("Não foi possível gravar o dinheiro da viagem Nº %d no caixa.",
                                      extrato.GetInt("NDOCORIGEM"));
    }
  }

  // Positive when the box opened with more than the previous one left: 100.00 against 120.00
  // stores -20.00. Gaps within the tolerance are stored too.
  planilha->SetValorDivergenciaAbertura(inicial - anterior);
  // Negative when cash is short: 480.00 counted against 500.00 computed stores -20.00.
  planilha->SetValorDivergenciaFechamento(final - atual);
  planilha->SetCaixaFechdo(true);
  planilha->SetUsuarioFechamento(ctx.Usuario().Id);
  planilha->SetDataHoraFechamento(agora);
  planilha->SetJustificativaDivergenciaFechamento(AJustificativaDivergencia);
  const bool ok = core::GravarComEstado(ctx, *planilha);
  if (!ok) throw core::TExcecoesWebService("Não foi possível gravar o fechamento do caixa número %d.", AChavePlanilha);
  transacao.Commit();
  return true;
}

// Deletes what closing stored, so that trip cash is again kept on the trips alone, then clears the
// flag. A movement that cannot be deleted throws; a sheet that cannot be saved gives false.
bool TdmServerFrota::DesfazerFechamentoCaixaPlanilha(int AChavePlanilha) {
  core::RequestContext& ctx = Contexto();
  core::db::TransactionScope transacao(ctx.Conexao());
  const auto planilha = PlanilhaDoCaixa(ctx, AChavePlanilha);
  core::Parametros p;
  p.ParamByName("PLANILHA").SetInteger(AChavePlanilha);
  p.ParamByName("ORIGEM").SetInteger(kOrigemViagemPlanilha);
  core::db::RowSet guardados = ctx.Conexao().Query(
      "SELECT CHAVE FROM TMOV_CAIXA_PLANILHA_VIAGEM WHERE NCHPLANILHA_VIAGEM = :PLANILHA AND NTIPODOCORIGEM = :ORIGEM",
      &p);
  for (guardados.First(); !guardados.Eof(); guardados.Next()) {
    const int chave = static_cast<int>(guardados.AsInteger("CHAVE"));
    const auto movimento = core::AbrirTabela<TBD_MovimentacoesCaixaPlanilhaViagem>(ctx, chave);
    // One failure abandons the whole reopening: a stored row left behind would stand beside the
    // same cash kept on its trip.
    if (!movimento->Excluir()) {
      throw core::TExcecoesWebService("Não foi possível excluir a movimentação de caixa (%d).", chave);
    }
  }
  planilha->SetCaixaFechdo(false);
  // From here on the closing user and time tell who reopened the sheet and when. The divergences
  // stay as closing set them until the next closing overwrites them.
  planilha->SetUsuarioFechamento(ctx.Usuario().Id);
  planilha->SetDataHoraFechamento(ctx.Agora());
  const bool ok = core::GravarComEstado(ctx, *planilha);
  transacao.Finish(ok);
  return ok;
}

// The last argument selects the withdrawal, for which the reference date is stored as given.
bool TdmServerFrota::UpdateLancarSangriaCaixaPlanilhaViagem(int AChaveAuxiliarPlanilhaViagem, double AValor,
                                                            int AChaveJustificativaCaixa, int AChaveEntidade,
                                                            core::DateTime ADataReferencia) {
  return LancarMovimentoAuxiliar(Contexto(), AChaveAuxiliarPlanilhaViagem, AValor, AChaveJustificativaCaixa,
                                 AChaveEntidade, ADataReferencia, true);
}

// Here the reference date may be replaced by today's, depending on the justification.
bool TdmServerFrota::UpdateLancarSuprimentoCaixaPlanilhaViagem(int AChaveAuxiliarPlanilhaViagem, double AValor,
                                                               int AChaveJustificativaCaixa, int AChaveEntidade,
                                                               core::DateTime ADataReferencia) {
  return LancarMovimentoAuxiliar(Contexto(), AChaveAuxiliarPlanilhaViagem, AValor, AChaveJustificativaCaixa,
                                 AChaveEntidade, ADataReferencia, false);
}

// True when the other boxes of the sheet are closed. With boxes 7 and 8, asking about 7 gives true
// if 8 is closed and false if it is open.
bool TdmServerFrota::CaixaAuxiliarPodeSerReaberto(int aChavePlanilha, int aChaveCaixaAuxiliar) {
  core::RequestContext& ctx = Contexto();
  const auto planilha = core::AbrirTabela<TBD_PlanilhasViagens>(ctx, aChavePlanilha);
  // A sheet that is not there answers false, as a closed one does; the box
  // asked about must be there.
  if (aChavePlanilha <= 0 || planilha->Inserindo() || planilha->CaixaFechdo()) return false;
  // Comes after the sheet's test, so a closed sheet answers false even for a box key that does not
  // exist.
  core::ExigirRegistro(ctx, TBD_AuxiliaresPlanilhaViagem::kTabela, aChaveCaixaAuxiliar, kAuxiliarInexistente);
  // Only the boxes of this sheet: an open box of another sheet does not
  // keep this one closed.
  core::Parametros p;
  p.ParamByName("PLANILHA").SetInteger(aChavePlanilha);
  core::TKVTClientDataSet caixas = core::ConsultarClasseMetodo(ctx, "TBD_AuxiliaresPlanilhaViagem.SQLCadastro", &p);
  for (caixas.First(); !caixas.Eof(); caixas.Next()) {
    // The box asked about is skipped, so its own state does not influence the answer.
    if (caixas.GetInt("CHAVE") != aChaveCaixaAuxiliar && !caixas.GetBln("LCAIXA_FECHADO")) return false;
  }
  return true;
}

bool TdmServerFrota::CancelMovimentacaoCaixaPlanilha(int aTipoDocumento, int aChaveDocumento) {
  core::RequestContext& ctx = Contexto();
  // A document without cash movements is answered as done only when it
  // exists (an account's payments may have gone to no cash box).
  core::Parametros p;
  p.ParamByName("TIPO_DOCUMENTO").SetInteger(aTipoDocumento);
  p.ParamByName("DOCUMENTO").SetInteger(aChaveDocumento);
  // A result already at its end before the first step has no rows.
  if (core::ConsultarClasseMetodo(ctx, "TBD_MovimentacoesCaixaPlanilhaViagem.SQLGetMovimentacoesByTipoDocumentoAndDocumento",
                                  &p)
          .Eof()) {
    // Only payable and receivable accounts may lack movements; another document type gets no table
    // here and is refused.
    const char* tabela = aTipoDocumento == core::tdContasPagar     ? "TCONTASPAGAR"
                         : aTipoDocumento == core::tdContasReceber ? "TCONTASRECEBER"
                                                                   : nullptr;
    if (!tabela || !core::RegistroExiste(ctx, tabela, aChaveDocumento)) {
      throw core::TExcecoesWebService("Nenhuma movimentação de caixa do documento %d (origem %d) foi encontrada.",
                                      aChaveDocumento, aTipoDocumento);
    }
  }
  // Also reached for an existing account without movements.
  return CancelarMovimentacoesCaixaDocumento(ctx, aTipoDocumento, aChaveDocumento);
}

void TdmServerFrota::RegistrarCaixas(rest::ClasseModulo<TdmServerFrota>& classe) {
  using M = TdmServerFrota;
  // The texts are the names the methods are registered under, so renaming one changes what clients
  // must call.
  classe.Metodo<&M::FecharCaixaPlanilha>("FecharCaixaPlanilha")
      .Metodo<&M::DesfazerFechamentoCaixaPlanilha>("DesfazerFechamentoCaixaPlanilha")
      .Metodo<&M::UpdateLancarSangriaCaixaPlanilhaViagem>("UpdateLancarSangriaCaixaPlanilhaViagem")
      .Metodo<&M::UpdateLancarSuprimentoCaixaPlanilhaViagem>("UpdateLancarSuprimentoCaixaPlanilhaViagem")
      .Metodo<&M::CaixaAuxiliarPodeSerReaberto>("CaixaAuxiliarPodeSerReaberto")
      .Metodo<&M::CancelMovimentacaoCaixaPlanilha>("CancelMovimentacaoCaixaPlanilha");
}

}  // namespace kvt::fleet

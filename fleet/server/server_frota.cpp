/*
 * Carries out the queue operations of a trip sheet and registers the module's methods by name. The
 * two field updates share one course: require the row, open a transaction, load the row, set one
 * field, save, and end the transaction by the result. The roster copy instead adds many rows in a
 * single transaction and stops at the first that fails.
 */
#include "fleet/server/server_frota.h"

#include "core/context/request_context.h"
#include "core/dataset/kvt_client_dataset.h"
#include "core/db/transaction_scope.h"
#include "core/params/parametros.h"
#include "core/tables/exigir_registro.h"
#include "core/tables/sql_nomeado.h"
#include "fleet/queue/fila_planilha.h"
#include "fleet/sheets/planilha_viagens.h"
#include "rest/registro_modulos.h"
#include "rest/registros.h"

namespace kvt::fleet {

using VM = TBD_VeiculosMotoristasPlanilhaViagem;

namespace {

// A client's key must name a row of the queue; the queue's own moves, made
// for rows it has just read, answer false for a row gone meanwhile.
void ExigirLinhaFila(core::RequestContext& ctx, int chave) {
  core::ExigirRegistro(ctx, VM::kTabela, chave, "Veículo e motorista da planilha %d não encontrado.");
}

}  // namespace

bool TdmServerFrota::AlterarPosicaoFilaPlanilha(int aChaveVeiculoMotoristaPlanilha, bool aSubir) {
  ExigirLinhaFila(Contexto(), aChaveVeiculoMotoristaPlanilha);
  // No transaction is opened here: the move itself is left to AlterarPosicaoFila, whose false is
  // passed on, while an unknown key has already raised above.
  return AlterarPosicaoFila(Contexto(), aChaveVeiculoMotoristaPlanilha, aSubir);
}

bool TdmServerFrota::UpdateObservacaoFila(int aChaveVeiculoMotoristaPlanilhaViagem, const std::string& aObservacao) {
  core::RequestContext& ctx = Contexto();
  ExigirLinhaFila(ctx, aChaveVeiculoMotoristaPlanilhaViagem);
  // Opened after the existence check, so an unknown key raises before any transaction begins.
  core::db::TransactionScope transacao(ctx.Conexao());
  const auto linha = core::AbrirTabela<VM>(ctx, aChaveVeiculoMotoristaPlanilhaViagem);
  // The row may have gone since the check above; it then opens in insert state, and saving would
  // create a stray queue row, so the answer is false.
  if (linha->Inserindo()) return false;
  core::TKVTClientDataSet& cds = linha->CDS();
  cds.SetFieldValue(cds.FieldIndex(VM::kObservacaoFila), core::Value(aObservacao));
  const bool ok = linha->Gravar();
  transacao.Finish(ok);
  return ok;
}

bool TdmServerFrota::UpdatePontoCaptacaoFila(int aChaveVeiculoMotoristaPlanilhaViagem, int aChavePontoCaptacao) {
  core::RequestContext& ctx = Contexto();
  ExigirLinhaFila(ctx, aChaveVeiculoMotoristaPlanilhaViagem);
  core::db::TransactionScope transacao(ctx.Conexao());
  const auto linha = core::AbrirTabela<VM>(ctx, aChaveVeiculoMotoristaPlanilhaViagem);
  if (linha->Inserindo()) return false;
  core::TKVTClientDataSet& cds = linha->CDS();
  // A 0 is turned into an empty value rather than stored as the number 0, which would read as a
  // reference to a point with key 0.
  cds.SetFieldValue(cds.FieldIndex(VM::kPontoCaptacao),
                    aChavePontoCaptacao == 0 ? core::Value() : core::Value(aChavePontoCaptacao));
  const bool ok = linha->Gravar();
  transacao.Finish(ok);
  return ok;
}

// Adds to the rows the sheet already has, without looking at them, so a second call attempts the
// same copies again. With no earlier roster it commits nothing new and answers true.
bool TdmServerFrota::UpdateInserirVeiculosMotoristasSemanaPassada(int aChavePlanilha) {
  core::RequestContext& ctx = Contexto();
  core::db::TransactionScope transacao(ctx.Conexao());
  // Comes first inside the transaction, ahead of the query and the inserts, so that both run after
  // the sheet is locked; keep that order.
  TravarPlanilha(ctx, aChavePlanilha);
  core::Parametros p;
  // This is the key of the sheet being filled; finding the earlier sheet is the query's work.
  p.ParamByName("PLANILHA").SetInteger(aChavePlanilha);
  core::TKVTClientDataSet anteriores = core::ConsultarClasseMetodo(
      ctx, "TBD_VeiculosMotoristasPlanilhaViagem.SQLGetVeiculosMotoristasSemanaPassada", &p);
  for (anteriores.First(); !anteriores.Eof(); anteriores.Next()) {
    // Key 0 opens a fresh row on each pass, so the source rows are only read.
    const auto nova = core::AbrirTabela<VM>(ctx, 0);
    nova->SetChavePlanilha(aChavePlanilha);
    nova->SetVeiculo(anteriores.GetInt("NCHVEICULO"));
    nova->SetMotorista(anteriores.GetInt("NCHFUNCIONARIO"));
    nova->SetDescricao(anteriores.GetStr("TDESCRICAO"));
    // The scheduled hours are carried over with the vehicle, driver and description. What follows
    // records what happened on the day, so it starts at 0 or false; a new field of that kind needs
    // its reset here too.
    nova->SetHoraEntradaTabela(anteriores.GetExt("NHORA_ENTRADA_TABELA"));
    nova->SetHoraSaidaTabela(anteriores.GetExt("NHORA_SAIDA_TABELA"));
    nova->SetHoraEntradaReal(0);
    nova->SetHoraSaidaIntervalo(0);
    nova->SetHoraVoltaIntervalo(0);
    nova->SetHoraSaidaReal(0);
    nova->SetHoraDuchaInicio(0);
    nova->SetHoraDuchaFim(0);
    nova->SetIntervaloFora(false);
    nova->SetDevolveuRecibo(false);
    nova->SetDevolveuMaquinaCartao(false);
    nova->SetDevolveuRadio(false);
    nova->SetDevolveuTroco(false);
    nova->SetDevolveuChave(false);
    nova->SetDucha(false);
    nova->SetSaiuIntervalo(false);
    nova->SetRetornouIntervalo(false);
    nova->SetSaida(false);
    nova->SetDuchaRetorno(false);
    nova->SetEntrada(false);
    // If the third of five rows fails, the two already saved are undone with it, so the sheet
    // never keeps a partial roster.
    if (!nova->Gravar()) {
      transacao.Rollback();
      return false;
    }
  }
  transacao.Commit();
  return true;
}

void TdmServerFrota::Registrar(rest::Registros& registros) {
  using M = TdmServerFrota;
  auto classe = registros.modulos.Registrar<M>();
  // Each method is bound to a literal name, so renaming one in C++ leaves the registered name as
  // it was until the text is changed too.
  classe.Metodo<&M::AlterarPosicaoFilaPlanilha>("AlterarPosicaoFilaPlanilha")
      .Metodo<&M::UpdateObservacaoFila>("UpdateObservacaoFila")
      .Metodo<&M::UpdatePontoCaptacaoFila>("UpdatePontoCaptacaoFila")
      .Metodo<&M::UpdateInserirVeiculosMotoristasSemanaPassada>("UpdateInserirVeiculosMotoristasSemanaPassada")
      .Metodo<&M::AutoCompletarPesquisaLugar>("AutoCompletarPesquisaLugar")
      .Metodo<&M::UpdateInserirRotaModificada>("UpdateInserirRotaModificada")
      .Metodo<&M::UpdateAlterarRotaModificada>("UpdateAlterarRotaModificada");
  // The helpers receive the same registration object, so their methods join this module instead of
  // registering it again.
  RegistrarLancamentos(classe);
  RegistrarCaixas(classe);
  RegistrarVouchers(classe);
}

}  // namespace kvt::fleet

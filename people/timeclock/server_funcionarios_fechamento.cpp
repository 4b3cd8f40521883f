// Closing an employee's period and the documents a job requires, on
// TdmServerFuncionarios.

#include <algorithm>
#include <optional>

#include <nlohmann/json.hpp>

#include "core/db/database_error.h"
#include "core/db/leitura_decisiva.h"
#include "core/db/transaction_scope.h"
#include "core/db/trava_linha.h"
#include "core/errors/excecoes_web_service.h"
#include "core/errors/mensagem_excecao.h"
#include "core/tables/colunas_estado.h"
#include "core/tables/sql_nomeado.h"
#include "core/text/listas.h"
#include "core/types/regional.h"
#include "people/timeclock/consistencias_ponto.h"
#include "people/timeclock/elementos_json.h"
#include "people/timeclock/leitura_folha.h"
#include "people/timeclock/limites_ponto.h"
#include "people/timeclock/plano_fechamento.h"
#include "people/timeclock/registro_ponto.h"
#include "people/timeclock/server_funcionarios.h"

namespace kvt::people {
namespace {

// Throws if a closing of the same employee and company shares at least one day with the period.
// Both ends count: against a closing from the 1st to the 15th, a period from the 15th to the 31st
// is refused and one from the 16th is accepted. The caller must already hold the employee's lock,
// or another closing could be written right after the check.
void ExigirPeriodoLivre(core::RequestContext& ctx, int empresa, int funcionario, core::DateTime inicio,
                        core::DateTime termino) {
  core::Parametros p;
  p.ParamByName("EMPRESA").SetInteger(empresa);
  p.ParamByName("FUNCIONARIO").SetInteger(funcionario);
  p.ParamByName("INICIO").SetDateTime(inicio);
  p.ParamByName("TERMINO").SetDateTime(termino);
  const core::db::RowSet existente =
      core::db::ConsultaDecisiva(ctx.Conexao(),
                                 "SELECT FIRST 1 DDATAINICIO, DDATATERMINO FROM TFECHAMENTO_PONTO\r\n"
                                 " WHERE NCHFUNCIONARIO = :FUNCIONARIO AND NCHEMPRESA = :EMPRESA\r\n"
                                 "   AND DDATAINICIO <= :TERMINO AND DDATATERMINO >= :INICIO\r\n"
                                 " ORDER BY DDATAINICIO",
                                 &p);
  // Only the earliest overlapping closing is named, even if the period touches several.
  if (!existente.IsEmpty()) {
    throw core::TExcecoesWebService("Já existe fechamento de ponto do funcionário %d no período de %s a %s.",
                                    funcionario, core::Regional().FormatDate(existente.AsDateTime(0, 0)),
                                    core::Regional().FormatDate(existente.AsDateTime(0, 1)));
  }
}

// The week the employee's schedule plans for the period, kept with the
// closing so that the closed days keep their figures whatever the schedule
// becomes. The schedule's row is locked first, as every write of the
// schedule, its cycles and events locks it, so the week is read whole,
// before or after such a write and never halfway. A schedule without a
// current cycle has no week to keep, nor a sheet the closing's totals could
// come from.
std::optional<ponto::SemanaPlanejada> SemanaAFechar(core::RequestContext& ctx, const ponto::Periodo& periodo,
                                                    int horario) {
  // An employee without a schedule can still be closed; the closing then simply keeps no week.
  if (horario == 0) return std::nullopt;
  // The row lock lasts no longer than the transaction, so the caller must have opened one before
  // calling.
  TravarHorario(ctx, horario);
  std::optional<ponto::SemanaPlanejada> semana = ponto::LerSemanaDoPeriodo(ctx, periodo, horario);
  if (!semana) {
    throw core::TExcecoesWebService(
        "O período do funcionário %d não pode ser fechado: nenhum ciclo do horário de trabalho %d está marcado "
        "como 'Atual'.",
        periodo.funcionario, horario);
  }
  return semana;
}

}  // namespace

// Refuses bad dates and totals before opening the transaction, then locks the employee, checks for
// overlap, saves the closing, stores its planned week and closes the punches. Commit comes last,
// so an exception or a false return on the way never reaches it.
bool TdmServerFuncionarios::FecharPontoFuncionario(int empresa, int funcionario, core::DateTime dataInicial,
                                                   core::DateTime dataFinal, double horasExtras,
                                                   double horasFaltantes) {
  core::RequestContext& ctx = Contexto();
  // From here on only whole days are used, in the checks, the overlap test and the stored dates. A
  // closing sent as 17:00 to 08:00 of the same day is therefore a valid one-day period.
  const core::DateTime inicio = dataInicial.DatePart(), termino = dataFinal.DatePart();
  if (termino.Serial() < inicio.Serial()) {
    throw core::TExcecoesWebService(
        "O último dia do fechamento de ponto do funcionário %d (%s) não pode ser anterior ao primeiro (%s).",
        funcionario, core::Regional().FormatDate(termino), core::Regional().FormatDate(inicio));
  }
  ExigirPeriodoPonto(inicio, termino);
  // The totals come from the client and are not recomputed here, so each is checked against the
  // period it is said to cover. The last argument tells the message which total is meant.
  ExigirTotalFechamento(horasExtras, inicio, termino, "O total de horas extras");
  ExigirTotalFechamento(horasFaltantes, inicio, termino, "O total de horas faltantes");
  core::db::TransactionScope transacao(ctx.Conexao());
  // Closings of one employee take turns with each other and with every
  // write of the employee's punches, absences and roster days.
  const core::db::RowSet empregado =
      core::db::TravarLinha(ctx.Conexao(), "TENTIDADES", "COALESCE(NCHHORARIO_TRABALHO, 0)", funcionario);
  if (empregado.IsEmpty()) throw core::TExcecoesWebService("Funcionário %d não encontrado.", funcionario);
  // Has to follow the lock: two simultaneous closings could otherwise both find the period free.
  ExigirPeriodoLivre(ctx, empresa, funcionario, inicio, termino);
  const std::optional<ponto::SemanaPlanejada> semana = SemanaAFechar(
      ctx, ponto::Periodo{funcionario, empresa, inicio, termino}, static_cast<int>(empregado.AsInteger(0, 0)));
  // Key 0 opens a new record; its real key is read from chave() once it is saved.
  const auto fechamento = core::AbrirTabela<TBD_FechamentoPonto>(ctx, 0);
  fechamento->SetchUsuario(ctx.Usuario().Id);
  fechamento->SetdataInicio(inicio);
  fechamento->SetdataTermino(termino);
  fechamento->SetFuncionario(funcionario);
  fechamento->SetTotalHorasExtras(horasExtras);
  fechamento->SetTotalHorasFaltas(horasFaltantes);
  fechamento->SetEmpresa(empresa);
  if (!core::GravarComEstado(ctx, *fechamento)) return false;
  // The week is stored under the closing's key, so this has to come after the save.
  if (semana) ponto::GuardarSemanaDoFechamento(ctx, fechamento->chave(), *semana);
  core::Parametros p;
  p.ParamByName("FECHAMENTO").SetInteger(fechamento->chave());
  p.ParamByName("FUNCIONARIO").SetInteger(funcionario);
  p.ParamByName("EMPRESA").SetInteger(empresa);
  p.ParamByName("DATA_INICIO").SetDateTime(inicio);
  p.ParamByName("DATA_FIM").SetDateTime(termino);
  // Runs after the save too, because FECHAMENTO is the new record's key. DATA_FIM is the last day
  // at midnight.
  core::ExecutarClasseMetodo(ctx, "TBD_FechamentoPonto.SQLFecharPeriodo", &p);
  transacao.Commit();
  return true;
}

// Brings the job's relations in line with the list by difference: those not listed are removed,
// then the missing ones are added. With types 1, 2 and 3 related and 2, 3 and 4 listed, 1 goes, 4
// is added and the other two are left alone.
bool TdmServerFuncionarios::UpdateRelacionarTiposDocFuncionarioCargoObrigatorio(int chaveCargo,
                                                                                const nlohmann::json& tiposDocPessoa) {
  core::RequestContext& ctx = Contexto();
  const std::vector<int> tipos = LerChavesJson(tiposDocPessoa);
  core::Parametros cargo;
  cargo.ParamByName("CARGO").SetInteger(chaveCargo);
  // Without this check an unknown job with an empty list would find nothing to remove and still
  // answer true.
  if (!core::db::ExisteDecisivo(ctx.Conexao(), "SELECT COUNT(*) FROM TCARGOS_FUNCIONARIOS WHERE CHAVE = :CARGO",
                                &cargo)) {
    throw core::TExcecoesWebService("Cargo %d não encontrado.", chaveCargo);
  }
  core::db::TransactionScope transacao(ctx.Conexao());
  try {
    core::Parametros p;
    p.ParamByName("CARGO").SetInteger(chaveCargo);
    p.ParamByName("LISTA_DOCS_NAO_EXCLUIR").SetText(core::JuntarInteiros(tipos, ",", "0"));
    core::ExecutarClasseMetodo(ctx, "TBD_TiposDocCargoObrigatorios.SQLDesfazerRelacaoDocumentoCargo", &p);
    // An empty list needs only the removal above, which leaves the job with no required documents.
    if (!tipos.empty()) {
      // Read after the removal, so it shows just the relations that were kept. The parameters of
      // the removal are reused, since CARGO is the same.
      core::TKVTClientDataSet atuais =
          core::ConsultarClasseMetodo(ctx, "TBD_TiposDocCargoObrigatorios.SQLDocsObrigatorioCargo", &p);
      std::vector<int> relacionados;
      core::db::RowSet& r = atuais.Linhas();
      for (r.First(); !r.Eof(); r.Next()) relacionados.push_back(static_cast<int>(r.AsInteger("NCHTIPO_DOC_PESSOA")));
      for (const int tipo : tipos) {
        // Types already related are skipped, so their rows are not inserted a second time.
        if (std::find(relacionados.begin(), relacionados.end(), tipo) != relacionados.end()) continue;
        core::Parametros novo;
        novo.ParamByName("CHAVE_TIPO_DOC_PESSOA").SetInteger(tipo);
        novo.ParamByName("CARGO").SetInteger(chaveCargo);
        core::ExecutarClasseMetodo(ctx, "TBD_TiposDocCargoObrigatorios.SQLRelacionarDocumentoCargo", &novo);
      }
    }
  } catch (const core::TExcecoesWebService&) {
    // The specific handlers must stay ahead of the std::exception one, which would otherwise catch
    // these errors too and replace them with a plain text message.
    throw;
  } catch (const core::db::DatabaseError&) {
    throw;  // mapped by the dispatcher (a key that names nothing, a conflict); the log keeps the engine's text
  } catch (const std::exception& erro) {
    // The text goes in as an argument, not as the format, so a percent sign in it is printed as it
    // is.
    throw core::TExcecoesWebService("%s", core::MensagemDaExcecao(erro));
  }
  // Placed after the handlers, each of which throws, so it is reached only when every statement
  // succeeded.
  transacao.Commit();
  return true;
}

}  // namespace kvt::people

// Punches and absences entered by hand, on TdmServerFuncionarios.

#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/db/database_error.h"
#include "core/db/row_set.h"
#include "core/db/transaction_scope.h"
#include "core/db/trava_linha.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/dataset_json.h"
#include "core/log/server_log.h"
#include "core/tables/exigir_registro.h"
#include "core/types/regional.h"
#include "people/timeclock/consistencias_ponto.h"
#include "people/timeclock/dia_turno.h"
#include "people/timeclock/elementos_json.h"
#include "people/timeclock/faltas.h"
#include "people/timeclock/registro_ponto.h"
#include "people/timeclock/server_funcionarios.h"

namespace kvt::people {
namespace {

// A punch typed in joins no closing: only a closing takes punches. Whether
// its day is closed is the punches' own check of every write.
void ExigirSemFechamento(const TBD_RegistroPonto& ponto) {
  if (ponto.chFechamentoPonto() != 0) RecusarPeriodoFechado(ponto.chFuncionario(), ponto.dataHoraPonto());
}

// A row the engine refuses (an unknown employee or company, a text too long)
// answers the one message clients know for it; the engine's text goes to
// the log. A conflict with another client goes on to be retried or answered
// as such.
void GravarRegistroPonto(TBD_RegistroPonto& ponto) {
  bool gravado = false;
  try {
    gravado = ponto.Gravar();
  } catch (const core::db::DatabaseError& erro) {
    if (erro.ConflitoBloqueio()) throw;
    if (erro.ViolacaoChaveUnica()) {
      throw core::TExcecoesWebService("O registro de ponto de %s do funcionário %d já existe.",
                                      core::Regional().FormatDateTime(ponto.dataHoraPonto()), ponto.chFuncionario());
    }
    core::AddLog("Registro de ponto do funcionário %d não gravado: %s", ponto.chFuncionario(), erro.what());
  }
  if (!gravado) throw core::TExcecoesWebService("Erro ao gravar registro de ponto.");
}

}  // namespace

bool TdmServerFuncionarios::UpdateInserirRegistrosPonto(const nlohmann::ordered_json& registrosPonto) {
  core::RequestContext& ctx = Contexto();
  core::db::RowSet linhas;
  core::JSonToKVTClientDataSet(registrosPonto, linhas);
  core::TKVTClientDataSet registros(std::move(linhas));
  core::db::TransactionScope transacao(ctx.Conexao());
  std::vector<std::unique_ptr<TBD_RegistroPonto>> pontos;
  std::vector<core::db::LinhaTravar> funcionarios;
  for (registros.First(); !registros.Eof(); registros.Next()) {
    auto ponto = core::AbrirTabela<TBD_RegistroPonto>(ctx, 0);
    // The key is the generator's, whatever the row says.
    const core::Value chaveNova = ponto->CDS().FieldValue(0);
    ponto->AlimentarDados(registros);
    ponto->CDS().SetFieldValue(0, chaveNova);
    ponto->SetchUsuario(ctx.Usuario().Id);
    funcionarios.push_back({"TENTIDADES", ponto->chFuncionario()});
    pontos.push_back(std::move(ponto));
  }
  // The employees are locked in key order, whatever the order the client
  // listed them in, before any of their punches is read or written: two
  // clients typing in punches of the same employees, or a closing of one of
  // them, then take turns instead of waiting for each other.
  core::db::TravarLinhasEmOrdem(ctx.Conexao(), std::move(funcionarios));
  for (const auto& ponto : pontos) {
    if (ponto->IsNull(TBD_RegistroPonto::Coluna::DataEfetiva)) {
      ponto->SetDataEfetiva(ponto::DiaDaMarcacao(ctx, ponto->chFuncionario(), ponto->dataHoraPonto()));
    }
    ExigirSemFechamento(*ponto);
    GravarRegistroPonto(*ponto);
  }
  transacao.Commit();
  return true;
}

bool TdmServerFuncionarios::UpdateLancarFaltaFuncionario(int empresa, int funcionario, int motivoFalta,
                                                         const nlohmann::json& datasFalta) {
  core::RequestContext& ctx = Contexto();
  const std::vector<core::DateTime> datas = LerDiasJson(datasFalta);
  core::db::TransactionScope transacao(ctx.Conexao());
  // The employee is locked, as each absence's own check does, before the
  // row is looked for: a plain read may skip the row while a closing or an
  // import holds it, and call an employee who exists missing.
  if (core::db::TravarLinha(ctx.Conexao(), "TENTIDADES", "CHAVE", funcionario).IsEmpty()) {
    throw core::TExcecoesWebService("Funcionário %d não encontrado.", funcionario);
  }
  core::ExigirRegistro(ctx, "TMOTIVOS_FALTA", motivoFalta, "Motivo de falta %d não encontrado.");
  core::ExigirRegistro(ctx, "TEMPRESAS", empresa, "Empresa %d não encontrada.");
  for (const core::DateTime data : datas) {
    const auto falta = core::AbrirTabela<TBD_FaltasFuncionarios>(ctx, 0);
    falta->SetFuncionario(funcionario);
    falta->SetMotivoFalta(motivoFalta);
    falta->SetEmpresa(empresa);
    falta->SetDataInicial(data);
    falta->SetDataFinal(data);
    falta->SetPorPeriodoHoras(false);
    bool gravada = false;
    try {
      gravada = falta->Gravar();
    } catch (const core::TExcecoesWebService&) {
      throw;
    } catch (const std::exception& erro) {
      core::AddLog("Falta do funcionário %d não gravada: %s", funcionario, erro.what());
    }
    if (!gravada) {
      throw core::TExcecoesWebService("Ocorreu um erro ao lançar a falta do dia %s.",
                                      core::Regional().FormatDate(data));
    }
  }
  transacao.Commit();
  return true;
}

}  // namespace kvt::people

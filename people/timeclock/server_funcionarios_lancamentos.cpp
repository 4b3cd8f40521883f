// Punches and absences entered by hand, on TdmServerFuncionarios.

#include <nlohmann/json.hpp>

#include "core/db/row_set.h"
#include "core/db/transaction_scope.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/dataset_json.h"
#include "core/log/server_log.h"
#include "core/types/regional.h"
#include "people/timeclock/elementos_json.h"
#include "people/timeclock/faltas.h"
#include "people/timeclock/registro_ponto.h"
#include "people/timeclock/server_funcionarios.h"

namespace kvt::people {
namespace {

// A closed period keeps exactly the punches it had when it was closed.
void ExigirPeriodoAberto(core::RequestContext& ctx, const TBD_RegistroPonto& ponto) {
  bool fechado = ponto.chFechamentoPonto() != 0;
  if (!fechado) {
    core::Parametros p;
    p.ParamByName("FUNCIONARIO").SetInteger(ponto.chFuncionario());
    p.ParamByName("MOMENTO").SetDateTime(ponto.dataHoraPonto());
    fechado = ctx.Conexao().ScalarInteger(
                  "SELECT COUNT(*) FROM TFECHAMENTO_PONTO F\r\n"
                  " WHERE F.NCHFUNCIONARIO = :FUNCIONARIO AND F.DDATAINICIO <= :MOMENTO\r\n"
                  "   AND DATEADD(1 DAY TO F.DDATATERMINO) > :MOMENTO",
                  &p) > 0;
  }
  if (fechado) {
    throw core::TExcecoesWebService("O período do ponto de %s do funcionário %d está fechado.",
                                    core::Regional().FormatDate(ponto.dataHoraPonto()), ponto.chFuncionario());
  }
}

}  // namespace

bool TdmServerFuncionarios::UpdateInserirRegistrosPonto(const nlohmann::ordered_json& registrosPonto) {
  core::RequestContext& ctx = Contexto();
  core::db::RowSet linhas;
  core::JSonToKVTClientDataSet(registrosPonto, linhas);
  core::TKVTClientDataSet registros(std::move(linhas));
  core::db::TransactionScope transacao(ctx.Conexao());
  for (registros.First(); !registros.Eof(); registros.Next()) {
    const auto ponto = core::AbrirTabela<TBD_RegistroPonto>(ctx, 0);
    // The key is the generator's, whatever the row says.
    const core::Value chaveNova = ponto->CDS().FieldValue(0);
    ponto->AlimentarDados(registros);
    ponto->CDS().SetFieldValue(0, chaveNova);
    ponto->SetchUsuario(ctx.Usuario().Id);
    if (ponto->IsNull(TBD_RegistroPonto::Coluna::DataEfetiva)) ponto->SetDataEfetiva(ponto->dataHoraPonto());
    ExigirPeriodoAberto(ctx, *ponto);
    if (!ponto->Gravar()) throw core::TExcecoesWebService("Erro ao gravar registro de ponto.");
  }
  transacao.Commit();
  return true;
}

bool TdmServerFuncionarios::UpdateLancarFaltaFuncionario(int empresa, int funcionario, int motivoFalta,
                                                         const nlohmann::json& datasFalta) {
  core::RequestContext& ctx = Contexto();
  const std::vector<core::DateTime> datas = LerDiasJson(datasFalta);
  core::db::TransactionScope transacao(ctx.Conexao());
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

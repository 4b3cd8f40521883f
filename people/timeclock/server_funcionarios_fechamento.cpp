// Closing an employee's period and the documents a job requires, on
// TdmServerFuncionarios.

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/db/database_error.h"
#include "core/db/transaction_scope.h"
#include "core/db/trava_linha.h"
#include "core/errors/excecoes_web_service.h"
#include "core/errors/mensagem_excecao.h"
#include "core/tables/colunas_estado.h"
#include "core/tables/sql_nomeado.h"
#include "core/text/listas.h"
#include "people/timeclock/elementos_json.h"
#include "people/timeclock/limites_ponto.h"
#include "people/timeclock/registro_ponto.h"
#include "people/timeclock/server_funcionarios.h"

namespace kvt::people {
namespace {

void ExigirPeriodoLivre(core::RequestContext& ctx, int empresa, int funcionario, core::DateTime inicio,
                        core::DateTime termino) {
  core::Parametros p;
  p.ParamByName("EMPRESA").SetInteger(empresa);
  p.ParamByName("FUNCIONARIO").SetInteger(funcionario);
  p.ParamByName("INICIO").SetDateTime(inicio);
  p.ParamByName("TERMINO").SetDateTime(termino);
  if (ctx.Conexao().ScalarInteger("SELECT COUNT(*) FROM TFECHAMENTO_PONTO\r\n"
                                  " WHERE NCHFUNCIONARIO = :FUNCIONARIO AND NCHEMPRESA = :EMPRESA\r\n"
                                  "   AND DDATAINICIO <= :TERMINO AND DDATATERMINO >= :INICIO",
                                  &p) > 0) {
    throw core::TExcecoesWebService("Já existe fechamento de ponto do funcionário no período.");
  }
}

}  // namespace

bool TdmServerFuncionarios::FecharPontoFuncionario(int empresa, int funcionario, core::DateTime dataInicial,
                                                   core::DateTime dataFinal, double horasExtras,
                                                   double horasFaltantes) {
  core::RequestContext& ctx = Contexto();
  const core::DateTime inicio = dataInicial.DatePart(), termino = dataFinal.DatePart();
  if (termino.Serial() < inicio.Serial()) {
    throw core::TExcecoesWebService("O último dia do fechamento de ponto não pode ser anterior ao primeiro.");
  }
  ExigirPeriodoPonto(inicio, termino);
  ExigirTotalFechamento(horasExtras, inicio, termino, "O total de horas extras");
  ExigirTotalFechamento(horasFaltantes, inicio, termino, "O total de horas faltantes");
  core::db::TransactionScope transacao(ctx.Conexao());
  // Closings of one employee take turns, so the second sees the first's.
  if (core::db::TravarLinha(ctx.Conexao(), "TENTIDADES", "CHAVE", funcionario).IsEmpty()) {
    throw core::TExcecoesWebService("Funcionário %d não encontrado.", funcionario);
  }
  ExigirPeriodoLivre(ctx, empresa, funcionario, inicio, termino);
  const auto fechamento = core::AbrirTabela<TBD_FechamentoPonto>(ctx, 0);
  fechamento->SetchUsuario(ctx.Usuario().Id);
  fechamento->SetdataInicio(inicio);
  fechamento->SetdataTermino(termino);
  fechamento->SetFuncionario(funcionario);
  fechamento->SetTotalHorasExtras(horasExtras);
  fechamento->SetTotalHorasFaltas(horasFaltantes);
  fechamento->SetEmpresa(empresa);
  if (!core::GravarComEstado(ctx, *fechamento)) return false;
  core::Parametros p;
  p.ParamByName("FECHAMENTO").SetInteger(fechamento->chave());
  p.ParamByName("FUNCIONARIO").SetInteger(funcionario);
  p.ParamByName("EMPRESA").SetInteger(empresa);
  p.ParamByName("DATA_INICIO").SetDateTime(inicio);
  p.ParamByName("DATA_FIM").SetDateTime(termino);
  core::ExecutarClasseMetodo(ctx, "TBD_FechamentoPonto.SQLFecharPeriodo", &p);
  transacao.Commit();
  return true;
}

bool TdmServerFuncionarios::UpdateRelacionarTiposDocFuncionarioCargoObrigatorio(int chaveCargo,
                                                                                const nlohmann::json& tiposDocPessoa) {
  core::RequestContext& ctx = Contexto();
  const std::vector<int> tipos = LerChavesJson(tiposDocPessoa);
  core::Parametros cargo;
  cargo.ParamByName("CARGO").SetInteger(chaveCargo);
  if (ctx.Conexao().ScalarInteger("SELECT COUNT(*) FROM TCARGOS_FUNCIONARIOS WHERE CHAVE = :CARGO", &cargo) == 0) {
    throw core::TExcecoesWebService("Cargo %d não encontrado.", chaveCargo);
  }
  core::db::TransactionScope transacao(ctx.Conexao());
  try {
    core::Parametros p;
    p.ParamByName("CARGO").SetInteger(chaveCargo);
    p.ParamByName("LISTA_DOCS_NAO_EXCLUIR").SetText(core::JuntarInteiros(tipos, ",", "0"));
    core::ExecutarClasseMetodo(ctx, "TBD_TiposDocCargoObrigatorios.SQLDesfazerRelacaoDocumentoCargo", &p);
    if (!tipos.empty()) {
      core::TKVTClientDataSet atuais =
          core::ConsultarClasseMetodo(ctx, "TBD_TiposDocCargoObrigatorios.SQLDocsObrigatorioCargo", &p);
      std::vector<int> relacionados;
      core::db::RowSet& r = atuais.Linhas();
      for (r.First(); !r.Eof(); r.Next()) relacionados.push_back(static_cast<int>(r.AsInteger("NCHTIPO_DOC_PESSOA")));
      for (const int tipo : tipos) {
        if (std::find(relacionados.begin(), relacionados.end(), tipo) != relacionados.end()) continue;
        core::Parametros novo;
        novo.ParamByName("CHAVE_TIPO_DOC_PESSOA").SetInteger(tipo);
        novo.ParamByName("CARGO").SetInteger(chaveCargo);
        core::ExecutarClasseMetodo(ctx, "TBD_TiposDocCargoObrigatorios.SQLRelacionarDocumentoCargo", &novo);
      }
    }
  } catch (const core::TExcecoesWebService&) {
    throw;
  } catch (const core::db::DatabaseError&) {
    throw;  // mapped by the dispatcher (a key that names nothing, a conflict); the log keeps the engine's text
  } catch (const std::exception& erro) {
    throw core::TExcecoesWebService("%s", core::MensagemDaExcecao(erro));
  }
  transacao.Commit();
  return true;
}

}  // namespace kvt::people

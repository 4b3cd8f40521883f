#include "server/modules/sql_executado.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "core/context/request_context.h"
#include "core/db/trava_linha.h"
#include "core/enums/tipos_cadastro.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/delta_json.h"
#include "core/tables/escrita_generica.h"
#include "core/tables/registro_tabelas.h"
#include "core/tables/sql_nomeado.h"
#include "core/text/ascii.h"
#include "core/text/utf8.h"

namespace kvt::server {

// A statement clients execute, with what the server needs to check it.
struct InstrucaoCliente {
  std::string_view classe;
  std::string_view metodo;
  core::TLogAuditoria tipoAuditoria;
  // The parameter whose value is the key its audit row records.
  std::string_view chaveAuditoria;
  // A select, over the statement's parameters, of one row per row the
  // statement writes: its CHAVE (0 for a new row) and the values it writes,
  // named as their columns. Each row is then held to the checks of the
  // generic insert or update of those values into the class's table.
  std::string_view linhasEscritas;
  // The row every row the statement writes belongs to (a schedule, an
  // instalment), by its table and the parameter that holds its key: locked
  // before the rows are listed, so that two statements for it at once run
  // one after the other, the second seeing what the first wrote.
  std::string_view tabelaTravada;
  std::string_view chaveTravada;
};

namespace {

// The statements clients execute: settings of schedules and payment
// conditions that no server method writes. The README lists them.
constexpr InstrucaoCliente kInstrucoesCliente[] = {
    {"TBD_CiclosHorarios", "SQLUpdateCicloAtual", core::laAlteracao, "CICLO",
     "SELECT C.CHAVE, CASE WHEN C.CHAVE = :CICLO THEN 1 ELSE 0 END LATUAL FROM TCICLOS_HORARIOS C\r\n"
     " WHERE C.NCHHORARIOS = :HORARIO",
     "THORARIOS", "HORARIO"},
    {"TBD_TiposPagamentoCondicao", "SQLDefinirPadrao", core::laAlteracao, "TIPO_PGTO_CONDICAO",
     "SELECT T.CHAVE, CASE WHEN T.CHAVE = :TIPO_PGTO_CONDICAO THEN 1 ELSE 0 END LPADRAO\r\n"
     "  FROM TTIPOS_PAGAMENTO_CONDICOES T WHERE T.NCHPARCELA_CONDICAO_PAGAMENTO = :PARCELA_COND_PAGAMENTO",
     "TPARCELAS_CONDICOES_PAGAMENTO", "PARCELA_COND_PAGAMENTO"},
    {"TBD_TiposPagamentoCondicao", "SQLInserirTodosTiposPagamento", core::laInsercao, "PARCELA_COND_PAGAMENTO",
     "SELECT 0 CHAVE, CAST(:PARCELA_COND_PAGAMENTO AS INTEGER) NCHPARCELA_CONDICAO_PAGAMENTO FROM RDB$DATABASE",
     "TPARCELAS_CONDICOES_PAGAMENTO", "PARCELA_COND_PAGAMENTO"},
};

// The server's own write statements and the method that runs each.
struct BlocoDoServidor {
  std::string_view classe;
  std::string_view metodo;
  std::string_view metodoServidor;
};

constexpr BlocoDoServidor kBlocosDoServidor[] = {
    {"TBD_FechamentoPonto", "SQLFecharPeriodo", "FecharPontoFuncionario"},
    {"TBD_RegistroPonto", "SQLRemoverMarcacoesPeriodo", "ImportarArquivoPortaria1510"},
    {"TBD_RegistroPonto", "SQLRemoverMarcacoesImportacao", "ImportarArquivoPortaria1510"},
    {"TBD_PedidosVenda", "SQLVincularCondicaoPagamento", "VincularCondicaoPagamento"},
    {"TBD_RecebimentoProdutos", "SQLVincularCondicaoPagamento", "VincularCondicaoPagamento"},
    {"TBD_CondicaoPagamentoDocumento", "SQLRecalcularCondicaoParcelas", "FinalizarVenda"},
    {"TBD_CondicaoPagamentoDocumento", "SQLRemoverCondicoesDocumentos", "DesfazerLancamentoFinanceiro"},
    {"TBD_VinculoDocumentosCondicaoPagamentoDoc", "SQLRemoverCondicoesDocumentos", "DesfazerLancamentoFinanceiro"},
    {"TBD_VinculoDocumentosCondicaoPagamentoDoc", "SQLEfetuarVinculo", "VincularCondicaoDocumento"},
    {"TBD_ParcelasCondicaoPagamentoDoc", "SQLLimparParcelasCondicaoDoc", "LimparCondicaoPagamentoDoc"},
    {"TBD_ParcelasCondicaoPagamentoDoc", "SQLLimparCartoesParcelasCondicaoDoc", "LimparCondicaoPagamentoDoc"},
    {"TBD_ParcelasCondicaoPagamentoDoc", "SQLLimparChequesParcelasCondicaoDoc", "LimparCondicaoPagamentoDoc"},
    {"", "SQLAtualizarPagamentoJurosCartao", "LancarRecebimentoCartao"},
    {"", "SQLDesfazerLancamentoComissao", "DesfazerLancamentoFinanceiro"},
    {"", "SQLDesfazerLancamentoFrota", "DesfazerLancamentoFinanceiro"},
    {"", "SQLDesfazerLancamentoManutencaoFrota", "DesfazerLancamentoFinanceiro"},
    {"", "SQLLimparParcelasConta", "CriarParcelasPagamento"},
    {"TBD_LancamentosCartao", "SQLExcluirLancamentos", "DesfazerPagamento"},
    {"TBD_Cheques", "SQLExcluirCheques", "DesfazerPagamento"},
    {"TBD_Cheques", "SQLLiberarChequesPagamento", "DesfazerPagamento"},
    {"TBD_ParcelasOperadoraCartao", "SQLClonarParcela", "ClonarParcelasOperadorasCartao"},
    {"TBD_ParcelasCondicoesPagamento", "SQLClonarParcela", "ClonarParcelaCondicaoPgto"},
    {"TBD_TiposPagamentoCondicao", "SQLClonarTiposPagamentoParcela", "ClonarParcelaCondicaoPgto"},
    {"TBD_ComissoesAvulsas", "SQLFecharComissaoAvulsa", "FecharComissao"},
    {"TBD_ComissoesAvulsas", "SQLDesfazerFechamentoComissaoAvulsa", "DesfazerLancamentoFinanceiro"},
    {"TBD_VeiculosMotoristasPlanilhaViagem", "SQLModificarPosicaoFila", "AlterarPosicaoFilaPlanilha"},
    {"TBD_VeiculosMotoristasPlanilhaViagem", "SQLAcertarOrdemFila", "AtualizarDados"},
    {"TBD_TiposDocPessoaObrigatorios", "SQLRelacionarDocumentoCategoriaEntidade",
     "RelacionarTiposDocPessoaCategoriasObrigatorio"},
    {"TBD_TiposDocPessoaObrigatorios", "SQLDesfazerRelacaoDocumentoCategoriaEntidade",
     "RelacionarTiposDocPessoaCategoriasObrigatorio"},
    {"TBD_TiposDocCargoObrigatorios", "SQLRelacionarDocumentoCargo", "RelacionarTiposDocFuncionarioCargoObrigatorio"},
    {"TBD_TiposDocCargoObrigatorios", "SQLDesfazerRelacaoDocumentoCargo",
     "RelacionarTiposDocFuncionarioCargoObrigatorio"},
};

// An empty class stands for every class that publishes the method (the
// accounts of both ledgers, both kinds of payment).
bool Nomeia(std::string_view classe, std::string_view metodo, const core::ClasseMetodo& nome) {
  return (classe.empty() || core::EqualsIgnoreAsciiCase(classe, nome.classe)) &&
         core::EqualsIgnoreAsciiCase(metodo, nome.metodo);
}

// The parameters as the audit keeps them: a secret column's name marks a
// value that stays out, whatever table the statement names.
core::Parametros ParametrosAuditados(const core::Parametros& parametros) {
  core::Parametros out;
  for (const core::Parametro& p : parametros) {
    if (!core::Tabelas().ColunaSecretaDeAlgumaTabela(p.name)) out.Add(p.name) = p;
  }
  return out;
}

// The row the statement writes under, when its parameter names one.
void TravarDona(core::RequestContext& ctx, const InstrucaoCliente& instrucao, const core::Parametros& parametros) {
  const core::Parametro* chave = parametros.FindParam(instrucao.chaveTravada);
  if (!chave || chave->IsNull()) return;
  core::db::TravarLinha(ctx.Conexao(), instrucao.tabelaTravada, "CHAVE", chave->value.AsInteger());
}

}  // namespace

const InstrucaoCliente& InstrucaoDoCliente(std::string_view classeMetodo) {
  const core::ClasseMetodo nome = core::SepararClasseMetodo(classeMetodo);
  for (const InstrucaoCliente& i : kInstrucoesCliente) {
    if (Nomeia(i.classe, i.metodo, nome)) return i;
  }
  for (const BlocoDoServidor& b : kBlocosDoServidor) {
    if (Nomeia(b.classe, b.metodo, nome)) {
      throw core::TExcecoesWebService("A instrução %s não é executada por clientes: é executada pelo método %s.",
                                      core::TextoParaMensagem(classeMetodo), b.metodoServidor);
    }
  }
  throw core::TExcecoesWebService("A instrução %s não está entre as que os clientes executam.",
                                  core::TextoParaMensagem(classeMetodo));
}

void ConferirInstrucaoCliente(core::RequestContext& ctx, const InstrucaoCliente& instrucao,
                              const core::SqlPreparado& sql) {
  TravarDona(ctx, instrucao, sql.parametros);
  const core::db::RowSet linhas = ctx.Conexao().Query(std::string(instrucao.linhasEscritas), &sql.parametros);
  std::vector<core::db::FieldDef> campos;
  for (std::size_t c = 1; c < linhas.FieldCount(); ++c) campos.push_back(linhas.Field(c));
  for (std::size_t r = 0; r < linhas.RecordCount(); ++r) {
    std::vector<core::Value> valores;
    for (std::size_t c = 1; c < linhas.FieldCount(); ++c) valores.push_back(linhas.GetValue(r, c));
    const int chave = static_cast<int>(linhas.AsInteger(r, 0));
    const std::string delta = core::MontarJSonDelta(campos, valores, valores, instrucao.classe, false);
    const std::string tabela = core::Tabelas().DefineClasse(instrucao.classe).NomeTabela();
    bool aceita = false;
    try {
      aceita = core::ConferirEscrita(ctx, chave, nlohmann::ordered_json::parse(delta));
    } catch (const core::TExcecoesWebService& e) {
      throw core::TExcecoesWebService("A instrução %s.%s não pode gravar o registro %d da tabela %s: %s",
                                      instrucao.classe, instrucao.metodo, chave, tabela, e.what());
    }
    if (!aceita) {
      throw core::TExcecoesWebService(
          "A instrução %s.%s não pode gravar o registro %d da tabela %s: a gravação foi "
          "recusada.",
          instrucao.classe, instrucao.metodo, chave, tabela);
    }
  }
}

void AuditarInstrucaoCliente(core::RequestContext& ctx, const InstrucaoCliente& instrucao,
                             const core::SqlPreparado& sql) {
  const core::ClasseTabela& classe = core::Tabelas().DefineClasse(instrucao.classe);
  const core::Parametro* chave = sql.parametros.FindParam(instrucao.chaveAuditoria);
  const int chaveAuditoria = chave && !chave->IsNull() ? static_cast<int>(chave->value.AsInteger()) : 0;
  const core::Parametros parametros = ParametrosAuditados(sql.parametros);
  const auto& usuario = ctx.Usuario();
  core::GravarAuditoriaGeral(ctx, usuario.Id, usuario.IP, instrucao.tipoAuditoria, classe.NomeTabela(), chaveAuditoria,
                             sql.sql, &parametros, classe.Nome());
}

}  // namespace kvt::server

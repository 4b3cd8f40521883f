/*
 * Closes an employee's commissions: it turns a list of documents into one payable, one closing row
 * and one detail row per document. UpdateFecharComissao checks the amounts first, then opens a
 * transaction, locks the employee, checks each document, posts the payable and writes the rows,
 * committing at the very end. The closing's key ties these together, since the payable, the
 * details and the paid one-off commissions all carry it. The way back is DesfazerFechamento, which
 * is registered as the undo handler for commission documents.
 */
#include "finance/commissions/server_comissao.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/context/request_context.h"
#include "core/dataset/kvt_client_dataset.h"
#include "core/db/leitura_decisiva.h"
#include "core/db/transaction_scope.h"
#include "core/db/trava_linha.h"
#include "core/enums/tipos.h"
#include "core/enums/tipos_funcionario.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/dataset_json.h"
#include "core/money/currency.h"
#include "core/money/divisao.h"
#include "core/money/moeda.h"
#include "core/money/validacao_valores.h"
#include "core/params/parametros.h"
#include "core/tables/colunas_estado.h"
#include "core/tables/escrita_generica.h"
#include "core/tables/sql_nomeado.h"
#include "core/tables/sql_nomeado_decisivo.h"
#include "core/text/format.h"
#include "finance/accounts/financeiro.h"
#include "finance/commissions/comissoes.h"
#include "finance/commissions/fechamento_comissao.h"
#include "finance/origins/origens_documento.h"
#include "finance/posting/server_financeiro.h"
#include "rest/registro_modulos.h"
#include "rest/registros.h"

namespace kvt::finance {
namespace {

using core::Parametros;

// One document of the request. `origem` and `documento` together identify it, as a document key is
// unique only within its origin kind. The base is held as Currency so that the bases add up
// without floating-point drift.
struct Detalhe {
  int origem = 0;
  int documento = 0;
  core::DateTime data;
  core::Currency base;
  double percentual = 0;
};

// Reads the rows of the request and checks each one before it is converted. A base of zero is
// accepted, a negative one is not. No rows give an empty vector, which the caller refuses.
std::vector<Detalhe> LerDetalhes(const nlohmann::ordered_json& json) {
  core::TKVTClientDataSet linhas;
  core::JSonToKVTClientDataSet(json, linhas.Linhas());
  std::vector<Detalhe> detalhes;
  for (linhas.First(); !linhas.Eof(); linhas.Next()) {
    core::ExigirValorNaoNegativo(linhas.GetExt("NVALOR_BASE"), "O valor base do documento");
    core::ExigirFaixa(linhas.GetExt("NPERCENTUAL_COMISSAO"), 0, 100, "O percentual de comissão do documento");
    // The values are matched to Detalhe by position, so they must follow the order of its fields.
    detalhes.push_back({linhas.GetInt("NORIGEM"), linhas.GetInt("NDOCUMENTO"), linhas.GetData("DDATA"),
                        core::Currency::FromDouble(linhas.GetExt("NVALOR_BASE")),
                        linhas.GetExt("NPERCENTUAL_COMISSAO")});
  }
  return detalhes;
}

// A document is paid once per employee and kind of commission.
void ExigirForaDeFechamento(core::RequestContext& ctx, int funcionario, int tipoComissao, const Detalhe& d) {
  Parametros p;
  p.ParamByName("ORIGEM").SetInteger(d.origem);
  p.ParamByName("DOCUMENTO").SetInteger(d.documento);
  p.ParamByName("FUNCIONARIO").SetInteger(funcionario);
  p.ParamByName("TIPO").SetInteger(tipoComissao);
  // RDB$DATABASE is Firebird's one-row system table, so the function is evaluated once and gives a
  // single number, nonzero when the document is already closed for this employee and kind.
  if (ctx.Conexao().ScalarInteger(
          "SELECT DOCUMENTO_COMISSAO_FECHADO(:ORIGEM, :DOCUMENTO, :FUNCIONARIO, :TIPO) FROM RDB$DATABASE", &p) != 0) {
    throw core::TExcecoesWebService("O documento %d (origem %d) já faz parte de um fechamento de comissão.",
                                    d.documento, d.origem);
  }
}

// Only an open, authorised one-off commission of the employee is paid.
void ExigirComissaoAvulsaAberta(core::RequestContext& ctx, int funcionario, int comissao) {
  Parametros p;
  p.ParamByName("COMISSAO").SetInteger(comissao);
  p.ParamByName("FUNCIONARIO").SetInteger(funcionario);
  // All conditions sit in one query, so an unknown key, another employee's commission, an
  // unauthorised one and one already paid end in the same message.
  if (!core::db::ExisteDecisivo(ctx.Conexao(),
                                "SELECT COUNT(*) FROM TCOMISSOES_AVULSAS WHERE CHAVE = :COMISSAO\r\n"
                                "   AND NCHFUNCIONARIO = :FUNCIONARIO AND LAUTORIZADO = 1\r\n"
                                "   AND NCHFECHAMENTO_COMISSAO IS NULL",
                                &p)) {
    throw core::TExcecoesWebService(
        "A comissão avulsa %d não está em aberto, não foi autorizada ou não é desse funcionário.", comissao);
  }
}

// Gives the company's default payment type for commissions, or 0 when the company has no finance
// configuration row.
int TipoPagamentoComissao(core::RequestContext& ctx, int empresa) {
  Parametros p;
  p.ParamByName("EMPRESA").SetInteger(empresa);
  core::TKVTClientDataSet cfg = core::ConsultarClasseMetodo(ctx, "TBD_ConfiguracoesFinanceiro.SQLCadastro", &p);
  if (cfg.IsEmpty()) return 0;
  cfg.First();
  return cfg.GetInt("NTIPOPAGAMENTOPADRAO_COMISSAO");
}

bool DesfazerFechamento(core::RequestContext& ctx, int fechamento) {
  Parametros p;
  p.ParamByName("FECHAMENTO").SetInteger(fechamento);
  // Runs before the closing is looked up, so the one-off commissions are released even when the
  // closing itself is gone. While they still carry its key, ExigirComissaoAvulsaAberta would
  // refuse to pay them again.
  core::ExecutarClasseMetodo(ctx, "TBD_ComissoesAvulsas.SQLDesfazerFechamentoComissaoAvulsa", &p);
  const auto f = core::AbrirTabela<TBD_FechamentoComissao>(ctx, fechamento);
  // A closing already gone leaves only its payable to delete.
  if (f->Inserindo() || f->Vazio()) return true;
  // The closing and its details are rows only their methods write.
  const core::EscritaDeEstado estado(ctx);
  return f->Excluir(true);
}

}  // namespace

// Returns true once everything is committed and false when the closing row cannot be written;
// other refusals are thrown with a message for the user. The checks that need no database come
// before the transaction, so bad input never takes the lock.
bool TdmServerComissao::UpdateFecharComissao(int empresa, int funcionario, int chaveCargo, int tipoComissao,
                                             double valorBase, double percentual, double valorComissao,
                                             const nlohmann::ordered_json& detalhesJson) {
  core::RequestContext& ctx = Contexto();
  core::ExigirValorPositivo(valorBase, "O valor base do fechamento de comissão");
  core::ExigirValorPositivo(valorComissao, "O valor da comissão");
  core::ExigirFaixa(percentual, 0, 100, "O percentual da comissão");
  const core::Currency base = core::Currency::FromDouble(valorBase).Round(2);
  const std::vector<Detalhe> detalhes = LerDetalhes(detalhesJson);
  if (detalhes.empty()) throw core::TExcecoesWebService("Nenhum documento foi informado para o fechamento de comissão.");
  core::Currency soma;
  std::vector<core::Currency> pesos;
  for (const Detalhe& d : detalhes) {
    soma += d.base;
    // `pesos` is filled in the order of `detalhes`, because the shares computed from it are later
    // matched to the documents by index.
    pesos.push_back(d.base);
  }
  // Compares the rounded total with the documents' own sum: bases of 60.00 and 30.00 sent with a
  // total of 100.00 stop here, before anything is locked or written.
  if (!core::IguaisAteUmCentavo(soma, base)) {
    throw core::TExcecoesWebService(
        "A soma dos valores base dos documentos (%s) difere do valor base do fechamento de comissão (%s).",
        core::FormatarMoeda(soma.ToDouble(), false), core::FormatarMoeda(base.ToDouble(), false));
  }
  // Only this kind of commission stores the percentages it was given; for the others the closing
  // and its details record 0.
  const bool fixoViagens = tipoComissao == core::tccPercentualFixoViagens;
  core::db::TransactionScope transacao(ctx.Conexao());
  // The employee's row is the closing's lock: two closings of the same
  // documents run one after the other, and the second finds them closed.
  if (core::db::TravarLinha(ctx.Conexao(), "TENTIDADES", "CHAVE", funcionario).IsEmpty()) {
    throw core::TExcecoesWebService("Funcionário %d não encontrado.", funcionario);
  }
  for (const Detalhe& d : detalhes) {
    // These checks must stay after the lock, or two closings could both find the same document
    // free. One refused document stops the whole closing.
    ExigirForaDeFechamento(ctx, funcionario, tipoComissao, d);
    if (d.origem == kOrigemComissaoAvulsa) ExigirComissaoAvulsaAberta(ctx, funcionario, d.documento);
  }

  // The key is taken before the row exists because the payable, posted first, already has to name
  // the closing as its origin.
  const int chave = core::ObterProximaChave(ctx, TBD_FechamentoComissao::kTabela);
  Parametros g;
  g.ParamByName("CARGO").SetInteger(chaveCargo);
  g.ParamByName("TIPO_COMISSAO").SetInteger(tipoComissao);
  const int grupoConta = core::ObterInteiroClasseMetodoDecisivo(ctx, "TBD_ComissoesCargos.SQLGrupoConta", &g);
  // One reading of the clock serves both the payable's day and the closing's date, so the two
  // agree even around midnight.
  const core::DateTime agora = ctx.Agora();
  // The closing's row, written below, is held by the employee's lock: its
  // posting neither locks it nor looks for it.
  if (TdmServerFinanceiro(ctx)
          .ComDocumentoOrigemTravado(core::tdComissao, chave)
          .LancarNovaConta(empresa, kContaPagar, core::tdComissao, chave, valorComissao, funcionario, grupoConta,
                           TipoPagamentoComissao(ctx, empresa), 0, agora.DatePart().Serial()) == 0) {
    // A result of 0 means that no payable was posted, and a closing is not recorded without one.
    throw core::TExcecoesWebService("Fechamento de comissão não realizado.");
  }

  // The closing and its details are rows only this method writes.
  const core::EscritaDeEstado estado(ctx);
  const auto fechamento = core::AbrirTabela<TBD_FechamentoComissao>(ctx, 0);
  // Must be the key taken above, as the payable already points to it.
  fechamento->SetChave(chave);
  fechamento->SetEntidade(funcionario);
  fechamento->SetDataFechamento(agora);
  fechamento->SetUsuario(ctx.Usuario().Id);
  fechamento->SetValorTotalBase(valorBase);
  fechamento->SetPercentual(fixoViagens ? percentual : 0);
  fechamento->SetValorTotalComissao(valorComissao);
  fechamento->SetTipoComissao(tipoComissao);
  if (!fechamento->Gravar()) {
    // The payable was posted in this same transaction, so it has to be withdrawn before returning,
    // or it would refer to a closing that was not saved.
    transacao.Rollback();
    return false;
  }

  // The closing's commission shared by the documents' bases, the cents
  // adding up to it exactly.
  const std::vector<core::Currency> comissoes =
      core::DividirPorPesos(core::Currency::FromDouble(valorComissao).Round(2), pesos);
  // The shares follow the bases, not the documents' own percentages: a commission of 20.00 over
  // bases of 300 and 100 gives 15.00 and 5.00. With 10.00 over three equal bases, one share is a
  // cent larger, so that the details still total 10.00.
  for (std::size_t i = 0; i < detalhes.size(); ++i) {
    const Detalhe& d = detalhes[i];
    const auto detalhe = core::AbrirTabela<TBD_DetalhesFechamentoComissao>(ctx, 0);
    detalhe->SetFechamentoComissao(chave);
    detalhe->SetOrigemDocumento(d.origem);
    detalhe->SetChaveDocumento(d.documento);
    detalhe->SetDataComissao(d.data);
    detalhe->SetValorBase(d.base.ToDouble());
    detalhe->SetPercentual(fixoViagens ? d.percentual : 0);
    detalhe->SetValorComissao(comissoes[i].ToDouble());
    if (!detalhe->Gravar()) {
      // Thrown instead of returning false, so that the user learns which document failed.
      throw core::TExcecoesWebService("Ocorreu um erro ao gravar o documento %d (origem %d) do fechamento de comissão.",
                                      d.documento, d.origem);
    }
    // A one-off commission also holds the closing's key in its own row. That mark takes it off the
    // open list, and the undo uses it to find the row again.
    if (d.origem == kOrigemComissaoAvulsa) {
      Parametros a;
      a.ParamByName("FECHAMENTO").SetInteger(chave);
      a.ParamByName("COMISSAO_AVULSA").SetInteger(d.documento);
      core::ExecutarClasseMetodo(ctx, "TBD_ComissoesAvulsas.SQLFecharComissaoAvulsa", &a);
    }
  }
  transacao.Commit();
  return true;
}

void TdmServerComissao::Registrar(rest::Registros& registros) {
  // The text is the name under which the method is called from outside, so it stays the same even
  // if the C++ method is renamed.
  registros.modulos.Registrar<TdmServerComissao>().Metodo<&TdmServerComissao::UpdateFecharComissao>(
      "UpdateFecharComissao");
}

void RegistrarDesfazerFechamentoComissao(RegistroOrigens& origens) {
  ManipuladorOrigem m;
  m.DesfazerLancamento = DesfazerFechamento;
  // Its rows are a state table's already; the posting closes them too.
  m.tabela = TBD_FechamentoComissao::kTabela;
  // Must be the same origin kind that UpdateFecharComissao gives to the payable, since that is
  // what leads from a payable being undone to this handler.
  origens.Registrar(core::tdComissao, std::move(m));
}

}  // namespace kvt::finance

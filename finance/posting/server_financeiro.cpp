#include "finance/posting/server_financeiro.h"

#include <memory>
#include <string>

#include "core/context/request_context.h"
#include "core/dataset/kvt_client_dataset.h"
#include "core/dates/datas_horas.h"
#include "core/db/transaction_scope.h"
#include "core/enums/tipos.h"
#include "core/enums/tipos_financeiro.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/dataset_json.h"
#include "core/money/divisao.h"
#include "core/money/moeda.h"
#include "core/params/parametros.h"
#include "core/system_tables/permissoes.h"
#include "core/tables/sql_nomeado.h"
#include "finance/accounts/financeiro.h"
#include "rest/registro_modulos.h"
#include "rest/registros.h"

namespace kvt::finance {
namespace {

using core::Parametros;

// Checks the caller may post accounts of the type and opens a new account
// of its ledger; any other type is refused before anything is written.
std::unique_ptr<TBD_Financeiro> NovaContaPermitida(core::RequestContext& ctx, int tipoConta) {
  const char* permissao = nullptr;
  const char* mensagem = nullptr;
  if (tipoConta == kContaReceber) {
    permissao = "LCONTASREC_CADASTRAR";
    mensagem = "Você não possui permissão para lançar uma nova conta a receber.";
  } else if (tipoConta == kContaPagar) {
    permissao = "LCONTASPAG_CADASTRAR";
    mensagem = "Você não possui permissão para lançar uma nova conta a pagar.";
  } else {
    throw core::TExcecoesWebService("Tipo de conta inválida");
  }
  if (!core::Permissoes(ctx, "TPERMISSOES_FINANCEIRO", permissao, ctx.Usuario().Id)) {
    throw core::TExcecoesWebService("%s", mensagem);
  }
  return TBD_Financeiro::ClasseConta(ctx, tipoConta, 0);
}

std::string DescricaoEntidade(core::RequestContext& ctx, int entidade) {
  Parametros p;
  p.ParamByName("CHAVE").SetInteger(entidade);
  return core::ObterStringClasseMetodo(ctx, "TBD_CadastroEntidade.SQLDescricao", &p);
}

int ContaBancariaPadrao(core::RequestContext& ctx, int tipoPagamento) {
  Parametros p;
  p.ParamByName("TIPO_PAGAMENTO").SetInteger(tipoPagamento);
  return core::ObterInteiroClasseMetodo(ctx, "TBD_TiposPagamento.SQLContaBancariaPadrao", &p);
}

std::string DescricaoContaBancaria(core::RequestContext& ctx, int contaBancaria) {
  Parametros p;
  p.ParamByName("CONTAS").SetText(std::to_string(contaBancaria));
  core::TKVTClientDataSet dados = core::ConsultarClasseMetodo(ctx, "TBD_ContasBancarias.SQLDadosContasBancarias", &p);
  return dados.IsEmpty() ? std::string() : dados.GetStr("DESC_COMPLETA");
}

// What every posted account starts from.
struct DadosLancamento {
  int empresa = 0;
  int tipoDocumentoOrigem = 0;
  int chaveDocumentoOrigem = 0;
  int entidade = 0;
  std::string descricao;
  int grupoConta = 0;
  core::DateTime cadastro;
};

void PreencherConta(TBD_Financeiro& conta, const DadosLancamento& d) {
  if (d.entidade != 0) conta.SetChaveEntidade(d.entidade);
  if (!d.descricao.empty()) conta.SetNomeConta(d.descricao);
  conta.SetEmpresa(d.empresa);
  conta.SetStatus(core::scAberta);
  conta.SetDataCadastro(d.cadastro);
  conta.SetTipoDocumentoOrigem(d.tipoDocumentoOrigem);
  conta.SetDocumentoOrigem(d.chaveDocumentoOrigem);
  conta.SetBoletoEmMaos(false);
  if (d.grupoConta != 0) conta.SetGrupoConta(d.grupoConta);
}

core::TKVTClientDataSet ParcelasCondicao(core::RequestContext& ctx, int condicaoPagamentoDoc) {
  Parametros p;
  p.ParamByName("COND_PAGAMENTO_DOC").SetInteger(condicaoPagamentoDoc);
  core::TKVTClientDataSet parcelas =
      core::ConsultarClasseMetodo(ctx, "TBD_CondicaoPagamentoDocumento.SQLDadosCondicaoDocParcelas", &p);
  if (parcelas.IsEmpty()) {
    throw core::TExcecoesWebService(
        "Não é possível efetuar o lançamento no financeiro, pois nenhuma parcela foi encontrada.");
  }
  return parcelas;
}

}  // namespace

int TdmServerFinanceiro::LancarNovaConta(int empresa, int tipoConta, int tipoDocumentoOrigem, int chaveDocumentoOrigem,
                                         double valor, int chaveEntidade, int grupoConta, int tipoCobranca,
                                         int contaBancaria, double dataVencimento) {
  core::RequestContext& ctx = Contexto();
  const auto conta = NovaContaPermitida(ctx, tipoConta);
  core::db::TransactionScope transacao(ctx.Conexao());
  const core::DateTime vencimento = core::DateTime(dataVencimento).DatePart();
  DadosLancamento d{empresa, tipoDocumentoOrigem, chaveDocumentoOrigem, chaveEntidade, {}, grupoConta, ctx.Agora()};
  if (chaveEntidade != 0) {
    d.descricao = DescricaoEntidade(ctx, chaveEntidade);
  } else if (tipoDocumentoOrigem == core::tdFaturaCartao) {
    d.descricao = "Fatura do cartão (" + DescricaoContaBancaria(ctx, contaBancaria) + ")";
  }
  PreencherConta(*conta, d);
  // Employee expenses and commissions belong to the month before they are paid.
  const bool mesAnterior = tipoDocumentoOrigem == core::tdDespesaFuncionario || tipoDocumentoOrigem == core::tdComissao;
  conta->SetDataCompetencia(mesAnterior ? core::MesmoDiaMesAnterior(vencimento) : vencimento);
  conta->SetDataVencimento(vencimento);
  conta->SetParcela(1);
  conta->SetParcelas(1);
  conta->SetValorConta(valor);
  conta->SetDesconto(0);
  conta->SetTotal(valor);
  if (tipoCobranca != 0) {
    conta->SetTipoCobranca(tipoCobranca);
    if (contaBancaria == 0) conta->SetContaBancaria(ContaBancariaPadrao(ctx, tipoCobranca));
  }
  if (contaBancaria != 0) conta->SetContaBancaria(contaBancaria);
  const bool gravou = conta->Gravar();
  transacao.Finish(gravou);
  return gravou ? conta->NumeroConta() : 0;
}

bool TdmServerFinanceiro::LancarDocumentoFinanceiro(int empresa, int condicaoPagamentoDoc, int tipoConta,
                                                    int tipoDocumentoOrigem, int chaveDocumentoOrigem,
                                                    int chaveEntidade, int grupoConta, int contaBancaria,
                                                    core::DateTime dataCompetencia, double valorTotal) {
  core::RequestContext& ctx = Contexto();
  (void)NovaContaPermitida(ctx, tipoConta);
  DadosLancamento d{empresa, tipoDocumentoOrigem, chaveDocumentoOrigem, chaveEntidade, {}, grupoConta, {}};
  if (chaveEntidade != 0) d.descricao = DescricaoEntidade(ctx, chaveEntidade);
  core::db::TransactionScope transacao(ctx.Conexao());
  d.cadastro = ctx.Agora();
  core::TKVTClientDataSet parcelas = ParcelasCondicao(ctx, condicaoPagamentoDoc);
  parcelas.First();
  const double valorCondicao = parcelas.GetExt("NVALOR");
  if (!core::IguaisAteUmCentavo(valorCondicao, valorTotal)) {
    throw core::TExcecoesWebService(
        "A soma dos valores das parcelas não é igual ao valor total do documento:\r\nSoma das parcelas: %s %s\r\n"
        "Valor do documento: %s %s",
        core::SimboloMoeda(), core::Currency(valorCondicao).ToText(2), core::SimboloMoeda(),
        core::Currency(valorTotal).ToText(2));
  }
  bool resultado = true;
  for (; resultado && !parcelas.Eof(); parcelas.Next()) {
    const auto conta = TBD_Financeiro::ClasseConta(ctx, tipoConta, 0);
    PreencherConta(*conta, d);
    conta->SetDataVencimento(parcelas.GetData("PARCELA_DT_VENCIMENTO"));
    conta->SetDataCompetencia(dataCompetencia);
    conta->SetParcela(parcelas.GetInt("NPARCELA"));
    conta->SetParcelas(parcelas.GetInt("NQTD_PARCELAS"));
    conta->SetValorConta(parcelas.GetExt("PARCELA_VALOR"));
    conta->SetJuros(parcelas.GetExt("PARCELA_JUROS"));
    conta->SetAcrescimos(parcelas.GetExt("PARCELA_ACRESCIMOS"));
    conta->SetDesconto(parcelas.GetExt("PARCELA_DESCONTO"));
    conta->SetTotal(parcelas.GetExt("PARCELA_VALOR_TOTAL"));
    const int tipoPagamento = parcelas.GetInt("PARCELA_TIPO_PAGAMENTO");
    conta->SetTipoCobranca(tipoPagamento);
    conta->SetContaBancaria(contaBancaria != 0 ? contaBancaria : ContaBancariaPadrao(ctx, tipoPagamento));
    conta->SetCondicaoPagamento(parcelas.GetInt("NCHCONDICAO_PAGAMENTO"));
    resultado = conta->Gravar();
  }
  transacao.Finish(resultado);
  return resultado;
}

rest::ResultadoRest TdmServerFinanceiro::UpdateLancarNovaContaComParcelas(
    int empresa, int tipoConta, int tipoDocumentoOrigem, int chaveDocumentoOrigem, int chaveEntidade,
    const std::string& descricaoEntidade, core::DateTime dataCompetencia, bool competenciaMesAnterior,
    bool boletoEmMaos, int grupoConta, int contaBancaria, const std::string& observacoes, int condicaoPagamento,
    const nlohmann::ordered_json& dadosParcelas) {
  core::RequestContext& ctx = Contexto();
  (void)NovaContaPermitida(ctx, tipoConta);
  core::TKVTClientDataSet parcelas;
  core::JSonToKVTClientDataSet(dadosParcelas, parcelas.Linhas());
  core::db::TransactionScope transacao(ctx.Conexao());
  core::DateTime competencia = dataCompetencia.DatePart();
  DadosLancamento d{empresa,           tipoDocumentoOrigem, chaveDocumentoOrigem, chaveEntidade,
                    descricaoEntidade, grupoConta,          ctx.Agora()};
  nlohmann::json chaves = nlohmann::json::array();
  for (parcelas.First(); !parcelas.Eof(); parcelas.Next()) {
    const core::DateTime vencimento = parcelas.GetData("DATA_VENCIMENTO");
    if (competenciaMesAnterior) competencia = core::MesmoDiaMesAnterior(vencimento);
    const auto conta = TBD_Financeiro::ClasseConta(ctx, tipoConta, 0);
    PreencherConta(*conta, d);
    conta->SetBoletoEmMaos(boletoEmMaos);
    conta->SetValorConta(parcelas.GetExt("NVALOR"));
    conta->SetJuros(parcelas.GetExt("NJUROS"));
    conta->SetDesconto(parcelas.GetExt("NDESCONTO"));
    conta->SetAcrescimos(parcelas.GetExt("NACRESCIMOS"));
    conta->SetTotal(parcelas.GetExt("NVALORTOTAL"));
    conta->SetDataVencimento(vencimento);
    conta->SetDataCompetencia(competencia);
    conta->SetParcelas(static_cast<int>(parcelas.RecordCount()));
    conta->SetParcela(parcelas.GetInt("NPARCELA"));
    conta->SetTipoCobranca(parcelas.GetInt("NCHTIPO_PAGAMENTO"));
    conta->SetContaBancaria(contaBancaria);
    conta->SetCondicaoPagamento(condicaoPagamento);
    conta->SetObservacoes(observacoes);
    if (!conta->Gravar()) {
      throw core::TExcecoesWebService("Ocorreu um erro ao gravar a parcela nº %d.", parcelas.GetInt("PARCELA"));
    }
    chaves.push_back(conta->NumeroConta());
  }
  transacao.Commit();
  return rest::ResultadoRest::Json(chaves.dump());
}

void TdmServerFinanceiro::Registrar(rest::Registros& registros) {
  using F = TdmServerFinanceiro;
  auto classe = registros.modulos.Registrar<F>();
  classe.Metodo<&F::LancarNovaConta>("LancarNovaConta")
      .Metodo<&F::LancarDocumentoFinanceiro>("LancarDocumentoFinanceiro")
      .Metodo<&F::UpdateLancarNovaContaComParcelas>("UpdateLancarNovaContaComParcelas");
  RegistrarPagamentos(classe);
}

}  // namespace kvt::finance

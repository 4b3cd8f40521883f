// Paying accounts: the payment rows of a payment account, the settlement of
// the accounts it pays (alone or netted against the other ledger) and the
// look-ups of an account's origin.

#include <cmath>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/context/request_context.h"
#include "core/dataset/kvt_client_dataset.h"
#include "core/db/row_set.h"
#include "core/db/trava_linha.h"
#include "core/db/transaction_scope.h"
#include "core/enums/tipos.h"
#include "core/enums/tipos_financeiro.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/dataset_json.h"
#include "core/money/currency.h"
#include "core/money/divisao.h"
#include "core/money/moeda.h"
#include "core/money/validacao_valores.h"
#include "core/params/parametros.h"
#include "core/params/parametros_sql.h"
#include "core/tables/exigir_registro.h"
#include "core/tables/sql_nomeado.h"
#include "core/text/ascii.h"
#include "core/text/listas.h"
#include "finance/accounts/financeiro.h"
#include "finance/accounts/textos_financeiro.h"
#include "finance/banks/server_movimentacoes_bancarias.h"
#include "finance/origins/origens_documento.h"
#include "finance/payments/pagamentos.h"
#include "finance/payments/tipos_pagamento.h"
#include "finance/posting/server_financeiro.h"

namespace kvt::finance {
namespace {

using core::Currency;
using core::Parametros;

// The keys of a list a client sends ("12, 13"): whole numbers and commas
// only, else the REST error naming the parameter; blank is no key.
std::vector<int> ChavesDaLista(const char* parametro, const std::string& texto) {
  std::vector<int> chaves;
  if (core::Trim(texto).empty()) return chaves;
  core::Parametro p;
  p.name = parametro;
  p.SetText(texto);
  for (const std::string& item : core::SepararTexto(core::ListaChavesSql(p), ",")) {
    chaves.push_back(std::stoi(core::Trim(item)));
  }
  return chaves;
}

bool ContaAberta(int status) { return status == core::scDesconhecido || status == core::scAberta; }

// The account of the key in the ledger of the type, open for payment. Its
// row is locked first, so that a second client paying it at the same time
// waits and then finds it settled.
std::unique_ptr<TBD_Financeiro> ContaParaPagamento(core::RequestContext& ctx, int tipoConta, int chave) {
  if (chave != 0) core::db::TravarLinha(ctx.Conexao(), TabelaContas(tipoConta), "CHAVE, NSTATUS", chave);
  auto conta = TBD_Financeiro::ClasseConta(ctx, tipoConta, chave);
  if (chave == 0 || conta->Inserindo()) throw core::TExcecoesWebService("Conta não localizada.");
  if (!ContaAberta(conta->Status())) {
    throw core::TExcecoesWebService(
        "A conta %d não está disponível para pagamento, pois encontra-se com o status \"%s\".", chave,
        DescricaoStatusConta(conta->Status()));
  }
  return conta;
}

Currency Somar(std::span<const Currency> valores) {
  Currency soma;
  for (const Currency v : valores) soma += v;
  return soma;
}

const Currency kCem = Currency::FromInteger(100);

// Every payment type a row names exists, and a row that keeps its key keeps
// one of the account's own payment rows: a client never chooses the key of a
// new row (it would take another account's key, or one the generator will
// hand out later).
void ExigirChavesParcelas(core::RequestContext& ctx, int tipoConta, int conta, core::TKVTClientDataSet& pagamentos) {
  Parametros p;
  p.ParamByName("CONTA").SetInteger(conta);
  std::set<std::int64_t> proprias;
  core::db::RowSet linhas =
      ctx.Conexao().Query("SELECT CHAVE FROM " + TabelaPagamentos(tipoConta) + " WHERE NCONTA = :CONTA", &p);
  for (linhas.First(); !linhas.Eof(); linhas.Next()) proprias.insert(linhas.AsInteger(0));
  for (pagamentos.First(); !pagamentos.Eof(); pagamentos.Next()) {
    core::ExigirRegistro(ctx, TBD_TiposPagamento::kTabela, pagamentos.GetInt("TIPO_PAGAMENTO"),
                         "Tipo de pagamento %d não encontrado.");
    const int chave = pagamentos.GetInt("CHAVE_PAGAMENTO");
    if (chave != 0 && !proprias.contains(chave)) {
      throw core::TExcecoesWebService("A parcela de pagamento %d não pertence à %s nº %d.", chave,
                                      NomeTipoConta(tipoConta), conta);
    }
  }
}

// What a payment posts is the payment rows of its account as they stand
// under the account's lock, and they must be the rows its caller made. The
// two calls of a payment are seconds apart (a cashier's screen between
// them), and a second cashier's rows for the same account replace the
// first's in that time: the rows carry nothing that says which call made
// them, and a cashier redoing their own rows, as clients do, must still
// replace them. The settlement call names no rows either, only the amount
// they add up to (card rows may add the card's interest on top of it);
// rows adding up to anything else are another payment's, and posting them
// would record one amount as paid and move another in the bank. Such a
// payment is refused whole, so the account keeps one payment: the one whose
// rows it holds, paid by the caller that made them. Answers the amount
// paid in whole cents, as the rows have it.
Currency ParcelasDoPagamento(core::RequestContext& ctx, int tipoConta, int conta, Currency informado,
                             Currency jurosCartao) {
  Parametros p;
  p.ParamByName("TIPO").SetInteger(tipoConta);
  p.ParamByName("CONTA").SetInteger(conta);
  const Currency soma =
      Currency(ctx.Conexao().ScalarReal("SELECT COALESCE(SUM(NVALOR), 0) FROM " + TabelaPagamentos(tipoConta) +
                                            " WHERE NTIPOCONTA = :TIPO AND NCONTA = :CONTA",
                                        &p))
          .Round(2);
  const Currency pago = informado.Round(2);
  if (soma != pago && soma != (pago + jurosCartao).Round(2)) {
    throw core::TExcecoesWebService(
        "Outro pagamento da conta %d foi lançado enquanto este era preparado: as parcelas de pagamento dela somam "
        "%s, e este pagamento, %s. Nada foi pago; confira a conta antes de pagar de novo.",
        conta, core::FormatarMoeda(soma.ToDouble(), false), core::FormatarMoeda(pago.ToDouble(), false));
  }
  return pago;
}

}  // namespace

bool TdmServerFinanceiro::UpdateCriarParcelasPagamento(int tipoConta, int conta, int /*contaBancaria*/,
                                                       const nlohmann::ordered_json& jsonPagamentos,
                                                       bool lancarNoCaixa) {
  core::RequestContext& ctx = Contexto();
  ExigirTipoConta(tipoConta);
  if (TBD_Pagamentos::ClassePagamento(tipoConta, "").empty()) {
    throw std::runtime_error("A classe do tipo de pagamento não foi informada.");
  }
  core::TKVTClientDataSet pagamentos;
  core::JSonToKVTClientDataSet(jsonPagamentos, pagamentos.Linhas());
  for (pagamentos.First(); !pagamentos.Eof(); pagamentos.Next()) {
    core::ExigirValorPositivo(pagamentos.GetExt("VALOR"), "O valor da parcela de pagamento");
  }

  core::db::TransactionScope transacao(ctx.Conexao());
  const auto dadosConta = ContaParaPagamento(ctx, tipoConta, conta);
  // The settlement moment as stored when the call began.
  const core::DateTime quitacao = dadosConta->DataQuitacao().DatePart().Serial() == 0
                                      ? core::DateTime()
                                      : dadosConta->DataQuitacao().DatePart() + dadosConta->HoraQuitacao();

  ExigirChavesParcelas(ctx, tipoConta, conta, pagamentos);

  // The rows replace whatever rows the open account holds, another
  // client's too: the settlement of those then finds other rows and is
  // refused (ParcelasDoPagamento), so only one of the two is ever posted.
  Parametros limpar;
  limpar.ParamByName("TIPO_CONTA").SetInteger(tipoConta);
  limpar.ParamByName("CONTA").SetInteger(conta);
  core::ExecutarClasseMetodo(ctx, TBD_Pagamentos::ClassePagamento(tipoConta, "SQLLimparParcelasConta"), &limpar);

  Currency dinheiro;
  for (pagamentos.First(); !pagamentos.Eof(); pagamentos.Next()) {
    const auto tipoPagamento = core::AbrirTabela<TBD_TiposPagamento>(ctx, pagamentos.GetInt("TIPO_PAGAMENTO"));
    const auto pagamento = TBD_Pagamentos::ClassePagamento(ctx, tipoConta, 0);
    if (const int chave = pagamentos.GetInt("CHAVE_PAGAMENTO"); chave != 0) pagamento->SetChave(chave);
    pagamento->SetChaveConta(conta);
    pagamento->SetTipoConta(tipoConta);
    pagamento->SetTipoPagamento(pagamentos.GetInt("TIPO_PAGAMENTO"));
    pagamento->SetValorPagamento(core::ArredondarCentavos(pagamentos.GetExt("VALOR")));
    pagamento->SetContaBancaria(tipoPagamento->ContaBancaria());
    pagamento->SetCheque(tipoPagamento->Modalidade() == kModalidadeCheque);
    pagamento->SetCartao(tipoPagamento->Modalidade() == kModalidadeCartao);
    if (tipoPagamento->Inserindo() || !pagamento->Gravar()) {
      throw core::TExcecoesWebService("Ocorreu um erro ao lançar as parcelas de pagamento da %s nº %d.",
                                      NomeTipoConta(tipoConta), conta);
    }
    if (tipoPagamento->Modalidade() == kModalidadeDinheiro) {
      dinheiro += Currency(core::ArredondarCentavos(pagamentos.GetExt("VALOR")));
    }
  }

  if (lancarNoCaixa && dinheiro > Currency()) {
    if (const std::optional<CaixaAberto> caixa = CaixaAbertoParaLancamento(ctx, ctx.Usuario().Id)) {
      MovimentoCaixa m;
      m.caixa = *caixa;
      m.dataHoraMovimentacao = (quitacao.Serial() != 0 ? quitacao : ctx.Agora()).Serial();
      m.tipoDocumentoOrigem = tipoConta == kContaPagar ? core::tdContasPagar : core::tdContasReceber;
      m.documentoOrigem = conta;
      m.tipo = tipoConta;
      m.valor = dinheiro.ToDouble();
      m.entidade = dadosConta->ChaveEntidade();
      const ServicosFrota& frota = Origens().Frota();
      if (!frota.LancarMovimentoCaixa || !frota.LancarMovimentoCaixa(ctx, m)) {
        throw core::TExcecoesWebService(
            "Ocorreu um erro ao lançar as parcelas de pagamento da %s nº %d no caixa da planilha (caixa %d, "
            "planilha %d).",
            NomeTipoConta(tipoConta), conta, caixa->caixa, caixa->planilha);
      }
    }
  }
  transacao.Commit();
  return true;
}

bool TdmServerFinanceiro::EfetuarPagamento(int tipoContaPagamento, int contaPagamento, core::DateTime dataQuitacao,
                                           const std::string& contasPagar, const std::string& contasReceber,
                                           double total, double valorPago, double percentualOutros,
                                           double percentualRetencaoImpostos, bool renegociar, int contaBancariaCR,
                                           int contaBancariaCP) {
  core::RequestContext& ctx = Contexto();
  ExigirTipoConta(tipoContaPagamento);
  const std::vector<int> chavesPagar = ChavesDaLista("AContasPagar", contasPagar);
  const std::vector<int> chavesReceber = ChavesDaLista("AContasReceber", contasReceber);
  if (chavesPagar.empty() && chavesReceber.empty()) {
    throw core::TExcecoesWebService("Nenhuma conta foi informada para o pagamento.");
  }
  if (!std::isfinite(total) || Currency(total) <= Currency()) {
    throw core::TExcecoesWebService("O valor total do pagamento deve ser maior que zero.");
  }
  core::ExigirValorPositivo(total, "O valor total do pagamento");
  core::ExigirValorPositivo(valorPago, "O valor pago");
  core::ExigirFaixa(percentualOutros, 0, 100, "O percentual de outros acréscimos");
  core::ExigirFaixa(percentualRetencaoImpostos, 0, 100, "O percentual de retenção de impostos");
  core::ExigirDataValida(dataQuitacao, "A data de quitação");
  const Currency totalPagamento(total);
  core::db::TransactionScope transacao(ctx.Conexao());
  // Every account this settlement touches is locked first, in the order of
  // their keys: two settlements listing the same accounts in other orders
  // then wait for each other instead of each holding what the other needs.
  // The payment account holds the payment rows that are posted, so its
  // rows cannot be rewritten by another client while they are posted.
  std::vector<core::db::LinhaTravar> travar{{TabelaContas(tipoContaPagamento), contaPagamento}};
  for (const int chave : chavesPagar) travar.push_back({TabelaContas(kContaPagar), chave});
  for (const int chave : chavesReceber) travar.push_back({TabelaContas(kContaReceber), chave});
  core::db::TravarLinhasEmOrdem(ctx.Conexao(), std::move(travar));
  ContaParaPagamento(ctx, tipoContaPagamento, contaPagamento);
  Parametros p;
  p.ParamByName("TIPO").SetInteger(tipoContaPagamento);
  p.ParamByName("CONTA").SetInteger(contaPagamento);
  const Currency jurosCartao(
      core::ObterRealClasseMetodo(ctx, "TBD_LancamentosCartao.SQLValorJurosPagamentoCartao", &p));
  // Payables first, then receivables, each in list order.
  std::vector<std::unique_ptr<TBD_Financeiro>> contas;
  for (const int chave : chavesPagar) contas.push_back(ContaParaPagamento(ctx, kContaPagar, chave));
  for (const int chave : chavesReceber) contas.push_back(ContaParaPagamento(ctx, kContaReceber, chave));
  const Currency pago = ParcelasDoPagamento(ctx, tipoContaPagamento, contaPagamento, Currency(valorPago), jurosCartao);

  // The accounts of the payment's own type are recomputed, exactly, in
  // Currency: a retention an earlier settlement wrote is added back (T), the
  // card interest is shared by T, other charges and the retention are
  // percentages, and the amount paid is shared by the new totals.
  std::vector<TBD_Financeiro*> proprias;
  for (const auto& conta : contas) {
    if (conta->TipoConta() == tipoContaPagamento) proprias.push_back(conta.get());
  }
  std::vector<Currency> bases;
  for (TBD_Financeiro* conta : proprias) {
    bases.push_back(Currency(conta->Total()) + Currency(conta->RetencaoImpostos()));
  }
  if (!proprias.empty()) {
    const Currency jurosRateados = Currency::Proporcao(jurosCartao, Somar(bases), totalPagamento, 2);
    const std::vector<Currency> juros = core::DividirPorPesos(jurosRateados, bases);
    const Currency outrosPerc(percentualOutros), retencaoPerc(percentualRetencaoImpostos);
    std::vector<Currency> novosTotais;
    for (std::size_t i = 0; i < proprias.size(); ++i) {
      TBD_Financeiro& conta = *proprias[i];
      const Currency valor(conta.ValorConta());
      const Currency retencao = Currency::Proporcao(bases[i], retencaoPerc, kCem, 2);
      const Currency outros = Currency::Proporcao(valor, outrosPerc, kCem, 2);
      conta.SetJuros((Currency(conta.Juros()) + juros[i]).ToDouble());
      conta.SetAcrescimos((Currency(conta.Acrescimos()) + outros).ToDouble());
      conta.SetRetencaoImpostos(retencao.ToDouble());
      const Currency novoTotal = bases[i] + outros + juros[i] - retencao;
      conta.SetTotal(novoTotal.ToDouble());
      novosTotais.push_back(novoTotal);
    }
    const Currency pagoRateado = Currency::Proporcao(pago, Somar(novosTotais), totalPagamento, 2);
    const std::vector<Currency> pagos = core::DividirPorPesos(pagoRateado, novosTotais);
    for (std::size_t i = 0; i < proprias.size(); ++i) proprias[i]->SetValorPago(pagos[i].ToDouble());
  }

  for (const auto& conta : contas) {
    conta->SetStatus(renegociar ? core::scRenegociada : core::scQuitada);
    conta->SetDataQuitacao(dataQuitacao.DatePart());
    conta->SetContaPagamento(contaPagamento);
    conta->SetTipoContaPagamento(tipoContaPagamento);
    const int contaBancaria = conta->TipoConta() == kContaPagar ? contaBancariaCP : contaBancariaCR;
    if (contaBancaria != 0) conta->SetContaBancaria(contaBancaria);
    if (!conta->Gravar()) {
      throw core::TExcecoesWebService("Ocorreu um erro ao quitar a %s nº %d.", NomeTipoConta(conta->TipoConta()),
                                      conta->NumeroConta());
    }
  }
  TdmServerMovimentacoesBancarias movimentacoes(ctx);
  const bool resultado =
      movimentacoes.LancarMovimentacaoConta(tipoContaPagamento, contaPagamento, dataQuitacao.DatePart());
  transacao.Finish(resultado);
  return resultado;
}

rest::ResultadoRest TdmServerFinanceiro::DocumentosOrigemConta(int tipoConta, int chaveConta) {
  core::RequestContext& ctx = Contexto();
  ExigirTipoConta(tipoConta);
  Parametros p;
  p.ParamByName("CONTA").SetInteger(chaveConta);
  core::TKVTClientDataSet origem =
      core::ConsultarClasseMetodo(ctx, TBD_Financeiro::ClasseConta(tipoConta, "SQLDocumentosOrigemConta"), &p);
  nlohmann::ordered_json documentos = nlohmann::ordered_json::array();
  if (!origem.IsEmpty()) {
    const int tipo = origem.GetInt("NTIPODOCORIGEM");
    const int documento = origem.GetInt("NDOCORIGEM");
    auto objeto = [](int t, int d) { return nlohmann::ordered_json{{"TIPO_ORIGEM", t}, {"DOCUMENTO_ORIGEM", d}}; };
    if (tipo == core::tdFaturaCartao || tipo == core::tdVendaPacoteViagem) {
      nlohmann::ordered_json pai = objeto(tipo, documento);
      pai["FILHO"] = objeto(tipo, chaveConta);
      documentos.push_back(std::move(pai));
    } else if (tipo == core::tdDespesaPacoteViagem || tipo == core::tdItemVendaPacoteViagem ||
               tipo == core::tdExtraVendaPacoteViagem || tipo == core::tdReceitasAvulsasPacoteViagem) {
      const ManipuladorOrigem* m = Origens().Encontrar(tipo);
      if (m && m->DocumentoPai) {
        if (const std::optional<DocumentoOrigem> pai = m->DocumentoPai(ctx, documento)) {
          nlohmann::ordered_json objetoPai = objeto(pai->tipo, pai->chave);
          objetoPai["FILHO"] = objeto(tipo, documento);
          documentos.push_back(std::move(objetoPai));
        }
      }
    }
  }
  return rest::ResultadoRest::Json(documentos.dump());
}

rest::ResultadoRest TdmServerFinanceiro::ListaContasDocumento(int tipoDocumento, int documento) {
  Parametros p;
  p.ParamByName("TIPODOC").SetInteger(tipoDocumento);
  p.ParamByName("DOCUMENTO").SetInteger(documento);
  core::TKVTClientDataSet contas =
      core::ConsultarClasseMetodo(Contexto(), "TBD_Financeiro.SQLListaContasDocumento", &p);
  return rest::ResultadoRest::Json(core::KVTClientDataSetToJson(contas.Linhas()));
}

bool TdmServerFinanceiro::UpdateAtualizarCotacaoMoedaContaReceber(int conta, double valorCotacao) {
  core::RequestContext& ctx = Contexto();
  const auto receber = core::AbrirTabela<TBD_ContaReceber>(ctx, conta);
  if (conta == 0 || receber->Inserindo()) throw core::TExcecoesWebService("Conta não localizada.");
  // A rate is no amount of money: not rounded to the cent, only above zero.
  core::ExigirQuantidadePositiva(valorCotacao, "A cotação da moeda");
  // NVALOR_COTACAO is outside the ledgers' shared columns: written by name.
  core::TKVTClientDataSet& linha = receber->CDS();
  linha.SetFieldValue(linha.FieldIndex("NVALOR_COTACAO"), core::Value(valorCotacao));
  core::db::TransactionScope transacao(ctx.Conexao());
  const bool gravou = receber->Gravar();
  transacao.Finish(gravou);
  return gravou;
}

void TdmServerFinanceiro::RegistrarPagamentos(rest::ClasseModulo<TdmServerFinanceiro>& classe) {
  using F = TdmServerFinanceiro;
  classe.Metodo<&F::UpdateCriarParcelasPagamento>("UpdateCriarParcelasPagamento")
      .Metodo<&F::EfetuarPagamento>("EfetuarPagamento")
      .Metodo<&F::DocumentosOrigemConta>("DocumentosOrigemConta")
      .Metodo<&F::ListaContasDocumento>("ListaContasDocumento")
      .Metodo<&F::UpdateAtualizarCotacaoMoedaContaReceber>("UpdateAtualizarCotacaoMoedaContaReceber")
      .Metodo<&F::QuitarContasCartao>("QuitarContasCartao")
      .Metodo<&F::DesfazerLancamentoFinanceiro>("DesfazerLancamentoFinanceiro")
      .Metodo<&F::DesfazerPagamento>("DesfazerPagamento");
}

}  // namespace kvt::finance

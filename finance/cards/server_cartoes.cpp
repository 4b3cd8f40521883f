#include "finance/cards/server_cartoes.h"

#include "core/context/request_context.h"
#include "core/dataset/kvt_client_dataset.h"
#include "core/db/transaction_scope.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/dataset_json.h"
#include "core/params/parametros.h"
#include "core/tables/sql_nomeado.h"
#include "finance/cards/lancamentos_cartao.h"
#include "rest/registro_modulos.h"
#include "rest/registros.h"

namespace kvt::finance {
namespace {

// NTIPO of card data kept on a receivable condition document's instalment.
constexpr int kCartaoPreReceber = 3;

[[noreturn]] void ErroParcela(int parcela) {
  throw core::TExcecoesWebService("Ocorreu um erro ao gravar a parcela %d.", parcela);
}

}  // namespace

bool TdmServerCartoes::UpdateLancarRecebimentoCartao(int empresa, int chavePagamento, int /*diaPagamento*/,
                                                     const nlohmann::ordered_json& dadosRecebimento, bool pre) {
  core::RequestContext& ctx = Contexto();
  core::TKVTClientDataSet dados;
  core::JSonToKVTClientDataSet(dadosRecebimento, dados.Linhas());
  core::db::TransactionScope transacao(ctx.Conexao());
  dados.First();
  const bool confirmacao =
      !dados.Eof() && dados.GetInt("CHAVE") != 0 && dados.GetInt("NTIPO") == kCartaoPreReceber && !pre;
  if (confirmacao) {
    // Each kept row becomes the receipt's as the client sends it; the
    // instalments already exist, so none is written anew.
    for (; !dados.Eof(); dados.Next()) {
      const auto cartao = core::AbrirTabela<TBD_LancamentosCartao>(ctx, dados.GetInt("CHAVE"));
      if (cartao->Inserindo() || cartao->TipoLancamento() != kCartaoPreReceber) ErroParcela(dados.GetInt("NPARCELA"));
      cartao->AlimentarDados(dados);
      cartao->SetTipoLancamento(kCartaoRecebimento);
      cartao->SetChavePagamento(chavePagamento);
      if (!cartao->Gravar()) ErroParcela(dados.GetInt("NPARCELA"));
    }
  } else {
    while (!dados.Eof()) {
      const core::DateTime primeiroDebito = dados.GetData("DTPREVISTADEBITO");
      const auto operadora = core::AbrirTabela<TBD_OperadorasCartao>(ctx, dados.GetInt("NCHOPERADORA_CARTAO"));
      const int parcelas = dados.GetInt("NPARCELAS");
      core::DateTime debito = primeiroDebito;
      bool avancou = false;
      for (int i = 1; i <= parcelas; ++i) {
        // Rows with keys are rewritten in order, one per instalment: too few
        // of them for the instalments they announce is an error.
        if (dados.Eof()) ErroParcela(i);
        const int chave = dados.GetInt("CHAVE");
        const auto cartao = core::AbrirTabela<TBD_LancamentosCartao>(ctx, pre ? 0 : chave);
        // A key rewrites only an instalment of this same payment.
        if (!cartao->Inserindo() && cartao->ChavePagamento() != chavePagamento) ErroParcela(i);
        cartao->SetEmpresa(empresa);
        cartao->SetContaBancaria(dados.GetInt("NCONTABANCARIA"));
        cartao->SetParcelas(dados.GetInt("NPARCELAS"));
        cartao->SetDebito(dados.GetInt("LDEBITO") != 0);
        cartao->SetValorParcela(dados.GetExt("NVALORPARCELA"));
        cartao->SetDataLancamento(dados.GetDH("DTLANCAMENTO"));
        cartao->SetOperadoraCartao(dados.GetInt("NCHOPERADORA_CARTAO"));
        cartao->SetTaxaOperadora(dados.GetExt("NTAXA_OPERADORA"));
        cartao->SetTaxaJuros(dados.GetExt("NTAXA_JUROS"));
        cartao->SetOperacaoBancaria(dados.GetInt("NOPERACAOBANCARIA"));
        cartao->SetOperacaoBancariaEstorno(dados.GetInt("NOPERACAOBANCARIA_ESTORNO"));
        cartao->SetParcela(i);
        if (i > 1) debito = debito + operadora->DiaPagamento();
        cartao->SetDataPrevistaDebito(debito);
        cartao->SetChavePagamento(chavePagamento);
        cartao->SetEfetivado(false);
        cartao->SetTipoLancamento(pre ? kCartaoPreReceber : kCartaoRecebimento);
        if (!cartao->Gravar()) ErroParcela(i);
        if (chave != 0) {
          dados.Next();
          avancou = true;
        }
      }
      if (!avancou) dados.Next();
    }
  }
  if (!pre) {
    core::Parametros p;
    p.ParamByName("TIPO").SetInteger(kCartaoRecebimento);
    p.ParamByName("PAGAMENTO").SetInteger(chavePagamento);
    core::ExecutarClasseMetodo(ctx, "TBD_ContaReceber.SQLAtualizarPagamentoJurosCartao", &p);
  }
  transacao.Commit();
  return true;
}

void TdmServerCartoes::Registrar(rest::Registros& registros) {
  using C = TdmServerCartoes;
  registros.modulos.Registrar<C>().Metodo<&C::UpdateLancarRecebimentoCartao>("UpdateLancarRecebimentoCartao");
}

}  // namespace kvt::finance

/*
 * Posts a refuelling to finance as an account payable to the station, and undoes that posting.
 * Each operation sets or clears the posted flag on the refuelling and then calls the finance
 * module, both inside one transaction that is finished with the combined result. Document type and
 * refuelling key identify the entry on both roads, so the undo names the same document the posting
 * created.
 */
#include "fleet/refuelling/server_abastecimentos.h"

#include <memory>

#include "core/context/request_context.h"
#include "core/dataset/kvt_client_dataset.h"
#include "core/db/transaction_scope.h"
#include "core/db/trava_linha.h"
#include "core/enums/tipos.h"
#include "core/errors/excecoes_web_service.h"
#include "core/money/validacao_valores.h"
#include "core/params/parametros.h"
#include "core/tables/colunas_estado.h"
#include "core/tables/sql_nomeado.h"
#include "core/tables/sql_nomeado_decisivo.h"
#include "finance/accounts/financeiro.h"
#include "finance/conditions/condicao_documento.h"
#include "finance/posting/server_financeiro.h"
#include "fleet/refuelling/abastecimento_frota.h"
#include "fleet/vehicles/frota.h"
#include "rest/registro_modulos.h"
#include "rest/registros.h"

namespace kvt::fleet {
namespace {

constexpr const char* kLancado = "LLANCADO_FINANCEIRO";

std::unique_ptr<TBD_AbastecimentoFrota> AbrirAbastecimento(core::RequestContext& ctx, int chave) {
  auto abastecimento = core::AbrirTabela<TBD_AbastecimentoFrota>(ctx, chave);
  // A table object left in insert mode means the key found no row; going on would work on a blank
  // refuelling.
  if (abastecimento->Inserindo()) throw core::TExcecoesWebService("O abastecimento Nº %d não foi encontrado.", chave);
  return abastecimento;
}

// Sets the posted flag and saves the refuelling.
bool MarcarLancado(core::RequestContext& ctx, TBD_AbastecimentoFrota& abastecimento, bool lancado) {
  core::TKVTClientDataSet& cds = abastecimento.CDS();
  cds.SetFieldValue(cds.FieldIndex(kLancado), core::Value(lancado ? 1 : 0));
  return core::GravarComEstado(ctx, abastecimento);
}

}  // namespace

bool TdmServerAbastecimentosFrota::UpdateLancaFinanceiroAbastecimentoFrota(int aChaveAbastecimentoFrota) {
  core::RequestContext& ctx = Contexto();
  core::Parametros p;
  p.ParamByName("TIPODOC").SetInteger(core::tdAbastecimentoFrota);
  p.ParamByName("DOCUMENTO").SetInteger(aChaveAbastecimentoFrota);
  // The payment condition is linked to the document type and key, not stored on the refuelling; 0
  // means none is linked.
  const int condicao = core::ObterInteiroClasseMetodoDecisivo(
      ctx, "TBD_VinculoDocumentosCondicaoPagamentoDoc.SQLCondicaoPagamentoDocumento", &p);
  if (condicao == 0) throw core::TExcecoesWebService("A condição de pagamento não foi informada");

  core::db::TransactionScope transacao(ctx.Conexao());
  // Held first: a second call for the same refuelling waits and reads it posted.
  core::db::TravarLinha(ctx.Conexao(), "TABASTECIMENTO_FROTA", "CHAVE", aChaveAbastecimentoFrota);
  const auto abastecimento = AbrirAbastecimento(ctx, aChaveAbastecimentoFrota);
  core::TKVTClientDataSet& dados = abastecimento->CDS();
  // Posting it twice would charge the station twice.
  if (dados.GetInt(kLancado) == 1) {
    throw core::TExcecoesWebService("O abastecimento Nº %d já está lançado no financeiro.", aChaveAbastecimentoFrota);
  }
  const double valor = dados.GetExt("NVALOR");
  core::ExigirValorPositivo(valor, "O valor do abastecimento");
  // The posting call below receives the condition but no amount, so the condition has to be
  // brought to the refuelling's value before it.
  finance::AjustarCondicaoAoValor(ctx, condicao, valor);
  const int posto = dados.GetInt("NCHPOSTO_ABASTECIMENTO");
  core::Parametros e;
  e.ParamByName("ENTIDADE").SetInteger(posto);
  // The debit account group comes from the station's own record, not from the refuelling or the
  // vehicle.
  const int grupoConta = static_cast<int>(
      ctx.Conexao().ScalarInteger("SELECT NCHGRUPO_CONTA_DEBITO FROM TENTIDADES WHERE CHAVE = :ENTIDADE", &e));
  const int chaveVeiculo = dados.GetInt("NCHVEICULO");
  // Only the day counts for the posting: a refuelling at 18:40 on 15 March is posted with 15
  // March.
  const core::DateTime competencia = dados.GetDH("DDATA_HORA").DatePart();

  // The flag is saved first, and if that save returns false the posting is not attempted.
  bool resultado = MarcarLancado(ctx, *abastecimento, true);
  if (resultado) {
    // The vehicle is opened for its company, which is the one the payable is booked to.
    const auto veiculo = core::AbrirTabela<TBD_Frota>(ctx, chaveVeiculo);
    resultado = finance::TdmServerFinanceiro(ctx).LancarDocumentoFinanceiroEX2(
        veiculo->Empresa(), condicao, finance::kContaPagar, core::tdAbastecimentoFrota, aChaveAbastecimentoFrota, posto,
        grupoConta, 0, competencia, false);
  }
  transacao.Finish(resultado);
  return resultado;
}

bool TdmServerAbastecimentosFrota::UpdateEstornaLancamentoFinanceiroAbastecimentoFrota(int aChaveAbastecimentoFrota) {
  core::RequestContext& ctx = Contexto();
  core::db::TransactionScope transacao(ctx.Conexao());
  const auto abastecimento = AbrirAbastecimento(ctx, aChaveAbastecimentoFrota);
  bool resultado = MarcarLancado(ctx, *abastecimento, false);
  if (resultado) {
    // Type, key and kContaPagar have to match what the posting passed, or the undo would look for
    // a different document.
    resultado = finance::TdmServerFinanceiro(ctx).DesfazerLancamentoFinanceiro(
        core::tdAbastecimentoFrota, aChaveAbastecimentoFrota, finance::kContaPagar, true);
  }
  // A false from either step reaches Finish, so the cleared flag and the undone posting are
  // settled together.
  transacao.Finish(resultado);
  return resultado;
}

void TdmServerAbastecimentosFrota::Registrar(rest::Registros& registros) {
  using M = TdmServerAbastecimentosFrota;
  // Callers reach the methods by these strings, and the first also appears in
  // RegistrarAbastecimentos.
  registros.modulos.Registrar<M>()
      .Metodo<&M::UpdateLancaFinanceiroAbastecimentoFrota>("UpdateLancaFinanceiroAbastecimentoFrota")
      .Metodo<&M::UpdateEstornaLancamentoFinanceiroAbastecimentoFrota>(
          "UpdateEstornaLancamentoFinanceiroAbastecimentoFrota");
}

}  // namespace kvt::fleet

/*
 * Fills the start-up registers for finance. The table register is taken out of the Registros
 * argument and handed to each finance table class, then the whole Registros goes to the five
 * server module classes. The last step writes to the shared register that Origens() returns, where
 * undoing a posting later looks up its handlers.
 */
#include "finance/registro_financeiro.h"

#include "finance/accounts/financeiro.h"
#include "finance/banks/bancos.h"
#include "finance/banks/movimentacoes_bancarias.h"
#include "finance/banks/server_movimentacoes_bancarias.h"
#include "finance/cards/lancamentos_cartao.h"
#include "finance/cards/server_cartoes.h"
#include "finance/cheques/cheques.h"
#include "finance/cheques/server_cheques.h"
#include "finance/commissions/comissoes.h"
#include "finance/commissions/fechamento_comissao.h"
#include "finance/commissions/server_comissao.h"
#include "finance/conditions/condicao_documento.h"
#include "finance/conditions/condicoes_pagamento.h"
#include "finance/groups/grupo_conta.h"
#include "finance/origins/origens_documento.h"
#include "finance/payments/centros_custo.h"
#include "finance/payments/pagamentos.h"
#include "finance/payments/tipos_pagamento.h"
#include "finance/posting/server_financeiro.h"
#include "finance/receipts/recibos.h"
#include "rest/registros.h"

namespace kvt::finance {

void RegistrarFinanceiro(rest::Registros& registros) {
  // A reference, so that the table classes register in the caller's object; a copy would be
  // dropped on return.
  core::RegistroTabelas& tabelas = registros.tabelas;
  TBD_Financeiro::Registrar(tabelas);
  TBD_Pagamentos::Registrar(tabelas);
  TBD_TiposPagamento::Registrar(tabelas);
  TBD_CentroCusto::Registrar(tabelas);
  TBD_RateioCentroCustoConta::Registrar(tabelas);
  TBD_CondicoesPagamento::Registrar(tabelas);
  TBD_ParcelasCondicoesPagamento::Registrar(tabelas);
  TBD_TiposPagamentoCondicao::Registrar(tabelas);
  TBD_PermissoesCondicaoPagamento::Registrar(tabelas);
  TBD_CondicaoPagamentoDocumento::Registrar(tabelas);
  TBD_ParcelasCondicaoPagamentoDoc::Registrar(tabelas);
  TBD_VinculoDocumentosCondicaoPagamentoDoc::Registrar(tabelas);
  TBD_GrupoConta::Registrar(tabelas);
  TBD_Bancos::Registrar(tabelas);
  TBD_ContasBancarias::Registrar(tabelas);
  TBD_OperacoesBancarias::Registrar(tabelas);
  TBD_MovimentacoesBancarias::Registrar(tabelas);
  TBD_LancamentosCartao::Registrar(tabelas);
  TBD_OperadorasCartao::Registrar(tabelas);
  TBD_ParcelasOperadoraCartao::Registrar(tabelas);
  TBD_FechamentoFaturaCartao::Registrar(tabelas);
  TBD_Cheques::Registrar(tabelas);
  TBD_FechamentoComissao::Registrar(tabelas);
  TBD_DetalhesFechamentoComissao::Registrar(tabelas);
  TBD_FaixaComissao::Registrar(tabelas);
  TBD_ComissoesCargos::Registrar(tabelas);
  TBD_ComissoesAvulsas::Registrar(tabelas);
  // For receipts only the two table classes are registered by name here; the receipt methods
  // belong to TdmServerFinanceiro and have RegistrarRecibos, which takes that module's
  // ClasseModulo.
  TBD_TaloesRecibo::Registrar(tabelas);
  TBD_Recibos::Registrar(tabelas);
  TdmServerFinanceiro::Registrar(registros);
  TdmServerMovimentacoesBancarias::Registrar(registros);
  TdmServerCartoes::Registrar(registros);
  TdmServerCheques::Registrar(registros);
  TdmServerComissao::Registrar(registros);
  // DesfazerLancamentoFinanceiro looks up the handler of a tdComissao document in this register
  // and throws kEstornoNaoImplementado when there is none, so this has to run before the first
  // undo.
  RegistrarDesfazerFechamentoComissao(Origens());
}

}  // namespace kvt::finance

/*
 * Reads a company's finance settings through the named query of the settings class and copies the
 * first row into a plain struct, which no longer depends on the dataset.
 */
#include "finance/banks/configuracao_movimentos.h"

#include "core/context/request_context.h"
#include "core/dataset/kvt_client_dataset.h"
#include "core/params/parametros.h"
#include "core/tables/sql_nomeado.h"

namespace kvt::finance {

ConfiguracaoMovimentos LerConfiguracaoMovimentos(core::RequestContext& ctx, int empresa) {
  core::Parametros p;
  p.ParamByName("EMPRESA").SetInteger(empresa);
  core::TKVTClientDataSet cfg = core::ConsultarClasseMetodo(ctx, "TBD_ConfiguracoesFinanceiro.SQLCadastro", &p);
  ConfiguracaoMovimentos c;
  // With no row, the struct's own defaults are the answer: flags off and keys 0.
  if (cfg.IsEmpty()) return c;
  cfg.First();
  // The flags are stored as numbers, and any value but 0 turns them on.
  c.contaBancariaDaContaReceber = cfg.GetInt("LCR_CONSIDERAR_CONTA_BANC_CONTA") != 0;
  c.contaBancariaDaContaPagar = cfg.GetInt("LCP_CONSIDERAR_CONTA_BANC_CONTA") != 0;
  c.tipoPagamentoTaxas = cfg.GetInt("NTIPOPAGAMENTOTAXAOP_BANCARIAS");
  c.operacaoTransferenciaDebito = cfg.GetInt("NCHOP_BANCARIA_TRANSF_DEBITO");
  c.operacaoTransferenciaCredito = cfg.GetInt("NCHOP_BANCARIA_TRANSF_CREDITO");
  c.operacaoTransferenciaTaxa = cfg.GetInt("NCHOP_BANCARIA_TRANSF_TAXA");
  return c;
}

}  // namespace kvt::finance

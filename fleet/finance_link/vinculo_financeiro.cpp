/*
 * Connects the fleet's documents to finance by filling one ManipuladorOrigem per kind of document
 * and handing each to the origin registry. Finance then calls the functions here to mark a
 * document as posted, undo it, or find its company or parent. They all work on table objects
 * opened by key, where Inserindo() after opening means that no such row exists; key 0 is used to
 * start a new one. A refused save or deletion travels back as false, while a broken rule is raised
 * as an error.
 */
#include "fleet/finance_link/vinculo_financeiro.h"

#include <memory>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/context/request_context.h"
#include "core/dataset/kvt_client_dataset.h"
#include "core/db/leitura_decisiva.h"
#include "core/db/transaction_scope.h"
#include "core/enums/tipos.h"
#include "core/errors/excecoes_web_service.h"
#include "core/params/parametros.h"
#include "core/tables/colunas_estado.h"
#include "core/tables/sql_nomeado.h"
#include "core/tables/sql_nomeado_decisivo.h"
#include "finance/accounts/financeiro.h"
#include "finance/accounts/textos_financeiro.h"
#include "finance/origins/origens_documento.h"
#include "fleet/cash/movimentacoes_caixa.h"
#include "fleet/refuelling/abastecimento_frota.h"
#include "fleet/registers/cadastros_frota.h"
#include "fleet/sheets/planilha_viagens.h"
#include "fleet/sheets/viagens_lancadas.h"
#include "fleet/vehicles/frota.h"

namespace kvt::fleet {
namespace {

using finance::CaixaAberto;
using finance::DocumentoOrigem;
using finance::LancamentoFrotaCriado;
using finance::ManipuladorOrigem;
using finance::MovimentoCaixa;

// The document of a kind that has no row of that key.
[[noreturn]] void DocumentoNaoEncontrado(int origem, int documento) {
  throw core::TExcecoesWebService("Não foi possível encontrar %s %s nº %d.", finance::ArtigoOrigem(origem),
                                  finance::DescricaoOrigem(origem), documento);
}

// Opens a document of the kind; a missing one raises.
template <typename T>
std::unique_ptr<T> AbrirDocumento(core::RequestContext& ctx, int origem, int documento) {
  // An object opened on a missing key is in the inserting state, so without this test a later save
  // could add a new row instead of changing the document.
  auto obj = core::AbrirTabela<T>(ctx, documento);
  if (obj->Inserindo()) DocumentoNaoEncontrado(origem, documento);
  return obj;
}

// Answers where AbrirDocumento would raise, for callers that only want to know whether the row is
// there.
template <typename T>
bool Existe(core::RequestContext& ctx, int documento) {
  return !core::AbrirTabela<T>(ctx, documento)->Inserindo();
}

// Writes a SMALLINT posted flag of a table reached by column name.
template <typename T>
bool MarcarPorNome(core::RequestContext& ctx, int origem, int documento, std::string_view coluna, bool lancado) {
  // Serves the tables whose flag is reached through its column name instead of a setter; the flag
  // is stored as 1 or 0.
  const auto obj = AbrirDocumento<T>(ctx, origem, documento);
  core::TKVTClientDataSet& cds = obj->CDS();
  cds.SetFieldValue(cds.FieldIndex(coluna), core::Value(lancado ? 1 : 0));
  return core::GravarComEstado(ctx, *obj);
}

// A posting a driver's commission closing holds cannot be undone.
void ExigirForaDeComissao(core::RequestContext& ctx, int lancamento) {
  // Looks for the posting among the receivables' commission closings by its origin type and key.
  // Any answer other than 0 raises, so it has to run before the first change of an undo.
  core::Parametros p;
  p.ParamByName("ORIGEM").SetInteger(core::tdUtilizacaoFrota);
  p.ParamByName("DOCUMENTO").SetInteger(lancamento);
  if (core::ObterInteiroClasseMetodoDecisivo(
          ctx, finance::TBD_Financeiro::ClasseConta(finance::kContaReceber, "SQLComissaoLancadaDocumento"), &p) != 0) {
    throw core::TExcecoesWebService(
        "O lançamento faz parte de um fechamento de comissão. Não será possível desfazer o mesmo.");
  }
}

// Frees a verified trip: no longer verified nor part of a posting. False
// when its save was refused.
bool LiberarViagem(core::RequestContext& ctx, TBD_ViagensPlanilhaViagem& viagem) {
  LiberarViagemLancada(ctx, viagem.Chave());
  // The verified flag and the link to the posting are cleared in one save, so the trip is not
  // stored with only one of them changed.
  viagem.SetConferida(false);
  viagem.SetChaveLancamentoFrota(0);
  return core::GravarComEstado(ctx, viagem);
}

// Deletes the fleet posting when it still exists (a posting of several
// accounts is undone once per account).
bool ExcluirLancamento(core::RequestContext& ctx, int lancamento) {
  // A posting already gone counts as success. When one posting has three accounts, the first undo
  // deletes it and the other two find nothing and still return true.
  const auto posting = core::AbrirTabela<TBD_LancamentosFrota>(ctx, lancamento);
  return posting->Inserindo() || posting->Excluir(false);
}

// Undoing a fleet posting: the trips it was made of are free again and the
// posting goes (finance has tested the commission closing).
bool DesfazerLancamentoFrota(core::RequestContext& ctx, int lancamento) {
  core::Parametros p;
  p.ParamByName("LANCAMENTO_FROTA").SetInteger(lancamento);
  // The trips are looked up and freed through their link to the posting before it is deleted. Only
  // the deletion decides the result, which is why the answer of LiberarViagem is not read in the
  // loop.
  core::TKVTClientDataSet viagens = core::ConsultarClasseMetodo(ctx, "TBD_LancamentosFrota.SQLGetViagemPlanilha", &p);
  for (viagens.First(); !viagens.Eof(); viagens.Next()) {
    // Each trip is opened again by key so that it is saved through its own table object; one that
    // no longer exists is passed over.
    const auto viagem = core::AbrirTabela<TBD_ViagensPlanilhaViagem>(ctx, viagens.GetInt("CHAVE"));
    // A trip that cannot be saved keeps its link; the posting then cannot
    // go either, and the whole undo is refused.
    if (!viagem->Inserindo()) LiberarViagem(ctx, *viagem);
  }
  return ExcluirLancamento(ctx, lancamento);
}

// Undoing the receivable of one trip: its posting must not be in a
// commission closing; the trip is freed and its posting goes.
bool DesfazerLancamentoViagem(core::RequestContext& ctx, int chaveViagem) {
  const auto viagem = AbrirDocumento<TBD_ViagensPlanilhaViagem>(ctx, core::tdViagemPlanilha, chaveViagem);
  // Read before LiberarViagem, which sets the link to 0; afterwards the key of the posting to
  // delete would be lost.
  const int lancamento = viagem->ChaveLancamentoFrota();
  if (lancamento != 0) ExigirForaDeComissao(ctx, lancamento);
  if (!LiberarViagem(ctx, *viagem)) return false;
  // A trip without a posting has nothing more to undo and counts as done.
  return lancamento == 0 || ExcluirLancamento(ctx, lancamento);
}

// The company is taken from the sheet the trip belongs to, so two rows are opened. A missing trip
// raises.
int EmpresaDaViagem(core::RequestContext& ctx, int chaveViagem) {
  const auto viagem = AbrirDocumento<TBD_ViagensPlanilhaViagem>(ctx, core::tdViagemPlanilha, chaveViagem);
  return core::AbrirTabela<TBD_PlanilhasViagens>(ctx, viagem->ChavePlanilha())->Empresa();
}

// A verified trip belongs to the fleet posting it was posted in.
std::optional<DocumentoOrigem> LancamentoDaViagem(core::RequestContext& ctx, int chaveViagem) {
  // A missing trip and one without a posting both answer nullopt, so unlike EmpresaDaViagem this
  // does not raise.
  const auto viagem = core::AbrirTabela<TBD_ViagensPlanilhaViagem>(ctx, chaveViagem);
  if (viagem->Inserindo() || viagem->ChaveLancamentoFrota() == 0) return std::nullopt;
  return DocumentoOrigem{core::tdUtilizacaoFrota, viagem->ChaveLancamentoFrota()};
}

std::optional<CaixaAberto> CaixaAbertoDoUsuario(core::RequestContext& ctx, int usuario) {
  core::Parametros p;
  p.ParamByName("USUARIO").SetInteger(usuario);
  p.ParamByName("PLANILHA").SetInteger(0);
  core::TKVTClientDataSet caixa = core::db::LerDecisivo(ctx.Conexao(), [&] {
    return core::ConsultarClasseMetodo(ctx, "TBD_AuxiliaresPlanilhaViagem.SQLGetCaixaAbertoParaLancamento", &p);
  });
  // No open box is a normal answer, given as nullopt. When the query returns several rows, the
  // first one is used.
  if (caixa.IsEmpty()) return std::nullopt;
  caixa.First();
  return CaixaAberto{caixa.GetInt("CHAVE"), caixa.GetInt("NCHPLANILHA_VIAGEM")};
}

// Adds one cash movement to the box and sheet in m. The origin's type and key are stored with it
// because CancelarMovimentacoesCaixaDocumento later finds the movements by that pair. The entry is
// stamped with the present moment, while the movement keeps the date it was given.
bool LancarMovimentoCaixa(core::RequestContext& ctx, const MovimentoCaixa& m) {
  const auto movimento = core::AbrirTabela<TBD_MovimentacoesCaixaPlanilhaViagem>(ctx, 0);
  movimento->SetPlanilha(m.caixa.planilha);
  movimento->SetAuxiliarCaixaPlanilha(m.caixa.caixa);
  movimento->SetDataHoraLancamento(ctx.Agora());
  movimento->SetDataHoraMovimentacao(core::DateTime(m.dataHoraMovimentacao));
  movimento->SetTipoDocumento(m.tipoDocumentoOrigem);
  movimento->SetDocumento(m.documentoOrigem);
  movimento->SetTipo(m.tipo);
  movimento->SetValor(m.valor);
  movimento->SetEntidade(m.entidade);
  return movimento->Gravar();
}

// A fleet posting finance creates, posts and settles in one call: filled
// from the client's row, stamped now and flagged as posted.
LancamentoFrotaCriado CriarLancamentoFrota(core::RequestContext& ctx, const nlohmann::ordered_json& dados) {
  const auto lancamento = core::AbrirTabela<TBD_LancamentosFrota>(ctx, 0);
  // The client's row is applied first so that the stamp and the posted flag set below win over
  // whatever it carries.
  lancamento->AlimentarDados(dados);
  lancamento->SetDataHoraLancamento(ctx.Agora());
  lancamento->SetLancadoFinanceiro(true);
  // The return type has no way to say that the save was refused, so the refusal is raised.
  if (!core::GravarComEstado(ctx, *lancamento)) throw core::TExcecoesWebService("Não foi possível criar o documento.");
  // The vehicle supplies the company and the default revenue group. The result is filled by
  // position, so its values must follow the order of the struct's fields.
  const auto veiculo = core::AbrirTabela<TBD_Frota>(ctx, lancamento->Veiculo());
  return LancamentoFrotaCriado{
      lancamento->Chave(),       veiculo->Empresa(),         veiculo->GrupoContaPadraoReceitas(),
      lancamento->Funcionario(), lancamento->ChaveCliente(), lancamento->DataFinal()};
}

std::optional<core::DateTime> InicioLancamentoFrota(core::RequestContext& ctx, int chave) {
  const auto lancamento = core::AbrirTabela<TBD_LancamentosFrota>(ctx, chave);
  if (lancamento->Inserindo()) return std::nullopt;
  return lancamento->DataInicial();
}

}  // namespace

bool CancelarMovimentacoesCaixaDocumento(core::RequestContext& ctx, int tipoDocumento, int chaveDocumento) {
  // The scope commits only at the end, so leaving by an error or by false keeps nothing. If the
  // third of three movements lies in a closed box, the two deletions before it are not committed
  // either. A document without movements goes straight to the commit and returns true.
  core::db::TransactionScope transacao(ctx.Conexao());
  core::Parametros p;
  p.ParamByName("TIPO_DOCUMENTO").SetInteger(tipoDocumento);
  p.ParamByName("DOCUMENTO").SetInteger(chaveDocumento);
  core::TKVTClientDataSet movimentos = core::ConsultarClasseMetodo(
      ctx, "TBD_MovimentacoesCaixaPlanilhaViagem.SQLGetMovimentacoesByTipoDocumentoAndDocumento", &p);
  for (movimentos.First(); !movimentos.Eof(); movimentos.Next()) {
    const auto movimento = core::AbrirTabela<TBD_MovimentacoesCaixaPlanilhaViagem>(ctx, movimentos.GetInt("CHAVE"));
    // A movement that has gone since the list was read needs no deletion.
    if (movimento->Inserindo()) continue;
    const auto caixa = core::AbrirTabela<TBD_AuxiliaresPlanilhaViagem>(ctx, movimento->AuxiliarCaixaPlanilha());
    const auto planilha = core::AbrirTabela<TBD_PlanilhasViagens>(ctx, movimento->Planilha());
    // A movement without a box, or whose box no longer exists, is not held back by it; the same
    // holds for the sheet on the next line.
    const bool caixaFechado = movimento->AuxiliarCaixaPlanilha() != 0 && !caixa->Inserindo() && caixa->CaixaFechado();
    const bool planilhaFechada = movimento->Planilha() != 0 && !planilha->Inserindo() && planilha->CaixaFechdo();
    if (caixaFechado || planilhaFechada) {
      throw core::TExcecoesWebService(
          "Não é possível excluir a movimentação de caixa (%d) porque ela pertence a uma planilha (%d) com caixa já "
          "fechado.",
          movimento->Chave(), movimento->Planilha());
    }
    if (!movimento->Excluir()) return false;
  }
  transacao.Commit();
  return true;
}

// Each handler is filled completely before it is moved into the registry, since the local must not
// be relied on after the move. A kind sets only the functions that apply to it and leaves the
// others empty.
void RegistrarVinculoFinanceiro() {
  finance::RegistroOrigens& origens = finance::Origens();

  ManipuladorOrigem lancamentos;
  // Writes the flag in both directions, so the same function serves posting and its reversal.
  lancamentos.MarcarLancado = [](core::RequestContext& ctx, int documento, bool lancado) {
    const auto lancamento = AbrirDocumento<TBD_LancamentosFrota>(ctx, core::tdUtilizacaoFrota, documento);
    lancamento->SetLancadoFinanceiro(lancado);
    return core::GravarComEstado(ctx, *lancamento);
  };
  // This function does not test the commission closing itself and relies on its caller having done
  // so, unlike the trip's undo, which calls ExigirForaDeComissao.
  lancamentos.DesfazerLancamento = DesfazerLancamentoFrota;
  lancamentos.tabela = TBD_LancamentosFrota::kTabela;
  origens.Registrar(core::tdUtilizacaoFrota, std::move(lancamentos));

  ManipuladorOrigem manutencoes;
  manutencoes.MarcarLancado = [](core::RequestContext& ctx, int documento, bool lancado) {
    return MarcarPorNome<TBD_ManutencoesFrota>(ctx, core::tdManutencaoFrota, documento, "LLANCADO_FINANCEIRO", lancado);
  };
  manutencoes.tabela = TBD_ManutencoesFrota::kTabela;
  manutencoes.livres = {"TDESCRICAO", "MOBSERVACOES"};
  // Ties the item rows to their maintenance through NCHMANUTENCAO_FROTA and names the same two
  // text columns for them as for the maintenance itself.
  manutencoes.linhas = {{TBD_ItensManutencao::kTabela, "NCHMANUTENCAO_FROTA", {"TDESCRICAO", "MOBSERVACOES"}}};
  origens.Registrar(core::tdManutencaoFrota, std::move(manutencoes));

  // A trip has no posted flag to write here: its state is the verified mark and the link to a
  // fleet posting, so it offers an undo and a parent document instead.
  ManipuladorOrigem viagens;
  viagens.DesfazerLancamento = DesfazerLancamentoViagem;
  viagens.Empresa = EmpresaDaViagem;
  viagens.DocumentoPai = LancamentoDaViagem;
  viagens.tabela = TBD_ViagensPlanilhaViagem::kTabela;
  origens.Registrar(core::tdViagemPlanilha, std::move(viagens));

  ManipuladorOrigem multas;
  multas.MarcarLancado = [](core::RequestContext& ctx, int documento, bool lancado) {
    const auto multa = AbrirDocumento<TBD_Multas>(ctx, core::tdMulta, documento);
    multa->SetLancadaFinanceiro(lancado);
    return core::GravarComEstado(ctx, *multa);
  };
  multas.Existe = Existe<TBD_Multas>;
  multas.tabela = TBD_Multas::kTabela;
  origens.Registrar(core::tdMulta, std::move(multas));

  ManipuladorOrigem abastecimentos;
  abastecimentos.MarcarLancado = [](core::RequestContext& ctx, int documento, bool lancado) {
    return MarcarPorNome<TBD_AbastecimentoFrota>(ctx, core::tdAbastecimentoFrota, documento, "LLANCADO_FINANCEIRO",
                                                 lancado);
  };
  abastecimentos.Existe = Existe<TBD_AbastecimentoFrota>;
  abastecimentos.tabela = TBD_AbastecimentoFrota::kTabela;
  abastecimentos.livres = {"MOBSERVACOES"};
  origens.Registrar(core::tdAbastecimentoFrota, std::move(abastecimentos));

  // The five functions are matched by position, so their order must follow the members that
  // RegistrarFrota expects.
  origens.RegistrarFrota({CaixaAbertoDoUsuario, LancarMovimentoCaixa, CancelarMovimentacoesCaixaDocumento,
                          CriarLancamentoFrota, InicioLancamentoFrota});
}

}  // namespace kvt::fleet

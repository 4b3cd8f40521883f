/*
 * Keeps one handler for each kind of source document, indexed by its origin number, and sends work
 * on a document through it: checking that it exists, locking its row and marking it as posted.
 * Handlers must be registered before these functions are used, because an origin without one is
 * mostly passed over without an error. The registry is a single object shared through Origens().
 */
#include "finance/origins/origens_documento.h"

#include "core/context/request_context.h"
#include "core/db/leitura_decisiva.h"
#include "core/db/trava_linha.h"
#include "core/enums/tipos.h"
#include "core/errors/excecoes_web_service.h"
#include "core/params/parametros.h"
#include "core/tables/colunas_estado.h"
#include "core/tables/documentos_fechados.h"
#include "core/text/ascii.h"
#include "finance/accounts/textos_financeiro.h"

namespace kvt::finance {

namespace {

// The document's own row and its lines, closed by its posting.
void FecharLinhasLancadas(int origem, const ManipuladorOrigem& m) {
  // A handler without a table has no row or lines to close.
  if (!m.tabela) return;
  core::RegistrarLinhasLancadas(m.tabela, "CHAVE", origem, m.livres);
  for (const LinhasDocumento& l : m.linhas) core::RegistrarLinhasLancadas(l.tabela, l.coluna, origem, l.livres);
}

}  // namespace

void RegistroOrigens::Registrar(int origem, ManipuladorOrigem manipulador) {
  // The origin is used as an index, so a negative one is dropped.
  if (origem < 0) return;
  // The defaults fill only what the handler left empty, and need its table name. A handler with
  // neither table nor functions stays without lock and existence check.
  if (manipulador.tabela && !manipulador.Travar) manipulador.Travar = TravarLinhaDoDocumento(manipulador.tabela);
  if (manipulador.tabela && !manipulador.Existe) manipulador.Existe = LinhaDoDocumentoExiste(manipulador.tabela);
  FecharLinhasLancadas(origem, manipulador);
  // Grows just enough: origin 5 in an empty registry makes six places, with 0 to 4 empty. Growth
  // may move the handlers, so a pointer from Encontrar should not be kept across a registration.
  if (manipuladores_.size() <= static_cast<std::size_t>(origem)) manipuladores_.resize(origem + 1);
  manipuladores_[origem] = std::move(manipulador);
}

const ManipuladorOrigem* RegistroOrigens::Encontrar(int origem) const {
  if (origem < 0 || static_cast<std::size_t>(origem) >= manipuladores_.size()) return nullptr;
  const std::optional<ManipuladorOrigem>& m = manipuladores_[origem];
  return m ? &*m : nullptr;
}

// Created on the first call, so registration doesn't depend on the order in which static objects
// are built.
RegistroOrigens& Origens() {
  static RegistroOrigens registro;
  return registro;
}

void ExigirDocumentoOrigem(core::RequestContext& ctx, int tipoDocumento, int documento) {
  const ManipuladorOrigem* origem = Origens().Encontrar(tipoDocumento);
  // The number checks come first, so Existe is asked only about a positive key. An origin with no
  // handler passes on the numbers alone.
  if (tipoDocumento <= 0 || tipoDocumento >= core::EnumCount<core::TOrigemDocumento>() || documento <= 0 ||
      (origem && origem->Existe && !origem->Existe(ctx, documento))) {
    throw core::TExcecoesWebService("Documento %d (origem %d) não encontrado.", documento, tipoDocumento);
  }
}

std::function<void(core::RequestContext&, int documento)> TravarLinhaDoDocumento(const char* tabela) {
  // The lambda keeps the pointer, not a copy of the name, so the text must outlive the handler, as
  // a string literal does.
  return [tabela](core::RequestContext& ctx, int documento) {
    core::db::GarantirLinhaTravada(ctx.Conexao(), tabela, documento);
  };
}

std::function<bool(core::RequestContext&, int documento)> LinhaDoDocumentoExiste(const char* tabela) {
  return [tabela](core::RequestContext& ctx, int documento) {
    core::Parametros p;
    p.ParamByName("CHAVE").SetInteger(documento);
    // A table name cannot be a parameter, so it is joined into the text; only the key is bound.
    return core::db::ExisteDecisivo(ctx.Conexao(), std::string("SELECT 1 FROM ") + tabela + " WHERE CHAVE = :CHAVE",
                                    &p);
  };
}

void TravarDocumentoOrigem(core::RequestContext& ctx, int tipoDocumento, int documento) {
  const ManipuladorOrigem* m = Origens().Encontrar(tipoDocumento);
  if (m && m->Travar && documento != 0) m->Travar(ctx, documento);
}

bool EscritaTravaODocumento(core::RequestContext& ctx, int tipoDocumento, int documento,
                            std::string_view tabelaEscrita) {
  if (tabelaEscrita.empty() || documento == 0) return false;
  const ManipuladorOrigem* m = Origens().Encontrar(tipoDocumento);
  // True only when the write goes to the document's own table and this connection does not hold
  // that row's lock yet.
  return m && m->tabela && core::EqualsIgnoreAsciiCase(m->tabela, tabelaEscrita) &&
         !ctx.Conexao().LinhaTravada(m->tabela, documento);
}

bool AtualizarDocumentoOrigem(core::RequestContext& ctx, int tipoDocumento, int documento, bool lancado) {
  if (documento == 0) return true;
  // A fleet use and a fine cannot be posted without their flag; a
  // maintenance and a refuelling are flagged where the fleet is served.
  const bool exigido = tipoDocumento == core::tdUtilizacaoFrota || tipoDocumento == core::tdMulta;
  // Other origins have no flag to write here, which counts as success.
  if (!exigido && tipoDocumento != core::tdManutencaoFrota && tipoDocumento != core::tdAbastecimentoFrota) return true;
  const ManipuladorOrigem* m = Origens().Encontrar(tipoDocumento);
  // For maintenance and refuelling a missing handler is accepted; for the two required origins it
  // raises the error below.
  if (!exigido && (!m || !m->MarcarLancado)) return true;
  if (!m || !m->MarcarLancado) {
    throw core::TExcecoesWebService("Não foi possível encontrar %s %s nº %d.", "a", DescricaoOrigem(tipoDocumento),
                                    documento);
  }
  // The posting method writes the document's posted flag.
  const core::EscritaDeEstado estado(ctx);
  // The estado object lives until this call has returned, so it covers the whole flag write.
  return m->MarcarLancado(ctx, documento, lancado);
}

std::optional<CaixaAberto> CaixaAbertoParaLancamento(core::RequestContext& ctx, int usuario) {
  const ServicosFrota& frota = Origens().Frota();
  // Without a registered fleet service the answer is empty rather than an error.
  if (!frota.CaixaAbertoDoUsuario) return std::nullopt;
  return frota.CaixaAbertoDoUsuario(ctx, usuario);
}

}  // namespace kvt::finance

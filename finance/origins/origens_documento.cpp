#include "finance/origins/origens_documento.h"

#include "core/context/request_context.h"
#include "core/db/trava_linha.h"
#include "core/enums/tipos.h"
#include "core/errors/excecoes_web_service.h"
#include "finance/accounts/textos_financeiro.h"

namespace kvt::finance {

void RegistroOrigens::Registrar(int origem, ManipuladorOrigem manipulador) {
  if (origem < 0) return;
  if (manipuladores_.size() <= static_cast<std::size_t>(origem)) manipuladores_.resize(origem + 1);
  manipuladores_[origem] = std::move(manipulador);
}

const ManipuladorOrigem* RegistroOrigens::Encontrar(int origem) const {
  if (origem < 0 || static_cast<std::size_t>(origem) >= manipuladores_.size()) return nullptr;
  const std::optional<ManipuladorOrigem>& m = manipuladores_[origem];
  return m ? &*m : nullptr;
}

RegistroOrigens& Origens() {
  static RegistroOrigens registro;
  return registro;
}

void ExigirDocumentoOrigem(core::RequestContext& ctx, int tipoDocumento, int documento) {
  const ManipuladorOrigem* origem = Origens().Encontrar(tipoDocumento);
  if (tipoDocumento <= 0 || tipoDocumento >= core::EnumCount<core::TOrigemDocumento>() || documento <= 0 ||
      (origem && origem->Existe && !origem->Existe(ctx, documento))) {
    throw core::TExcecoesWebService("Documento %d (origem %d) não encontrado.", documento, tipoDocumento);
  }
}

std::function<void(core::RequestContext&, int documento)> TravarLinhaDoDocumento(const char* tabela) {
  return [tabela](core::RequestContext& ctx, int documento) {
    core::db::TravarLinha(ctx.Conexao(), tabela, "CHAVE", documento);
  };
}

void TravarDocumentoOrigem(core::RequestContext& ctx, int tipoDocumento, int documento) {
  const ManipuladorOrigem* m = Origens().Encontrar(tipoDocumento);
  if (m && m->Travar && documento != 0) m->Travar(ctx, documento);
}

bool AtualizarDocumentoOrigem(core::RequestContext& ctx, int tipoDocumento, int documento, bool lancado) {
  if (documento == 0) return true;
  if (tipoDocumento != core::tdUtilizacaoFrota && tipoDocumento != core::tdMulta) return true;
  const ManipuladorOrigem* m = Origens().Encontrar(tipoDocumento);
  if (!m || !m->MarcarLancado) {
    throw core::TExcecoesWebService("Não foi possível encontrar %s %s nº %d.", "a", DescricaoOrigem(tipoDocumento),
                                    documento);
  }
  return m->MarcarLancado(ctx, documento, lancado);
}

std::optional<CaixaAberto> CaixaAbertoParaLancamento(core::RequestContext& ctx, int usuario) {
  const ServicosFrota& frota = Origens().Frota();
  if (!frota.CaixaAbertoDoUsuario) return std::nullopt;
  return frota.CaixaAbertoDoUsuario(ctx, usuario);
}

}  // namespace kvt::finance

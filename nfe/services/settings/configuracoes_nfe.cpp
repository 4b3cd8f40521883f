/*
 * Ties the four settings groups together: the first three share one facade pointer, and all four
 * are saved and loaded in the same order.
 */
#include "nfe/services/settings/configuracoes_nfe.h"

#include "core/context/request_context.h"

namespace kvt::nfe {

// The model-name callback captures `this`, so it follows later changes of model; a copied object
// would still ask the original, hence the deleted copy operations.
TConfiguracoesNFe::TConfiguracoesNFe(TDFeSSL* ssl, std::filesystem::path pastaBase,
                                     std::function<std::string()> cnpjCertificado,
                                     std::function<core::DateTime()> relogio)
    : geral_(ssl),
      webServices_(ssl),
      certificados_(ssl),
      arquivos_(std::move(pastaBase), FontesArquivos{[this] { return NomeModeloDFe(); }, std::move(cnpjCertificado),
                                                     relogio ? std::move(relogio) : core::AgoraLocal}) {}

std::string TConfiguracoesNFe::NomeModeloDFe() const { return ModeloDFToPrefixo(geral_.ModeloDF()); }

void TConfiguracoesNFe::GravarIni(TIniMemoria& ini) const {
  geral_.GravarIni(ini, sessaoIni_);
  webServices_.GravarIni(ini, sessaoIni_);
  certificados_.GravarIni(ini);
  arquivos_.GravarIni(ini, sessaoIni_);
}

void TConfiguracoesNFe::LerIni(const TIniMemoria& ini) {
  geral_.LerIni(ini, sessaoIni_);
  webServices_.LerIni(ini, sessaoIni_);
  certificados_.LerIni(ini);
  arquivos_.LerIni(ini, sessaoIni_);
}

}  // namespace kvt::nfe

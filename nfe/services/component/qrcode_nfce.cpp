#include "nfe/services/component/qrcode_nfce.h"

#include "nfe/model/fiscal/excecoes_dfe.h"

namespace kvt::nfe {

std::string GetURLConsultaNFCe(TKVTDFe&, int, TnfeTipoAmbiente, double) {
  throw EKVTNFeException("GetURLConsultaNFCe: em construção");
}

std::string GetURLQRCode(TKVTDFe&, int, TnfeTipoAmbiente, const std::string&, const std::string&,
                         const core::DateTime&, core::Currency, core::Currency, const std::string&, double) {
  throw EKVTNFeException("GetURLQRCode: em construção");
}

std::string GerarChaveContingencia(const TNFe&) { throw EKVTNFeException("GerarChaveContingencia: em construção"); }

}  // namespace kvt::nfe

/*
 * Carries out one CSC operation: the public fields are copied into a request message, the
 * service's answer is parsed into FretAdmCSCNFCe, and its status decides success. The caller sets
 * the fields before the call and reads retAdmCSCNFCe() afterwards.
 */
#include "nfe/services/calls/administrar_csc.h"

#include "core/text/format.h"
#include "nfe/services/component/kvt_dfe.h"
#include "nfe/services/transport/transporte_https.h"

namespace kvt::nfe {

// The qualified name fixes which Clear runs, since virtual dispatch does not reach a derived class
// during construction.
TAdministrarCSCNFCe::TAdministrarCSCNFCe(TKVTDFe& AOwner) : TNFeServicoAvulso(AOwner) { TAdministrarCSCNFCe::Clear(); }

void TAdministrarCSCNFCe::Clear() {
  // No request or answer file: both may carry the codes.
  Perfil(stAdmCSCNFCe, LayAdministrarCSCNFCe, "", "");
  // Replacing the object drops the previous answer; a reference taken earlier from retAdmCSCNFCe()
  // dangles from here on. The request fields keep their values.
  FretAdmCSCNFCe = std::make_unique<TRetAdmCSCNFCe>();
}

void TAdministrarCSCNFCe::DefinirServicoEAction() { DefinirServico("CscNFCe", "/admCscNFCe"); }

void TAdministrarCSCNFCe::DefinirDadosMsg() {
  TAdmCSCNFCe pedido;
  pedido.tpAmb = FPConfiguracoesNFe.WebServices().Ambiente();
  pedido.raizCNPJ = RaizCNPJ;
  pedido.indOP = indOP;
  pedido.idCsc = idCsc;
  pedido.codigoCsc = codigoCsc;
  FPDadosMsg = Gerar(pedido, "admCscNFCe");
}

bool TAdministrarCSCNFCe::TratarResposta() {
  FPRetWS = PrimeiraResposta({"cscNFCeResult", "nfeResultMsg"});
  // The frame's own message would quote the whole answer, codes included.
  if (FPRetWS.empty()) throw EKVTDFeResultadoIncerto("Erro ao obter resposta do webservice.");
  TRetAdmCSCNFCe& r = *FretAdmCSCNFCe;
  r.Leitor.SetArquivo(FPRetWS);
  LerResposta(r, r.LerXml());
  FPMsg = r.xMotivo;
  // Statuses 150 to 153, both included, count as success; for others xMotivo is still kept in
  // FPMsg.
  return r.cStat >= 150 && r.cStat <= 153;
}

std::string TAdministrarCSCNFCe::MontarMsgLog() {
  const TRetAdmCSCNFCe& r = *FretAdmCSCNFCe;
  return core::Format("Versão Layout: %s \r\nAmbiente: %s \r\nStatus Código: %s \r\nStatus Descrição: %s \r\n",
                      r.versao, TipoAmbienteToStr(r.tpAmb), std::to_string(r.cStat), r.xMotivo);
}

std::string TAdministrarCSCNFCe::MontarMsgErro(const std::exception& /*E*/) {
  return "WebService Administrar CSC da NFC-e:\r\n- Inativo ou Inoperante tente novamente.";
}

}  // namespace kvt::nfe

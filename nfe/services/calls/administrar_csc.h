#pragma once
// The administration of the NFC-e security code (CSC) of a CNPJ root:
// query, creation of a new code, revocation of one. The codes are secrets:
// they travel in the request and the answer only, and neither the log nor
// any request or answer file ever holds them.

#include <memory>
#include <string>

#include "nfe/services/calls/servico_avulso.h"
#include "nfe/services/messages/destinadas_download_csc.h"

namespace kvt::nfe {

class TAdministrarCSCNFCe : public TNFeServicoAvulso {
 public:
  explicit TAdministrarCSCNFCe(TKVTDFe& AOwner);

  void Clear() override;

  std::string RaizCNPJ;
  TnfeIndOperacao indOP = ioConsultaCSC;
  int idCsc = 0;
  std::string codigoCsc;  // the code to revoke

  const TRetAdmCSCNFCe& retAdmCSCNFCe() const { return *FretAdmCSCNFCe; }

 protected:
  std::string NomeClasse() const override { return "TAdministrarCSCNFCe"; }
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string MontarMsgLog() override;
  std::string MontarMsgErro(const std::exception& E) override;

 private:
  std::unique_ptr<TRetAdmCSCNFCe> FretAdmCSCNFCe = std::make_unique<TRetAdmCSCNFCe>();
};

}  // namespace kvt::nfe

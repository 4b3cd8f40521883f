#pragma once
// Two national services the authorities have withdrawn, kept for the
// environments that still answer them: the notes addressed to a company
// (consNFeDest) and the download of complete authorised notes by key
// (downloadNFe). No request of the server reaches them. A downloaded note
// is written only when the settings save files, and only under its
// 44-digit key; any other key is left out and logged.

#include <memory>
#include <string>
#include <vector>

#include "nfe/services/calls/servico_avulso.h"
#include "nfe/services/messages/destinadas_download_csc.h"

namespace kvt::nfe {

class TNFeConsNFeDest : public TNFeServicoAvulso {
 public:
  explicit TNFeConsNFeDest(TKVTDFe& AOwner);

  void Clear() override;

  std::string CNPJ;
  TnfeIndicadorNFe indNFe = inTodas;
  TnfeIndicadorEmissor indEmi = ieTodos;
  std::string ultNSU;

  const TRetConsNFeDest& retConsNFeDest() const { return *FretConsNFeDest; }

 protected:
  std::string NomeClasse() const override { return "TNFeConsNFeDest"; }
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string MontarMsgLog() override;
  std::string MontarMsgErro(const std::exception& E) override;

 private:
  std::unique_ptr<TRetConsNFeDest> FretConsNFeDest = std::make_unique<TRetConsNFeDest>();
};

class TNFeDownloadNFe : public TNFeServicoAvulso {
 public:
  // `ADownload` (CNPJ and keys) stays the caller's.
  TNFeDownloadNFe(TKVTDFe& AOwner, TDownloadNFe& ADownload);

  void Clear() override;

  const TRetDownloadNFe& retDownloadNFe() const { return *FretDownloadNFe; }
  // The files written by the last call.
  const std::vector<std::string>& ArquivosGravados() const { return FArquivosGravados; }

 protected:
  std::string NomeClasse() const override { return "TNFeDownloadNFe"; }
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string MontarMsgLog() override;
  std::string MontarMsgErro(const std::exception& E) override;

 private:
  TDownloadNFe& FDownload;
  std::vector<std::string> FArquivosGravados;
  std::unique_ptr<TRetDownloadNFe> FretDownloadNFe = std::make_unique<TRetDownloadNFe>();
};

}  // namespace kvt::nfe

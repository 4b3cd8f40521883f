#pragma once
// The national distribution of the documents a company or person takes
// part in: from the last NSU received, one NSU, or one access key. Each
// document of the answer is listed by its file name and, when the settings
// save files, written under the download or event folder. A document whose
// key or id could not name a file safely is left out and logged; an answer
// whose documents do not decompress, or decompress past the limits, is an
// error and nothing of it is written.

#include <memory>
#include <string>
#include <vector>

#include "nfe/services/calls/servico_avulso.h"
#include "nfe/services/messages/distribuicao.h"

namespace kvt::nfe {

class TDistribuicaoDFe : public TNFeServicoAvulso {
 public:
  explicit TDistribuicaoDFe(TKVTDFe& AOwner);

  void Clear() override;

  int cUFAutor = 0;
  std::string CNPJCPF;
  // NSUs as digit strings, up to 15 digits.
  std::string ultNSU;
  std::string NSU;
  std::string chNFe;

  // The last document's file name.
  const std::string& NomeArq() const { return FNomeArq; }
  const std::vector<std::string>& ListaArqs() const { return FListaArqs; }
  const TRetDistDFeInt& retDistDFeInt() const { return *FretDistDFeInt; }

 protected:
  std::string NomeClasse() const override { return "TDistribuicaoDFe"; }
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string MontarMsgLog() override;
  std::string MontarMsgErro(const std::exception& E) override;

 private:
  void GuardarDocumento(const nfeRetDistDFeInt::TdocZipCollectionItem& item);

  std::string FNomeArq;
  std::vector<std::string> FListaArqs;
  std::unique_ptr<TRetDistDFeInt> FretDistDFeInt = std::make_unique<TRetDistDFeInt>();
};

}  // namespace kvt::nfe

#pragma once
// The base of DANFE printers: the printing settings and formatting rules
// every printer shares, and the two-way link with an NF-e component. This
// system has no printer: every print operation of the base fails.

#include <string>

#include "nfe/model/codes/documento.h"
#include "nfe/model/document/nfe.h"

namespace kvt::nfe {

class TKVTDFe;

class TKVTNFeDANFEClass {
 public:
  TKVTNFeDANFEClass() = default;
  virtual ~TKVTNFeDANFEClass();
  TKVTNFeDANFEClass(const TKVTNFeDANFEClass&) = delete;
  TKVTNFeDANFEClass& operator=(const TKVTNFeDANFEClass&) = delete;

  virtual std::string ClassName() const { return "TKVTNFeDANFEClass"; }

  // The linked component; null when none.
  TKVTDFe* KVTNFe() const { return kvtNFe_; }

  TnfeTipoImpressao TipoDANFE() const { return tipoDANFE_; }
  void SetTipoDANFE(TnfeTipoImpressao v) { tipoDANFE_ = v; }

  // Each prints (or exports) `NFE`, or every note of the linked component
  // when null.
  virtual void ImprimirDANFE(const TNFe* NFE = nullptr);
  virtual void ImprimirDANFECancelado(const TNFe* NFE = nullptr);
  virtual void ImprimirDANFEResumido(const TNFe* NFE = nullptr);
  virtual void ImprimirDANFEPDF(const TNFe* NFE = nullptr);
  virtual void ImprimirDANFEResumidoPDF(const TNFe* NFE = nullptr);
  virtual void ImprimirEVENTO(const TNFe* NFE = nullptr);
  virtual void ImprimirEVENTOPDF(const TNFe* NFE = nullptr);
  virtual void ImprimirINUTILIZACAO(const TNFe* NFE = nullptr);
  virtual void ImprimirINUTILIZACAOPDF(const TNFe* NFE = nullptr);

 protected:
  TKVTDFe* kvtNFe_ = nullptr;

 private:
  TnfeTipoImpressao tipoDANFE_ = tiSemGeracao;
};

}  // namespace kvt::nfe

#include "nfe/services/component/danfe_base.h"

#include "nfe/model/fiscal/excecoes_dfe.h"

namespace kvt::nfe {
namespace {

[[noreturn]] void NaoImplementado(const char* operacao, const TKVTNFeDANFEClass& danfe) {
  throw EKVTNFeException(std::string(operacao) + " não implementado em: " + danfe.ClassName());
}

}  // namespace

TKVTNFeDANFEClass::~TKVTNFeDANFEClass() = default;

void TKVTNFeDANFEClass::ImprimirDANFE(const TNFe*) { NaoImplementado("Imprimir", *this); }
void TKVTNFeDANFEClass::ImprimirDANFECancelado(const TNFe*) { NaoImplementado("ImprimirCancelado", *this); }
void TKVTNFeDANFEClass::ImprimirDANFEResumido(const TNFe*) { NaoImplementado("ImprimirResumido", *this); }
void TKVTNFeDANFEClass::ImprimirDANFEPDF(const TNFe*) { NaoImplementado("ImprimirDANFEPDF", *this); }
void TKVTNFeDANFEClass::ImprimirDANFEResumidoPDF(const TNFe*) { NaoImplementado("ImprimirDANFEResumidoPDF", *this); }
void TKVTNFeDANFEClass::ImprimirEVENTO(const TNFe*) { NaoImplementado("ImprimirEVENTO", *this); }
void TKVTNFeDANFEClass::ImprimirEVENTOPDF(const TNFe*) { NaoImplementado("ImprimirEVENTOPDF", *this); }
void TKVTNFeDANFEClass::ImprimirINUTILIZACAO(const TNFe*) { NaoImplementado("ImprimirINUTILIZACAO", *this); }
void TKVTNFeDANFEClass::ImprimirINUTILIZACAOPDF(const TNFe*) { NaoImplementado("ImprimirINUTILIZACAOPDF", *this); }

}  // namespace kvt::nfe

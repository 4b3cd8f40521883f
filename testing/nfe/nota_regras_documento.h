#pragma once
// The access key of a test note, composed again from its fields: a test
// that changes a field the key is made of (date, series, number, emission
// type...) recomposes it so that only the rule it aims at breaks.

#include "nfe/model/document/nfe.h"

namespace kvt::teste {

// infNFe.ID ("NFe" and the 44-digit key with its check digit) and Ide.cDV
// from cUF, dEmi, the emitter's CNPJ/CPF, model, series, number, emission
// type and cNF.
void ComporChaveAcesso(nfe::TNFe& nfe);

}  // namespace kvt::teste

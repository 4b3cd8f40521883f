#pragma once
// TNFe holds one electronic invoice, an NF-e (model 55) or an NFC-e
// (model 65), group by group as the published layout arranges it. It is
// plain data: every group and collection is a value, so copying a note
// copies it whole and the copy shares nothing with the original. The
// model checks and formats nothing; the writer and the reader do.
//
// Fields keep the names of the layout's tags. Amounts, quantities and
// rates are core::Currency (four decimals) unless a field says otherwise;
// a zero core::DateTime means "not set".

#include <string_view>

#include "nfe/model/document/cobranca.h"
#include "nfe/model/document/complementos.h"
#include "nfe/model/document/identificacao.h"
#include "nfe/model/document/item.h"
#include "nfe/model/document/participantes.h"
#include "nfe/model/document/totais.h"
#include "nfe/model/document/transporte.h"
#include "nfe/model/xml/proc_nfe.h"
#include "nfe/model/xml/signature.h"

namespace kvt::nfe {

class TNFe {
 public:
  TInfNFe infNFe;
  TIde Ide;
  TEmit Emit;
  TAvulsa Avulsa;
  TDest Dest;
  TRetirada Retirada;
  TEntrega Entrega;
  TautXMLCollection autXML;
  TDetCollection Det;
  TTotal Total;
  TTransp Transp;
  TCobr Cobr;
  TpagCollection pag;
  TinfIntermed infIntermed;
  TInfAdic InfAdic;
  TExporta exporta;
  TCompra compra;
  TCana cana;
  TinfRespTec infRespTec;
  TinfSolicNFF infSolicNFF;
  TinfNFeSupl infNFeSupl;
  TSignature signature;
  TProcNFe procNFe;

  // Reads an NF-e or an authorised NF-e (nfeProc) into this model through
  // a reader TNFeR; the reader's errors reach the caller.
  void SetXMLString(std::string_view xml);

  // Same content: every group, the four signature values and the protocol
  // fields (not the writers those two blocks carry).
  bool operator==(const TNFe& outra) const;
};

}  // namespace kvt::nfe

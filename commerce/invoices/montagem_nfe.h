#pragma once
// An invoice turned into the NF-e document model: the header row with its
// copied emitter and recipient, its items and the receivables of the sales
// orders behind it. The document is filled here and nowhere else, so that
// transmission and XML generation send the same document for the same row.
//
// What the assembly holds to:
//  - postal and municipality codes are checked first: one that is not a
//    number is refused with a message naming it, before any other read;
//  - enumerated columns out of their enumeration are refused the same way;
//  - the access key's numeric code is left to the writer's draw (the
//    invoice key is never sent as one);
//  - idDest follows the emitter's and the recipient's states (the same,
//    another, abroad), and every item's CFOP must start with the digit of
//    that destination (refused by name before anything is signed);
//  - every total and vNF is the sum of the assembled, rounded items, so
//    that the document always agrees with itself;
//  - payments are shares of vNF in cents, the last taking the remainder, so
//    that they always add up to vNF;
//  - a normal invoice without receivables, and every other purpose, pays
//    "without payment" (the layout needs one payment line).

#include <string>

#include "core/types/date_time.h"
#include "nfe/model/codes/documento.h"

namespace kvt::core {
class RequestContext;
}
namespace kvt::nfe {
class TNFe;
}

namespace kvt::commerce {

class TBD_NotaFiscal;

struct NFeMontada {
  // The instant stamped as emission and leaving; the caller stores it in
  // DDATA_HORA_EMISSAO once the authority authorised the document.
  core::DateTime emissao;
  // The state whose web services take the document: the invoice's TUF.
  std::string ufWebServices;
  // The emission kind of the document (NTIPO_EMISSAO), for the component's
  // settings.
  nfe::TnfeTipoEmissao formaEmissao = nfe::teNormal;
};

// Fills `nfe` (a new document) from the loaded invoice row `nota`, its items
// ("TBD_ItensNotaFiscal.SQLItensNotaFiscal") and its receivables
// ("TBD_NotaFiscal.SQLFinanceiroNF"), read on the request's connection.
// `agora` is the one instant of every date; `baseTeste` makes it a
// homologation document. Stores nothing; raises TExcecoesWebService on bad
// data in the row.
NFeMontada MontarNFe(core::RequestContext& ctx, TBD_NotaFiscal& nota, nfe::TNFe& nfe, core::DateTime agora,
                     bool baseTeste);

}  // namespace kvt::commerce

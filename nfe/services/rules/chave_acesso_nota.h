#pragma once
// Whether a note's access key still says what the note says: the key is
// composed once from the note's fields, and a field changed afterwards
// (number, series, date...) leaves a key that names another document.

#include "nfe/model/document/nfe.h"

namespace kvt::nfe {

// Compares the parts of the key in infNFe.ID (its digits) with Ide.cUF, the
// year (last two digits) and month of Ide.dEmi, the digits of
// Emit.CNPJCPF left-padded with zeros to 14, Ide.modelo, Ide.serie,
// Ide.nNF, the code of Ide.tpEmis and Ide.cNF. True when every part is
// equal; the check digit is left to ValidarChaveAcesso. A field that does
// not fit its place in the key (a negative number, too many digits) never
// matches.
bool ConferirChaveAcesso(const TNFe& NFe);

}  // namespace kvt::nfe

#pragma once
// The NFC-e's QR code and consultation address, and the key printed on a
// paper contingency form.

#include <string>
#include <string_view>

#include "core/money/currency.h"
#include "core/types/date_time.h"
#include "nfe/model/codes/documento.h"
#include "nfe/model/codes/layouts.h"
#include "nfe/model/document/nfe.h"

namespace kvt::nfe {

class TKVTDFe;

// The consultation address of the state `CUF` for the component's QR-code
// version adjusted to the layout `Versao`.
std::string GetURLConsultaNFCe(TKVTDFe& componente, int CUF, TnfeTipoAmbiente TipoAmbiente, double Versao);

// The QR-code text of an NFC-e, with the component's CSC and IdCSC; a
// component without both refuses ("CSC e IdCSC devem ser informados para
// NFC-e"), and an invalid access key is refused before anything is built.
// The code itself never leaves this function but inside the hash.
std::string GetURLQRCode(TKVTDFe& componente, int CUF, TnfeTipoAmbiente TipoAmbiente, const std::string& AChaveNFe,
                         const std::string& Destinatario, const core::DateTime& DataHoraEmissao,
                         core::Currency ValorTotalNF, core::Currency ValorTotalICMS, const std::string& DigestValue,
                         double Versao);

// The 36-digit key of a note issued on the paper contingency form: state,
// emission type, recipient, total in cents, whether ICMS and ST are due,
// day of issue, and a modulus-11 check digit. A total wider than 14 digits
// or a municipality code that is not seven digits raises.
std::string GerarChaveContingencia(const TNFe& FNFe);

// The check digit of the 35 digits of a contingency key; a character that
// is not a digit counts as 0.
int CalcularDigitoChaveContingencia(std::string_view corpo);

}  // namespace kvt::nfe

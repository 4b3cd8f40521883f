#pragma once
// Whether a signature kept in the model still signs the document being
// written: the digest of the canonical infNFe element must equal the
// signature's DigestValue. A note read from a signed document and written
// again unchanged passes; any change to what is signed fails, and the
// signature place is then left for signing.

#include <string_view>

namespace kvt::nfe {

// `nfe` is the text of the NFe element (its infNFe complete); the digest
// algorithm (SHA-1, SHA-256 or SHA-512) follows from the length of
// `digestValue`, Base64. False for a text that does not parse or has no
// infNFe, and for a digest of any other length.
bool AssinaturaConfere(std::string_view nfe, std::string_view digestValue);

}  // namespace kvt::nfe

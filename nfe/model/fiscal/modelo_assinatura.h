#pragma once
// The XML-DSig pieces the signing layer works with as text: whether a
// document already carries a signature, the empty Signature element it
// fills in, and the Id a signature references.

#include <string>
#include <string_view>

#include "nfe/model/codes/enumerado.h"

namespace kvt::nfe {

// Digest algorithms of the signing layer.
#define KVT_SSL_DGST(X) \
  X(dgstMD2) X(dgstMD4) X(dgstMD5) X(dgstRMD160) X(dgstSHA) X(dgstSHA1) X(dgstSHA256) X(dgstSHA512)
KVT_NFE_ENUM(TSSLDgst, KVT_SSL_DGST)

// Whether the text holds a "<signature" start tag in any letter case.
bool DocumentoTemAssinatura(std::string_view xml);

// The empty Signature element, in one line: canonical XML 1.0, the RSA
// signature and digest methods of `digest` (SHA-256 and SHA-512 by their
// own algorithms, every other digest as SHA-1), a Reference to "#" +
// `idReferencia` (an empty URI when the Id is empty) with the enveloped and
// canonical transforms, empty DigestValue and SignatureValue, and an empty
// X509 certificate inside KeyInfo when `comX509`. `atributosExtras` goes
// into the start tag as it is and must be the caller's own literal text.
// The Id is escaped.
std::string MontarModeloAssinatura(std::string_view idReferencia, bool comX509, std::string_view atributosExtras,
                                   TSSLDgst digest);

// The value of the first attribute `nomeAtributo` ("Id" when empty) in
// the text: after `nomeAtributo` + "=", the text between the next two
// double quotes. Empty when the attribute is absent; EKVTDFeException
// "Não encontrei inicio do URI: aspas inicial" or "... aspas final" when a
// quote is missing.
std::string ObterURIReferencia(std::string_view xml, std::string_view nomeAtributo = "Id");

}  // namespace kvt::nfe

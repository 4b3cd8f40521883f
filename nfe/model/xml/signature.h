#pragma once
// TSignature holds the values of the XML-DSig Signature element of a signed
// document (the reference, the digest, the signature value and the signer's
// certificate) and writes that element as text: with the values of an
// existing signature, or with empty values as the template the signing
// layer fills in.

#include <string>
#include <string_view>

#include "nfe/model/xml/gerador.h"

namespace kvt::nfe {

class TLeitor;

class TSignature {
 public:
  // The block's own writer. Callers copy their IdentarXML option into
  // Gerador.Opcoes before GerarXML and append Gerador.ArquivoFormatoXML to
  // their document.
  TGerador Gerador;
  std::string DigestValue;      // Base64 digest of the signed element
  std::string SignatureValue;   // Base64 signature
  std::string X509Certificate;  // the signer's certificate, Base64

  // The Id of the signed element ("NFe" followed by the access key for a
  // note), kept without the "#" of the reference: SetURI drops any leading
  // "#" and GerarXML writes exactly one.
  const std::string& URI() const { return uri_; }
  void SetURI(std::string_view uri);

  void Clear();
  // Copies the four values, not the writer.
  void Assign(const TSignature& origem);

  // Writes the Signature element into Gerador.ArquivoFormatoXML (replacing
  // what was there). True when no value raised an alert in this call.
  bool GerarXML();

  // Reads the four values from the reader's current group: the URI of the
  // first Reference, the first DigestValue, SignatureValue and
  // X509Certificate. Absent values read as empty texts.
  void LerXML(TLeitor& leitor);

 private:
  std::string uri_;
};

}  // namespace kvt::nfe

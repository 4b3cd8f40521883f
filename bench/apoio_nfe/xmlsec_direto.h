#pragma once
// Signing and checking an NFe text with bare xmlsec calls, the reference the
// NF-e benchmarks hold the system's own signing against: parse, signature
// template, sign with the test company's key, write; parse again, verify.

#include <string>

namespace kvt::bench {

// Signs the infNFe of `xml` (an NFe element, with or without an old
// signature) whose Id is `id`; raises when xmlsec fails.
std::string AssinarDireto(const std::string& xml, const std::string& id);
// Whether the signature of a text signed as above verifies with the key.
bool VerificarDireto(const std::string& assinado);

}  // namespace kvt::bench

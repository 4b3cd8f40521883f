#pragma once
// A self-signed certificate for 127.0.0.1 and its key, written as PEM files
// in a temporary folder that goes away with the object. It names 127.0.0.1
// as its subject and alternative name and may sign itself (CA), so a client
// that verifies the peer can trust it as its own authority.

#include <filesystem>

namespace kvt::teste {

struct CertificadoTeste {
  std::filesystem::path pasta, certificado, chave;

  CertificadoTeste();
  ~CertificadoTeste();
  CertificadoTeste(const CertificadoTeste&) = delete;
  CertificadoTeste& operator=(const CertificadoTeste&) = delete;
};

}  // namespace kvt::teste

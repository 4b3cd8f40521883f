#pragma once
// A software token (SoftHSM) of the test program's own, in a temporary
// folder: its configuration (SOFTHSM2_CONF is set for the process before
// any module loads), one token initialised with softhsm2-util, and the
// company certificate of the test PKI on it with its private key, both
// under the same object ID as a smart card holds them. Made when a test
// program first asks for it and removed when the program ends.

#include <filesystem>
#include <string>

namespace kvt::teste {

struct TokenTeste {
  static constexpr const char* kPIN = "1234";
  static constexpr const char* kRotulo = "KVT-TESTE";

  std::filesystem::path pasta;
  std::filesystem::path modulo;  // the PKCS#11 module of the token
  std::string numeroSerie;       // of the certificate on the token

  static const TokenTeste& Obter();
};

}  // namespace kvt::teste

/*
 * Builds one software token per test program and hands out the same one on every request. The
 * steps depend on their order: the folder and configuration come first, then the environment
 * variable that leads SoftHSM to them, then the token, its private key and last the certificate.
 * The command-line tool does the first part of the token work and libp11 the rest, and both use
 * the same PIN and object ID.
 */
#include "testing/token_pkcs11_teste.h"

#include <libp11.h>
#include <openssl/pem.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

#include "testing/pki_teste.h"
#include "testing/processo_teste.h"

namespace kvt::teste {
namespace {

namespace fs = std::filesystem;

constexpr const char* kModuloSoftHSM = "/usr/lib/softhsm/libsofthsm2.so";
constexpr const char* kPINAdministrador = "87654321";
// Must equal the "--id 01" given when the key is imported, since the shared ID is what pairs the
// certificate with its key.
constexpr unsigned char kIdObjeto[] = {0x01};

// Turns a non-zero exit into an exception that carries the program's output. The argument list
// must not be empty, as its first entry names the program.
void Executar(const std::vector<std::string>& argumentos, const fs::path& saida) {
  std::string texto;
  if (ExecutarAteOFim(argumentos, saida, &texto) != 0) {
    throw std::runtime_error("test token: " + argumentos.front() + " failed: " + texto);
  }
}

// The certificate goes on the token through libp11 (softhsm2-util imports
// keys only).
void GravarCertificado(const fs::path& pem) {
  std::unique_ptr<FILE, decltype(&std::fclose)> arquivo(std::fopen(pem.c_str(), "r"), &std::fclose);
  if (!arquivo) throw std::runtime_error("test token: no certificate PEM");
  std::unique_ptr<X509, decltype(&X509_free)> x509(PEM_read_X509(arquivo.get(), nullptr, nullptr, nullptr), &X509_free);
  // From here failures do not throw but leave gravado false, so each level that was reached is
  // released in reverse order before the single throw at the end. An unreadable certificate takes
  // the same path, skipping the module altogether.
  PKCS11_CTX* contexto = PKCS11_CTX_new();
  PKCS11_SLOT* slots = nullptr;
  unsigned int quantidade = 0;
  bool gravado = false;
  if (x509 && PKCS11_CTX_load(contexto, kModuloSoftHSM) == 0) {
    if (PKCS11_enumerate_slots(contexto, &slots, &quantidade) == 0) {
      // The configured folder holds just the token made by CriarToken, so no search by label is
      // needed.
      PKCS11_SLOT* slot = PKCS11_find_token(contexto, slots, quantidade);
      char rotulo[] = "empresa";
      // Storing needs a read-write session (the 1) and a login as the normal user rather than the
      // administrator (the 0). The chain stops at the first call that fails.
      gravado = slot != nullptr && PKCS11_open_session(slot, 1) == 0 && PKCS11_login(slot, 0, TokenTeste::kPIN) == 0 &&
                PKCS11_store_certificate(slot->token, x509.get(), rotulo, const_cast<unsigned char*>(kIdObjeto),
                                         sizeof kIdObjeto, nullptr) == 0;
      PKCS11_release_all_slots(contexto, slots, quantidade);
    }
    PKCS11_CTX_unload(contexto);
  }
  PKCS11_CTX_free(contexto);
  if (!gravado) throw std::runtime_error("test token: storing the certificate failed");
}

TokenTeste CriarToken() {
  const PkiTeste& pki = PkiTeste::Obter();
  TokenTeste token;
  char modelo[] = "/tmp/kvt-token-XXXXXX";
  if (mkdtemp(modelo) == nullptr) throw std::runtime_error("test token: no temporary folder");
  token.pasta = modelo;
  token.modulo = kModuloSoftHSM;
  token.numeroSerie = pki.empresa.numeroSerie;
  fs::create_directories(token.pasta / "tokens");
  const fs::path conf = token.pasta / "softhsm2.conf";
  std::ofstream(conf) << "directories.tokendir = " << (token.pasta / "tokens").string()
                      << "\nobjectstore.backend = file\nlog.level = ERROR\n";
  // The tool and the module both find the token through this variable, so it is set before either
  // is used. setenv copies the text, so conf may go out of scope.
  setenv("SOFTHSM2_CONF", conf.c_str(), 1);
  const fs::path saida = token.pasta / "softhsm2-util.txt";
  Executar({"/usr/bin/softhsm2-util", "--init-token", "--free", "--label", TokenTeste::kRotulo, "--pin",
            TokenTeste::kPIN, "--so-pin", kPINAdministrador},
           saida);
  Executar({"/usr/bin/softhsm2-util", "--import", pki.empresa.chave.string(), "--token", TokenTeste::kRotulo, "--label",
            "empresa", "--id", "01", "--pin", TokenTeste::kPIN},
           saida);
  GravarCertificado(pki.empresa.certificado);
  return token;
}

}  // namespace

const TokenTeste& TokenTeste::Obter() {
  static const std::unique_ptr<TokenTeste> token = [] {
    auto criado = std::make_unique<TokenTeste>(CriarToken());
    // The exit handler cannot capture, hence a static copy of the path. Being constructed before
    // the handler is registered, it is destroyed after the handler has run, whereas the token
    // object, completed later, is already gone by then.
    static const fs::path pasta = criado->pasta;
    std::atexit([] {
      std::error_code erro;
      fs::remove_all(pasta, erro);
    });
    return criado;
  }();
  return *token;
}

}  // namespace kvt::teste

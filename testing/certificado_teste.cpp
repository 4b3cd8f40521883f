/*
 * Builds a P-256 key and a certificate signed with it, writes both as PEM files and frees the
 * OpenSSL objects, leaving only the files for the object's lifetime.
 */
#include "testing/certificado_teste.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <utility>

namespace kvt::teste {

CertificadoTeste::CertificadoTeste() {
  // With the process id, the counter keeps folders apart between programs and between objects of
  // one program.
  static std::atomic<int> n{0};
  pasta = std::filesystem::temp_directory_path() /
          ("kvt-tls-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
  std::filesystem::create_directories(pasta);
  certificado = pasta / "cert.pem";
  chave = pasta / "key.pem";
  EVP_PKEY* k = EVP_EC_gen("P-256");
  X509* x = X509_new();
  // The field counts from zero: 2 means X.509 v3, which extensions require.
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), n);
  // Valid from a minute ago, so a slight clock difference does not matter, until an hour from now.
  X509_gmtime_adj(X509_getm_notBefore(x), -60);
  X509_gmtime_adj(X509_getm_notAfter(x), 3600);
  X509_set_pubkey(x, k);
  X509_NAME* nome = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(x, nome);
  X509V3_CTX v3;
  X509V3_set_ctx_nodb(&v3);
  X509V3_set_ctx(&v3, x, x, nullptr, nullptr, 0);
  for (const auto& [nid, valor] :
       {std::pair{NID_subject_alt_name, "IP:127.0.0.1"}, std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, valor);
    X509_add_ext(x, ext, -1);
    X509_EXTENSION_free(ext);
  }
  // Signed last, because the signature covers every field and extension set above.
  X509_sign(x, k, EVP_sha256());
  FILE* f = std::fopen(certificado.c_str(), "w");
  PEM_write_X509(f, x);
  std::fclose(f);
  f = std::fopen(chave.c_str(), "w");
  PEM_write_PrivateKey(f, k, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(f);
  X509_free(x);
  EVP_PKEY_free(k);
}

CertificadoTeste::~CertificadoTeste() { std::filesystem::remove_all(pasta); }

}  // namespace kvt::teste

/*
 * Issues a set of test certificates with OpenSSL and leaves them as files in a temporary folder.
 * Obter builds the set at its first call and hands the same one to later callers; Criar makes the
 * authorities, then the certificates they sign, and CriarHierarquia adds a three-level chain. Each
 * certificate passes through Emitir, which needs its issuer still in memory, so an authority is
 * released only after the last one it signs. What remains afterwards is the files and the paths to
 * them.
 */
#include "testing/pki_teste.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace kvt::teste {
namespace {

namespace fs = std::filesystem;

// A certificate with its private key, both owned through bare pointers. Copies share them, so
// exactly one copy goes to Liberar.
struct Emissor {
  X509* certificado;
  EVP_PKEY* chave;
};

// What to issue. The name is the base of the file names, and the two times are seconds counted
// from now, negative for the past: -30 * kDia to -kDia is a certificate that expired yesterday.
struct PedidoCertificado {
  const char* nome;
  const char* commonName;
  long serie;
  long inicioSegundos;
  long fimSegundos;
  bool autoridade;
  const char* nomesAlternativos;  // empty: none
  const char* usoChave = nullptr;  // null: the usual signer's (digital signature and non-repudiation, TLS)
};

// Throws instead of asserting, so a failed step stops the building of the set and names itself in
// the message.
void Verificar(bool ok, const char* passo) {
  if (!ok) throw std::runtime_error(std::string("test PKI: ") + passo + " failed");
}

EVP_PKEY* NovaChaveRSA() {
  EVP_PKEY* chave = EVP_RSA_gen(2048);
  Verificar(chave != nullptr, "RSA key");
  return chave;
}

// Builds the extension from OpenSSL's configuration syntax. The context gives it the subject and
// the issuer; "hash" reads the subject's public key, so the key must be set on x before.
void AdicionarExtensao(X509* x, X509* emissor, int nid, const char* valor) {
  X509V3_CTX v3;
  X509V3_set_ctx_nodb(&v3);
  X509V3_set_ctx(&v3, emissor, x, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, valor);
  Verificar(ext != nullptr, valor);
  // Adds a copy, which is why ext is freed here.
  X509_add_ext(x, ext, -1);
  X509_EXTENSION_free(ext);
}

// Upper-case digits padded to whole bytes: 1 gives "01" and 0x4B5654A1 gives "4B5654A1".
std::string Hexadecimal(long serie) {
  char texto[32];
  std::snprintf(texto, sizeof texto, "%lX", serie);
  return std::string(std::strlen(texto) % 2 ? "0" : "") + texto;
}

// Either pointer may be null, and then that part is not written. The key is written without a
// password.
void GravarPEM(const fs::path& arquivo, X509* x, EVP_PKEY* k) {
  FILE* f = std::fopen(arquivo.c_str(), "w");
  Verificar(f != nullptr, "open PEM");
  if (x != nullptr) PEM_write_X509(f, x);
  if (k != nullptr) PEM_write_PrivateKey(f, k, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(f);
}

// Issues one certificate; with no issuer it signs itself.
Emissor Emitir(const fs::path& pasta, const PedidoCertificado& pedido, const Emissor* emissor, CertificadoPki* saida) {
  EVP_PKEY* chave = NovaChaveRSA();
  X509* x = X509_new();
  // The field counts from zero: 2 means X.509 version 3, the one that has extensions.
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), pedido.serie);
  X509_gmtime_adj(X509_getm_notBefore(x), pedido.inicioSegundos);
  X509_gmtime_adj(X509_getm_notAfter(x), pedido.fimSegundos);
  X509_set_pubkey(x, chave);
  X509_NAME* nome = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(nome, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("ICP-Brasil"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(pedido.commonName), -1,
                             -1, 0);
  // With no issuer the certificate is its own, and its subject name has to be complete before it
  // is copied as the issuer name below.
  X509* certificadoEmissor = emissor != nullptr ? emissor->certificado : x;
  X509_set_issuer_name(x, X509_get_subject_name(certificadoEmissor));
  AdicionarExtensao(x, certificadoEmissor, NID_basic_constraints, pedido.autoridade ? "critical,CA:TRUE" : "CA:FALSE");
  AdicionarExtensao(x, certificadoEmissor, NID_subject_key_identifier, "hash");
  if (*pedido.nomesAlternativos) AdicionarExtensao(x, certificadoEmissor, NID_subject_alt_name, pedido.nomesAlternativos);
  if (!pedido.autoridade) {
    if (pedido.usoChave != nullptr) {
      // A certificate made for a TLS server only.
      AdicionarExtensao(x, certificadoEmissor, NID_key_usage, pedido.usoChave);
      AdicionarExtensao(x, certificadoEmissor, NID_ext_key_usage, "serverAuth");
    } else {
      AdicionarExtensao(x, certificadoEmissor, NID_key_usage, "critical,digitalSignature,keyEncipherment,nonRepudiation");
      AdicionarExtensao(x, certificadoEmissor, NID_ext_key_usage, "clientAuth,serverAuth");
    }
  }
  // Signing comes last because the signature covers the names, dates and extensions set above.
  Verificar(X509_sign(x, emissor != nullptr ? emissor->chave : chave, EVP_sha256()) > 0, "sign");

  const fs::path base = pasta / pedido.nome;
  // Authorities pass null: only their certificate reaches the disk, and their key lives in the
  // returned Emissor.
  if (saida != nullptr) {
    saida->certificado = base.string() + ".pem";
    saida->chave = base.string() + ".key";
    saida->pfx = base.string() + ".pfx";
    saida->numeroSerie = Hexadecimal(pedido.serie);
    saida->subject = std::string("CN=") + pedido.commonName;
    GravarPEM(saida->certificado, x, nullptr);
    GravarPEM(saida->chave, nullptr, chave);
    STACK_OF(X509)* cadeia = sk_X509_new_null();
    // The stack takes the pointer without a new reference, so the call below frees the stack alone
    // and the issuer's certificate stays with its owner.
    if (emissor != nullptr) sk_X509_push(cadeia, emissor->certificado);
    PKCS12* p12 = PKCS12_create(PkiTeste::kSenhaPFX, pedido.commonName, chave, x, cadeia, 0, 0, 0, 0, 0);
    sk_X509_free(cadeia);
    Verificar(p12 != nullptr, "PKCS#12");
    FILE* f = std::fopen(saida->pfx.c_str(), "wb");
    Verificar(f != nullptr, "open PKCS#12");
    i2d_PKCS12_fp(f, p12);
    std::fclose(f);
    PKCS12_free(p12);
  } else {
    GravarPEM(base.string() + ".pem", x, nullptr);
  }
  // Ownership of both passes to the caller, who ends it with Liberar.
  return {x, chave};
}

void Liberar(Emissor e) {
  X509_free(e.certificado);
  EVP_PKEY_free(e.chave);
}

// Seconds in a day, 86400. The longest span used, 3650 days, is 315360000 seconds, which fits even
// a 32-bit long.
constexpr long kDia = 24 * 3600;
// The CNPJ in the ICP-Brasil field of the subject's alternative names.
constexpr const char* kNomesEmpresa = "otherName:2.16.76.1.3.3;OCTETSTRING:12345678000195";
constexpr const char* kNomesOutraEmpresa = "otherName:2.16.76.1.3.3;OCTETSTRING:99999999000191";
constexpr const char* kNomesFornecedor = "otherName:2.16.76.1.3.3;OCTETSTRING:11222333000181";
// Shares the first eight digits, 11222333, with kNomesFornecedor: the same company, with branch
// 0002 in place of 0001.
constexpr const char* kNomesFilialFornecedor = "otherName:2.16.76.1.3.3;OCTETSTRING:11222333000262";

// Binary mode keeps the bytes of a PFX unchanged; the same reading serves to join PEM files.
std::string LerTexto(const fs::path& arquivo) {
  std::ifstream in(arquivo, std::ios::binary);
  std::ostringstream dados;
  dados << in.rdbuf();
  return dados.str();
}

void GravarTexto(const fs::path& arquivo, const std::string& texto) {
  std::ofstream out(arquivo, std::ios::binary);
  out << texto;
}

// The three levels real e-CNPJ certificates come from: a root, an
// authority under it and the issuing authority under that one, with the
// signers the supplier-note tests need; the bundle as the issuer publishes
// it (roots and intermediates, the two-level tests' root beside) and the
// roots alone.
void CriarHierarquia(PkiTeste& pki) {
  // Issued from the top down, each level signing the next. The validity periods nest as well:
  // 3650, 3000 and 2500 days to either side of now.
  const Emissor raiz =
      Emitir(pki.pasta, {"h-raiz", "AC RAIZ TESTE KVT v5", 0x50, -3650 * kDia, 3650 * kDia, true, ""}, nullptr, nullptr);
  const Emissor intermediaria = Emitir(
      pki.pasta, {"h-intermediaria", "AC SECRETARIA TESTE KVT v4", 0x51, -3000 * kDia, 3000 * kDia, true, ""}, &raiz,
      nullptr);
  const Emissor emissora = Emitir(
      pki.pasta, {"h-emissora", "AC EMISSORA TESTE RFB G4", 0x52, -2500 * kDia, 2500 * kDia, true, ""}, &intermediaria,
      nullptr);
  const PedidoCertificado folhas[] = {
      {"h-fornecedor", "FORNECEDOR TESTE:11222333000181", 0x4B5654D1, -kDia, 365 * kDia, false, kNomesFornecedor},
      {"h-fornecedor-vencido", "FORNECEDOR TESTE:11222333000181", 0x4B5654D2, -730 * kDia, -365 * kDia, false,
       kNomesFornecedor},
      {"h-fornecedor-tls", "FORNECEDOR TESTE:11222333000181", 0x4B5654D3, -kDia, 365 * kDia, false, kNomesFornecedor,
       "critical,keyEncipherment"},
      {"h-filial-fornecedor", "FORNECEDOR TESTE FILIAL:11222333000262", 0x4B5654D4, -kDia, 365 * kDia, false,
       kNomesFilialFornecedor},
      {"h-outra-empresa", "OUTRA EMPRESA:99999999000191", 0x4B5654D5, -kDia, 365 * kDia, false, kNomesOutraEmpresa},
  };
  // Matched with folhas by position alone: a certificate added to one list needs its place in the
  // other.
  CertificadoPki* saidas[] = {&pki.hierarquia.fornecedor, &pki.hierarquia.fornecedorVencido,
                              &pki.hierarquia.fornecedorTLS, &pki.hierarquia.filialFornecedor,
                              &pki.hierarquia.outraEmpresa};
  // Releasing the result at once loses nothing, as certificate, key and PFX are already on disk.
  for (std::size_t i = 0; i < std::size(folhas); ++i) Liberar(Emitir(pki.pasta, folhas[i], &emissora, saidas[i]));
  pki.hierarquia.publicada = pki.pasta / "hierarquia.pem";
  // PEM blocks end in a line break, so the files can be joined as they are. The path in
  // pki.autoridade must be set and its file written before this.
  GravarTexto(pki.hierarquia.publicada, LerTexto(pki.pasta / "h-raiz.pem") + LerTexto(pki.pasta / "h-intermediaria.pem") +
                                            LerTexto(pki.pasta / "h-emissora.pem") + LerTexto(pki.autoridade));
  pki.hierarquia.raizes = pki.pasta / "raizes.pem";
  GravarTexto(pki.hierarquia.raizes, LerTexto(pki.pasta / "h-raiz.pem") + LerTexto(pki.autoridade));
  Liberar(emissora);
  Liberar(intermediaria);
  Liberar(raiz);
}

PkiTeste Criar() {
  PkiTeste pki;
  char modelo[] = "/tmp/kvt-pki-XXXXXX";
  Verificar(::mkdtemp(modelo) != nullptr, "temporary folder");
  pki.pasta = modelo;
  const Emissor ac = Emitir(pki.pasta, {"ac", "AC TESTE KVT", 1, -kDia, 3650 * kDia, true, ""}, nullptr, nullptr);
  const Emissor estranha =
      Emitir(pki.pasta, {"ac-estranha", "AC ESTRANHA", 2, -kDia, 3650 * kDia, true, ""}, nullptr, nullptr);
  // The names Emitir gave the files above: folder, request name and ".pem".
  pki.autoridade = pki.pasta / "ac.pem";
  pki.autoridadeEstranha = pki.pasta / "ac-estranha.pem";
  const PedidoCertificado pedidos[] = {
      {"servidor", "127.0.0.1", 0x10, -kDia, 365 * kDia, false, "IP:127.0.0.1"},
      {"empresa", "EMPRESA TESTE:12345678000195", 0x4B5654A1, -kDia, 365 * kDia, false, kNomesEmpresa},
      {"expirada", "EMPRESA TESTE:12345678000195", 0x4B5654A2, -30 * kDia, -kDia, false, kNomesEmpresa},
      {"renovada", "EMPRESA TESTE:12345678000195", 0x4B5654A3, -kDia, 365 * kDia, false, kNomesEmpresa},
      {"outra-empresa", "OUTRA EMPRESA:99999999000191", 0x4B5654B1, -kDia, 365 * kDia, false, kNomesOutraEmpresa},
      {"fornecedor", "FORNECEDOR TESTE:11222333000181", 0x4B5654C1, -kDia, 365 * kDia, false, kNomesFornecedor},
      {"filial-fornecedor", "FORNECEDOR TESTE FILIAL:11222333000262", 0x4B5654C2, -kDia, 365 * kDia, false,
       kNomesFilialFornecedor},
      {"produtor", "JOSE DA SILVA:12345678909", 0x4B5654C3, -kDia, 365 * kDia, false, ""},
  };
  // In the order of pedidos, since the loop below pairs the two lists by index.
  CertificadoPki* saidas[] = {&pki.servidor,   &pki.empresa,          &pki.expirada, &pki.renovada, &pki.outraEmpresa,
                              &pki.fornecedor, &pki.filialFornecedor, &pki.produtor};
  for (std::size_t i = 0; i < std::size(pedidos); ++i) Liberar(Emitir(pki.pasta, pedidos[i], &ac, saidas[i]));
  // Same name and address as the "servidor" certificate, so what sets it apart is the authority
  // that signed it; the client below mirrors "empresa" in the same way.
  Liberar(Emitir(pki.pasta, {"servidor-estranho", "127.0.0.1", 0x20, -kDia, 365 * kDia, false, "IP:127.0.0.1"},
                 &estranha, &pki.servidorEstranho));
  Liberar(Emitir(pki.pasta, {"cliente-estranho", "EMPRESA TESTE:12345678000195", 0x21, -kDia, 365 * kDia, false,
                             kNomesEmpresa},
                 &estranha, &pki.clienteEstranho));
  // Null issuer: it signs itself, without being an authority.
  Liberar(Emitir(pki.pasta,
                 {"propria", "QUALQUER UM:99999999000191", 0x30, -kDia, 365 * kDia, false, kNomesOutraEmpresa}, nullptr,
                 &pki.propria));
  Liberar(ac);
  Liberar(estranha);
  CriarHierarquia(pki);
  return pki;
}

}  // namespace

std::string CertificadoPki::DadosPFX() const { return LerTexto(pfx); }

const PkiTeste& PkiTeste::Obter() {
  // A local static is built once even when threads race for it; if Criar throws, the next call
  // tries again.
  static const std::unique_ptr<PkiTeste> pki = [] {
    auto criada = std::make_unique<PkiTeste>(Criar());
    // The exit handler cannot capture, so it needs a static path. The copy also outlives the set:
    // exit runs in reverse order, destroying pki first, then calling the handler, then destroying
    // this path, which was built before the handler was registered.
    static const fs::path pasta = criada->pasta;
    std::atexit([] {
      std::error_code erro;
      fs::remove_all(pasta, erro);
    });
    return criada;
  }();
  return *pki;
}

}  // namespace kvt::teste

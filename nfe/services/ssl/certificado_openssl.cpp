/*
 * Turns PKCS#12 bytes, a PKCS#12 file or a token's ready handles into one object owning
 * certificate, key and chain, and reads a certificate's fields into plain data. The file path
 * reads everything into memory and joins the bytes path. Reading the data formats names, serial,
 * dates and digest as text, and takes the taxpayer number from the subject first, then from an
 * alternative-name entry. The final check compares that number with a document's. OpenSSL objects
 * sit in owning pointers, so the exceptions thrown on the way release them.
 */
#include "nfe/services/ssl/certificado_openssl.h"

#include <openssl/bio.h>
#include <openssl/pkcs12.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <fstream>
#include <sstream>

#include "core/mail/mensagem_mime.h"
#include "core/text/ascii.h"
#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/model/validators/validators.h"
#include "nfe/services/ssl/hexadecimal.h"

namespace kvt::nfe {
namespace {

struct LiberarPKCS12 {
  void operator()(PKCS12* p) const { PKCS12_free(p); }
};
struct LiberarBIO {
  void operator()(BIO* b) const { BIO_free(b); }
};
struct LiberarNomes {
  void operator()(GENERAL_NAMES* n) const { GENERAL_NAMES_free(n); }
};

constexpr std::string_view kOidCNPJ = "2.16.76.1.3.3";

std::string HexadecimalDe(const unsigned char* dados, std::size_t tamanho) {
  return Hexadecimal(std::string_view(reinterpret_cast<const char*>(dados), tamanho));
}

// One line in the order of RFC 2253 ("CN=...,O=..."), UTF-8 kept as it is.
std::string NomeEmLinha(const X509_NAME* nome) {
  std::unique_ptr<BIO, LiberarBIO> bio(BIO_new(BIO_s_mem()));
  // Clearing the ESC_MSB flag keeps accented UTF-8 letters as bytes; with it set, each byte above
  // 127 would come out as a backslash and hex digits.
  X509_NAME_print_ex(bio.get(), nome, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
  char* dados = nullptr;
  // The memory still belongs to the BIO and has no end mark, so the text is copied by length
  // before the BIO goes.
  const long tamanho = BIO_get_mem_data(bio.get(), &dados);
  return std::string(dados, static_cast<std::size_t>(tamanho));
}

core::DateTime MomentoASN1(const ASN1_TIME* momento) {
  std::tm tm{};
  // An unreadable time gives a default DateTime, not an exception. Below, tm counts years from
  // 1900 and months from 0, so 125 and 0 mean January 2025.
  if (ASN1_TIME_to_tm(momento, &tm) != 1) return {};
  return core::DateTime::FromParts({tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday}, {tm.tm_hour, tm.tm_min, tm.tm_sec});
}

std::string Digitos(std::string_view texto) {
  std::string digitos;
  for (const char c : texto) {
    if (c >= '0' && c <= '9') digitos += c;
  }
  return digitos;
}

std::string LerArquivo(const std::filesystem::path& arquivo) {
  std::ifstream in(arquivo, std::ios::binary);
  if (!in) throw EKVTDFeException("Arquivo do Certificado Digital não encontrado: " + arquivo.string());
  std::ostringstream dados;
  dados << in.rdbuf();
  return dados.str();
}

}  // namespace

TCertificadoOpenSSL TCertificadoOpenSSL::DoPKCS12(std::string_view dados, const TSenhaProtegida& senha) {
  // d2i_PKCS12 moves the pointer it is given past what it parsed, hence a separate variable.
  const auto* inicio = reinterpret_cast<const unsigned char*>(dados.data());
  std::unique_ptr<PKCS12, LiberarPKCS12> p12(d2i_PKCS12(nullptr, &inicio, static_cast<long>(dados.size())));
  if (!p12) throw EKVTDFeException("Arquivo PKCS#12 do Certificado Digital inválido");
  // The password travels only inside this call: a copy with its end mark.
  std::string senhaTexto(senha.Valor());
  // Checking the MAC before parsing is what lets a wrong password be told apart from a damaged
  // container. The -1 makes OpenSSL measure the password up to its end mark.
  const bool senhaConfere = PKCS12_verify_mac(p12.get(), senhaTexto.c_str(), -1) == 1;
  EVP_PKEY* chave = nullptr;
  X509* certificado = nullptr;
  STACK_OF(X509)* cadeia = nullptr;
  const bool aberto = senhaConfere && PKCS12_parse(p12.get(), senhaTexto.c_str(), &chave, &certificado, &cadeia) == 1;
  // The copy is wiped before either throw below, so the failure paths clear it too.
  OPENSSL_cleanse(senhaTexto.data(), senhaTexto.size());
  if (!senhaConfere) throw EKVTDFeException("Senha do Certificado Digital inválida");
  if (!aberto) throw EKVTDFeException("Arquivo PKCS#12 do Certificado Digital inválido");
  TCertificadoOpenSSL resultado;
  // Ownership is taken before the two checks that follow; a container with a certificate but no
  // key then throws without leaking the certificate.
  resultado.chave_.reset(chave);
  resultado.certificado_.reset(certificado);
  resultado.cadeia_.reset(cadeia);
  if (!resultado.certificado_) throw EKVTDFeException("Certificado Digital não encontrado!");
  if (!resultado.chave_) throw EKVTDFeExceptionNoPrivateKey("Certificado Digital sem chave privada");
  return resultado;
}

TCertificadoOpenSSL TCertificadoOpenSSL::DoArquivoPKCS12(const std::filesystem::path& arquivo,
                                                         const TSenhaProtegida& senha) {
  return DoPKCS12(LerArquivo(arquivo), senha);
}

TCertificadoOpenSSL TCertificadoOpenSSL::DoToken(X509Ptr certificado, ChavePtr chave, std::shared_ptr<void> dono) {
  TCertificadoOpenSSL resultado;
  resultado.dono_ = std::move(dono);
  resultado.tipo_ = tpcA3;
  resultado.certificado_ = std::move(certificado);
  resultado.chave_ = std::move(chave);
  return resultado;
}

TDadosCertificado TCertificadoOpenSSL::Dados() const {
  // The reader leaves the type unknown because a certificate alone does not tell where its key
  // lives; only this object knows.
  TDadosCertificado dados = LerDadosCertificado(certificado_.get());
  dados.Tipo = tipo_;
  return dados;
}

std::string NormalizarNumeroSerie(std::string_view numeroSerie) {
  std::string serie;
  for (const char c : numeroSerie) {
    // The cast matters where char is signed: bytes above 127 would compare as negative and be
    // dropped as blanks. " 0a 1f" becomes "0A1F".
    if (static_cast<unsigned char>(c) > ' ') serie += core::UpperAscii(c);
  }
  return serie;
}

TDadosCertificado LerDadosCertificado(X509* certificado) {
  TDadosCertificado dados;
  const ASN1_INTEGER* serie = X509_get0_serialNumber(certificado);
  // These are the magnitude bytes, most significant first; an ASN1_INTEGER keeps its sign in the
  // type field, not here.
  dados.NumeroSerie = HexadecimalDe(serie->data, static_cast<std::size_t>(serie->length));
  dados.SetSubjectName(NomeEmLinha(X509_get_subject_name(certificado)));
  dados.SetIssuerName(NomeEmLinha(X509_get_issuer_name(certificado)));
  // Must follow SetSubjectName, which fills the CNPJ from the subject; the extension is consulted
  // only if that found no valid number.
  if (dados.CNPJ().empty()) dados.SetCNPJ(CNPJDoCampoICPBrasil(certificado));
  dados.DataInicio = MomentoASN1(X509_get0_notBefore(certificado));
  dados.DataVenc = MomentoASN1(X509_get0_notAfter(certificado));
  unsigned char sha1[EVP_MAX_MD_SIZE];
  unsigned int tamanho = 0;
  X509_digest(certificado, EVP_sha1(), sha1, &tamanho);
  dados.ThumbPrint = HexadecimalDe(sha1, tamanho);
  unsigned char* der = nullptr;
  // Given a null pointer, i2d_X509 allocates the buffer itself, so it has to be released with
  // OPENSSL_free once encoded.
  const int tamanhoDer = i2d_X509(certificado, &der);
  if (tamanhoDer > 0) {
    dados.DERBase64 =
        core::Base64(std::string_view(reinterpret_cast<const char*>(der), static_cast<std::size_t>(tamanhoDer)));
    OPENSSL_free(der);
  }
  return dados;
}

std::string CNPJDoCampoICPBrasil(X509* certificado) {
  std::unique_ptr<GENERAL_NAMES, LiberarNomes> nomes(
      static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(certificado, NID_subject_alt_name, nullptr, nullptr)));
  if (!nomes) return {};
  for (int i = 0; i < sk_GENERAL_NAME_num(nomes.get()); ++i) {
    const GENERAL_NAME* nome = sk_GENERAL_NAME_value(nomes.get(), i);
    if (nome->type != GEN_OTHERNAME) continue;
    char oid[64];
    // The last argument forces the dotted numeric form, which is what kOidCNPJ is compared with,
    // even if OpenSSL knows a name for the identifier.
    OBJ_obj2txt(oid, sizeof oid, nome->d.otherName->type_id, 1);
    if (kOidCNPJ != oid) continue;
    const ASN1_TYPE* valor = nome->d.otherName->value;
    // Authorities write the field as an octet string or as text.
    if (valor->type != V_ASN1_OCTET_STRING && valor->type != V_ASN1_UTF8STRING &&
        valor->type != V_ASN1_PRINTABLESTRING && valor->type != V_ASN1_IA5STRING) {
      continue;
    }
    const ASN1_STRING* texto = valor->value.asn1_string;
    const std::string digitos =
        Digitos(std::string_view(reinterpret_cast<const char*>(texto->data), static_cast<std::size_t>(texto->length)));
    // The first entry with this identifier and a readable type decides: if its digits fail
    // validation the result is empty and later entries are not tried.
    return ValidarCNPJCPF(digitos) ? digitos : std::string{};
  }
  return {};
}

void ValidarCNPJCertificado(std::string_view documento, std::string_view documentoCertificado) {
  const std::string doc = Digitos(documento);
  const std::string cert = Digitos(documentoCertificado);
  // Eleven digits after stripping punctuation mean a CPF, which must match in full. Other lengths
  // go on to the CNPJ rules, where ValidarCNPJ rejects what is malformed.
  if (doc.size() == 11) {
    if (cert != doc) throw EKVTDFeException("O CPF do Documento é diferente do CPF do Certificado Digital");
    return;
  }
  if (cert.size() != 14) throw EKVTDFeException("Não foi possível obter o CNPJ do Certificado Digital");
  if (!ValidarCNPJ(doc)) throw EKVTDFeException("Erro CNPJ Documento: CNPJ inválido: " + std::string(documento));
  // 12345678000195 and 12345678000276 share the root 12345678, so a branch's document passes with
  // the head office's certificate.
  if (doc.substr(0, 8) != cert.substr(0, 8)) {
    throw EKVTDFeException("O CNPJ do Documento é diferente do CNPJ do Certificado Digital");
  }
}

}  // namespace kvt::nfe

#pragma once
// The provider choices of the signing and sending facade. On this server
// each kind has one provider (OpenSSL for certificates and crypto, libcurl
// for HTTPS, xmlsec for signatures): every choice other than the "none" one
// selects it, and the values survive only because clients and settings
// files store their ordinals.

#include "nfe/model/codes/enumerado.h"

namespace kvt::nfe {

#define KVT_SSL_CRYPT_LIB(X) X(cryNone) X(cryOpenSSL) X(cryCapicom) X(cryWinCrypt)
KVT_NFE_ENUM(TSSLCryptLib, KVT_SSL_CRYPT_LIB)
#define KVT_SSL_HTTP_LIB(X) X(httpNone) X(httpWinINet) X(httpWinHttp) X(httpOpenSSL) X(httpIndy)
KVT_NFE_ENUM(TSSLHttpLib, KVT_SSL_HTTP_LIB)
#define KVT_SSL_XML_SIGN_LIB(X) X(xsNone) X(xsXmlSec) X(xsMsXml) X(xsMsXmlCapicom) X(xsLibXml2)
KVT_NFE_ENUM(TSSLXmlSignLib, KVT_SSL_XML_SIGN_LIB)
// A preset of the three choices.
#define KVT_SSL_LIB(X) X(libNone) X(libOpenSSL) X(libCapicom) X(libCapicomDelphiSoap) X(libWinCrypt) X(libCustom)
KVT_NFE_ENUM(TSSLLib, KVT_SSL_LIB)
// The TLS version asked of the transport; TLS 1.2 stays the floor whatever
// is asked.
#define KVT_SSL_TYPE(X) X(LT_all) X(LT_SSLv2) X(LT_SSLv3) X(LT_TLSv1) X(LT_TLSv1_1) X(LT_TLSv1_2) X(LT_SSHv2)
KVT_NFE_ENUM(TSSLType, KVT_SSL_TYPE)

struct EscolhasSSL {
  TSSLCryptLib crypt;
  TSSLHttpLib http;
  TSSLXmlSignLib xmlSign;
  bool operator==(const EscolhasSSL&) const = default;
};

// The three choices of a preset; libCustom (which keeps the current ones)
// gives `atuais`.
EscolhasSSL EscolhasDoPreset(TSSLLib preset, EscolhasSSL atuais);
// The preset whose row the three choices match; libCustom for no row.
TSSLLib PresetDasEscolhas(EscolhasSSL escolhas);

}  // namespace kvt::nfe

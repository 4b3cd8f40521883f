/*
 * Maps a preset to its three provider choices and back through one table searched in both
 * directions, with libCustom for choices that match no row.
 */
#include "nfe/services/ssl/escolhas_ssl.h"

namespace kvt::nfe {
namespace {

struct LinhaPreset {
  TSSLLib preset;
  EscolhasSSL escolhas;
};

// Rows must differ in their choices for the reverse lookup to work: cryCapicom with xsMsXmlCapicom
// is libCapicom under httpWinINet but libCapicomDelphiSoap under httpIndy.
constexpr LinhaPreset kPresets[] = {
    {libNone, {cryNone, httpNone, xsNone}},
    {libOpenSSL, {cryOpenSSL, httpOpenSSL, xsXmlSec}},
    {libCapicom, {cryCapicom, httpWinINet, xsMsXmlCapicom}},
    {libCapicomDelphiSoap, {cryCapicom, httpIndy, xsMsXmlCapicom}},
    {libWinCrypt, {cryWinCrypt, httpWinHttp, xsLibXml2}},
};

}  // namespace

EscolhasSSL EscolhasDoPreset(TSSLLib preset, EscolhasSSL atuais) {
  for (const LinhaPreset& linha : kPresets) {
    if (linha.preset == preset) return linha.escolhas;
  }
  return atuais;
}

TSSLLib PresetDasEscolhas(EscolhasSSL escolhas) {
  for (const LinhaPreset& linha : kPresets) {
    if (linha.escolhas == escolhas) return linha.preset;
  }
  return libCustom;
}

}  // namespace kvt::nfe

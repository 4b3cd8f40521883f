#pragma once
// A note as INI text: one section per group of the NF-e, keys named after
// its tags (older Portuguese names read as aliases), numbered sections for
// repeated groups (Produto001, NVE001002, LADI001002003).
//
// LerIni fills a new model from such a text; its refusals are ErroTextoNFe
// naming line, section, key and value, and the caller gets no half-read
// note. GerarNFeIni writes a model whose XML was generated (its Id holds a
// valid access key) as that text, so that reading it back gives the model
// again, but for the signature: a note read from INI is signed again.

#include <string>
#include <string_view>

#include "nfe/model/document/nfe.h"
#include "nfe/model/ini/erro_texto_nfe.h"

namespace kvt::nfe {

// What the issuing component sets in a note before reading one: the texts
// that leave these out take them from here.
struct PadroesNFeIni {
  double versao = 4.0;
  TnfeTipoEmissao tpEmis = teNormal;
  TnfeTipoAmbiente tpAmb = taHomologacao;
  int modelo = 55;
};

// Caps of a text read: items and entries of each numbered list.
inline constexpr int kMaximoItensIni = 990;
inline constexpr int kMaximoEntradasIni = 999;

TNFe LerIni(std::string_view texto, const PadroesNFeIni& padroes);

// Raises EKVTNFeException "NFe Inconsistente para gerar INI. Chave Inválida."
// when the model's Id holds no valid access key.
std::string GerarNFeIni(const TNFe& nfe);

}  // namespace kvt::nfe

#pragma once
// Options of the NF-e writer. The name is shared with the options of the
// XML text writer (kvt::nfe::TGeradorOpcoes), a different class, so this
// one always travels qualified: nfeNFeW::TGeradorOpcoes.

#include <string>

#include "nfe/model/codes/documento.h"

namespace kvt::nfe::nfeNFeW {

class TGeradorOpcoes {
 public:
  // Settings the issuing component copies in before each run.
  bool NormatizarMunicipios = false;   // complete municipality code or name from the IBGE files
  std::string PathArquivoMunicipios;   // folder of those files; empty: "MunIBGE" beside the program
  bool CamposFatObrigatorios = true;   // from layout 4.00 the four fields of fat are required
  bool GerarTXTSimultaneamente = false;  // also fill Gerador.ArquivoFormatoTXT from the version's TXT layout

  // Fixed behaviour, kept as read-only options.
  bool AjustarTagNro() const { return true; }                  // address numbers of 1-2 digits get zeros
  bool GerarTagIPIparaNaoTributado() const { return true; }    // IPINT groups for untaxed IPI situations
  TnfeTagAssinatura GerarTagAssinatura() const { return taSomenteSeAssinada; }
  bool ValidarInscricoes() const { return false; }             // IE and SUFRAMA checks
  bool ValidarListaServicos() const { return false; }          // service-list code check of ISSQN

  bool operator==(const TGeradorOpcoes&) const = default;
};

}  // namespace kvt::nfe::nfeNFeW

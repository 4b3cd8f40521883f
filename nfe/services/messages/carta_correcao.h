#pragma once
// The correction-letter batch: envEvento with correction letters only
// (event 110110), from a small model of its own. The issuing module sends
// correction letters through the general event batch (eventos.h); this
// document is kept for callers that build letters apart, and names its
// classes in a namespace of their own.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/types/date_time.h"
#include "nfe/model/codes/documento.h"
#include "nfe/model/text/fuso_horario.h"
#include "nfe/services/messages/mensagens_comum.h"

namespace kvt::nfe::cce {

class TDetEvento {
 public:
  std::string versao;
  std::string descEvento;  // written as it stands: empty is an alert
  std::string xCorrecao;

  const std::string& xCondUso() const { return xCondUso_; }
  // An empty text stores the fixed condition of use.
  void SetxCondUso(std::string_view texto);

 private:
  std::string xCondUso_;
};

struct TInfEvento {
  std::string id;  // recomputed by GerarXML
  int cOrgao = 0;  // written as stored
  TnfeTipoAmbiente tpAmb = taProducao;
  std::string CNPJ;  // the author's CNPJ or CPF
  std::string chNFe;
  core::DateTime dhEvento;
  int tpEvento = 110110;
  int nSeqEvento = 0;
  std::string versaoEvento;  // written as verEvento
  TDetEvento detEvento;
};

struct TInfEventoCollectionItem {
  TInfEvento InfEvento;
};

class TCCeNFe : public TPedidoNFe {
 public:
  std::int64_t idLote = 0;
  std::vector<TInfEventoCollectionItem> Evento;
  std::string Versao;
  TTimeZoneConf FusoHorario;

  // The envEvento text into Gerador, alerts of this call only; true when
  // there are none. No signature is written.
  bool GerarXML();
  // idLote + "-cce.xml".
  std::string ObterNomeArquivo() const;
};

}  // namespace kvt::nfe::cce

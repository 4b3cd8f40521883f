#pragma once
// The sending of a batch of NF-e events (envEvento): cancellations,
// correction letters, the recipient's manifestations, EPEC and deadline
// extensions. The batch goes to the authority of the first event: the
// state's (or the contingency authoriser's) for cancellations, correction
// letters and extensions, the national environment for the rest, and São
// Paulo's NFC-e EPEC service for an NFC-e EPEC there.
//
// Every event is checked before anything leaves: a key that is no NF-e or
// NFC-e key, a writer alert (a short justification, a field out of its
// length) or a batch the schemas refuse raises, and nothing is sent. Each
// evento is signed in the batch's own text. The answer gives every event
// of the component's batch its result, matched by key, type and sequence,
// and a registered event (135, 136, 155) its proof (procEventoNFe): the
// evento as signed and sent beside the retEvento as received.

#include <cstdint>
#include <memory>
#include <string>

#include "nfe/services/calls/nfe_web_service.h"
#include "nfe/services/messages/eventos.h"

namespace kvt::nfe {

// The event was registered (135, 136, 155).
bool CstatEventoRegistrado(int cStat);

class TNFeEnvEvento : public TNFeWebService {
 public:
  // At most this many events go in one batch.
  static constexpr std::size_t kMaximoEventos = 20;

  TNFeEnvEvento(TKVTDFe& AOwner, TEventoNFe& AEvento);

  void Clear() override;

  std::int64_t idLote() const { return FidLote; }
  void SetidLote(std::int64_t v) { FidLote = v; }
  int cStat() const { return FcStat; }
  const std::string& xMotivo() const { return FxMotivo; }
  TnfeTipoAmbiente TpAmb() const { return FTpAmb; }
  const TRetEventoNFe& EventoRetorno() const { return *FEventoRetorno; }
  TEventoNFe& Evento() { return FEvento; }

  // The folder of the event files of that type and author.
  std::string PastaEvento(TnfeTpEvento tipo, const std::string& cnpj);
  // Writes a registered event's proof when the settings save documents and
  // names its file in `resultado`.
  void GravarProva(const TInfEvento& evento, TRetInfEvento& resultado);
  // The correction the batch's event `indice` carried as the writer
  // filtered it (its accents gone unless kept as read, blanks collapsed):
  // the text the authority holds of it. The component's own text when no
  // batch was written with that event.
  std::string CorrecaoEnviada(std::size_t indice) const;

 protected:
  std::string NomeClasse() const override { return "TNFeEnvEvento"; }
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  void GravarEnvio() override;
  bool TratarResposta() override;
  void GravarResposta() override;
  std::string MontarMsgLog() override;
  std::string MontarPrefixoArquivo() override;

 private:
  // Raises, naming the event, for a batch that cannot be sent as it stands.
  void ConferirLote() const;
  void ValidarLote(const std::string& assinado);
  void GravarArquivoDoLote(const std::string& sufixo, const std::string& conteudo);

  TEventoNFe& FEvento;
  // The batch as written and signed for this call.
  TEventoNFe FLote;
  std::int64_t FidLote = 0;
  int FcStat = 0;
  std::string FxMotivo;
  TnfeTipoAmbiente FTpAmb = taHomologacao;
  std::string FCNPJ;
  std::unique_ptr<TRetEventoNFe> FEventoRetorno = std::make_unique<TRetEventoNFe>();
};

}  // namespace kvt::nfe

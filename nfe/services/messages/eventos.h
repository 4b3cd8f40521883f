#pragma once
// Events about an authorised NF-e (cancellation, correction letter,
// recipient's manifestations, EPEC, deadline extensions): the model of one
// event, the batch request envEvento that carries them (TEventoNFe), and
// the authority's answer (TRetEventoNFe), which reads retEnvEvento, a lone
// retEvento and a stored procEventoNFe alike.
//
// Every evento of a batch is signed in the batch's own text, one signature
// per evento (the signing layer's AssinarCadaXML); the proof of an event
// (procEventoNFe) joins the signed evento and its retEvento exactly as they
// were sent and received, so that both signatures still hold.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/money/currency.h"
#include "core/types/date_time.h"
#include "nfe/model/codes/documento.h"
#include "nfe/model/codes/eventos.h"
#include "nfe/model/text/fuso_horario.h"
#include "nfe/model/xml/signature.h"
#include "nfe/services/messages/mensagens_comum.h"

namespace kvt::nfe {

class EventoException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The condition of use a correction letter carries when its own was set
// empty (525 characters).
extern const std::string_view kCondicaoUsoCCe;

// The recipient inside an EPEC detail.
struct TDestinatario {
  std::string UF;  // state abbreviation or "EX"
  std::string CNPJCPF;
  std::string idEstrangeiro;
  std::string IE;
};

// One item of a deadline-extension request.
struct TitemPedidoCollectionItem {
  int numItem = 0;
  core::Currency qtdeItem;
};

// The detEvento group.
class TDetEvento {
 public:
  std::string versao;      // carried, not written (the batch's Versao is)
  // Written as read for an event read from a document; a new event writes
  // its type's text.
  std::string descEvento;
  std::string xCorrecao;
  std::string nProt;
  std::string xJust;
  int cOrgaoAutor = 0;
  TnfeTipoAutor tpAutor = taEmpresaEmitente;
  std::string verAplic;
  core::DateTime dhEmi;
  TnfeTipoNFe tpNF = tnEntrada;
  std::string IE;
  TDestinatario dest;
  core::Currency vNF;
  core::Currency vICMS;
  core::Currency vST;
  std::vector<TitemPedidoCollectionItem> itemPedido;
  std::string idPedidoCancelado;
  // Read from a document (evento, procEventoNFe): its texts are written
  // back exactly as read, accents included, so that its signature holds.
  bool textosComoLidos = false;

  const std::string& xCondUso() const { return xCondUso_; }
  // An empty text stores the fixed condition of use.
  void SetxCondUso(std::string_view texto);

 private:
  std::string xCondUso_;
};

// The infEvento group of one event.
class TInfEvento {
 public:
  std::string id;  // recomputed by GerarXML
  TnfeTipoAmbiente tpAmb = taProducao;
  std::string CNPJ;  // the author's CNPJ or CPF
  std::string chNFe;
  core::DateTime dhEvento;  // local time
  TnfeTpEvento tpEvento = teNaoMapeado;
  int nSeqEvento = 0;
  std::string versaoEvento;
  TDetEvento detEvento;

  // The receiving authority; while it is 0, the state of the key's first
  // two digits (0 when they are no number).
  int cOrgao() const;
  void SetcOrgao(int valor) { cOrgao_ = valor; }
  // The accent-free text a new event writes into descEvento.
  std::string DescEvento() const { return ::kvt::nfe::DescEvento(tpEvento); }
  // The six-digit code of tpEvento; empty when it has none.
  std::string TipoEvento() const { return TpEventoToStr(tpEvento); }
  static std::string DescricaoTipoEvento(TnfeTpEvento tipo) { return ::kvt::nfe::DescricaoTipoEvento(tipo); }

 private:
  int cOrgao_ = 0;
};

// The authority's result for one event.
struct TRetInfEvento {
  std::string Id;
  std::string NomeArquivo;  // set by the service: the stored event's file
  TnfeTipoAmbiente tpAmb = taProducao;
  std::string verAplic;
  int cOrgao = 0;
  int cStat = 0;
  std::string xMotivo;
  std::string chNFe;
  TnfeTpEvento tpEvento = teNaoMapeado;
  // The code as written when the project's table does not name it yet.
  std::string tpEventoTexto;
  std::string xEvento;
  int nSeqEvento = 0;
  std::string CNPJDest;  // or CPFDest
  std::string emailDest;
  int cOrgaoAutor = 0;
  core::DateTime dhRegEvento;
  std::string dhRegEventoFuso;
  std::string nProt;
  std::vector<std::string> chNFePend;
  // The result's infEvento as the answer holds it; once matched with its
  // request, the proof (procEventoNFe).
  std::string XML;
  // The retEvento holding it, as received, with the namespaces it
  // inherits declared: the half of the proof the authority signed.
  std::string XMLretEvento;
};

struct TInfEventoCollectionItem {
  TInfEvento InfEvento;
  TSignature signature;
  TRetInfEvento RetInfEvento;
  // A correction letter whose sequence the authority found holding another
  // correction (one sent before, its answer lost): that letter as the
  // authority holds it (its text, its moment) and its result with the
  // proof; cStat 0 when none. This event stays refused; the other letter
  // is a document of the company all the same.
  TInfEvento CorrecaoRegistrada;
  TRetInfEvento RetCorrecaoRegistrada;
};

class TRetEventoNFe;

// The batch of events and its request envEvento.
class TEventoNFe : public TPedidoNFe {
 public:
  std::int64_t idLote = 0;
  std::vector<TInfEventoCollectionItem> Evento;
  std::string Versao;  // written into envEvento, evento, verEvento, detEvento
  // The offsets of dhEvento and dhEmi.
  TTimeZoneConf FusoHorario;
  // Why the last LerXMLFromString or LerFromIni returned false.
  std::string MsgErro;

  // The envEvento text into Gerador, alerts of this call only; true when
  // there are none.
  bool GerarXML();
  bool LerXML(const std::filesystem::path& caminhoArquivo);
  // Appends the event of an evento or procEventoNFe text, with its result
  // when the text holds one. The event is appended even when the reading
  // failed part-way.
  bool LerXMLFromString(const std::string& xml);
  // The batch's file name for an event type; EventoException for a type
  // without one.
  std::string ObterNomeArquivo(TnfeTpEvento tpEvento) const;
  // Replaces the list with the events of an INI text (never a file).
  // Dates in the server's regional format; a bad one stops the reading:
  // false, naming the key in MsgErro.
  bool LerFromIni(std::string_view iniTexto, bool CCe = false);

  // Gives each event its result from `retorno`, matched by chNFe, tpEvento
  // and nSeqEvento, and, for an event the authority registered (135, 136,
  // 155), its proof: the evento of `loteAssinado` (the batch as sent, each
  // evento signed) and its retEvento, joined as received. An event without
  // a result keeps an empty one (cStat 0).
  void AplicarRetorno(const std::string& loteAssinado, const TRetEventoNFe& retorno);
};

// The authority's answer to a batch of events, or a stored event.
class TRetEventoNFe : public TRespostaNFe {
 public:
  std::int64_t idLote = 0;
  std::string versao;
  TnfeTipoAmbiente tpAmb = taProducao;
  std::string verAplic;
  int cOrgao = 0;
  int cStat = 0;
  std::string xMotivo;
  // The request of a procEventoNFe, with its signature values.
  TInfEvento InfEvento;
  TSignature signature;
  std::vector<TRetInfEvento> retEvento;

  // True when a request event or a result root was read without error.
  // Results are appended, never cleared.
  bool LerXml();
};

// The proof of a registered event: procEventoNFe of layout `versao` in the
// NF-e namespace, holding the signed evento and its retEvento unchanged.
std::string ProcEventoNFe(std::string_view eventoAssinado, std::string_view retEvento, std::string_view versao);

// The answer of a batch that held that one event alone: a retEnvEvento of
// layout `versao` in the NF-e namespace holding `retEvento` unchanged, its
// header (environment, application, organ) the result `r`'s, status 128.
// Its batch number is 0: the batch a client sent the event in is not the
// server's to name.
std::string RetEnvEventoDoEvento(std::string_view retEvento, const TRetInfEvento& r, std::string_view versao);

// What the event writers share.
namespace escrita_evento {
// "ID" + the type's code + the key's digits + the sequence in at least two
// digits.
std::string Id(std::string_view codigo, std::string_view chNFe, int nSeqEvento);
// A date-time with the UTC offset of the state `cUF` at that moment.
std::string DataHora(const TTimeZoneConf& fuso, int cUF, core::DateTime momento);

// The fields before an event's detail, as the writer gives them.
struct Cabecalho {
  std::string_view versao;  // of evento and detEvento
  std::string_view id;
  std::string_view alertaId;  // the alert of an id shorter than 54 characters
  int cOrgao = 0;
  TnfeTipoAmbiente tpAmb = taProducao;
  std::string_view autor;  // CNPJ or CPF
  std::string_view chNFe;
  std::string dhEvento;
  int tpEvento = 0;
  int nSeqEvento = 0;
  std::string_view verEvento;
};
// Opens evento and infEvento, writes the fields before the detail with
// their alerts, and opens detEvento.
void AbrirEvento(TGerador& g, const Cabecalho& c);
// Closes detEvento and infEvento (evento stays open for its signature).
void FecharDetalhe(TGerador& g);
// A correction letter's xCondUso, accents kept whatever the options say:
// the schema allows only its two fixed texts, one of them accented.
void CondicaoUso(TGerador& g, std::string_view texto);
}  // namespace escrita_evento

}  // namespace kvt::nfe

/*
 * Asks for the state of one note by its access key and reads the answer. The answer's cStat steers
 * the reading: it decides whether the protocol and the cancellation result are looked for, while
 * the events are gathered whatever the status. The helpers that read a cancellation serve both the
 * result standing alone and the one inside a consultation answer.
 */
#include "nfe/services/messages/consulta.h"

#include <algorithm>
#include <initializer_list>

#include "core/text/textos.h"

namespace kvt::nfe {
namespace {

bool Entre(int cStat, std::initializer_list<int> codigos) {
  return std::find(codigos.begin(), codigos.end(), cStat) != codigos.end();
}

// These three codes also open the key, date and protocol fields of a cancellation.
bool Cancelada(int cStat) { return Entre(cStat, {101, 151, 155}); }

// The fields of an infCanc group, the current group of `l`.
void LerCancelamento(leitura::Leitura& l, TRetCancNFe& canc, bool lerVersao) {
  // Read only for a result standing alone; inside a consultation answer the caller passes false
  // and canc.versao is left as it was.
  if (lerVersao) canc.versao = resposta::Versao(l);
  canc.tpAmb = resposta::TpAmb(l);
  canc.verAplic = l.Texto("verAplic");
  canc.cStat = l.Inteiro("cStat");
  canc.xMotivo = l.Texto("xMotivo");
  canc.cUF = l.Inteiro("cUF");
}

void LerDadosCancelamento(leitura::Leitura& l, TRetCancNFe& canc) {
  canc.chNFE = l.Texto("chNFe");
  canc.dhRecbto = l.DataHora("dhRecbto", canc.dhRecbtoFuso);
  canc.nProt = l.Texto("nProt");
}

}  // namespace

bool TConsSitNFe::GerarXML() {
  AbrirRaiz("consSitNFe", Versao);
  Gerador.wCampo(tcStr, "EP03", "tpAmb", 1, 1, 1, TipoAmbienteToStr(tpAmb), "Identificação do Ambiente");
  Gerador.wCampo(tcStr, "EP04", "xServ", 9, 9, 1, "CONSULTAR", "Descrição do serviço");
  Gerador.wCampo(tcEsp, "EP05", "chNFe", 44, 44, 1, chNFe, "Chave da NFe");
  return FecharRaiz("consSitNFe");
}

std::string TConsSitNFe::ObterNomeArquivo() const { return core::SomenteNumeros(chNFe, false) + "-ped-sit.xml"; }

bool TRetCancNFe::LerXml() {
  return LerProtegido([this](leitura::Leitura& l) {
    if (!resposta::Raiz(l, "infCanc")) return false;
    LerCancelamento(l, *this, true);
    if (Cancelada(cStat)) LerDadosCancelamento(l, *this);
    return true;
  });
}

bool TRetConsSitNFe::LerXml() {
  return LerProtegido([this](leitura::Leitura& l) {
    // The root is whatever NomeRaiz holds, so a caller must set it before reading another kind of
    // answer.
    if (!resposta::Raiz(l, NomeRaiz)) return false;
    resposta::LerCabecalho(l, *this);
    nRec = l.Texto("nRec");
    cUF = l.Inteiro("cUF");
    dhRecbto = l.DataHora("dhRecbto", dhRecbtoFuso);
    chNfe = l.Texto("chNFe");

    // Both the status and the group are required. Codes 101, 151 and 155 are also cancellation
    // codes, so such an answer can fill the protocol and the cancellation; with 110 only the
    // protocol is read.
    if (Entre(cStat, {100, 101, 104, 110, 150, 151, 155, 301, 302, 303}) && l.Grupo(2, "protNFe")) {
      TrechosDaResposta trechos(Leitor.Arquivo(), NomeRaiz);
      XMLprotNFe = resposta::ElementoAutonomo(l, trechos, "protNFe");
      if (l.Grupo(3, "infProt")) {
        // Set before the field reader runs, so a value from an earlier read does not carry over.
        protNFe.tpAmb = taProducao;
        leitura::LerCamposProtocolo(l, protNFe);
      }
    }

    // Reset on every read, since 0 is how callers tell that there was no cancellation result.
    retCancNFe.cStat = 0;
    if (Cancelada(cStat) && l.Grupo(2, "infCanc")) {
      LerCancelamento(l, retCancNFe, false);
      LerDadosCancelamento(l, retCancNFe);
    }

    procEventoNFe.clear();
    // The events get an extractor of their own, separate from the one used for protNFe.
    TrechosDaResposta eventos(Leitor.Arquivo(), NomeRaiz);
    for (int i = 1; l.Item(2, "procEventoNFe", i); ++i) {
      procEventoNFe.push_back(resposta::ElementoAutonomo(l, eventos, "procEventoNFe"));
    }
    return true;
  });
}

}  // namespace kvt::nfe

/*
 * Writes the status and receipt queries and reads the answers to them and to a batch submission.
 * Each writer puts its fields between AbrirRaiz and FecharRaiz, whose result it returns. Each
 * reader returns false when its root is not found, and otherwise fills the header before its own
 * fields. That order matters for the batch result, where the cStat read with the header decides
 * whether the protocols are read at all.
 */
#include "nfe/services/messages/status_recibo.h"

#include "core/text/textos.h"

namespace kvt::nfe {

bool TConsStatServ::GerarXML() {
  AbrirRaiz("consStatServ", Versao);
  Gerador.wCampo(tcStr, "FP03", "tpAmb", 1, 1, 1, TipoAmbienteToStr(tpAmb), "Identificação do Ambiente");
  Gerador.wCampo(tcInt, "FP04", "cUF", 2, 2, 1, cUF, "Código do UF (Unidade da Federação)");
  Gerador.wCampo(tcStr, "FP05", "xServ", 6, 6, 1, "STATUS", "Descrição do serviço");
  return FecharRaiz("consStatServ");
}

std::string TConsStatServ::ObterNomeArquivo() const { return NomeComMomento("-ped-sta.xml"); }

bool TRetConsStatServ::LerXml() {
  return LerProtegido([this](leitura::Leitura& l) {
    if (!resposta::Raiz(l, "retConsStatServ")) return false;
    resposta::LerCabecalho(l, *this);
    cUF = l.Inteiro("cUF");
    dhRecbto = l.DataHora("dhRecbto", dhRecbtoFuso);
    tMed = l.Inteiro("tMed");
    dhRetorno = l.DataHora("dhRetorno", dhRetornoFuso);
    xObs = l.Texto("xObs");
    return true;
  });
}

bool TretEnvNFe::LerXml() {
  return LerProtegido([this](leitura::Leitura& l) {
    if (!resposta::Raiz(l, "retEnviNFe")) return false;
    resposta::LerCabecalho(l, *this);
    cUF = l.Inteiro("cUF");
    // The receipt's fields are the first of their names in the answer.
    infRec.nRec = l.Texto("nRec");
    infRec.dhRecbto = l.DataHora("dhRecbto", infRec.dhRecbtoFuso);
    infRec.tMed = l.Inteiro("tMed");
    return true;
  });
}

bool TConsReciNFe::GerarXML() {
  AbrirRaiz("consReciNFe", Versao);
  Gerador.wCampo(tcStr, "BP03", "tpAmb", 1, 1, 1, TipoAmbienteToStr(tpAmb), "Identificação do Ambiente");
  Gerador.wCampo(tcEsp, "BP04", "nRec", 15, 15, 1, nRec, "Numero do recibo");
  return FecharRaiz("consReciNFe");
}

std::string TConsReciNFe::ObterNomeArquivo() const { return core::SomenteNumeros(nRec, false) + "-ped-rec.xml"; }

bool TRetConsReciNFe::LerXML() {
  return LerProtegido([this](leitura::Leitura& l) {
    if (!resposta::Raiz(l, "retConsReciNFe")) return false;
    resposta::LerCabecalho(l, *this);
    nRec = l.Texto("nRec");
    cUF = l.Inteiro("cUF");
    cMsg = l.Inteiro("cMsg");
    xMsg = l.Texto("xMsg");
    // Only a processed batch carries the notes' protocols.
    if (cStat != 104) return true;
    // Built anew for each read, over the same text Leitor holds, so that its first passage matches
    // the first protNFe of the loop.
    TrechosDaResposta trechos(Leitor.Arquivo(), "retConsReciNFe");
    for (int i = 1; l.Item(2, "protNFe", i); ++i) {
      TProtNFeCollectionItem& item = ProtNFe.emplace_back();
      // Must stay ahead of the infProt test: skipping it for one element would give every later
      // item the text of the protocol before its own.
      item.XMLprotNFe = resposta::ElementoAutonomo(l, trechos, "protNFe");
      // An element without infProt still leaves its item in ProtNFe, with XMLprotNFe filled and
      // the other fields at their defaults.
      if (!l.Item(3, "infProt", 1)) continue;
      // The protocol's fields are the first of their names in protNFe as
      // in infProt (nothing else in protNFe bears them): read on the group
      // already indexed.
      l.Item(2, "protNFe", i);
      leitura::LerCamposProtocolo(l, item);
    }
    return true;
  });
}

}  // namespace kvt::nfe

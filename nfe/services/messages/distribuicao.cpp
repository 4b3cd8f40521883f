/*
 * Writes the distDFeInt request and reads its answer. LerXml takes the header and the two NSUs,
 * then unpacks the docZip elements one by one through a single DescompactadorResposta and hands
 * the bytes to LerDocumento. That function opens a second reader over the unpacked document and
 * fills the part of the item that matches the root element it finds. Nothing here catches
 * exceptions, so a document that fails to unpack ends the reading and reaches the caller.
 */
#include "nfe/services/messages/distribuicao.h"

#include "core/text/ascii.h"
#include "nfe/model/codes/chave_acesso.h"
#include "nfe/model/document/nfe.h"
#include "nfe/model/xml/analise_xml.h"
#include "nfe/model/xml/trecho_xml.h"
#include "nfe/services/messages/documentos_compactados.h"

namespace kvt::nfe {
namespace {

using namespace nfeRetDistDFeInt;

constexpr std::string_view kDeclaracaoXml = R"(<?xml version="1.0" encoding="UTF-8"?>)";

// Leitura's constructor takes a note, but these messages have none to fill. One empty static note
// serves both readers and outlives them, so the reference stays valid.
const TNFe& NotaSemUso() {
  static const TNFe nota;
  return nota;
}

void LerTpEvento(leitura::Leitura& l, CodigoNFe<TnfeTpEvento>& campo) {
  l.Codigo("tpEvento", &StrToTpEvento, campo, esquema_mensagens::kTpEvento);
}

void LerResNFe(leitura::Leitura& l, TresNFe& r) {
  r.chNFe = l.Texto("chNFe");
  r.CNPJCPF = l.CNPJCPF();
  r.xNome = l.Texto("xNome");
  r.IE = l.Texto("IE");
  r.dhEmi = l.DataHora("dhEmi", r.dhEmiFuso);
  l.Codigo("tpNF", &StrToTipoNFe, r.tpNF);
  r.vNF = l.Moeda("vNF");
  r.digVal = l.Texto("digVal");
  r.dhRecbto = l.DataHora("dhRecbto", r.dhRecbtoFuso);
  r.nProt = l.Texto("nProt");
  l.Codigo("cSitNFe", &StrToSituacaoDFe, r.cSitNFe);
}

void LerResEvento(leitura::Leitura& l, TresEvento& r) {
  r.cOrgao = l.Inteiro("cOrgao");
  r.CNPJCPF = l.CNPJCPF();
  r.chNFe = l.Texto("chNFe");
  r.dhEvento = l.DataHora("dhEvento", r.dhEventoFuso);
  LerTpEvento(l, r.tpEvento);
  r.nSeqEvento = l.Inteiro("nSeqEvento");
  r.xEvento = l.Texto("xEvento");
  r.dhRecbto = l.DataHora("dhRecbto", r.dhRecbtoFuso);
  r.nProt = l.Texto("nProt");
}

// The summary fields of a complete note, each group taken from the whole
// document.
void LerNotaCompleta(leitura::Leitura& l, TresNFe& r) {
  if (l.Grupo(1, "infNFe")) {
    const std::string id = l.Leitor().AtributoGrupo("Id");
    // The Id is "NFe" followed by the 44 digits of the key, so the key starts at position 3. An Id
    // without that prefix gives an empty key instead of a shifted one.
    r.chNFe = id.starts_with("NFe") ? id.substr(3, 44) : std::string();
  }
  if (l.Grupo(1, "emit")) {
    r.CNPJCPF = l.CNPJCPF();
    r.xNome = l.Texto("xNome");
    r.IE = l.Texto("IE");
  }
  if (l.Grupo(1, "ide")) {
    r.dhEmi = l.DataHora("dhEmi", r.dhEmiFuso);
    // A zero serial means no dhEmi was read; the note may then carry dEmi, a date without time.
    if (r.dhEmi.Serial() == 0) r.dhEmi = l.Data("dEmi");
    l.Codigo("tpNF", &StrToTipoNFe, r.tpNF);
  }
  if (l.Grupo(1, "total")) r.vNF = l.Moeda("vNF");
  if (l.Grupo(1, "infProt")) {
    r.digVal = l.Texto("digVal");
    r.dhRecbto = l.DataHora("dhRecbto", r.dhRecbtoFuso);
    r.nProt = l.Texto("nProt");
    // The protocol's status sets the situation. A code other than these three leaves the value the
    // item already had, which is snAutorizado for a new item.
    switch (l.Inteiro("cStat")) {
      case 100: r.cSitNFe = snAutorizado; break;
      case 101: r.cSitNFe = snCancelado; break;
      case 110: r.cSitNFe = snDenegado; break;
      default: break;
    }
  }
}

// A complete event, the current group at level 1.
void LerEventoCompleto(leitura::Leitura& l, TprocEvento& p) {
  // The first of each name is the request's: it comes before the reply.
  p.Id = l.Leitor().rAtributo("Id");
  p.cOrgao = l.Inteiro("cOrgao");
  p.tpAmb = resposta::TpAmb(l);
  p.CNPJ = l.Texto("CNPJ");
  p.chNFe = l.Texto("chNFe");
  p.dhEvento = l.DataHora("dhEvento", p.dhEventoFuso);
  LerTpEvento(l, p.tpEvento);
  p.nSeqEvento = l.Inteiro("nSeqEvento");
  p.verEvento = l.Texto("verEvento");
  // The request's own fields are read above, while the whole event is still the current group;
  // from here on the reader narrows to detEvento and then to its CTe and emit at level 3.
  if (l.Grupo(2, "detEvento")) {
    TprocEvento_DetEvento& d = p.DetEvento;
    d.Versao = resposta::Versao(l);
    d.nProt = l.Texto("nProt");
    d.xJust = l.Texto("xJust");
    d.xCorrecao = l.Texto("xCorrecao");
    d.DescEvento = l.Texto("descEvento");
    if (l.Grupo(3, "CTe")) {
      d.CTe.chCTe = l.Texto("chCTe");
      l.Codigo("modal", &StrToModalCTe, d.CTe.modal);
      d.CTe.dhEmi = l.DataHora("dhEmi", d.CTe.dhEmiFuso);
      d.CTe.nProt = l.Texto("nProt");
      d.CTe.dhRecbto = l.DataHora("dhRecbto", d.CTe.dhRecbtoFuso);
    }
    if (l.Grupo(3, "emit")) {
      d.emit.CNPJ = l.Texto("CNPJ");
      d.emit.IE = l.Texto("IE");
      d.emit.xNome = l.Texto("xNome");
    }
  }
  if (l.Grupo(2, "retEvento")) {
    TprocEvento_RetInfEvento& r = p.RetInfEvento;
    r.Id = l.Leitor().rAtributo("Id");
    r.tpAmb = resposta::TpAmb(l);
    r.verAplic = l.Texto("verAplic");
    r.cOrgao = l.Inteiro("cOrgao");
    r.cStat = l.Inteiro("cStat");
    r.xMotivo = l.Texto("xMotivo");
    r.chNFe = l.Texto("chNFe");
    LerTpEvento(l, r.tpEvento);
    r.xEvento = l.Texto("xEvento");
    r.nSeqEvento = l.Inteiro("nSeqEvento");
    r.CNPJDest = l.Texto("CNPJDest");
    r.dhRegEvento = l.DataHora("dhRegEvento", r.dhRegEventoFuso);
    r.nProt = l.Texto("nProt");
  }
}

// The kinds of one decompressed document, each looked for on its own.
void LerDocumento(TdocZipCollectionItem& item) {
  // Needs InfZip already filled. A document whose root is none of the four names below leaves the
  // summaries at their defaults and XML empty.
  TLeitor leitor;
  leitor.SetArquivo(item.InfZip);
  leitura::Leitura l(leitor, NotaSemUso());
  // The element in the bytes the document holds: a complete note or event
  // must stay as its issuer signed it.
  const auto guardarXml = [&item, &leitor](std::string_view nome) {
    // The fallback GrupoAutonomo works on the reader's current group, so guardarXml has to run
    // right after Raiz, before the field readers move on to inner groups.
    std::optional<std::string> original = TextoOriginal(item.InfZip, nome);
    item.XML = std::string(kDeclaracaoXml) + (original ? std::move(*original) : leitor.GrupoAutonomo());
  };
  if (resposta::Raiz(l, "resNFe")) {
    guardarXml("resNFe");
    LerResNFe(l, item.resNFe);
  }
  if (resposta::Raiz(l, "resEvento")) {
    guardarXml("resEvento");
    LerResEvento(l, item.resEvento);
  }
  if (resposta::Raiz(l, "nfeProc")) {
    guardarXml("nfeProc");
    // A complete note fills the same resNFe as a summary, so a caller finds key, issuer and value
    // in one place for both kinds.
    LerNotaCompleta(l, item.resNFe);
  }
  if (resposta::Raiz(l, "procEventoNFe")) {
    guardarXml("procEventoNFe");
    LerEventoCompleto(l, item.procEvento);
  }
}

}  // namespace

bool TDistDFeInt::GerarXML() {
  // Emptied before the wrapper is opened, so that a second call does not append to the first
  // request.
  Gerador.ArquivoFormatoXML.clear();
  // This request travels with the message element of the SOAP body
  // written around it.
  Gerador.wGrupo("nfeDadosMsg");
  AbrirRaiz("distDFeInt", Versao, false);
  Gerador.wCampo(tcStr, "A03", "tpAmb", 1, 1, 1, TipoAmbienteToStr(tpAmb), "Identificação do Ambiente");
  Gerador.wCampo(tcInt, "A04", "cUFAutor", 2, 2, 0, cUFAutor, "Sigla da UF");
  Gerador.wCampoCNPJCPF("A05", "A06", CNPJCPF);
  // An NSU goes with its 15 digits; one that is no NSU is written as given
  // and alerted.
  const auto campoNSU = [this](std::string_view id, std::string_view tag, const std::string& valor,
                               std::string_view descricao) {
    // For example "123" goes out as "000000000000123".
    const std::optional<std::string> nsu = NSUComZeros(core::TrimView(valor));
    Gerador.wCampo(tcStr, id, tag, 1, 15, 1, nsu.value_or(valor), descricao);
    if (!nsu) Gerador.wAlerta(id, tag, descricao, "Conteúdo inválido");
  };
  // Exactly one of the three query groups is written. With both NSU and chNFe set the key is
  // ignored, and ultNSU counts only when the other two are empty.
  if (!NSU.empty()) {
    Gerador.wGrupo("consNSU");
    campoNSU("A10", "NSU", NSU, "NSU específico");
    Gerador.wGrupo("/consNSU");
  } else if (!chNFe.empty()) {
    Gerador.wGrupo("consChNFe");
    Gerador.wCampo(tcStr, "A12", "chNFe", 44, 44, 1, chNFe, "Chave do DFe");
    // The key is written even when it fails the check; the alert is what makes the method return
    // false.
    if (!ValidarChaveAcesso(chNFe)) Gerador.wAlerta("A12", "chNFe", "Chave do DFe", "Chave de NFe inválida");
    Gerador.wGrupo("/consChNFe");
  } else {
    Gerador.wGrupo("distNSU");
    campoNSU("A08", "ultNSU", ultNSU, "Último NSU recebido pela Empresa");
    Gerador.wGrupo("/distNSU");
  }
  FecharRaiz("distDFeInt");
  Gerador.wGrupo("/nfeDadosMsg");
  return Gerador.ListaDeAlertas.empty();
}

std::string TDistDFeInt::ObterNomeArquivo() const { return NomeComMomento("-con-dist-dfe.xml"); }

bool TRetDistDFeInt::LerXMLFromFile(const std::filesystem::path& caminhoArquivo) {
  Leitor.CarregarArquivo(caminhoArquivo);
  return LerXml();
}

bool TRetDistDFeInt::LerXml() {
  MsgErro.clear();
  XML = Leitor.Arquivo();
  leitura::Leitura l(Leitor, NotaSemUso());
  if (!resposta::Raiz(l, "retDistDFeInt")) return false;
  resposta::LerCabecalho(l, *this);
  dhResp = l.DataHora("dhResp", dhRespFuso);
  ultNSU = resposta::NSU(l, "ultNSU");
  maxNSU = resposta::NSU(l, "maxNSU");

  // Lives outside the loop because it adds up the sizes of all documents of this answer; a new one
  // per docZip would restart the total limit each time.
  DescompactadorResposta descompactador;
  for (int i = 1; l.Item(2, "docZip", i); ++i) {
    // The item is added before its content is unpacked. If the third docZip of a first read fails,
    // the list ends with three items, the last holding its NSU and schema but an empty InfZip.
    TdocZipCollectionItem& item = docZip.emplace_back();
    item.NSU = resposta::NSUAtributo(l, "NSU");
    // The schema is stored for the caller; LerDocumento does not consult it and goes by the root
    // element.
    item.schema = StrToSchemaNFe(l.Leitor().AtributoGrupo("schema"));
    item.InfZip = descompactador.DecodificarBase64(l.Texto("docZip"));
    LerDocumento(item);
  }
  return true;
}

}  // namespace kvt::nfe

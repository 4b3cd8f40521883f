/*
 * Writes batches of fiscal events, reads stored events and the authority's answers, and joins the
 * two. Evento is filled by the caller, from an ini text or from a stored XML; GerarXML then sets
 * the ids and writes the batch with the escrita_evento helpers. TRetEventoNFe reads an answer into
 * retEvento, and AplicarRetorno pairs those results with the events sent and builds the
 * procEventoNFe documents. Signed pieces are cut out and joined as text, never written anew,
 * because a signature covers the exact content.
 */
#include "nfe/services/messages/eventos.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <sstream>

#include "core/text/ascii.h"
#include "core/text/textos.h"
#include "core/types/regional.h"
#include "nfe/model/codes/chave_acesso.h"
#include "nfe/model/codes/estados.h"
#include "nfe/model/ini/ini_memoria.h"
#include "nfe/model/text/data_hora.h"
#include "nfe/model/validators/validators.h"
#include "nfe/model/xml/escape_xml.h"
#include "nfe/model/xml/numero_decimal.h"
#include "nfe/model/xml/trecho_xml.h"
#include "nfe/services/endpoints/servicos_web_nfe.h"

namespace kvt::nfe {

// The text SetxCondUso falls back to. It is one of the schema's fixed texts, so it has to stay
// letter for letter, missing accents included.
const std::string_view kCondicaoUsoCCe =
    "A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N, de 15 de dezembro de "
    "1970 e pode ser utilizada para regularizacao de erro ocorrido na emissao de documento fiscal, desde que o "
    "erro nao esteja relacionado com: I - as variaveis que determinam o valor do imposto tais como: base de "
    "calculo, aliquota, diferenca de preco, quantidade, valor da operacao ou da prestacao; II - a correcao de "
    "dados cadastrais que implique mudanca do remetente ou do destinatario; III - a data de emissao ou de saida.";

namespace escrita_evento {

// Builds the Id that the signature refers to: "ID", the 6 digits of the type, the 44 of the key
// and the sequence, as in "ID" + "110111" + key + "01", which makes 2 + 6 + 44 + 2 = 54
// characters.
std::string Id(std::string_view codigo, std::string_view chNFe, int nSeqEvento) {
  // The sequence with at least two digits ("%.2d").
  char sequencia[16];
  std::snprintf(sequencia, sizeof sequencia, "%.2d", nSeqEvento);
  return "ID" + std::string(codigo) + core::SomenteNumeros(chNFe, false) + sequencia;
}

// ISO date and time followed by the UTC offset, which is looked up for the state behind the
// numeric code and for the moment itself.
std::string DataHora(const TTimeZoneConf& fuso, int cUF, core::DateTime momento) {
  return DataHoraParaTextoISO(momento) + ObterFusoHorarioUF(fuso, CodigoUFParaSigla(cUF), momento);
}

// The author of an event: CPF for 11 digits, CNPJ for 14, nothing else.
void Autor(TGerador& g, std::string_view documento, std::string_view idCNPJ, std::string_view idCPF) {
  // The length is measured on the digits alone, so a document typed with dots and dashes is still
  // recognised. A number that fails its check digits is written all the same and leaves an alert.
  const std::string digitos = core::SomenteNumeros(documento, false);
  if (digitos.size() == 11) {
    g.wCampo(tcStr, idCPF, "CPF", 11, 11, 1, digitos, "CPF");
    if (!ValidarCPF(digitos)) g.wAlerta(idCPF, "CPF", "CPF", "Conteúdo inválido");
  } else if (digitos.size() == 14) {
    g.wCampo(tcStr, idCNPJ, "CNPJ", 14, 14, 1, digitos, "CNPJ(MF)");
    if (!ValidarCNPJ(digitos)) g.wAlerta(idCNPJ, "CNPJ", "CNPJ(MF)", "Conteúdo inválido");
  }
}

// Opens evento, infEvento and detEvento and leaves all three open for the caller, who writes the
// detail, calls FecharDetalhe and closes evento.
void AbrirEvento(TGerador& g, const Cabecalho& c) {
  // The namespace is declared on evento itself, not just on the batch, so that AplicarRetorno can
  // cut the signed element out and use it without adding anything.
  g.wGrupo("evento", {}, true, {{"xmlns", std::string(kNamespaceNFe)}, {"versao", std::string(c.versao)}});
  g.wGrupo("infEvento", {}, true, {{"Id", std::string(c.id)}});
  // 54 is the full length of an Id; a shorter one means that the key or the type lacks digits.
  if (c.id.size() < 54) g.wAlerta("HP07", "ID", "", c.alertaId);
  g.wCampo(tcInt, "HP08", "cOrgao", 1, 2, 1, c.cOrgao);
  g.wCampo(tcStr, "HP09", "tpAmb", 1, 1, 1, TipoAmbienteToStr(c.tpAmb), "Identificação do Ambiente");
  Autor(g, c.autor, "HP10", "HP11");
  g.wCampo(tcStr, "HP12", "chNFe", 44, 44, 1, c.chNFe, "Chave do DFe");
  if (!ValidarChaveAcesso(c.chNFe)) g.wAlerta("HP12", "chNFe", "", "Chave de NFe inválida");
  g.wCampo(tcStr, "HP13", "dhEvento", 1, 50, 1, c.dhEvento);
  g.wCampo(tcInt, "HP14", "tpEvento", 6, 6, 1, c.tpEvento);
  g.wCampo(tcInt, "HP15", "nSeqEvento", 1, 2, 1, c.nSeqEvento);
  g.wCampo(tcStr, "HP16", "verEvento", 1, 4, 1, c.verEvento);
  g.wGrupo("detEvento", {}, true, {{"versao", std::string(c.versao)}});
}

// Leaves evento open because the signature belongs after infEvento, inside evento.
void FecharDetalhe(TGerador& g) {
  g.wGrupo("/detEvento");
  g.wGrupo("/infEvento");
}

// Texts of an event's detail that go out with their accents whatever the
// options say: an event read back (signed) must be written as it was read
// or its signature no longer holds, and a correction letter's condition of
// use is one of the schema's two fixed texts, one of them accented.
class AcentosMantidos {
 public:
  // Saves the option first, so the destructor can put back whatever was set before, even when a
  // write raises. Guards may be nested: CondicaoUso opens one inside that of EscreverDetalhe, and
  // the inner one restores the outer one's value. With manter false nothing changes.
  AcentosMantidos(TGerador& g, bool manter) : g_(g), antes_(g.Opcoes.RetirarAcentos) {
    if (manter) g_.Opcoes.RetirarAcentos = false;
  }
  ~AcentosMantidos() { g_.Opcoes.RetirarAcentos = antes_; }
  // A copy would restore the option a second time, at a moment of its own.
  AcentosMantidos(const AcentosMantidos&) = delete;
  AcentosMantidos& operator=(const AcentosMantidos&) = delete;

 private:
  TGerador& g_;
  bool antes_;
};

void CondicaoUso(TGerador& g, std::string_view texto) {
  const AcentosMantidos condicao(g, true);
  g.wCampo(tcStr, "HP20a", "xCondUso", 1, 5000, 1, std::string(texto));
}

}  // namespace escrita_evento

namespace {

using escrita_evento::AcentosMantidos;
using escrita_evento::Autor;
using escrita_evento::DataHora;

std::string Digitos(std::string_view texto) { return core::SomenteNumeros(texto, false); }

// Turns a type code into the integer that wCampo takes: "110111" gives 110111. Characters other
// than digits are skipped, and a leading minus makes the result negative. Codes of up to nine
// digits fit an int.
int CodigoNumerico(const std::string& codigo) {
  int valor = 0;
  for (const char c : codigo) {
    if (c >= '0' && c <= '9') valor = valor * 10 + (c - '0');
  }
  return codigo.starts_with('-') ? -valor : valor;
}

// 135 is an event registered and linked to its note, 136 one registered without that link, and 155
// a cancellation accepted after the deadline. AplicarRetorno builds a procEventoNFe for these
// alone.
bool Registrado(int cStat) { return cStat == 135 || cStat == 136 || cStat == 155; }

// The recipient's document of an EPEC: a foreign id, or a CPF or CNPJ.
void EscreverDocumentoDestinatario(TGerador& g, const TDestinatario& dest) {
  // State "EX" stands for abroad and asks for the foreign id even if it is empty. A foreign id
  // that is filled in wins over CNPJCPF whatever the state.
  if (!dest.idEstrangeiro.empty() || dest.UF == "EX") {
    g.wCampo(tcStr, "P30", "idEstrangeiro", 5, 20, 1, dest.idEstrangeiro);
  } else {
    Autor(g, dest.CNPJCPF, "P28", "P29");
  }
}

// A new event describes itself with its type's text; one read from a
// document keeps the description it was signed with (the schema allows
// "Carta de Correção" as well as "Carta de Correcao"), accents included.
void EscreverDescricao(TGerador& g, const TInfEvento& ev) {
  const TDetEvento& det = ev.detEvento;
  // Both conditions are needed: a stored event without a description still gets the text of its
  // type.
  const bool comoLida = det.textosComoLidos && !det.descEvento.empty();
  const AcentosMantidos lida(g, comoLida);
  g.wCampo(tcStr, "HP19", "descEvento", 4, 60, 1, comoLida ? det.descEvento : ev.DescEvento());
}

void EscreverDetalhe(TGerador& g, const TInfEvento& ev, const std::string& modelo, const TTimeZoneConf& fuso) {
  const TDetEvento& det = ev.detEvento;
  // Covers the whole switch, so texts read from a document keep their accents in whichever case
  // runs.
  const AcentosMantidos lidos(g, det.textosComoLidos);
  switch (ev.tpEvento) {
    case teCCe: {
      g.wCampo(tcStr, "HP20", "xCorrecao", 15, 1000, 1, det.xCorrecao);
      escrita_evento::CondicaoUso(g, det.xCondUso());
      break;
    }
    case teCancelamento:
      g.wCampo(tcStr, "HP20", "nProt", 15, 15, 1, det.nProt);
      g.wCampo(tcStr, "HP21", "xJust", 15, 255, 1, det.xJust);
      break;
    // Among the recipient's manifestations this is the one that carries a reason; the others end
    // in the default case, with nothing beyond the description already written.
    case teManifDestOperNaoRealizada: g.wCampo(tcStr, "HP21", "xJust", 15, 255, 1, det.xJust); break;
    case teEPECNFe:
      g.wCampo(tcInt, "P20", "cOrgaoAutor", 1, 2, 1, det.cOrgaoAutor);
      g.wCampo(tcStr, "P21", "tpAutor", 1, 1, 1, TipoAutorToStr(det.tpAutor));
      g.wCampo(tcStr, "P22", "verAplic", 1, 20, 1, det.verAplic);
      // The issue time takes the offset of the authoring state, not that of the body receiving the
      // event.
      g.wCampo(tcStr, "P23", "dhEmi", 1, 50, 1, DataHora(fuso, det.cOrgaoAutor, det.dhEmi));
      g.wCampo(tcStr, "P24", "tpNF", 1, 1, 1, TipoNFeToStr(det.tpNF));
      g.wCampo(tcStr, "P25", "IE", 2, 14, 1, det.IE);
      // Model 55 always has dest, with the three amounts inside it. Any other model, such as 65,
      // has dest only when known, the amounts after it and no vST.
      if (modelo == "55") {
        g.wGrupo("dest");
        g.wCampo(tcStr, "P27", "UF", 2, 2, 1, det.dest.UF);
        EscreverDocumentoDestinatario(g, det.dest);
        if (!det.dest.IE.empty()) g.wCampo(tcStr, "P31", "IE", 2, 14, 1, det.dest.IE);
        g.wCampo(tcDe2, "P32", "vNF", 1, 15, 1, det.vNF, "Valor Total do DF-e");
        g.wCampo(tcDe2, "P33", "vICMS", 1, 15, 1, det.vICMS, "Valor do ICMS");
        g.wCampo(tcDe2, "P34", "vST", 1, 15, 1, det.vST, "Valor TOTAL Icms substituição Tributária");
        g.wGrupo("/dest");
      } else {
        // Both the state and some document are required, since a dest with one of them missing
        // would be incomplete.
        if (!det.dest.UF.empty() && (!det.dest.CNPJCPF.empty() || !det.dest.idEstrangeiro.empty())) {
          g.wGrupo("dest");
          g.wCampo(tcStr, "P27", "UF", 2, 2, 1, det.dest.UF);
          EscreverDocumentoDestinatario(g, det.dest);
          g.wGrupo("/dest");
        }
        g.wCampo(tcDe2, "P32", "vNF", 1, 15, 1, det.vNF, "Valor Total do DF-e");
        g.wCampo(tcDe2, "P33", "vICMS", 1, 15, 1, det.vICMS, "Valor do ICMS");
      }
      break;
    case tePedProrrog1:
    case tePedProrrog2:
      g.wCampo(tcStr, "P19", "nProt", 15, 15, 1, det.nProt);
      for (const TitemPedidoCollectionItem& item : det.itemPedido) {
        // numItem says which item of the note the extended quantity belongs to.
        g.wGrupo("itemPedido", {}, true, {{"numItem", std::to_string(item.numItem)}});
        g.wCampo(tcDe2, "P22", "qtdeItem", 1, 15, 1, item.qtdeItem, "***");
        g.wGrupo("/itemPedido");
      }
      break;
    case teCanPedProrrog1:
    case teCanPedProrrog2:
      // Takes 54 characters because it is the Id of the earlier request event, laid out as
      // escrita_evento::Id builds it.
      g.wCampo(tcStr, "P19", "idPedidoCancelado", 54, 54, 1, det.idPedidoCancelado);
      g.wCampo(tcStr, "P20", "nProt", 15, 15, 1, det.nProt);
      break;
    default: break;
  }
}

// A version kept as the number it is ("1.00" is "1").
std::string VersaoComoNumero(const std::string& texto) {
  // Text that is no number is kept as it was read.
  const std::optional<NumeroDecimal> numero = NumeroDecimal::DeTexto(texto);
  return numero ? numero->TextoSimples() : texto;
}

// The request part of a stored event, `evento` the group of level 1.
void LerPedido(leitura::Leitura& l, TInfEvento& ev, TSignature& assinatura) {
  if (l.Grupo(2, "infEvento")) {
    ev.id = l.Atributo("Id");
    ev.SetcOrgao(l.Inteiro("cOrgao"));
    ev.tpAmb = resposta::TpAmb(l);
    ev.CNPJ = l.CNPJCPF();
    ev.chNFe = l.Texto("chNFe");
    // The offset read here is dropped: GerarXML works it out again from FusoHorario and the
    // event's body.
    std::string fuso;
    ev.dhEvento = l.DataHora("dhEvento", fuso);
    bool conhecido = false;
    ev.tpEvento = StrToTpEvento(conhecido, l.TextoCodificado("tpEvento", esquema_mensagens::kTpEvento));
    ev.nSeqEvento = l.Inteiro("nSeqEvento");
    ev.versaoEvento = VersaoComoNumero(l.Texto("verEvento"));
    if (l.Grupo(3, "detEvento")) {
      TDetEvento& det = ev.detEvento;
      det.versao = l.Atributo("versao");
      det.descEvento = l.Texto("descEvento");
      det.xCorrecao = l.Texto("xCorrecao");
      det.SetxCondUso(l.Texto("xCondUso"));
      det.nProt = l.Texto("nProt");
      det.xJust = l.Texto("xJust");
      det.cOrgaoAutor = l.Inteiro("cOrgaoAutor");
      l.Codigo("tpAutor", &StrToTipoAutor, det.tpAutor);
      det.verAplic = l.Texto("verAplic");
      std::string fusoEmissao;
      det.dhEmi = l.DataHora("dhEmi", fusoEmissao);
      l.Codigo("tpNF", &StrToTipoNFe, det.tpNF);
      // Read while detEvento is still the current group. The issuer's IE is written before dest,
      // so the first match is the issuer's and not the recipient's.
      det.IE = l.Texto("IE");
      // vNF and vICMS stand outside dest in an NFC-e's EPEC.
      det.vNF = l.Moeda("vNF");
      det.vICMS = l.Moeda("vICMS");
      det.vST = l.Moeda("vST");
      det.idPedidoCancelado = l.Texto("idPedidoCancelado");
      // Tells EscreverDescricao and EscreverDetalhe to repeat these texts as they were signed.
      det.textosComoLidos = true;
      // Comes last because it moves the reader into dest, where the fields above could no longer
      // be found.
      if (l.Grupo(4, "dest")) {
        det.dest.UF = l.Texto("UF");
        det.dest.CNPJCPF = l.CNPJCPF();
        det.dest.idEstrangeiro = l.Texto("idEstrangeiro");
        det.dest.IE = l.Texto("IE");
      }
    }
  }
  if (l.Grupo(2, "Signature")) assinatura.LerXML(l.Leitor());
}

// One result, `infEvento` the current group.
void LerResultado(leitura::Leitura& l, int nivel, TRetInfEvento& r) {
  // nivel is the level infEvento stands at: 3 inside a batch answer, 2 in a lone retEvento. The
  // pending keys are looked for one level below it.
  r.Id = l.Atributo("Id");
  r.tpAmb = resposta::TpAmb(l);
  r.verAplic = l.Texto("verAplic");
  r.cOrgao = l.Inteiro("cOrgao");
  r.cStat = l.Inteiro("cStat");
  r.xMotivo = l.Texto("xMotivo");
  r.chNFe = l.Texto("chNFe");
  // The code is also kept as text, because AplicarRetorno compares texts.
  r.tpEventoTexto = l.TextoCodificado("tpEvento", esquema_mensagens::kTpEvento);
  bool conhecido = false;
  r.tpEvento = StrToTpEvento(conhecido, r.tpEventoTexto);
  r.xEvento = l.Texto("xEvento");
  r.nSeqEvento = l.Inteiro("nSeqEvento");
  r.CNPJDest = l.Texto("CNPJDest");
  // The recipient comes with either tag; a CPF ends up in CNPJDest too.
  if (r.CNPJDest.empty()) r.CNPJDest = l.Texto("CPFDest");
  r.emailDest = l.Texto("emailDest");
  r.cOrgaoAutor = l.Inteiro("cOrgaoAutor");
  r.dhRegEvento = l.DataHora("dhRegEvento", r.dhRegEventoFuso);
  r.nProt = l.Texto("nProt");
  // Has to stay last, since Item makes each chNFePend the current group.
  for (int j = 1; l.Item(nivel + 1, "chNFePend", j); ++j) r.chNFePend.push_back(l.Texto("chNFePend"));
}

// A batch number: up to 15 digits.
std::int64_t IdLote(leitura::Leitura& l) {
  const std::string texto = l.Texto("idLote");
  if (texto.empty()) return 0;
  // Checked before the conversion: 15 digits are at most 999999999999999, far below the limit of a
  // 64-bit integer, so stoll cannot overflow.
  if (texto.size() > 15 || Digitos(texto) != texto) l.Invalido("idLote", texto);
  return std::stoll(texto);
}

}  // namespace

// ---- Model --------------------------------------------------------------------

void TDetEvento::SetxCondUso(std::string_view texto) {
  xCondUso_ = texto.empty() ? std::string(kCondicaoUsoCCe) : std::string(texto);
}

// A body that was set wins; otherwise the first two digits of the key give the state, so a key
// starting with "35" yields 35. A key that is too short or does not start with two digits yields
// 0.
int TInfEvento::cOrgao() const {
  if (cOrgao_ != 0) return cOrgao_;
  const std::string uf = chNFe.substr(0, std::min<std::size_t>(2, chNFe.size()));
  if (uf.size() != 2 || Digitos(uf) != uf) return 0;
  return std::stoi(uf);
}

// Joins the two pieces byte for byte under one root, without an XML declaration. Both must already
// carry the namespace declarations they need.
std::string ProcEventoNFe(std::string_view eventoAssinado, std::string_view retEvento, std::string_view versao) {
  std::string proc =
      "<procEventoNFe xmlns=\"" + std::string(kNamespaceNFe) + "\" versao=\"" + std::string(versao) + "\">";
  proc.append(eventoAssinado);
  proc.append(retEvento);
  proc.append("</procEventoNFe>");
  return proc;
}

// Wraps a lone retEvento in the form of a batch answer, which LerXml then reads through its batch
// branch. The lot is 0 and the status always 128, "batch processed"; the event's own outcome stays
// inside retEvento. Only verAplic is escaped, being plain text, while retEvento is already XML.
std::string RetEnvEventoDoEvento(std::string_view retEvento, const TRetInfEvento& r, std::string_view versao) {
  std::string resposta = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><retEnvEvento xmlns=\"" +
                         std::string(kNamespaceNFe) + "\" versao=\"" + std::string(versao) +
                         "\"><idLote>0</idLote><tpAmb>" + TipoAmbienteToStr(r.tpAmb) + "</tpAmb><verAplic>" +
                         EscaparConteudoXML(r.verAplic) + "</verAplic><cOrgao>" + std::to_string(r.cOrgao) +
                         "</cOrgao><cStat>128</cStat><xMotivo>Lote de Evento Processado</xMotivo>";
  resposta.append(retEvento);
  resposta.append("</retEnvEvento>");
  return resposta;
}

// ---- Request ------------------------------------------------------------------

bool TEventoNFe::GerarXML() {
  // Each request is judged by its own alerts.
  Gerador.ListaDeAlertas.clear();
  AbrirRaiz("envEvento", Versao);
  Gerador.wCampo(tcInt, "HP03", "idLote", 1, 15, 1, idLote, "Numero do Lote");
  for (TInfEventoCollectionItem& item : Evento) {
    TInfEvento& ev = item.InfEvento;
    const std::string chave = Digitos(ev.chNFe);
    // The model follows state (2 digits), year and month (4) and CNPJ (14) in the key, hence
    // position 20. A shorter key gives an empty model, which EscreverDetalhe treats like any model
    // other than 55.
    const std::string modelo = chave.size() >= 22 ? chave.substr(20, 2) : std::string();
    // Worked out again on each call, replacing an id that was read or set before, so it always
    // agrees with the type, key and sequence written below.
    ev.id = escrita_evento::Id(ev.TipoEvento(), chave, ev.nSeqEvento);
    // The batch's Versao goes into evento, detEvento and verEvento alike; the event's own
    // versaoEvento is not written.
    escrita_evento::AbrirEvento(Gerador, {.versao = Versao,
                                          .id = ev.id,
                                          .alertaId = "ID de Evento inválido",
                                          .cOrgao = ev.cOrgao(),
                                          .tpAmb = ev.tpAmb,
                                          .autor = ev.CNPJ,
                                          .chNFe = ev.chNFe,
                                          .dhEvento = DataHora(FusoHorario, ev.cOrgao(), ev.dhEvento),
                                          .tpEvento = CodigoNumerico(ev.TipoEvento()),
                                          .nSeqEvento = ev.nSeqEvento,
                                          .verEvento = Versao});
    EscreverDescricao(Gerador, ev);
    EscreverDetalhe(Gerador, ev, modelo, FusoHorario);
    escrita_evento::FecharDetalhe(Gerador);
    // A filled URI marks an event that already has its signature, normally one read back; others
    // go out unsigned. The signature is inserted as finished text with the batch's indentation
    // setting.
    if (!item.signature.URI().empty()) {
      item.signature.Gerador.Opcoes.IdentarXML = Gerador.Opcoes.IdentarXML;
      item.signature.GerarXML();
      Gerador.wTexto(item.signature.Gerador.ArquivoFormatoXML);
    }
    Gerador.wGrupo("/evento");
  }
  return FecharRaiz("envEvento");
}

bool TEventoNFe::LerXML(const std::filesystem::path& caminhoArquivo) {
  // Opened in binary mode so that line breaks reach the reader unchanged.
  std::ifstream arquivo(caminhoArquivo, std::ios::binary);
  if (!arquivo) {
    MsgErro = "Arquivo não encontrado: " + caminhoArquivo.string();
    return false;
  }
  std::ostringstream texto;
  texto << arquivo.rdbuf();
  return LerXMLFromString(texto.str());
}

// Uses the answer's reader, which understands the request part of a stored event as well as its
// result. An item is appended to Evento even when the reading fails, so the return value and
// MsgErro have to be checked.
bool TEventoNFe::LerXMLFromString(const std::string& xml) {
  TRetEventoNFe leitor;
  leitor.Leitor.SetArquivo(xml);
  const bool lido = leitor.LerXml();
  MsgErro = leitor.MsgErro;
  TInfEventoCollectionItem& item = Evento.emplace_back();
  const TInfEvento& origem = leitor.InfEvento;
  TInfEvento& ev = item.InfEvento;
  ev = origem;
  // cOrgao() may have derived the body from the key; storing the result fixes it, and a later
  // change of chNFe no longer alters it.
  ev.SetcOrgao(origem.cOrgao());
  ev.detEvento.SetxCondUso(origem.detEvento.xCondUso());
  item.signature.Assign(leitor.signature);
  // A stored event has one result, so the first is taken; without any, RetInfEvento keeps its
  // defaults.
  if (!leitor.retEvento.empty()) {
    item.RetInfEvento = leitor.retEvento.front();
    // What the batch keeps of a result.
    item.RetInfEvento.cOrgaoAutor = 0;
    item.RetInfEvento.chNFePend.clear();
  }
  return lido;
}

// The name follows the argument, not the types held in Evento. Corrections, cancellations and
// manifestations use the batch number, so lot 7 with teCCe gives "7-cce.xml"; the remaining
// families use the key of the first event. A type outside the list raises.
std::string TEventoNFe::ObterNomeArquivo(TnfeTpEvento tpEvento) const {
  const std::string lote = std::to_string(idLote);
  const std::string chave = Evento.empty() ? std::string() : Evento.front().InfEvento.chNFe;
  switch (tpEvento) {
    case teCCe: return lote + "-cce.xml";
    case teCancelamento: return lote + "-can-eve.xml";
    case teManifDestConfirmacao:
    case teManifDestCiencia:
    case teManifDestDesconhecimento:
    case teManifDestOperNaoRealizada: return lote + "-man-des.xml";
    case teEPECNFe: return chave + "-ped-epec.xml";
    case tePedProrrog1:
    case tePedProrrog2: return chave + "-ped-prorr.xml";
    case teCanPedProrrog1:
    case teCanPedProrrog2: return chave + "-can-prorr.xml";
    default: throw EventoException("Obter nome do arquivo de Evento não Implementado!");
  }
}

// Replaces Evento with the events of the ini text. A bad date or amount stops at once with false
// and MsgErro, and Evento then still holds the events read so far, the last one incomplete. With
// CCe set, the tpEvento key is ignored.
bool TEventoNFe::LerFromIni(std::string_view iniTexto, bool CCe) {
  Evento.clear();
  MsgErro.clear();
  TIniMemoria ini;
  ini.Carregar(iniTexto);
  const auto inteiro = [&ini](const std::string& secao, std::string_view chave, long long padrao) {
    return ini.LerInteiro(secao, chave, padrao);
  };
  // A date-time in the server's regional format; "" and "0" are no date.
  const auto dataHora = [&](const std::string& secao, std::string_view chave, core::DateTime& destino) {
    const std::string texto = core::Trim(ini.Ler(secao, chave));
    if (texto.empty() || texto == "0") {
      // No date counts as success and sets the zero date.
      destino = core::DateTime();
      return true;
    }
    const std::optional<core::DateTime> valor = core::Regional().ParseDateTime(texto);
    if (!valor) {
      MsgErro = "Data inválida na chave " + std::string(chave) + " da seção " + secao + ": " + texto;
      return false;
    }
    destino = *valor;
    return true;
  };
  // An amount with "." or "," before the decimals and no thousands.
  const auto moeda = [&](const std::string& secao, std::string_view chave, core::Currency& destino) {
    std::string texto = core::Trim(ini.Ler(secao, chave, "0"));
    // Brings both spellings to the comma: "1234.56" is parsed as "1234,56".
    std::replace(texto.begin(), texto.end(), '.', ',');
    try {
      destino = core::Currency::Parse(texto, core::RegionalFormat{});
      return true;
    } catch (const std::exception&) {
      MsgErro = "Valor inválido na chave " + std::string(chave) + " da seção " + secao + ": " + texto;
      return false;
    }
  };

  // The lot is taken from section EVENTO, then from CCE, then as 0.
  idLote = ini.LerInteiro("EVENTO", "idLote", ini.LerInteiro("CCE", "idLote", 0));
  for (int n = 1;; ++n) {
    char nome[32];
    // Sections are EVENTO001, EVENTO002 and so on, read until one has no chNFe. A gap therefore
    // ends the list: with 001 and 003 present, 003 is not reached.
    std::snprintf(nome, sizeof nome, "EVENTO%.3d", n);
    const std::string secao = nome;
    const std::string chave = ini.Ler(secao, "chNFe", "FIM");
    if (chave.empty() || chave == "FIM") break;
    TInfEvento& ev = Evento.emplace_back().InfEvento;
    ev.SetcOrgao(static_cast<int>(inteiro(secao, "cOrgao", 0)));
    ev.CNPJ = ini.Ler(secao, "CNPJ");
    ev.chNFe = chave;
    if (!dataHora(secao, "dhEvento", ev.dhEvento)) return false;
    bool ok = false;
    ev.tpEvento = CCe ? teCCe : StrToTpEvento(ok, ini.Ler(secao, "tpEvento"));
    ev.nSeqEvento = static_cast<int>(inteiro(secao, "nSeqEvento", 1));
    ev.versaoEvento = ini.Ler(secao, "versaoEvento", "1.00");
    TDetEvento& det = ev.detEvento;
    if (ev.tpEvento == teEPECNFe) {
      det.cOrgaoAutor = static_cast<int>(inteiro(secao, "cOrgaoAutor", 0));
      det.tpAutor = StrToTipoAutor(ok, ini.Ler(secao, "tpAutor", "1"));
      det.verAplic = ini.Ler(secao, "verAplic", "1.0");
      if (!dataHora(secao, "dhEmi", det.dhEmi)) return false;
      det.tpNF = StrToTipoNFe(ok, ini.Ler(secao, "tpNF", "1"));
      det.IE = ini.Ler(secao, "IE");
      // DEST has no number, so all EPEC events of one ini text share the same recipient.
      det.dest.UF = ini.Ler("DEST", "DestUF");
      det.dest.CNPJCPF = ini.Ler("DEST", "DestCNPJCPF");
      det.dest.IE = ini.Ler("DEST", "DestIE");
      if (!moeda(secao, "vNF", det.vNF) || !moeda(secao, "vICMS", det.vICMS) || !moeda(secao, "vST", det.vST)) {
        return false;
      }
    } else {
      // Read for the other types without distinction; EscreverDetalhe later writes just the ones
      // the type has.
      det.xCorrecao = ini.Ler(secao, "xCorrecao");
      det.SetxCondUso(ini.Ler(secao, "xCondUso"));
      det.nProt = ini.Ler(secao, "nProt");
      det.xJust = ini.Ler(secao, "xJust");
    }
  }
  return true;
}

// Call it with the batch as it was sent, its events in the same order as Evento, since their texts
// are matched by position. Results may come in another order, because they are matched by content.
void TEventoNFe::AplicarRetorno(const std::string& loteAssinado, const TRetEventoNFe& retorno) {
  // Marks results already taken, so that two events with the same key, type and sequence do not
  // both receive the first one.
  std::vector<bool> usado(retorno.retEvento.size(), false);
  TrechosDaResposta eventos(loteAssinado, "envEvento");
  for (TInfEventoCollectionItem& item : Evento) {
    // Each evento declares the namespace itself.
    const std::string evento = eventos.Proximo("evento", "").value_or(std::string());
    const TInfEvento& ev = item.InfEvento;
    const std::string chave = Digitos(ev.chNFe);
    const std::string tipo = ev.TipoEvento();
    // Clears the result of an earlier sending, so an event without an answer does not show an old
    // one.
    item.RetInfEvento = TRetInfEvento();
    for (std::size_t i = 0; i < retorno.retEvento.size(); ++i) {
      const TRetInfEvento& r = retorno.retEvento[i];
      if (usado[i] || Digitos(r.chNFe) != chave || r.tpEventoTexto != tipo || r.nSeqEvento != ev.nSeqEvento) {
        continue;
      }
      usado[i] = true;
      item.RetInfEvento = r;
      // A rejected event, or one missing either text, keeps the XML that was read with the result.
      if (Registrado(r.cStat) && !evento.empty() && !r.XMLretEvento.empty()) {
        item.RetInfEvento.XML = ProcEventoNFe(evento, r.XMLretEvento, Versao);
      }
      break;
    }
  }
}

// ---- Answer -------------------------------------------------------------------

bool TRetEventoNFe::LerXml() {
  // Accepts a batch answer, a lone retEvento, a lone evento, or evento and retEvento together as
  // in procEventoNFe. The request part is read first and is enough for success by itself.
  return LerProtegido([this](leitura::Leitura& l) {
    bool lido = false;
    if (resposta::Raiz(l, "evento")) {
      LerPedido(l, InfEvento, signature);
      lido = true;
    }
    const bool lote = resposta::Raiz(l, "retEnvEvento");
    // The batch is tested first because it contains retEvento elements too. When it is found the
    // second test is not run, so the reader stays on retEnvEvento and the header fields below come
    // from it.
    if (!lote && !resposta::Raiz(l, "retEvento")) return lido;
    versao = resposta::Versao(l);
    idLote = IdLote(l);
    tpAmb = resposta::TpAmb(l);
    verAplic = l.Texto("verAplic");
    cOrgao = l.Inteiro("cOrgao");
    cStat = l.Inteiro("cStat");
    xMotivo = l.Texto("xMotivo");

    const std::string& texto = Leitor.Arquivo();
    if (lote) {
      TrechosDaResposta trechos(texto, "retEnvEvento");
      for (int i = 1; l.Item(2, "retEvento", i); ++i) {
        TRetInfEvento& r = retEvento.emplace_back();
        // Runs for each retEvento before anything can skip it, which keeps trechos in step with
        // the loop, and before the reader narrows to infEvento.
        r.XMLretEvento = resposta::ElementoAutonomo(l, trechos, "retEvento");
        // A result without infEvento stays in the list with its text alone, its other fields at
        // their defaults.
        if (!l.Grupo(3, "infEvento")) continue;
        // The piece is cut from the original text and given the declarations of its ancestors, so
        // it remains valid XML on its own.
        r.XML = TLeitor::ComDeclaracoes(TextoOriginal(r.XMLretEvento, "infEvento").value_or(std::string()),
                                        l.Leitor().DeclaracoesHerdadas());
        LerResultado(l, 3, r);
      }
    } else {
      // Taken while retEvento is still the current group; the declarations requested further down
      // are those in force at infEvento.
      const std::string declaracoes = l.Leitor().DeclaracoesHerdadas();
      std::optional<std::string> original = TextoOriginal(texto, "retEvento");
      TRetInfEvento& r = retEvento.emplace_back();
      r.XMLretEvento =
          original ? TLeitor::ComDeclaracoes(std::move(*original), declaracoes) : l.Leitor().GrupoAutonomo();
      // Level 2 here, because retEvento itself is the group of level 1.
      if (l.Grupo(2, "infEvento")) {
        r.XML = TLeitor::ComDeclaracoes(TextoOriginal(r.XMLretEvento, "infEvento").value_or(std::string()),
                                        l.Leitor().DeclaracoesHerdadas());
        LerResultado(l, 2, r);
      }
    }
    return true;
  });
}

}  // namespace kvt::nfe

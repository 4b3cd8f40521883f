#include "nfe/writer/nfe_w.h"

#include "core/context/request_context.h"
#include "core/text/ascii.h"
#include "nfe/model/codes/chave_acesso.h"
#include "nfe/model/codes/estados.h"
#include "nfe/model/text/data_hora.h"
#include "nfe/model/text/utf8.h"
#include "nfe/model/xml/analise_xml.h"
#include "nfe/writer/assinatura_conferida.h"
#include "nfe/writer/escrita.h"
#include "nfe/writer/txt/layouts_txt.h"

namespace kvt::nfe {
namespace {

constexpr std::string_view kNamespaceNFe = "http://www.portalfiscal.inf.br/nfe";
constexpr std::string_view kIgnorarTagNivel = "|?xml version|NFe xmlns|infNFe versao|obsCont|obsFisco|";

using escrita::Contexto;
using escrita::kConteudoInvalido;

void GerarCorpo(Contexto& e) {
  const TNFe& nfe = e.nfe;
  escrita::GerarIde(e);
  escrita::GerarEmit(e);
  escrita::GerarAvulsa(e);
  // An NFC-e without any recipient data has no dest.
  if (!nfe.Dest.CNPJCPF.empty() || !nfe.Dest.idEstrangeiro.empty() || nfe.Dest.EnderDest.UF == "EX" ||
      nfe.Ide.modelo != 65) {
    escrita::GerarDest(e);
  }
  escrita::GerarRetirada(e);
  escrita::GerarEntrega(e);
  escrita::GerarAutXML(e);
  escrita::GerarDet(e);
  escrita::GerarTotal(e);
  escrita::GerarTransp(e);
  escrita::GerarCobr(e);
  if ((e.Desde(3.0) && nfe.Ide.modelo != 55) || e.Desde(4.0)) escrita::GerarPag(e);
  escrita::GerarInfIntermed(e);
  escrita::GerarInfAdic(e);
  escrita::GerarExporta(e);
  escrita::GerarCompra(e);
  escrita::GerarCana(e);
  escrita::GerarInfRespTec(e);
  escrita::GerarInfSolicNFF(e);
}

// The QR code travels as CDATA, so its text goes into the document
// unescaped; a text that would end the CDATA section early is refused.
void GerarInfNFeSupl(Contexto& e) {
  const TinfNFeSupl& supl = e.nfe.infNFeSupl;
  if (supl.qrCode.empty()) return;
  constexpr std::string_view kDescricao = "Texto com o QR-Code impresso no DANFE NFC-e.";
  TGerador& g = e.g;
  if (supl.qrCode.find("]]>") != std::string::npos) {
    g.wAlerta("ZX02", "qrCode", kDescricao, kConteudoInvalido);
    return;
  }
  const std::string valor = "<![CDATA[" + supl.qrCode + "]]>";
  g.wGrupo("infNFeSupl", "ZX01");
  const std::size_t tamanho = ContarCaracteres(valor);
  if (tamanho < 100) g.wAlerta("ZX02", "qrCode", kDescricao, "Tamanho menor que o mínimo permitido");
  if (tamanho > 600) g.wAlerta("ZX02", "qrCode", kDescricao, escrita::kMaiorQueMaximo);
  try {
    g.wTexto("<qrCode>" + valor + "</qrCode>");
  } catch (const ErroXml&) {
    g.wAlerta("ZX02", "qrCode", kDescricao, kConteudoInvalido);
  }
  if (e.Desde(4.0)) {
    g.wCampo(tcStr, "ZX03", "urlChave", 21, 85, 1, supl.urlChave,
             "URL de consulta por chave de acesso a ser impressa no DANFE NFC-e", false);
  }
  g.wGrupo("/infNFeSupl");
}

bool AssinaturaCompleta(const TSignature& s) {
  return !s.DigestValue.empty() && !s.SignatureValue.empty() && !s.X509Certificate.empty();
}

bool AssinaturaVazia(const TSignature& s) {
  return s.DigestValue.empty() && s.SignatureValue.empty() && s.X509Certificate.empty();
}

// The authority's protocol as it sent it, when the model kept it.
bool CopiarProtocolo(Contexto& e) {
  const std::string_view protocolo = core::TrimView(e.nfe.procNFe.XML_prot);
  if (protocolo.empty()) return false;
  if (protocolo.starts_with("<protNFe")) {
    try {
      e.g.wTexto(protocolo);
      return true;
    } catch (const ErroXml&) {
    }
  }
  e.g.wAlerta("", "protNFe", "Protocolo de autorização", kConteudoInvalido);
  return false;
}

void MontarProtocolo(Contexto& e, const std::string& versao) {
  const TProcNFe& p = e.nfe.procNFe;
  TGerador& g = e.g;
  const std::string recebimento =
      e.Desde(3.1) ? e.DataHoraComFuso(p.dhRecbto, p.dhRecbtoFuso) : DataHoraParaTextoISO(p.dhRecbto);
  // Values as the authority gave them: escaped, not filtered.
  constexpr bool kSemFiltro = false;
  g.wGrupo("protNFe", "", true, {{"versao", versao}});
  g.wGrupo("infProt");
  g.wCampo(tcStr, "", "tpAmb", 0, 1, 1, TipoAmbienteToStr(p.tpAmb), "", kSemFiltro);
  g.wCampo(tcStr, "", "verAplic", 0, 999, 1, p.verAplic, "", kSemFiltro);
  g.wCampo(tcStr, "", "chNFe", 0, 999, 1, p.chNFe, "", kSemFiltro);
  g.wCampo(tcStr, "", "dhRecbto", 0, 999, 1, recebimento, "", kSemFiltro);
  g.wCampo(tcStr, "", "nProt", 0, 999, 1, p.nProt, "", kSemFiltro);
  g.wCampo(tcStr, "", "digVal", 0, 999, 1, p.digVal, "", kSemFiltro);
  g.wCampo(tcStr, "", "cStat", 0, 999, 1, std::to_string(p.cStat), "", kSemFiltro);
  g.wCampo(tcStr, "", "xMotivo", 0, 999, 1, p.xMotivo, "", kSemFiltro);
  g.wGrupo("/infProt");
  g.wGrupo("/protNFe");
}

void GerarProtocolo(Contexto& e, const std::string& versao) {
  if (!CopiarProtocolo(e)) MontarProtocolo(e, versao);
}

// A signed note read from a document and not changed since: what was
// signed is the note. Any rewrite of it (decimals, text filtering,
// homologation texts) would break its signature.
bool NaoMudouDesdeALeitura(const TNFe& nfe) {
  const std::string& assinada = nfe.procNFe.XML_NFe;
  if (assinada.empty() || !AssinaturaCompleta(nfe.signature)) return false;
  TNFe lida;
  try {
    lida.SetXMLString(assinada);
  } catch (const std::exception&) {
    return false;
  }
  lida.procNFe = nfe.procNFe;
  return lida == nfe;
}

}  // namespace

// Layout 4.00 is checked against its schema, value by value. A schema
// that cannot be read is an alert of every run: nothing is checked then.
void TNFeW::UsarEsquema() {
  Gerador.Esquema = nullptr;
  const double versao = nfe_.infNFe.Versao();
  if (versao + 1e-9 < 4.0 || versao - 1e-9 > 4.0) return;
  try {
    Gerador.Esquema = &EsquemaNFe400();
  } catch (const std::exception& erro) {
    Gerador.wAlerta("", "NFe", "Esquema do leiaute 4.00", erro.what());
  }
}

TNFeW::TNFeW(TNFe& nfe) : Agora(core::AgoraLocal), nfe_(nfe) {
  Gerador.FIgnorarTagNivel = kIgnorarTagNivel;
}

void TNFeW::LerVersao() {
  usarDe4_ = nfe_.infNFe.Versao() + 1e-9 >= 3.1;
  versao_ = nfe_.infNFe.VersaoStr().substr(8, 4);
}

void TNFeW::PrepararModelo() {
  const double versao = nfe_.infNFe.Versao();
  LerVersao();

  TIde& ide = nfe_.Ide;
  const std::string& documento = escrita::Preenchido(nfe_.Avulsa.CNPJ) ? nfe_.Avulsa.CNPJ : nfe_.Emit.CNPJCPF;
  const int tpEmis = std::stoi(TipoEmissaoToStr(ide.tpEmis));
  // A fixed code (-2) comes from the note itself, so that every run gives
  // the same key.
  const int codigo = ide.cNF == -2 ? CodigoNumericoDaIdentidade(ide.cUF, ide.dEmi, documento, ide.serie, ide.nNF,
                                                                tpEmis, ide.modelo)
                                   : ide.cNF;
  const std::string chave =
      MontarChaveAcesso(ide.cUF, ide.dEmi, documento, ide.serie, ide.nNF, tpEmis, codigo, ide.modelo, Sorteio);
  nfe_.infNFe.ID = "NFe" + chave;
  ide.cDV = ExtrairDigitoChave(nfe_.infNFe.ID);
  ide.cNF = ExtrairCodigoNumericoChave(nfe_.infNFe.ID);

  if (versao + 1e-9 < 3.1) nfe_.Dest.indIEDest = inContribuinte;

  for (TDetCollectionItem& item : nfe_.Det) {
    TIPI& ipi = item.Imposto.IPI;
    const bool ipiNoItem = !escrita::ItemDeServico(item.Imposto, versao) || versao + 1e-9 >= 3.0;
    if (ipiNoItem && escrita::IPISeraGerado(nfe_, Opcoes, ipi) && ipi.cEnq.empty()) ipi.cEnq = "999";
  }
}

bool TNFeW::GerarXml() {
  // A fresh text writer each run: a run cut short by an exception leaves
  // no open group behind for the next one.
  TGerador novo;
  novo.Opcoes = Gerador.Opcoes;
  novo.Prefixo = Gerador.Prefixo;
  novo.FIgnorarTagNivel = Gerador.FIgnorarTagNivel;
  Gerador = std::move(novo);
  UsarEsquema();

  const bool comoLida = NaoMudouDesdeALeitura(nfe_);
  if (comoLida) {
    LerVersao();
  } else {
    PrepararModelo();
    if (Opcoes.GerarTXTSimultaneamente) Gerador.SetLayoutArquivoTXT(LayoutTXTDaVersao(versao_));
  }

  const TNFe& nfe = nfe_;
  Contexto e{Gerador, nfe, Opcoes, FusoHorario, Agora ? Agora() : core::AgoraLocal(), nfe.infNFe.Versao(),
             usarDe4_};
  TGerador& g = Gerador;
  const bool autorizada = !nfe.procNFe.nProt.empty();
  const std::string ns(kNamespaceNFe);
  const std::string versaoProc = comoLida && !nfe.procNFe.Versao.empty() ? nfe.procNFe.Versao : versao_;

  if (autorizada) g.wGrupo("nfeProc", "", true, {{"versao", versaoProc}, {"xmlns", ns}});
  if (comoLida) {
    g.wTexto(nfe.procNFe.XML_NFe);
    if (autorizada) {
      GerarProtocolo(e, versaoProc);
      g.wGrupo("/nfeProc");
    }
    if (Opcoes.GerarTXTSimultaneamente) g.ArquivoFormatoTXT = TXTDaNotaLida();
    return g.ListaDeAlertas.empty();
  }
  const std::size_t inicioNFe = g.ArquivoFormatoXML.size();
  g.wGrupo("NFe", "", true, {{"xmlns", ns}});
  g.wGrupo("infNFe", "", true, {{"versao", versao_}, {"Id", nfe.infNFe.ID}});
  GerarCorpo(e);
  g.wGrupo("/infNFe");
  GerarInfNFeSupl(e);

  bool assinar = false;
  switch (Opcoes.GerarTagAssinatura()) {
    case taNunca: break;
    case taSempre: assinar = true; break;
    case taSomenteParaNaoAssinada: assinar = AssinaturaVazia(nfe.signature); break;
    case taSomenteSeAssinada:
      // A signature of another content would be refused: it is written
      // only while it still signs what was written.
      assinar = AssinaturaCompleta(nfe.signature) &&
                AssinaturaConfere(g.ArquivoFormatoXML.substr(inicioNFe) + "</NFe>", nfe.signature.DigestValue);
      break;
  }
  if (assinar) {
    TSignature assinatura;
    assinatura.Assign(nfe.signature);
    assinatura.SetURI(nfe.infNFe.ID);
    assinatura.Gerador.Opcoes.IdentarXML = g.Opcoes.IdentarXML;
    assinatura.GerarXML();
    g.wTexto(assinatura.Gerador.ArquivoFormatoXML);
  }
  g.wGrupo("/NFe");

  if (autorizada) {
    GerarProtocolo(e, versao_);
    g.wGrupo("/nfeProc");
  }
  g.gtAjustarRegistros(nfe.infNFe.ID);
  return g.ListaDeAlertas.empty();
}

// The text of a signed note is kept as it was read, so no group of it is
// written: its image comes from writing the same note again, apart, under
// the identifier it was read with.
std::string TNFeW::TXTDaNotaLida() const {
  TNFe copia = nfe_;
  copia.procNFe.XML_NFe.clear();
  TNFeW escritor(copia);
  escritor.Gerador.Opcoes = Gerador.Opcoes;
  escritor.Opcoes = Opcoes;
  escritor.FusoHorario = FusoHorario;
  escritor.Agora = Agora;
  escritor.Sorteio = Sorteio;
  escritor.GerarXml();
  escritor.Gerador.gtAjustarRegistros(nfe_.infNFe.ID);
  return escritor.Gerador.ArquivoFormatoTXT;
}

std::string TNFeW::ObterNomeArquivo() const { return escrita::Digitos(nfe_.infNFe.ID) + "-nfe.xml"; }

}  // namespace kvt::nfe

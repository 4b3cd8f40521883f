/*
 * Joins a note (NFe) and its protocol (protNFe) into one nfeProc document. GerarXML takes the two
 * texts as given or has ReunirTextos fill them: the note from its file, the protocol from a
 * receipt answer, a situation answer or the object's own fields. MontarDocumento then cuts the
 * wanted element out of each text and writes both inside nfeProc. Gerador's alert list is the
 * shared error state: steps add to it instead of throwing on bad files, and an entry in it stops
 * the assembly and makes GerarXML return false.
 */
#include "nfe/model/xml/proc_nfe.h"

#include <charconv>
#include <limits>
#include <string_view>
#include <system_error>

#include "core/text/format.h"
#include "nfe/model/codes/estados.h"
#include "nfe/model/text/data_hora.h"
#include "nfe/model/xml/analise_xml.h"
#include "nfe/model/xml/leitor.h"

namespace kvt::nfe {
namespace {

constexpr const char* kNamespaceNFe = "http://www.portalfiscal.inf.br/nfe";

constexpr std::string_view kArquivoNaoEncontrado = "Arquivo não encontrado";

std::string ComMotivo(std::string_view alerta, std::string_view motivo) {
  return std::string(alerta) + " [" + std::string(motivo) + "]";
}

bool ArquivoExiste(const std::filesystem::path& caminho) {
  std::error_code erro;
  // The error_code overload keeps a failed file query from throwing; such a path, like a
  // directory, simply counts as not found.
  return !caminho.empty() && std::filesystem::is_regular_file(caminho, erro);
}

// The layout version as a number ("3.10" and "3,10" alike); 0 when it is none.
double NumeroVersao(std::string_view versao) {
  std::string texto(versao);
  for (char& c : texto) {
    if (c == ',') c = '.';
  }
  double numero = 0;
  // from_chars ignores the locale, hence the comma replaced above. Left-over characters, as in
  // "4.00x", give 0, which ProtocoloDosCampos treats as a layout below 3.10.
  const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), numero);
  return erro == std::errc() && fim == texto.data() + texto.size() ? numero : 0;
}

// The state whose offset follows dhRecbto: the first two letters of the
// authority's application version, or, for a virtual authority ("SV..."),
// the state of the access key.
std::string UFDoProtocolo(std::string_view verAplic, std::string_view chave) {
  // substr accepts texts shorter than two characters. With "SVRS" and a key starting with 35, code
  // 35 is looked up; an empty key gives code 0.
  const std::string_view uf = verAplic.substr(0, 2);
  if (uf != "SV") return std::string(uf);
  const std::string_view digitos = chave.substr(0, 2);
  int codigo = 0;
  const auto [fim, erro] = std::from_chars(digitos.data(), digitos.data() + digitos.size(), codigo);
  if (erro != std::errc() || fim != digitos.data() + digitos.size()) codigo = 0;
  return CodigoUFParaSigla(codigo);
}

// A protocol the wrapper composes itself: values escaped, empty ones as
// an empty element pair.
class EscritorProtocolo {
 public:
  EscritorProtocolo() { gerador_.Opcoes.TagVaziaNoFormatoResumido = false; }

  void Abrir(std::string_view tag, const AtributosXml& atributos) { gerador_.wGrupo(tag, {}, false, atributos); }
  void Fechar(std::string_view tag) { gerador_.wGrupo("/" + std::string(tag), {}, false); }
  void Campo(std::string_view tag, const std::string& valor) {
    gerador_.wCampo(tcStr, {}, tag, 0, std::numeric_limits<int>::max(), 1, valor, {}, false);
  }
  std::string Texto() const { return gerador_.ArquivoFormatoXML; }

 private:
  // A writer of its own, so composing a protocol touches neither the document text nor the alerts
  // in TProcNFe's Gerador.
  TGerador gerador_;
};

}  // namespace

// Copies field by field, so a new data field has to be added here too. Gerador is not copied: the
// target keeps its own alerts and generated document until its next GerarXML.
void TProcNFe::Assign(const TProcNFe& origem) {
  PathNFe = origem.PathNFe;
  PathRetConsReciNFe = origem.PathRetConsReciNFe;
  PathRetConsSitNFe = origem.PathRetConsSitNFe;
  tpAmb = origem.tpAmb;
  verAplic = origem.verAplic;
  chNFe = origem.chNFe;
  dhRecbto = origem.dhRecbto;
  dhRecbtoFuso = origem.dhRecbtoFuso;
  nProt = origem.nProt;
  digVal = origem.digVal;
  cStat = origem.cStat;
  xMotivo = origem.xMotivo;
  Versao = origem.Versao;
  XML_NFe = origem.XML_NFe;
  XML_prot = origem.XML_prot;
  FusoHorario = origem.FusoHorario;
}

bool TProcNFe::GerarXML() {
  Gerador.ListaDeAlertas.clear();
  Gerador.ArquivoFormatoXML.clear();
  // One filled text is enough to skip the gathering, and texts stored by an earlier run count too.
  // To have the files read again, both must be emptied first; with only one set, MontarDocumento
  // reports the other as missing.
  if (XML_NFe.empty() && XML_prot.empty()) ReunirTextos();
  if (Gerador.ListaDeAlertas.empty()) MontarDocumento();
  return Gerador.ListaDeAlertas.empty();
}

void TProcNFe::ReunirTextos() {
  const std::string nota = LerNota();
  // Must run before the protocol is sought: ProtocoloDoRecibo compares against chNFe, and
  // ProtocoloDosCampos writes it.
  ExtrairChave(nota);

  const bool temRecibo = !PathRetConsReciNFe.empty();
  const bool temSituacao = !PathRetConsSitNFe.empty();
  std::string protocolo;
  if (!temRecibo && !temSituacao) {
    // By now chNFe holds the key read from the note, not one set by the caller.
    if (!chNFe.empty() || !nProt.empty()) {
      protocolo = ProtocoloDosCampos();
    } else {
      Gerador.wAlerta("XR06", "RECIBO/SITUAÇÃO", "RECIBO/SITUAÇÃO", kArquivoNaoEncontrado);
    }
  } else if (temRecibo && !temSituacao) {
    protocolo = ProtocoloDoRecibo();
  } else if (temSituacao && !temRecibo) {
    protocolo = ProtocoloDaSituacao();
  }
  // With both answers given none is chosen; the document check reports it.
  XML_NFe = nota;
  XML_prot = protocolo;
}

std::string TProcNFe::LerNota() {
  if (!ArquivoExiste(PathNFe)) {
    Gerador.wAlerta("XR04", "NFE", "NFE", kArquivoNaoEncontrado);
    return {};
  }
  try {
    TLeitor leitor;
    leitor.CarregarArquivo(PathNFe);
    // No look-up has been made yet, so a malformed note passes here and is first noticed by
    // ExtrairChave.
    return leitor.Arquivo();
  } catch (const std::exception& erro) {
    Gerador.wAlerta("XR04", "NFE", "NFE", ComMotivo(kConteudoInvalido, erro.what()));
    return {};
  }
}

void TProcNFe::ExtrairChave(const std::string& nota) {
  // Cleared first so that a key from an earlier note cannot survive a failed read.
  chNFe.clear();
  try {
    TLeitor leitor;
    leitor.SetArquivo(nota);
    if (leitor.rExtrai(1, "infNFe")) {
      const std::string id = leitor.rAtributo("Id");
      // The key is the Id without its "NFe" prefix; an Id without that prefix leaves the key empty
      // and raises XR01.
      if (id.starts_with("NFe")) chNFe = id.substr(3);
    }
  } catch (const ErroXml& erro) {
    Gerador.wAlerta("XR04", "NFE", "NFE", ComMotivo(kConteudoInvalido, erro.what()));
  }
  if (chNFe.empty()) Gerador.wAlerta("XR01", "ID/NFE", "Numero da chave da NFe", kNenhumValor);
}

std::string TProcNFe::ProtocoloDoRecibo() {
  if (!ArquivoExiste(PathRetConsReciNFe)) {
    Gerador.wAlerta("XR06", "PROTOCOLO", "PROTOCOLO", kArquivoNaoEncontrado);
    return {};
  }
  // Remembers how many alerts earlier steps raised, so that a successful search removes only its
  // own. If the wanted protocol is the third, two alerts are added and then cut off again.
  const std::size_t alertasAntes = Gerador.ListaDeAlertas.size();
  try {
    TLeitor leitor;
    leitor.CarregarArquivo(PathRetConsReciNFe);
    // Only the protocol of this note counts; the alerts raised for the
    // others before it are dropped once it is found.
    for (int item = 1; leitor.rExtrai(1, "protNFe", {}, item); ++item) {
      if (leitor.rCampo(tcStr, "chNFe").AsText() == chNFe) {
        const std::string numero = leitor.rCampo(tcStr, "nProt").AsText();
        // A protocol with the right key but no number is passed over like a foreign one, and nProt
        // keeps its value.
        if (!numero.empty()) {
          nProt = numero;
          Gerador.ListaDeAlertas.resize(alertasAntes);
          return leitor.Grupo();
        }
      }
      Gerador.wAlerta("XR01", "PROTOCOLO/NFe", "Numero do protocolo", kNenhumValor);
    }
  } catch (const std::exception& erro) {
    Gerador.wAlerta("XR06", "PROTOCOLO", "PROTOCOLO", ComMotivo(kConteudoInvalido, erro.what()));
  }
  // An answer without any protNFe ends the loop at once with no alert; the empty text then makes
  // MontarDocumento raise XR06.
  return {};
}

std::string TProcNFe::ProtocoloDaSituacao() {
  if (!ArquivoExiste(PathRetConsSitNFe)) {
    Gerador.wAlerta("XR06", "SITUAÇÃO", "SITUAÇÃO", kArquivoNaoEncontrado);
    return {};
  }
  try {
    TLeitor leitor;
    leitor.CarregarArquivo(PathRetConsSitNFe);
    // rCampo reads from the current group, so the whole answer has to be selected before the
    // values below are read.
    leitor.SelecionarDocumento();
    const auto daResposta = [&leitor](std::string_view tag) { return leitor.rCampo(tcStr, tag).AsText(); };
    const std::string status = daResposta("cStat");
    const std::string tpAmbResposta = daResposta("tpAmb");
    const std::string verAplicResposta = daResposta("verAplic");
    const std::string chaveResposta = daResposta("chNFe");
    const std::string digValResposta = daResposta("digVal");
    const std::string xMotivoResposta = daResposta("xMotivo");

    // A cancelled note carries its receipt time and number in infCanc.
    const bool cancelada = status == "101" || status == "151" || status == "155";
    std::string recebimento;
    std::string numero;
    // This narrows the current group, which is why the general values were read earlier. When the
    // group is absent, time and number stay empty.
    if (leitor.rExtrai(1, cancelada ? "infCanc" : "infProt")) {
      recebimento = leitor.rCampo(tcStr, "dhRecbto").AsText();
      numero = leitor.rCampo(tcStr, "nProt").AsText();
    }

    EscritorProtocolo protocolo;
    protocolo.Abrir("protNFe", {{"versao", Versao}});
    protocolo.Abrir("infProt", {{"Id", "ID" + numero}});
    protocolo.Campo("tpAmb", tpAmbResposta);
    protocolo.Campo("verAplic", verAplicResposta);
    protocolo.Campo("chNFe", chaveResposta);
    protocolo.Campo("dhRecbto", recebimento);
    protocolo.Campo("nProt", numero);
    protocolo.Campo("digVal", digValResposta);
    protocolo.Campo("cStat", status);
    protocolo.Campo("xMotivo", xMotivoResposta);
    protocolo.Fechar("infProt");
    protocolo.Fechar("protNFe");
    return protocolo.Texto();
  } catch (const std::exception& erro) {
    Gerador.wAlerta("XR06", "SITUAÇÃO", "SITUAÇÃO", ComMotivo(kConteudoInvalido, erro.what()));
    return {};
  }
}

std::string TProcNFe::ProtocoloDosCampos() const {
  std::string recebimento = DataHoraParaTextoISO(dhRecbto);
  // From layout 3.10 on, the time carries an offset: dhRecbtoFuso when filled, otherwise the one
  // worked out from the state. A text of "3.10" parses to the same double as the literal, so
  // equality holds.
  if (NumeroVersao(Versao) >= 3.10) {
    recebimento += dhRecbtoFuso.empty() ? ObterFusoHorarioUF(FusoHorario, UFDoProtocolo(verAplic, chNFe), dhRecbto)
                                        : dhRecbtoFuso;
  }

  EscritorProtocolo protocolo;
  protocolo.Abrir("protNFe", {{"versao", Versao}});
  // "123" becomes "ID123", while a number that already contains "ID" is used unchanged.
  protocolo.Abrir("infProt", {{"Id", nProt.find("ID") != std::string::npos ? nProt : "ID" + nProt}});
  protocolo.Campo("tpAmb", TipoAmbienteToStr(tpAmb));
  protocolo.Campo("verAplic", verAplic);
  protocolo.Campo("chNFe", chNFe);
  protocolo.Campo("dhRecbto", recebimento);
  protocolo.Campo("nProt", nProt);
  protocolo.Campo("digVal", digVal);
  protocolo.Campo("cStat", std::to_string(cStat));
  protocolo.Campo("xMotivo", xMotivo);
  protocolo.Fechar("infProt");
  protocolo.Fechar("protNFe");
  return protocolo.Texto();
}

namespace {

// The first element `nome` of a text, as the writer will append it; an
// alert and an empty text when the text is malformed or lacks it.
std::string ElementoDe(TGerador& gerador, const std::string& texto, std::string_view nome, std::string_view id,
                       std::string_view tag) {
  try {
    TLeitor leitor;
    leitor.SetArquivo(texto);
    // Taking just the element leaves behind an XML declaration at the head of the text, which
    // would be malformed in the middle of nfeProc.
    if (leitor.rExtrai(1, nome)) return leitor.Grupo();
    gerador.wAlerta(id, tag, tag, ComMotivo(kConteudoInvalido, core::Format("elemento %s não encontrado", nome)));
  } catch (const ErroXml& erro) {
    gerador.wAlerta(id, tag, tag, ComMotivo(kConteudoInvalido, erro.what()));
  }
  return {};
}

}  // namespace

void TProcNFe::MontarDocumento() {
  if (XML_NFe.empty()) Gerador.wAlerta("XR04", "NFE", "NFE", kNenhumValor);
  if (XML_prot.empty()) Gerador.wAlerta("XR06", "PROTOCOLO", "PROTOCOLO", kNenhumValor);
  // Checked only after both tests, so one run can report both texts as missing.
  if (!Gerador.ListaDeAlertas.empty()) return;

  const std::string nota = ElementoDe(Gerador, XML_NFe, "NFe", "XR04", "NFE");
  const std::string protocolo = ElementoDe(Gerador, XML_prot, "protNFe", "XR06", "PROTOCOLO");
  // Both elements are extracted before anything is written, so a failure in either leaves no
  // half-built document.
  if (!Gerador.ListaDeAlertas.empty()) return;

  // The declaration has to be the very first thing in the document.
  Gerador.wGrupo("?xml", {}, false, {{"version", "1.0"}, {"encoding", "UTF-8"}});
  Gerador.wGrupo("nfeProc", {}, true, {{"versao", Versao}, {"xmlns", kNamespaceNFe}});
  Gerador.wTexto(nota);
  Gerador.wTexto(protocolo);
  Gerador.wGrupo("/nfeProc");
}

}  // namespace kvt::nfe

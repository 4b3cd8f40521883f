// A note's XML: generation with the component's settings, signing,
// schema and signature checks, and the business rules.

#include "core/context/request_context.h"
#include "core/text/ascii.h"
#include "nfe/model/codes/layouts.h"
#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/model/xml/leitor.h"
#include "nfe/model/xml/trecho_xml.h"
#include "nfe/services/component/kvt_dfe.h"
#include "nfe/services/component/notas_fiscais.h"
#include "nfe/services/component/qrcode_nfce.h"
#include "nfe/services/rules/regras_negocio.h"

namespace kvt::nfe {
namespace {

// The folder part of a file name, with its separator; empty when none.
std::string PastaDe(const std::string& nome) {
  const std::size_t barra = nome.find_last_of("/\\");
  return barra == std::string::npos ? std::string() : nome.substr(0, barra + 1);
}

// The settings that shape the text, copied into the note's own writer at
// every run: nothing process-wide is read or written.
void CopiarConfiguracoes(const TConfiguracoesNFe& c, TNFeW& escritor, bool txt) {
  TGeradorOpcoes& g = escritor.Gerador.Opcoes;
  g.FormatoAlerta = c.Geral().FormatoAlerta();
  g.RetirarAcentos = c.Geral().RetirarAcentos();
  g.RetirarEspacos = c.Geral().RetirarEspacos();
  g.IdentarXML = c.Geral().IdentarXML();
  escritor.Opcoes.NormatizarMunicipios = c.Arquivos().NormatizarMunicipios();
  escritor.Opcoes.PathArquivoMunicipios = c.Arquivos().PathArquivoMunicipios();
  escritor.Opcoes.CamposFatObrigatorios = c.Geral().CamposFatObrigatorios();
  escritor.Opcoes.GerarTXTSimultaneamente = txt;
  escritor.FusoHorario = c.WebServices().TimeZoneConf();
}

// The year the writer's checks would take now: all they read of its clock.
int AnoDoEscritor(const TNFeW& escritor) {
  return (escritor.Agora ? escritor.Agora() : core::AgoraLocal()).Date().year;
}

std::string Linhas(const std::vector<std::string>& linhas) {
  std::string texto;
  for (const std::string& linha : linhas) {
    if (!texto.empty()) texto += "\r\n";
    texto += linha;
  }
  return texto;
}

}  // namespace

void NotaFiscal::Gerar(bool txt) {
  const std::string idAnterior = NFe.infNFe.ID;
  escritaAnterior_.reset();
  CopiarConfiguracoes(Configuracoes(), escritor_, txt);
  escritor_.GerarXml();
  SetXMLOriginal(escritor_.Gerador.ArquivoFormatoXML);
  if (!NomeArq.empty() && NFe.infNFe.ID != idAnterior) NomeArq = CalcularNomeArquivoCompleto({}, PastaDe(NomeArq));
  alertas_ = Linhas(escritor_.Gerador.ListaDeAlertas);
}

std::string NotaFiscal::GerarXML() {
  const int ano = AnoDoEscritor(escritor_);
  Gerar(false);
  // A clock that turned the year during the run leaves its year unknown.
  if (AnoDoEscritor(escritor_) == ano) {
    const TGerador& g = escritor_.Gerador;
    escritaAnterior_ = EscritaAnterior{NFe,
                                       g.Opcoes,
                                       g.Prefixo,
                                       g.FIgnorarTagNivel,
                                       escritor_.Opcoes,
                                       escritor_.FusoHorario,
                                       ano,
                                       xmlOriginal_,
                                       !xmlAssinado_.empty()};
  }
  return xmlOriginal_;
}

bool NotaFiscal::MesmosAjustes(const EscritaAnterior& anterior) const {
  const TGerador& g = escritor_.Gerador;
  return g.Opcoes == anterior.gerador && g.Prefixo == anterior.prefixo &&
         g.FIgnorarTagNivel == anterior.ignorarTagNivel && escritor_.Opcoes == anterior.opcoes &&
         escritor_.FusoHorario == anterior.fuso && AnoDoEscritor(escritor_) == anterior.ano;
}

void NotaFiscal::GerarXMLSeMudou() {
  CopiarConfiguracoes(Configuracoes(), escritor_, false);
  const EscritaAnterior* anterior = escritaAnterior_ ? &*escritaAnterior_ : nullptr;
  // A run that draws a numeric code, or reads the municipality files, may
  // write something else from the same reads.
  const bool reescrever = anterior == nullptr || escritor_.Opcoes.NormatizarMunicipios || NFe.Ide.cNF == 0 ||
                          NFe.Ide.cNF == -1 || !MesmosAjustes(*anterior) || xmlOriginal_ != anterior->texto ||
                          !(NFe == anterior->modelo);
  if (reescrever) {
    GerarXML();
    return;
  }
  // The run's text is the note's text still; only the signed text may have
  // been set apart since, and a run would set it back.
  xmlAssinado_ = anterior->assinado ? xmlOriginal_ : std::string();
}

void NotaFiscal::LembrarDocumentoNFe() {
  const std::size_t fimDeclaracao = xmlOriginal_.starts_with("<?xml") ? xmlOriginal_.find("?>") : std::string::npos;
  const std::size_t inicio = fimDeclaracao == std::string::npos ? 0 : fimDeclaracao + 2;
  const std::string_view raiz = std::string_view(xmlOriginal_).substr(inicio);
  // A well-formed text that starts with the NFe element and ends with an end
  // tag of that name has no other element around it: the element and its
  // declaration are all there is.
  if ((raiz.starts_with("<NFe ") || raiz.starts_with("<NFe>")) && raiz.ends_with("</NFe>")) {
    documentoNFe_ = xmlOriginal_;
    fonteDocumentoNFe_ = xmlOriginal_;
  }
}

std::string NotaFiscal::GerarTXT() {
  Gerar(true);
  return escritor_.Gerador.ArquivoFormatoTXT;
}

// The NFe element of the note's text, as a document of its own: the text's
// declaration, then the element with the namespaces it takes from around
// it (an nfeProc's protocol is left out).
const std::string& NotaFiscal::DocumentoNFe() const {
  const std::string& texto = xmlAssinado_.empty() ? xmlOriginal_ : xmlAssinado_;
  // Validation and the signature check run one after the other on the same
  // text: the element is cut out (a full parse) once per text.
  if (!documentoNFe_.empty() && texto == fonteDocumentoNFe_) return documentoNFe_;
  TLeitor leitor;
  leitor.SetArquivo(texto);
  const std::optional<std::string> elemento = TextoOriginal(texto, "NFe");
  if (!leitor.rExtrai(1, "NFe") || !elemento) {
    throw EKVTNFeException("Nenhuma NF-e no XML da nota " + std::to_string(NFe.Ide.nNF));
  }
  std::string declaracao;
  if (texto.starts_with("<?xml")) declaracao = texto.substr(0, texto.find("?>") + 2);
  documentoNFe_ = declaracao + TLeitor::ComDeclaracoes(*elemento, leitor.DeclaracoesHerdadas());
  fonteDocumentoNFe_ = texto;
  return documentoNFe_;
}

void NotaFiscal::Assinar() {
  TKVTDFe& componente = Componente();
  TConfiguracoesNFe& c = componente.Configuracoes();
  // The certificate must be the issuer's, whatever hook the facade has.
  componente.SSL().ValidarCNPJCertificado(NFe.Emit.CNPJCPF);
  const bool nfce = NFe.Ide.modelo == 65;
  if (nfce && (c.Geral().CSC().Vazia() || core::Trim(c.Geral().IdCSC()).empty())) {
    componente.GerarException("CSC e IdCSC devem ser informados para NFC-e");
  }

  const std::string lido = xmlLido_;
  GerarXMLSeMudou();
  std::string erro;
  const bool mantida = !xmlAssinado_.empty() && componente.SSL().VerificarAssinatura(DocumentoNFe(), erro, "infNFe");
  if (mantida) {
    // The writer kept the signature: what was signed is unchanged. A note
    // loaded so leaves as it came.
    if (!lido.empty() && TextoOriginal(lido, "NFe") == TextoOriginal(xmlOriginal_, "NFe")) SetXMLOriginal(lido);
  } else {
    const std::string gerado = xmlOriginal_;
    const std::string assinado = componente.SSL().Assinar(gerado, "NFe", "infNFe");
    try {
      SetXMLOriginal(assinado);
      LembrarDocumentoNFe();
      // Only the signature is read: its own element (which declares its
      // namespace) spares a parse of the whole note.
      TLeitor leitor;
      std::optional<std::string> assinatura = TextoOriginal(xmlOriginal_, "Signature");
      leitor.SetArquivo(assinatura ? std::move(*assinatura) : xmlOriginal_);
      leitor.SelecionarDocumento();
      // The model holds the signature the text carries: the writer writes
      // it back while it still signs the note.
      NFe.signature.LerXML(leitor);
      if (nfce) {
        const std::string destinatario =
            core::Trim(NFe.Dest.idEstrangeiro.empty() ? NFe.Dest.CNPJCPF : NFe.Dest.idEstrangeiro);
        NFe.infNFeSupl.qrCode = GetURLQRCode(componente, NFe.Ide.cUF, NFe.Ide.tpAmb, NumID(), destinatario,
                                             NFe.Ide.dEmi, NFe.Total.ICMSTot.vNF, NFe.Total.ICMSTot.vICMS,
                                             NFe.signature.DigestValue, NFe.infNFe.Versao());
        if (NFe.infNFe.Versao() + 1e-9 >= 4.0) {
          NFe.infNFeSupl.urlChave = GetURLConsultaNFCe(componente, NFe.Ide.cUF, NFe.Ide.tpAmb, NFe.infNFe.Versao());
        }
        GerarXML();
        if (xmlAssinado_.empty()) throw EKVTNFeException("A assinatura da NFC-e não foi mantida com o QR-Code");
      }
    } catch (...) {
      // An NFC-e without its QR code must not pass for signed.
      NFe.signature.Clear();
      xmlOriginal_ = gerado;
      xmlAssinado_.clear();
      throw;
    }
  }
  xmlAssinado_ = xmlOriginal_;

  const TArquivosConfNFe& arquivos = c.Arquivos();
  if (arquivos.Salvar() && !arquivos.SalvarApenasNFeProcessadas()) {
    const std::string nome = NomeArq.empty() ? CalcularNomeArquivoCompleto() : NomeArq;
    componente.GravarArquivo(std::filesystem::path(nome).filename().string(), xmlAssinado_,
                             std::filesystem::path(nome).parent_path().string());
  }
}

void NotaFiscal::Validar() {
  TKVTDFe& componente = Componente();
  const TConfiguracoesNFe& c = componente.Configuracoes();
  bool ok = false;
  const TnfeVersaoDF versao = DblToVersaoDF(ok, NFe.infNFe.Versao());
  const TnfeModeloDF modelo = StrToModeloDF(ok, std::to_string(NFe.Ide.modelo));
  const TLayOut layout = EhAutorizacao(versao, modelo, NFe.Ide.cUF) ? LayNfeAutorizacao : LayNfeRecepcao;
  const std::string& documento = DocumentoNFe();
  const std::string esquema = GerarNomeArqSchema(componente, layout, NFe.infNFe.Versao());
  std::string mensagem;
  if (componente.SSL().Validar(documento, esquema, mensagem)) return;
  // The client reads the writer's alerts as sentences; the log keeps them raw.
  const std::string frases = alertas_.empty() ? std::string() : escritor_.Gerador.MensagemDosAlertas();
  // One line of sentences, the note named by its number; the schema's own
  // text (for an operator who asked for it) follows on a line of its own.
  erroValidacao_ = "Falha na validação dos dados da nota " + std::to_string(NFe.Ide.nNF) +
                   (frases.empty() ? std::string(".") : ": " + frases);
  erroValidacaoCompleto_ = erroValidacao_ + "\r\n" + mensagem;
  throw EKVTNFeException(c.Geral().ExibirErroSchema() ? erroValidacaoCompleto_ : erroValidacao_);
}

bool NotaFiscal::VerificarAssinatura() {
  std::string mensagem;
  bool ok = false;
  try {
    ok = Componente().SSL().VerificarAssinatura(DocumentoNFe(), mensagem, "infNFe");
  } catch (const std::exception& e) {
    mensagem = e.what();
  }
  if (!ok) erroValidacao_ = "Falha na validação da assinatura da nota " + std::to_string(NFe.Ide.nNF) + ": " + mensagem;
  return ok;
}

bool NotaFiscal::ValidarRegrasdeNegocios() {
  erroRegrasdeNegocios_.clear();
  TKVTDFe& componente = Componente();
  erroRegrasdeNegocios_ = nfe::ValidarRegrasdeNegocios(NFe, componente.Configuracoes(), componente.Agora());
  return erroRegrasdeNegocios_.empty();
}

}  // namespace kvt::nfe

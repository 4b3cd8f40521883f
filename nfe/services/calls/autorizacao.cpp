/*
 * Submits the note list as a batch and later turns the receipt into protocols written in the
 * notes. The first note settles version, model, state and environment; from these come the
 * endpoint, the service name and the request text. The steps hand their results on through shared
 * fields: FVersaoDF leads to FPLayout, FPLayout to the service name, and the built message lands
 * in FPDadosMsg. Synchronous answers and receipt results both end in ProtocoloNaNota, which
 * decides whether a protocol makes an authorised document. The receipt read by TNFeRecepcao is the
 * input that TNFeRetRecepcao and TNFeRecibo must be given before they run.
 */
#include "nfe/services/calls/autorizacao.h"

#include <zlib.h>

#include <chrono>
#include <thread>

#include "core/mail/mensagem_mime.h"
#include "core/text/ascii.h"
#include "core/text/format.h"
#include "core/text/textos.h"
#include "nfe/model/codes/documento.h"
#include "nfe/model/codes/estados.h"
#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/model/xml/trecho_xml.h"
#include "nfe/services/component/kvt_dfe.h"
#include "nfe/services/ssl/assinatura_xml.h"
#include "nfe/services/transport/transporte_https.h"

namespace kvt::nfe {
namespace {

// Counted in bytes of the message as it is sent, so after compression and Base64 when FZipado is
// on; 512000 / 1024 is the 500 Kbytes of the error text.
constexpr std::size_t kLimiteLote = 512000;
constexpr const char* kNamespaceNFe = "http://www.portalfiscal.inf.br/nfe";

// The NFe element of a signed note, the one a parser takes (markup that
// only looks like a note, in a comment or an instruction, is skipped).
std::string ElementoNFe(const std::string& xml) { return TextoOriginal(xml, "NFe").value_or(std::string()); }

// Compresses in one pass. Adding 16 to the window bits makes zlib write a gzip header and trailer
// instead of its own wrapper, and deflateBound sizes the output so that a single deflate call with
// Z_FINISH can end the stream.
std::string Gzip(std::string_view dados) {
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw EKVTNFeException("Falha ao compactar o lote");
  }
  std::string saida(deflateBound(&z, dados.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.data()));
  z.avail_in = static_cast<uInt>(dados.size());
  z.next_out = reinterpret_cast<Bytef*>(saida.data());
  z.avail_out = static_cast<uInt>(saida.size());
  const int r = deflate(&z, Z_FINISH);
  // Cuts the buffer from its worst-case size to the bytes written. The stream is released before r
  // is tested, so the exception below does not leak zlib's state.
  saida.resize(z.total_out);
  deflateEnd(&z);
  if (r != Z_STREAM_END) throw EKVTNFeException("Falha ao compactar o lote");
  return saida;
}

// Works on text, so leading zeros survive: "007" passes and is sent as "007", while an empty
// string, "12a" or sixteen digits fail.
bool LoteValido(const std::string& lote) {
  if (lote.empty() || lote.size() > 15) return false;
  for (char c : lote) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

// ---- Shared by the services of the note list ---------------------------------

void TNFeServicoNotas::PrepararServico() {
  // The configured version is only the fallback: with 4.00 configured and a first note of 3.10,
  // the batch goes out as 3.10. A version that DblToVersaoDF does not recognise leaves the
  // configured one in place.
  FVersaoDF = FPConfiguracoesNFe.Geral().VersaoDF();
  if (FNotasFiscais.Count() > 0) {
    bool ok = false;
    const TnfeVersaoDF versao = DblToVersaoDF(ok, FNotasFiscais[0].NFe.infNFe.Versao());
    if (ok) FVersaoDF = versao;
  }
  TNFeWebService::PrepararServico();
}

// The first note stands for the whole batch: its model and state replace the configured ones,
// which serve only for an empty list. FPLayout is settled here and read by DefinirServicoEAction,
// so this has to run first.
void TNFeServicoNotas::DefinirURLAutorizacao(TLayOut lay, TLayOut layAntigo) {
  TnfeModeloDF modelo = FPConfiguracoesNFe.Geral().ModeloDF();
  FcUF = FPConfiguracoesNFe.WebServices().UFCodigo();
  if (FNotasFiscais.Count() > 0) {
    const TIde& ide = FNotasFiscais[0].NFe.Ide;
    bool ok = false;
    modelo = StrToModeloDF(ok, std::to_string(ide.modelo));
    FcUF = ide.cUF;
    if (FPConfiguracoesNFe.WebServices().Ambiente() != ide.tpAmb.Valor()) {
      throw EKVTNFeException(
          "Ambiente do XML (tpAmb) é diferente do configurado no Componente "
          "(Configuracoes.WebServices.Ambiente)");
    }
  }
  // An earlier answer may have left its own tpAmb in this field, so it is set again for each
  // request; TNFeConsultaRecibo puts it into consReciNFe.
  FTpAmb = FPConfiguracoesNFe.WebServices().Ambiente();
  // Batches are authorised from layout 3.10 on, and always for NFC-e.
  FPLayout = (FVersaoDF >= ve310 || modelo == moNFCe) ? lay : layAntigo;
  LerURL(modelo, FcUF, FTpAmb, VersaoDFToDbl(FVersaoDF));
}

// Works in stages: the protocol fields are always copied, a status that is not a processed one
// ends there, a protocol that does not fit the note ends with a message, and only then are the
// nfeProc built and the file saved. A rejected note thus shows its status and reason while its XML
// stays as it was.
void TNFeServicoNotas::ProtocoloNaNota(NotaFiscal& nota, const TProcNFe& protocolo, const std::string& XMLprotNFe,
                                       const std::string& versao) {
  // Reset on each call, so a matching protocol clears the mark left by an earlier divergent one.
  nota.DigestDivergente = false;
  nota.Msg = protocolo.xMotivo;
  TProcNFe& proc = nota.NFe.procNFe;
  proc.tpAmb = protocolo.tpAmb;
  proc.verAplic = protocolo.verAplic;
  proc.chNFe = protocolo.chNFe;
  proc.dhRecbto = protocolo.dhRecbto;
  proc.dhRecbtoFuso = protocolo.dhRecbtoFuso;
  proc.nProt = protocolo.nProt;
  proc.digVal = protocolo.digVal;
  proc.cStat = protocolo.cStat;
  proc.xMotivo = protocolo.xMotivo;
  proc.Versao = versao;
  if (!CstatProcessado(protocolo.cStat)) return;
  // A protocol of another digest authorises another document: the note
  // keeps what the authority said, and no authorised document is made of it.
  if (!nota.ProtocoloDaNota()) {
    // Finds out why the protocol was refused, in order: digest, then environment; what remains is
    // reported as a missing number. The order matters because only a digest difference may set
    // DigestDivergente.
    nota.DigestDivergente = !MesmoDigest(proc.digVal, nota.NFe.signature.DigestValue);
    if (nota.DigestDivergente) {
      nota.Msg = "DigestValue do documento " + nota.NumID() + " não confere.";
    } else if (proc.tpAmb != nota.NFe.Ide.tpAmb.Valor()) {
      // A protocol of the other environment says nothing of this note.
      nota.Msg = "Protocolo da NF-e " + nota.NumID() + " é do ambiente " + TipoAmbienteToStr(proc.tpAmb) +
                 ", e a nota é do ambiente " + TipoAmbienteToStr(nota.NFe.Ide.tpAmb.Valor()) + ".";
    } else {
      nota.Msg = "Protocolo da NF-e " + nota.NumID() + " sem número: " + protocolo.xMotivo;
    }
    RegistrarLog(nota.Msg);
    return;
  }

  TProcNFe nfeProc;
  // Only the NFe element: a note authorised before carries its old nfeProc.
  nfeProc.XML_NFe = ElementoNFe(nota.XMLAssinadoAtual().empty() ? nota.XMLOriginal() : nota.XMLAssinadoAtual());
  // The protocol goes in as the XML text received with the answer; it is not rebuilt from the
  // fields copied above.
  nfeProc.XML_prot = XMLprotNFe;
  nfeProc.Versao = versao;
  CopiarOpcoesGerador(nfeProc.Gerador.Opcoes);
  if (!nfeProc.GerarXML()) {
    throw EKVTNFeException("Falha ao montar o nfeProc de " + nota.NumID() + ": " +
                           nfeProc.Gerador.MensagemDosAlertas());
  }
  // From here on XMLOriginal holds the nfeProc and no longer the bare note. TNFeConsulta looks for
  // that root before it joins events to the document.
  nota.SetXMLOriginal(nfeProc.Gerador.ArquivoFormatoXML);

  TArquivosConfNFe& arquivos = FPConfiguracoesNFe.Arquivos();
  // With SalvarApenasNFeProcessadas off, each note that gets this far is saved; with it on,
  // Processada() must hold as well.
  if (arquivos.Salvar() && (!arquivos.SalvarApenasNFeProcessadas() || nota.Processada())) {
    const TNFe& nfe = nota.NFe;
    // The folder follows the issue date when EmissaoPathNFe is set, otherwise the moment of
    // saving, so the same note can land in different folders under the two settings.
    const std::string pasta = FPConfiguracoesNFe.Arquivos().GetPathNFe(
        arquivos.EmissaoPathNFe() ? nfe.Ide.dEmi : FPDFeOwner.Agora(), nfe.Emit.CNPJCPF, nfe.Ide.modelo);
    nota.NomeArq = FPDFeOwner.GravarArquivo(nota.NumID() + "-nfe.xml", nota.XMLOriginal(), pasta).string();
  }
}

// ---- Batch submission --------------------------------------------------------

TNFeRecepcao::TNFeRecepcao(TKVTDFe& AOwner, TNotasFiscais& ANotasFiscais) : TNFeServicoNotas(AOwner, ANotasFiscais) {
  TNFeRecepcao::Clear();
}

// Resets what an answer fills in. FLote, FSincrono and FZipado belong to the request and are kept,
// so a batch set up before Clear can still be sent.
void TNFeRecepcao::Clear() {
  Perfil(stNFeRecepcao, LayNfeRecepcao, "env-lot", "rec");
  Fversao.clear();
  FTMed = 0;
  FverAplic.clear();
  FcStat = 0;
  FxMotivo.clear();
  FRecibo.clear();
  FdhRecbto = {};
  FTpAmb = FPConfiguracoesNFe.WebServices().Ambiente();
  FcUF = FPConfiguracoesNFe.WebServices().UFCodigo();
  // New objects, never null, so the accessors can dereference them before any answer has come.
  // References taken earlier from NFeRetorno() or NFeRetornoSincrono() dangle after this.
  FNFeRetornoSincrono = std::make_unique<TRetConsSitNFe>();
  FNFeRetorno = std::make_unique<TretEnvNFe>();
}

// Trimmed on reading, so a batch number set as " 12 " is validated, sent and used in file names as
// "12".
std::string TNFeRecepcao::Lote() const { return core::Trim(FLote); }
std::string TNFeRecepcao::Recibo() const { return core::Trim(FRecibo); }

void TNFeRecepcao::DefinirURL() { DefinirURLAutorizacao(LayNfeAutorizacao, LayNfeRecepcao); }

// The layout is tested before the version: an NFC-e below 3.10 has the authorisation layout and so
// takes NfeAutorizacao, where an NF-e of the same version takes NfeRecepcao2.
void TNFeRecepcao::DefinirServicoEAction() {
  if (FPLayout == LayNfeRecepcao) {
    DefinirServico("NfeRecepcao2", "");
  } else if (FVersaoDF < ve400) {
    DefinirServico("NfeAutorizacao", "");
  } else {
    DefinirServico("NFeAutorizacao4", "/nfeAutorizacaoLote");
  }
  if (FZipado) {
    // Appended to the action, so DefinirServico must have set it afresh for this request;
    // otherwise the suffix would pile up on repeated sends.
    FPSoapAction += FVersaoDF >= ve400 ? "ZIP" : "LoteZip";
    FPBodyElement = "nfeDadosMsgZip";
  } else {
    FPBodyElement = "nfeDadosMsg";
  }
}

// Joins the batch as text, so each signed NFe goes in as it stands in the note; writing its markup
// anew could invalidate the signature. The order is fixed: validate against the schema, compress,
// measure, and only then store in FPDadosMsg.
void TNFeRecepcao::DefinirDadosMsg() {
  const std::string lote = Lote();
  if (!LoteValido(lote)) throw EKVTNFeException("Número do lote inválido (1 a 15 dígitos): \"" + lote + "\"");
  std::string indSinc;
  // Left out only for an old-layout batch below 3.10 when the configured model is not NFC-e.
  // Otherwise it is always written, as 0 when FSincrono is off.
  if (FPLayout == LayNfeAutorizacao || FPConfiguracoesNFe.Geral().ModeloDF() == moNFCe || FVersaoDF >= ve310) {
    indSinc = std::string("<indSinc>") + (FSincrono ? "1" : "0") + "</indSinc>";
  }
  std::string notas;
  for (int i = 0; i < FNotasFiscais.Count(); ++i) {
    const NotaFiscal& nota = FNotasFiscais[i];
    const std::string nfe = ElementoNFe(nota.XMLAssinadoAtual());
    // One unsigned note stops the whole batch before anything is sent.
    if (nfe.empty()) throw EKVTNFeException("Nota " + nota.NumID() + " não assinada.");
    notas += nfe;
  }
  std::string mensagem = std::string("<enviNFe xmlns=\"") + kNamespaceNFe + "\" versao=\"" + FPVersaoServico +
                         "\"><idLote>" + lote + "</idLote>" + indSinc + notas + "</enviNFe>";
  const std::filesystem::path pasta = FPConfiguracoesNFe.Arquivos().PathSchemas();
  if (!pasta.empty()) {
    const std::filesystem::path schema = pasta / ("enviNFe_v" + FPVersaoServico + ".xsd");
    std::error_code erro;
    std::string queixas;
    // Validation is optional: without a schema folder, or without the file for this version
    // (enviNFe_v4.00.xsd for "4.00"), the message goes on unchecked. The error_code form turns a
    // failed file lookup into false instead of an exception.
    if (std::filesystem::is_regular_file(schema, erro) && !FPDFeOwner.SSL().Validar(mensagem, schema, queixas)) {
      throw EKVTNFeException(queixas);
    }
  }
  // Gzip output is binary and cannot stand in XML, hence Base64, which adds about a third to the
  // compressed size.
  if (FZipado) mensagem = core::Base64(Gzip(mensagem));
  // Exactly 512000 bytes still pass. The text shows whole Kbytes: 600000 bytes are reported as
  // 585.
  if (mensagem.size() > kLimiteLote) {
    DispararExcecao("Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: " +
                    std::to_string(mensagem.size() / 1024) + " Kbytes");
  }
  FPDadosMsg = std::move(mensagem);
  // Drops the receipt of the previous batch, which could otherwise be taken for this one's and
  // would also name its files.
  FRecibo.clear();
}

// Same as FSincrono and (configured model NFC-e or version at least 3.10). An NF-e below 3.10 is
// read as asynchronous even with FSincrono set.
bool TNFeRecepcao::RespostaSincrona() const {
  return !((FPConfiguracoesNFe.Geral().ModeloDF() != moNFCe && FVersaoDF < ve310) || !FSincrono);
}

// True means the authority took the batch: 103 when asynchronous; when synchronous, 103 with a
// receipt, or 104 with a processed protocol. The element names cover the service generations
// DefinirServicoEAction can choose.
bool TNFeRecepcao::TratarResposta() {
  FPRetWS = PrimeiraResposta({"nfeAutorizacaoLoteResult", "nfeAutorizacaoResult", "nfeAutorizacaoLoteZipResult",
                              "nfeResultMsg", "nfeRecepcaoLote2Result"});
  ExigirResposta();
  if (!RespostaSincrona()) {
    FNFeRetorno = std::make_unique<TretEnvNFe>();
    FNFeRetorno->Leitor.SetArquivo(FPRetWS);
    LerResposta(*FNFeRetorno, FNFeRetorno->LerXml());
    Fversao = FNFeRetorno->versao;
    FTpAmb = FNFeRetorno->tpAmb;
    FverAplic = FNFeRetorno->verAplic;
    FcStat = FNFeRetorno->cStat;
    FxMotivo = FNFeRetorno->xMotivo;
    FdhRecbto = FNFeRetorno->infRec.dhRecbto;
    FTMed = FNFeRetorno->infRec.tMed;
    FcUF = FNFeRetorno->cUF;
    FPMsg = FxMotivo;
    FRecibo = FNFeRetorno->infRec.nRec;
    return FcStat == 103;
  }

  FNFeRetornoSincrono = std::make_unique<TRetConsSitNFe>();
  // The synchronous answer carries a protNFe, so the consultation's reader is used for it; the
  // root name has to be changed before LerXml.
  FNFeRetornoSincrono->NomeRaiz = "retEnviNFe";
  FNFeRetornoSincrono->Leitor.SetArquivo(FPRetWS);
  LerResposta(*FNFeRetornoSincrono, FNFeRetornoSincrono->LerXml());
  const TRetConsSitNFe& r = *FNFeRetornoSincrono;
  Fversao = r.versao;
  FTpAmb = r.tpAmb;
  FverAplic = r.verAplic;
  FRecibo = r.nRec;
  FcUF = r.cUF;
  FdhRecbto = r.dhRecbto;
  // The note's own status outranks the batch's: batch 104 with protocol 100 gives 100. An answer
  // without a protocol has 0 there and keeps the batch status.
  FcStat = r.protNFe.cStat > 0 ? r.protNFe.cStat : r.cStat;
  FxMotivo = !r.protNFe.xMotivo.empty() ? r.protNFe.xMotivo : r.xMotivo;
  FPMsg = FxMotivo;
  // Taken for processing later: the receipt is the way to the result.
  if (r.cStat == 103) return !Recibo().empty();
  // For a rejected note the reason stays in FcStat and FxMotivo; its protocol is not written into
  // the note on this path.
  if (r.cStat != 104 || !CstatProcessado(r.protNFe.cStat)) return false;
  // A key that is not in the list writes nothing, yet the result is still true, since the
  // authority did process the document.
  if (NotaFiscal* nota = FNotasFiscais.PorChave(r.protNFe.chNFe)) {
    TProcNFe protocolo;
    protocolo.Assign(r.protNFe);
    // These two come from the head of the answer and must follow Assign, which would overwrite
    // them.
    protocolo.tpAmb = r.tpAmb;
    protocolo.verAplic = r.verAplic;
    ProtocoloNaNota(*nota, protocolo, r.XMLprotNFe, FPVersaoServico);
  }
  return true;
}

// A synchronous 103 has no protocol to show, so it falls through to the second text, which gives
// the receipt.
std::string TNFeRecepcao::MontarMsgLog() {
  if (RespostaSincrona() && FNFeRetornoSincrono->cStat != 103) {
    const TRetConsSitNFe& r = *FNFeRetornoSincrono;
    return core::Format(
        "Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nStatus Código: %s \r\nStatus "
        "Descrição: %s \r\nUF: %s \r\ndhRecbto: %s \r\nchNFe: %s \r\n",
        r.versao, TipoAmbienteToStr(r.tpAmb), r.verAplic, std::to_string(r.protNFe.cStat), r.protNFe.xMotivo,
        CodigoUFToUF(r.cUF), DataHora(r.dhRecbto, true), r.chNfe);
  }
  return core::Format(
      "Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nStatus Código: %s \r\nStatus Descrição: "
      "%s \r\nUF: %s \r\nRecibo: %s \r\nRecebimento: %s \r\nTempo Médio: %s \r\n",
      Fversao, TipoAmbienteToStr(FTpAmb), FverAplic, std::to_string(FcStat), FxMotivo, CodigoUFToUF(FcUF), Recibo(),
      DataHora(FdhRecbto), std::to_string(FTMed));
}

// Also changes FPArqResp: a synchronous batch gets "pro-rec" under its receipt if it has one, else
// "pro-lot" under the batch number. Asynchronous batches leave FPArqResp alone.
std::string TNFeRecepcao::MontarPrefixoArquivo() {
  if (FSincrono) {
    if (!Recibo().empty()) {
      FPArqResp = "pro-rec";
      return Recibo();
    }
    FPArqResp = "pro-lot";
  }
  return Lote();
}

// ---- Batch result ------------------------------------------------------------

std::string TNFeConsultaRecibo::Recibo() const { return core::Trim(FRecibo); }

// FRecibo is left untouched because it is the question, not the answer; clearing it would lose the
// batch being asked about.
void TNFeConsultaRecibo::LimparResultado(TStatusKVTNFe status) {
  Perfil(status, LayNfeRetRecepcao, "ped-rec", "pro-rec");
  Fversao.clear();
  FverAplic.clear();
  FcStat = 0;
  FxMotivo.clear();
  FxMsg.clear();
  FcMsg = 0;
  FTpAmb = FPConfiguracoesNFe.WebServices().Ambiente();
  FcUF = FPConfiguracoesNFe.WebServices().UFCodigo();
  FNFeRetorno = std::make_unique<TRetConsReciNFe>();
}

void TNFeConsultaRecibo::DefinirURL() { DefinirURLAutorizacao(LayNfeRetAutorizacao, LayNfeRetRecepcao); }

void TNFeConsultaRecibo::DefinirServicoEAction() {
  if (FPLayout == LayNfeRetRecepcao) {
    DefinirServico("NfeRetRecepcao2", "");
  } else if (FVersaoDF < ve400) {
    DefinirServico("NfeRetAutorizacao", "");
  } else {
    DefinirServico("NFeRetAutorizacao4", "/nfeRetAutorizacaoLote");
  }
}

void TNFeConsultaRecibo::DefinirDadosMsg() {
  TConsReciNFe pedido;
  pedido.tpAmb = FTpAmb;
  pedido.nRec = FRecibo;
  FPDadosMsg = Gerar(pedido, "consReciNFe");
}

// The caller chooses what true means: TNFeRetRecepcao passes 105, so true is "ask again", while
// TNFeRecibo passes 104, so true is "finished".
bool TNFeConsultaRecibo::LerRetorno(int sucesso) {
  FPRetWS = PrimeiraResposta(
      {"nfeRetAutorizacaoResult", "nfeRetAutorizacaoLoteResult", "nfeResultMsg", "nfeRetRecepcao2Result"});
  ExigirResposta();
  FNFeRetorno = std::make_unique<TRetConsReciNFe>();
  FNFeRetorno->Leitor.SetArquivo(FPRetWS);
  LerResposta(*FNFeRetorno, FNFeRetorno->LerXML());
  Fversao = FNFeRetorno->versao;
  FTpAmb = FNFeRetorno->tpAmb;
  FverAplic = FNFeRetorno->verAplic;
  FcStat = FNFeRetorno->cStat;
  FcUF = FNFeRetorno->cUF;
  FxMotivo = FNFeRetorno->xMotivo;
  FcMsg = FNFeRetorno->cMsg;
  FxMsg = FNFeRetorno->xMsg;
  FPMsg = FxMotivo;
  return FcStat == sucesso;
}

std::string TNFeConsultaRecibo::MontarMsgLog() {
  const TRetConsReciNFe& r = *FNFeRetorno;
  return core::Format(
      "Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nRecibo: %s \r\nStatus Código: %s "
      "\r\nStatus Descrição: %s \r\nUF: %s \r\ncMsg: %s \r\nxMsg: %s \r\n",
      r.versao, TipoAmbienteToStr(r.tpAmb), r.verAplic, r.nRec, std::to_string(r.cStat), r.xMotivo, CodigoUFToUF(r.cUF),
      std::to_string(r.cMsg), r.xMsg);
}

TNFeRetRecepcao::TNFeRetRecepcao(TKVTDFe& AOwner, TNotasFiscais& ANotasFiscais)
    : TNFeConsultaRecibo(AOwner, ANotasFiscais) {
  Dormir = [](unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  TNFeRetRecepcao::Clear();
}

// Undoes what the last answers wrote into the notes, so a new query does not start from old
// protocols. Keys whose note has left the list are skipped.
void TNFeRetRecepcao::Clear() {
  LimparResultado(stNFeRetRecepcao);
  for (const std::string& chave : FChavesAnteriores) {
    if (NotaFiscal* nota = FNotasFiscais.PorChave(chave)) nota->LimparProtocolo();
  }
  FChavesAnteriores.clear();
}

bool TNFeRetRecepcao::TratarResposta() {
  const bool emProcessamento = LerRetorno(105);
  for (const TProtNFeCollectionItem& p : FNFeRetorno->ProtNFe) FChavesAnteriores.push_back(p.chNFe);
  return emProcessamento;
}

void TNFeRetRecepcao::EncerrarServico() {
  FPDFeOwner.SSL().SetSSLType(FOldSSLType);
  FPHeaderElement = FOldHeaderElement;
}

std::string TNFeRetRecepcao::MontarPrefixoArquivo() { return Recibo(); }

// With Tentativas at 5 the service is called at most six times: once, then five more. If the batch
// is still at 105 after that, the result is false and no note is touched.
bool TNFeRetRecepcao::Executar() {
  MudarStatus(stNFeRetRecepcao);
  try {
    const TWebServicesConf& ws = FPConfiguracoesNFe.WebServices();
    if (ws.AguardarConsultaRet() > 0) Dormir(ws.AguardarConsultaRet());
    // At least one second between attempts: 500 becomes 1000, 3000 stays.
    const unsigned intervalo = ws.IntervaloTentativas() > 1000 ? ws.IntervaloTentativas() : 1000;
    int tentativas = 0;
    bool emProcessamento = TDFeWebService::Executar();
    while (emProcessamento && tentativas < ws.Tentativas()) {
      ++tentativas;
      Dormir(intervalo);
      emProcessamento = TDFeWebService::Executar();
    }
  } catch (...) {
    // Goes back to idle before passing the error on, or the component would keep showing a query
    // in progress.
    MudarStatus(stIdle);
    throw;
  }
  MudarStatus(stIdle);
  return FcStat == 104 ? ProcessarProtocolos() : false;
}

// First writes the protocols into their notes, then judges the whole list, and last takes the
// first protocol as the result of the service. Protocols of notes outside the list are skipped.
bool TNFeRetRecepcao::ProcessarProtocolos() {
  const std::vector<TProtNFeCollectionItem>& protocolos = FNFeRetorno->ProtNFe;
  if (!protocolos.empty()) {
    FPMsg = protocolos.front().xMotivo;
    FxMotivo = FPMsg;
  }
  for (const TProtNFeCollectionItem& p : protocolos) {
    NotaFiscal* nota = FNotasFiscais.PorChave(p.chNFe);
    if (nota == nullptr) continue;
    TProcNFe protocolo;
    protocolo.tpAmb = p.tpAmb;
    protocolo.verAplic = p.verAplic;
    protocolo.chNFe = p.chNFe;
    protocolo.dhRecbto = p.dhRecbto;
    protocolo.dhRecbtoFuso = p.dhRecbtoFuso;
    protocolo.nProt = p.nProt;
    protocolo.digVal = p.digVal;
    protocolo.cStat = p.cStat;
    protocolo.xMotivo = p.xMotivo;
    ProtocoloNaNota(*nota, protocolo, p.XMLprotNFe, FPVersaoServico);
  }
  bool algumaConfirmada = false;
  std::string naoConfirmadas;
  for (int i = 0; i < FNotasFiscais.Count(); ++i) {
    const NotaFiscal& nota = FNotasFiscais[i];
    // Notes the answer did not mention are judged too, by the state they already have. Each
    // unconfirmed one adds a line: number 12 with status 204 gives "12->204-" and its Msg.
    if (nota.Confirmada()) {
      algumaConfirmada = true;
    } else {
      naoConfirmadas +=
          std::to_string(nota.NFe.Ide.nNF) + "->" + std::to_string(nota.cStat()) + "-" + nota.Msg + "\r\n";
    }
  }
  // Replaces the first protocol's reason set above, even when other notes were confirmed.
  if (!naoConfirmadas.empty()) FPMsg = "Nota(s) não confirmadas:\r\n" + naoConfirmadas;
  if (!protocolos.empty()) {
    FChaveNFe = protocolos.front().chNFe;
    FProtocolo = protocolos.front().nProt;
    // From here cStat() gives the first note's status and no longer the batch's 104, so Executar
    // has to test for 104 before calling this.
    FcStat = protocolos.front().cStat;
  }
  return algumaConfirmada;
}

TNFeRecibo::TNFeRecibo(TKVTDFe& AOwner, TNotasFiscais& ANotasFiscais) : TNFeConsultaRecibo(AOwner, ANotasFiscais) {
  TNFeRecibo::Clear();
}

void TNFeRecibo::Clear() { LimparResultado(stNFeRecibo); }

bool TNFeRecibo::TratarResposta() { return LerRetorno(104); }

}  // namespace kvt::nfe

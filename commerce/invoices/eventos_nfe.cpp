/*
 * Handles invoice events, cancellations and correction letters, along two paths. For an event a
 * client obtained by itself, ExigirProvaEvento reads the XML, ties it to the expected key, type
 * and sequence and verifies its signature; ConfirmarEventoDoCliente takes the resulting
 * ProvaEvento, asks the authority, and assembles the texts to store from the signed event and the
 * authority's own record. For an event issued here, EnviarEventoDaNota sends what the component
 * already holds and returns its registered result. A failed check throws, so a normal return means
 * that the event was found registered.
 */
#include "commerce/invoices/eventos_nfe.h"

#include <memory>
#include <optional>

#include "commerce/invoices/componente_nfe.h"
#include "commerce/invoices/confirmacao_sefaz.h"
#include "commerce/invoices/notas_fiscais.h"
#include "core/context/request_context.h"
#include "core/db/connection.h"
#include "core/db/leitura_decisiva.h"
#include "core/errors/excecoes_web_service.h"
#include "core/log/server_log.h"
#include "core/params/parametros.h"
#include "core/text/format.h"
#include "core/text/textos.h"
#include "core/text/utf8.h"
#include "nfe/model/xml/analise_xml.h"
#include "nfe/model/xml/trecho_xml.h"
#include "nfe/services/calls/consulta_protocolo.h"
#include "nfe/services/calls/evento.h"
#include "nfe/services/component/kvt_nfe.h"
#include "nfe/services/messages/eventos.h"
#include "nfe/services/ssl/assinatura_xml.h"
#include "nfe/services/transport/transporte_https.h"

namespace kvt::commerce {

using core::TExcecoesWebService;

// The layout of the events' proof.
constexpr const char* kVersaoEvento = "1.00";

std::string MotivoCancelamentoGravado(std::string_view motivo) {
  // Only the leading part of the reason is kept, so a text to be compared with a stored reason has
  // to go through the same cut.
  return std::string(core::TrechoCaracteres(motivo, 0, kTamanhoMotivoCancelamento));
}

// First the signed event is matched with what the caller expects and its signature is verified,
// then the result carried beside it is picked out. That signature covers infEvento and not the
// result, so the status, protocol, moment and reason returned here remain the client's claim until
// ConfirmarEventoDoCliente compares them with the authority's.
ProvaEvento ExigirProvaEvento(std::string_view recebido, std::string_view chave, nfe::TnfeTpEvento tipo,
                              int sequencia) {
  // The reader and the signature check read the same text.
  const std::string xml = DocumentoDoCliente(recebido, "O XML do evento não é válido");

  nfe::TRetEventoNFe leitura;
  leitura.Leitor.SetArquivo(std::string(xml));
  // A successful read is not enough: without a key in the event there is nothing to tie to the
  // invoice.
  if (!leitura.LerXml() || leitura.InfEvento.chNFe.empty()) {
    throw TExcecoesWebService("O XML informado não é um evento de NF-e. %s", leitura.MsgErro);
  }
  const nfe::TInfEvento& evento = leitura.InfEvento;
  if (evento.chNFe != chave) {
    throw TExcecoesWebService("O evento do XML é da chave de acesso %s, não da nota fiscal (%s).",
                              core::TextoParaMensagem(evento.chNFe), std::string(chave));
  }
  if (evento.tpEvento != tipo) {
    throw TExcecoesWebService("O XML informado não é um evento de %s.", nfe::DescricaoTipoEvento(tipo));
  }
  if (evento.nSeqEvento != sequencia) {
    throw TExcecoesWebService("A sequência do evento do XML (%d) não é a informada (%d).", evento.nSeqEvento,
                              sequencia);
  }
  ExigirAmbienteDoServidor(evento.tpAmb, "do evento");
  std::string erro;
  nfe::AssinaturaConferida conferida;
  if (!nfe::VerificarAssinaturaXML(xml, {.docElement = "evento", .infElement = "infEvento"}, erro, &conferida)) {
    throw TExcecoesWebService("A assinatura do XML do evento não confere: %s", erro);
  }
  // The reader and the signature check each find the signature on their own. Equal digests tie the
  // fields tested above to the element that was verified; otherwise, in a text with more than one
  // event, the fields could come from one and the signature from another.
  if (!nfe::MesmoDigest(leitura.signature.DigestValue, conferida.digest)) {
    throw TExcecoesWebService("O DigestValue lido do evento não é o da assinatura verificada.");
  }

  // The authority's result for this very event, carried beside it.
  const nfe::TRetInfEvento* resultado = nullptr;
  // A result without a key is accepted, but one with another key is not; type and sequence must
  // match in both cases. With results for sequences 1 and 2 and sequence 2 expected, the second is
  // taken. The loop does not stop at a match, so the last of several wins.
  for (const nfe::TRetInfEvento& r : leitura.retEvento) {
    if ((r.chNFe.empty() || r.chNFe == chave) && r.tpEvento == tipo && r.nSeqEvento == sequencia) resultado = &r;
  }
  if (resultado == nullptr) throw TExcecoesWebService("O XML do evento não traz o retorno da SEFAZ para o evento.");
  if (!nfe::CstatEventoRegistrado(resultado->cStat)) {
    throw TExcecoesWebService("O evento não foi registrado pela SEFAZ: %d - %s", resultado->cStat, resultado->xMotivo);
  }
  ExigirAmbienteDoServidor(resultado->tpAmb, "do retorno do evento");
  // The author is reduced to digits because it is later compared as text with CNPJEmpresa. The
  // event kept is the element the signature check returned, not the text received, so what
  // surrounded it is dropped here.
  return {.cStat = resultado->cStat,
          .sequencia = resultado->nSeqEvento,
          .protocolo = resultado->nProt,
          .autor = core::SomenteNumeros(evento.CNPJ, false),
          .digest = std::move(conferida.digest),
          .certificado = std::move(conferida.certificado),
          .texto = tipo == nfe::teCancelamento ? evento.detEvento.xJust : evento.detEvento.xCorrecao,
          .evento = std::move(conferida.elemento),
          .registro = resultado->dhRegEvento,
          .registroFuso = resultado->dhRegEventoFuso,
          .motivo = resultado->xMotivo};
}

namespace {

// The digest of the signed event in a proof (the authority's record of it,
// or a stored one); empty when it reads as none.
std::string DigestDaProva(std::string_view xml) {
  // Reads the digest without verifying the signature. That suffices for ConfirmarEventoDoCliente,
  // where the digest on the other side comes from a verified one.
  nfe::TRetEventoNFe leitura;
  leitura.Leitor.SetArquivo(std::string(xml));
  return leitura.LerXml() ? leitura.signature.DigestValue : std::string();
}

// The result of event `tipo`/`sequencia` of key `chave` in an answer read
// as `leitura`; null when it holds none.
const nfe::TRetInfEvento* ResultadoDoEvento(const nfe::TRetEventoNFe& leitura, std::string_view chave,
                                            nfe::TnfeTpEvento tipo, int sequencia) {
  // The pointer leads into `leitura` and is good only while that object lives and its list is
  // unchanged. As in ExigirProvaEvento, the last match wins.
  const nfe::TRetInfEvento* achado = nullptr;
  for (const nfe::TRetInfEvento& r : leitura.retEvento) {
    if ((r.chNFe.empty() || r.chNFe == chave) && r.tpEvento == tipo && r.nSeqEvento == sequencia) achado = &r;
  }
  return achado;
}

// The fields of a result that the server keeps, as a copy (`onde`) says
// them and as the authority registered them.
void ExigirMesmoRegistro(const std::string& resultado, const std::string& chave, const std::string& onde,
                         const nfe::TRetInfEvento& copia, const nfe::TEventoConsultado& registrado) {
  // The protocol is compared here as well, though the one in the event's XML has matched by then:
  // the separate answer the client hands over passes through here too, and its protocol has not
  // been checked before.
  ExigirMesmosCampos(resultado, chave, onde,
                     {{"cStat", std::to_string(copia.cStat), std::to_string(registrado.cStat)},
                      {"nProt", copia.nProt, registrado.nProt},
                      {"dhRegEvento", TextoMomentoSefaz(copia.dhRegEvento, copia.dhRegEventoFuso),
                       TextoMomentoSefaz(registrado.dhRegEvento, registrado.dhRegEventoFuso)},
                      {"xMotivo", copia.xMotivo, registrado.xMotivo}});
}

// The proof of an event of type `tipo` as the layout's schema of its proof
// describes it; else a REST error.
void ExigirLeiauteDoEvento(nfe::TKVTNFe& componente, const std::string& prova, nfe::TnfeTpEvento tipo) {
  // Every type other than teCancelamento is checked as a correction letter, so a further event
  // type needs its own schema name here.
  const char* esquema = tipo == nfe::teCancelamento ? "procEventoCancNFe_v1.00" : "procCCeNFe_v1.00";
  ExigirLeiauteGuardado(componente, prova, esquema, "do evento");
}

// The authority's answer a client hands over beside a proof parses the
// guarded way; else a REST error.
void ExigirRespostaLegivel(std::string_view xml) {
  const std::string invalido = nfe::MotivoXmlInvalido(xml);
  if (!invalido.empty()) throw TExcecoesWebService("O XML de retorno do evento não é válido: %s", invalido);
}

// The result of this event in the authority's answer a client handed over;
// a REST error when it holds none.
nfe::TRetInfEvento ResultadoDaResposta(std::string_view xml, std::string_view chave, nfe::TnfeTpEvento tipo,
                                       int sequencia) {
  nfe::TRetEventoNFe leitura;
  leitura.Leitor.SetArquivo(std::string(xml));
  // An unreadable answer and a readable one without this event end in the same refusal. The result
  // is returned by value because `r` points into the local `leitura`.
  const nfe::TRetInfEvento* r = leitura.LerXml() ? ResultadoDoEvento(leitura, chave, tipo, sequencia) : nullptr;
  if (r == nullptr) throw TExcecoesWebService("O XML de retorno do evento não traz o retorno da SEFAZ para o evento.");
  return *r;
}

}  // namespace

// The checks that need no answer from the authority come first: author, readable answer, signer.
// Then the consultation is made, the registration found in it is compared with both copies from
// the client, and only then are the texts to store put together.
EventoConfirmado ConfirmarEventoDoCliente(core::RequestContext& ctx, int empresa, const std::string& chave,
                                          const ProvaEvento& prova, nfe::TnfeTpEvento tipo,
                                          std::string_view resposta) {
  const std::string cnpj = CNPJEmpresa(ctx, empresa);
  // Both sides hold digits only, so punctuation in the stored CNPJ does not cause a difference.
  if (prova.autor != cnpj) {
    throw TExcecoesWebService("O autor do evento (CNPJ %s) não é a empresa da nota fiscal (CNPJ %s).",
                              core::TextoParaMensagem(prova.autor), cnpj);
  }
  ExigirRespostaLegivel(resposta);
  std::unique_ptr<nfe::TKVTNFe> componente = CriarComponenteNFe(ctx);
  // Has to precede the signer check, which reads the company's certificate from this component,
  // and the consultation, which is made through the same one.
  ConfigurarCertificadoDaEmpresa(ctx, *componente, empresa);
  ExigirAssinanteDaEmpresa(*componente, prova.certificado, cnpj, "do evento");

  const nfe::TNFeConsulta& consulta = ConsultarParaConfirmar(ctx, *componente, chave);
  const std::string resultado =
      (tipo == nfe::teCancelamento ? std::string("o cancelamento")
                                   : "a carta de correção de sequência " + std::to_string(prova.sequencia));
  const nfe::TEventoConsultado* registrado = nullptr;
  // The consultation was made by key, so only type, sequence and a registered status are tested.
  // The type arrives as text here, hence the conversion of `tipo`. An event listed without a
  // registered status is passed over.
  for (const nfe::TEventoConsultado& e : consulta.procEventoNFe()) {
    if (e.tpEvento == nfe::TpEventoToStr(tipo) && e.nSeqEvento == prova.sequencia &&
        nfe::CstatEventoRegistrado(e.cStat)) {
      registrado = &e;
    }
  }
  // RecusarNaoConfirmado does not return, so `registrado` is not null from here on.
  if (registrado == nullptr) RecusarNaoConfirmado(resultado, chave, RespostaDaSefaz(consulta) + ", sem esse evento");
  if (registrado->nProt != prova.protocolo) {
    RecusarNaoConfirmado(resultado, chave,
                         core::Format("ela registrou o evento com o protocolo %s, e o XML enviado traz o protocolo %s",
                                      registrado->nProt, prova.protocolo));
  }
  // An equal protocol number alone does not show that the authority registered this text; the
  // digest ties its record to the event whose signature was verified.
  if (!nfe::MesmoDigest(DigestDaProva(registrado->XML), prova.digest)) {
    RecusarNaoConfirmado(resultado, chave, "o evento que ela registrou sob esse protocolo não é o do XML enviado");
  }
  // Every copy of the registration the client handed over says what the
  // authority registered, or none is taken.
  nfe::TRetInfEvento daProva;
  // The proof's values are put back into the shape of a result so that both copies go through the
  // same comparison. Only the fields that ExigirMesmoRegistro reads are filled.
  daProva.cStat = prova.cStat;
  daProva.nProt = prova.protocolo;
  daProva.dhRegEvento = prova.registro;
  daProva.dhRegEventoFuso = prova.registroFuso;
  daProva.xMotivo = prova.motivo;
  ExigirMesmoRegistro(resultado, chave, "do retEvento do XML do evento", daProva, *registrado);
  ExigirMesmoRegistro(resultado, chave, "do XML de retorno",
                      ResultadoDaResposta(resposta, chave, tipo, prova.sequencia), *registrado);

  // The authority's own record of the registration beside the verified
  // event: what the client wrote around either is not kept.
  const std::optional<std::string> retEvento = nfe::TextoOriginal(registrado->XML, "retEvento");
  // The same element is needed twice: as original text to be stored, and as read fields for
  // RetEnvEventoDoEvento. `registro` points into `leitura`, which therefore has to live until the
  // return, and front() is reached only when the list is not empty.
  const nfe::TRetInfEvento* registro = nullptr;
  nfe::TRetEventoNFe leitura;
  leitura.Leitor.SetArquivo(registrado->XML);
  if (leitura.LerXml() && !leitura.retEvento.empty()) registro = &leitura.retEvento.front();
  if (!retEvento || registro == nullptr) {
    RecusarNaoConfirmado(resultado, chave, "a resposta da consulta não traz o registro do evento");
  }
  // The schema check runs on the assembled proof, since that is the text handed back for storing,
  // and not on what the client sent.
  const std::string evento = nfe::ProcEventoNFe(prova.evento, *retEvento, kVersaoEvento);
  ExigirLeiauteDoEvento(*componente, evento, tipo);
  // Protocol and moment are taken from the consultation. They equal the client's by now, but the
  // stored values still come from the authority's answer.
  return {.protocolo = registrado->nProt,
          .registro = registrado->dhRegEvento,
          .prova = evento,
          .resposta = nfe::RetEnvEventoDoEvento(*retEvento, *registro, kVersaoEvento)};
}

bool MesmaProvaEvento(const std::string& gravada, std::string_view enviada) {
  // Only the digests of the signed events are compared, so two proofs of one event are the same
  // even when the text around the event differs.
  return nfe::MesmoDigest(DigestDaProva(gravada), DigestDaProva(enviada));
}

void ExigirProtocoloEvento(std::string_view protocolo) {
  // The text is valid when dropping the non-digits changes nothing in its length: "13-5" shrinks
  // from 4 characters to 3 and is refused. Empty needs its own test, since there both lengths are
  // 0.
  const bool digitos = !protocolo.empty() && core::SomenteNumeros(protocolo, false).size() == protocolo.size();
  if (!digitos) throw TExcecoesWebService("Protocolo inválido: %s", core::TextoParaMensagem(protocolo));
}

namespace {

[[noreturn]] void RecusarEvento(const nfe::TRetInfEvento& resultado, const std::string& resposta) {
  // The message carries the authority's reason first and its whole answer after the "--XML--"
  // line.
  throw TExcecoesWebService("%s\r\n--XML--\r\n%s", resultado.xMotivo, resposta);
}

}  // namespace

// The caller must have put the event into the component's list beforehand, because front() is
// taken without a test, and only that first event is judged. The returned reference belongs to the
// component and must not outlive it.
const nfe::TRetInfEvento& EnviarEventoDaNota(core::RequestContext& ctx, nfe::TKVTNFe& componente, int chaveNota) {
  const int lote = CriarLoteNFe(ctx, chaveNota);
  nfe::TNFeEnvEvento& envio = componente.WebServices().EnvEvento();
  // A reference taken before the send, so the tests below see what the send left in the event.
  const nfe::TRetInfEvento& resultado = componente.EventoNFe().Evento.front().RetInfEvento;
  // What reaches the authority cannot be taken back by a rollback: a call
  // that sent it is not run again after a conflict.
  ctx.MarcarEfeitoExterno();
  // The two uncertain outcomes are passed on unchanged and must be caught before std::exception.
  // In the general handler they could be reported as a refusal although the authority may have
  // registered the event.
  try {
    componente.EnviarEvento(lote);
  } catch (const nfe::EKVTNFeResultadoIncerto&) {
    throw;
  } catch (const nfe::EKVTDFeResultadoIncerto&) {
    throw;
  } catch (const std::exception&) {
    // Refused: with the authority's reason when it answered this event.
    if (resultado.cStat == 0 || envio.RetWS().empty()) throw;
    // Reached only when the event has a status and there is an answer to show. A failure that left
    // cStat at 0, such as one before any answer, keeps its original exception.
    core::AddLog("%s", envio.RetWS());
    RecusarEvento(resultado, envio.RetWS());
  }
  core::AddLog("%s", envio.RetWS());
  // A send that ends without an exception is not yet a registration; the event's own status
  // decides.
  if (!nfe::CstatEventoRegistrado(resultado.cStat)) RecusarEvento(resultado, envio.RetWS());
  return resultado;
}

std::string CNPJEmpresa(core::RequestContext& ctx, int chaveEmpresa) {
  core::Parametros p;
  p.ParamByName("CHAVE").SetInteger(chaveEmpresa);
  const core::db::RowSet linha =
      core::db::ConsultaDecisiva(ctx.Conexao(), "SELECT TCNPJ FROM TEMPRESAS WHERE CHAVE = :CHAVE", &p);
  if (linha.IsEmpty()) throw TExcecoesWebService("Empresa %d não encontrada.", chaveEmpresa);
  return core::SomenteNumeros(linha.AsText(0, 0), false);
}

std::string NomeClasseExcecao(const std::exception& e) {
  // The first match gives the name, and a derived class is reported under its base: a
  // TSefazInalcancavel comes out as "TExcecoesWebService". The casts work on pointers, so a
  // mismatch gives null and does not throw.
  if (dynamic_cast<const TExcecoesWebService*>(&e)) return "TExcecoesWebService";
  if (dynamic_cast<const nfe::EKVTNFeException*>(&e)) return "EKVTNFeException";
  if (dynamic_cast<const nfe::EKVTDFeException*>(&e)) return "EKVTDFeException";
  return "Exception";
}

}  // namespace kvt::commerce

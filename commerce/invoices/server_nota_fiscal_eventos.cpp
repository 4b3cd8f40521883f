// Events of an authorised invoice (cancellation, correction letters), the
// voiding of unused numbers and the consultation of a key. Every key,
// protocol and sequence is checked, and the invoice's state too, before a
// file is named or the authority contacted; each event goes as a new batch
// of its invoice. What the authority registers is archived and stored
// (the proof of the event, the whole answer beside it), then mailed; a
// mail that fails after that is only logged. An event a client sent by
// itself is stored the same way once the authority, consulted by key,
// confirms it (eventos_nfe.h), the invoice's state checked again under its
// row lock.

#include <optional>

#include "commerce/gravacao_comercio.h"
#include "commerce/invoices/arquivo_xml_nfe.h"
#include "commerce/invoices/componente_nfe.h"
#include "commerce/invoices/eventos_nfe.h"
#include "commerce/invoices/notas_fiscais.h"
#include "commerce/invoices/reserva_evento_nfe.h"
#include "commerce/invoices/server_nota_fiscal.h"
#include "core/db/transaction_scope.h"
#include "core/errors/excecoes_web_service.h"
#include "core/log/server_log.h"
#include "core/params/parametros.h"
#include "core/tables/colunas_estado.h"
#include "core/tables/sql_nomeado.h"
#include "core/text/utf8.h"
#include "nfe/services/component/kvt_nfe.h"

namespace kvt::commerce {
namespace {

using core::TExcecoesWebService;

// The invoice row, open for editing; an unknown key is a REST error.
void CarregarNota(TBD_NotaFiscal& nota, int chave) {
  nota.ObterCampos(chave);
  if (nota.Inserindo() || nota.Vazio()) throw TExcecoesWebService("Nota fiscal %d não encontrada.", chave);
}

// The state read with the row (the refusal before anything else is done);
// the events that leave check it again under the row's lock.
EstadoNotaEvento Estado(TBD_NotaFiscal& nota) {
  const core::TKVTClientDataSet& d = nota.CDS();
  return {d.GetInt("NNUMERO"), d.GetBln("LTRANSMITIDA"), d.GetBln("LCANCELADA")};
}

void ExigirCancelavel(const EstadoNotaEvento& e) {
  if (!e.transmitida) {
    throw TExcecoesWebService("A nota fiscal não pode ser cancelada porque a mesma ainda não foi transmitida.");
  }
  if (e.cancelada) {
    throw TExcecoesWebService("A nota fiscal não pode ser cancelada porque a mesma já está cancelada.");
  }
}

void ExigirCorrigivel(const EstadoNotaEvento& e) {
  if (!e.transmitida) {
    throw TExcecoesWebService(
        "Não é possível gerar uma carta de correção para uma nota fiscal que não foi transmitida.");
  }
  if (e.cancelada) {
    throw TExcecoesWebService("A carta de correção não pode ser gerada porque a nota fiscal está cancelada.");
  }
}

// The authorised document of the invoice: the archive's file, else the
// copy the row keeps. Without either, no cancellation can name its
// authorisation, so nothing is sent.
std::string XMLAutorizado(TBD_NotaFiscal& nota, const std::string& chaveAcesso) {
  std::string xml = LerArquivoXML(NomeArquivoNFe(chaveAcesso));
  if (xml.empty()) xml = nota.CDS().GetStr("MXML");
  if (xml.empty()) {
    throw TExcecoesWebService("O XML autorizado da nota fiscal nº %d não foi encontrado no servidor.",
                              nota.CDS().GetInt("NNUMERO"));
  }
  return xml;
}

// A new event in the component's (emptied) batch, the fields both kinds
// share already set.
nfe::TInfEvento& NovoEvento(nfe::TKVTNFe& componente, const std::string& chaveAcesso, const std::string& cnpj,
                            core::DateTime momento, nfe::TnfeTpEvento tipo, int sequencia) {
  componente.EventoNFe().Evento.clear();
  nfe::TInfEvento& evento = componente.EventoNFe().Evento.emplace_back().InfEvento;
  evento.chNFe = chaveAcesso;
  evento.CNPJ = cnpj;
  evento.dhEvento = momento;
  evento.tpEvento = tipo;
  evento.nSeqEvento = sequencia;
  evento.versaoEvento = "1.00";
  return evento;
}

// What is kept of a registered event: the authority's whole answer and
// the proof, each in its archive file, and the row.
struct EventoRegistrado {
  core::DateTime momento;
  std::string_view texto;  // the reason or the correction
  std::string_view protocolo;
  std::string_view prova;
  std::string_view resposta;
};

// A mail after an event was stored: a failure is only logged, the event
// stays stored.
template <typename Envio>
void EnviarAposGravar(Envio envio) {
  try {
    envio();
  } catch (const std::exception& e) {
    core::AddLog("%s: %s", NomeClasseExcecao(e), std::string(e.what()));
  }
}

// Under the invoice's row lock, in a transaction of its own, `exigir` (when
// given) refuses a state the event can no longer take: what a client hands
// back is checked again after the authority answered.
template <typename Gravar>
bool GravarTravada(core::RequestContext& ctx, int chaveNota, void (*exigir)(const EstadoNotaEvento&), Gravar gravar) {
  core::db::TransactionScope t(ctx.Conexao());
  if (exigir != nullptr) exigir(LerEstadoNotaTravado(ctx, chaveNota));
  const bool gravada = gravar();
  t.Finish(gravada);
  return gravada;
}

// Archives the cancellation and stores it in the invoice (see GravarTravada
// for `exigir`); when saved, the cancellation mail. The save's outcome.
bool GuardarCancelamento(TdmServerNotaFiscal& modulo, TBD_NotaFiscal& nota, int chaveNota,
                         const std::string& chaveAcesso, const EventoRegistrado& e,
                         void (*exigir)(const EstadoNotaEvento&) = nullptr) {
  const bool gravada = GravarTravada(modulo.Contexto(), chaveNota, exigir, [&] {
    PreencherCampos(nota, {{"LCANCELADA", core::Value(1)},
                           {"DDATA_HORA_CANCELAMENTO", core::Value::Timestamp(e.momento)},
                           {"TMOTIVO_CANCELAMENTO", core::Value(MotivoCancelamentoGravado(e.texto))},
                           {"TPROTOCOLO_CANCELAMENTO", core::Value(e.protocolo)},
                           {"MXML_CANCELAMENTO", core::Value(e.prova)}});
    if (!core::GravarComEstado(modulo.Contexto(), nota)) return false;
    // The files only once the row took it, before it commits.
    modulo.Contexto().MarcarEfeitoExterno();  // archive files: a rerun would write them again
    GravarArquivoXML(NomeArquivoRetornoCancelamento(chaveAcesso), e.resposta);
    GravarArquivoXML(NomeArquivoCancelamento(chaveAcesso), e.prova);
    return true;
  });
  if (gravada) EnviarAposGravar([&] { modulo.EnviarEmailCancelamentoNFe(chaveNota, ""); });
  return gravada;
}

// Archives the letter of that sequence and stores its row (see
// GravarTravada for `exigir`); when saved, the letter's mail. True when
// saved.
bool GuardarCartaCorrecao(TdmServerNotaFiscal& modulo, int chaveNota, const std::string& chaveAcesso, int sequencia,
                          const EventoRegistrado& e, void (*exigir)(const EstadoNotaEvento&) = nullptr) {
  int carta = 0;
  GravarTravada(modulo.Contexto(), chaveNota, exigir, [&] {
    const core::EscritaDeEstado escrita(modulo.Contexto());  // letters are written by their methods alone
    carta = InserirRegistro<TBD_CartaCorrecaoNFE>(modulo.Contexto(),
                                                  {{"NCHNOTA_FISCAL", core::Value(chaveNota)},
                                                   {"DDATA_HORA_CORRECAO", core::Value::Timestamp(e.momento)},
                                                   {"MCORRECAO", core::Value(e.texto)},
                                                   {"MXML_CORRECAO", core::Value(e.prova)},
                                                   {"NSEQUENCIA", core::Value(sequencia)}});
    if (carta == 0) return false;
    // The files only once the row took it (its sequence is kept once),
    // before it commits.
    modulo.Contexto().MarcarEfeitoExterno();  // archive files: a rerun would write them again
    GravarArquivoXML(NomeArquivoRetornoCCe(sequencia, chaveAcesso), e.resposta);
    GravarArquivoXML(NomeArquivoCCe(sequencia, chaveAcesso), e.prova);
    return true;
  });
  if (carta != 0) EnviarAposGravar([&] { modulo.EnviarEmailCCe(carta, ""); });
  return carta != 0;
}

// Sends the letter of that sequence. When the authority holds another
// letter under it (one sent before whose answer was lost), that letter is
// kept as the authority registered it, and this one is refused: the next
// send takes the following sequence.
const nfe::TRetInfEvento& EnviarCartaCorrecao(TdmServerNotaFiscal& modulo, nfe::TKVTNFe& componente, int chaveNota,
                                              const std::string& chaveAcesso, int sequencia) {
  try {
    return EnviarEventoDaNota(modulo.Contexto(), componente, chaveNota);
  } catch (const std::exception&) {
    const nfe::TInfEventoCollectionItem& item = componente.EventoNFe().Evento.front();
    if (!nfe::CstatEventoRegistrado(item.RetCorrecaoRegistrada.cStat)) throw;
    GuardarCartaCorrecao(modulo, chaveNota, chaveAcesso, sequencia,
                         {.momento = item.CorrecaoRegistrada.dhEvento,
                          .texto = item.CorrecaoRegistrada.detEvento.xCorrecao,
                          .protocolo = item.RetCorrecaoRegistrada.nProt,
                          .prova = item.RetCorrecaoRegistrada.XML,
                          .resposta = componente.WebServices().EnvEvento().RetornoWS()});
  }
  throw TExcecoesWebService(
      "A sequência %d da carta de correção já estava registrada na SEFAZ com outra correção, que foi gravada "
      "agora. Envie a carta de correção novamente.",
      sequencia);
}

// The proof kept of invoice `chaveNota`'s letter of sequence `sequencia`;
// none when no such letter is stored.
std::optional<std::string> ProvaCartaGravada(core::RequestContext& ctx, int chaveNota, int sequencia) {
  core::Parametros p;
  p.ParamByName("NOTA").SetInteger(chaveNota);
  p.ParamByName("SEQUENCIA").SetInteger(sequencia);
  const core::db::RowSet linha = ctx.Conexao().Query(
      "SELECT MXML_CORRECAO FROM TCARTAS_CORRECAO_NFE WHERE NCHNOTA_FISCAL = :NOTA AND NSEQUENCIA = :SEQUENCIA", &p);
  if (linha.IsEmpty()) return std::nullopt;
  return linha.AsText(0, 0);
}

}  // namespace

namespace {

// The authority takes at most 255 characters of a cancellation's reason:
// a longer one could never be sent. (A cancellation the client already
// registered keeps the reason as its proof says.)
constexpr std::size_t kMaximoMotivoCancelamento = 255;

void ExigirMotivoCancelamento(std::string_view motivo) {
  if (core::ContarCaracteres(motivo) > kMaximoMotivoCancelamento) {
    throw TExcecoesWebService("A justificativa do cancelamento aceita no máximo %d caracteres.",
                              static_cast<int>(kMaximoMotivoCancelamento));
  }
}

}  // namespace

bool TdmServerNotaFiscal::UpdateCancelarNotaFiscal(int ANotaFiscal, const std::string& AJustificativa) {
  ExigirMotivoCancelamento(AJustificativa);
  core::RequestContext& ctx = Contexto();
  TBD_NotaFiscal nota(ctx);
  CarregarNota(nota, ANotaFiscal);
  ExigirCancelavel(Estado(nota));
  const std::string chaveAcesso = nota.CDS().GetStr("TCHAVE_ACESSO");
  ExigirChaveAcesso(chaveAcesso);
  const std::string autorizado = XMLAutorizado(nota, chaveAcesso);
  const int empresa = nota.CDS().GetInt("NCHEMPRESA");
  const std::string cnpj = CNPJEmpresa(ctx, empresa);

  auto componente = CriarComponenteNFe(ctx);
  ConfigurarCertificadoDaEmpresa(ctx, *componente, empresa);
  componente->NotasFiscais().Clear();
  if (!componente->NotasFiscais().LoadFromString(autorizado)) {
    throw TExcecoesWebService("O XML autorizado da nota fiscal nº %d não pôde ser lido.", nota.CDS().GetInt("NNUMERO"));
  }

  // Locked and claimed, committed, before it leaves.
  const ReservaEventoNFe reserva(ctx, *componente, ANotaFiscal, nfe::teCancelamento, &ExigirCancelavel);
  const core::DateTime momento = ctx.Agora();
  nfe::TInfEvento& evento =
      NovoEvento(*componente, chaveAcesso, cnpj, momento, nfe::teCancelamento, reserva.Sequencia());
  evento.detEvento.versao = "1.00";
  evento.detEvento.xJust = AJustificativa;
  const nfe::TRetInfEvento& resultado = EnviarEventoDaNota(ctx, *componente, ANotaFiscal);

  // The proof of the cancellation is what the row and its file keep; the
  // authority's whole answer stays beside it.
  return GuardarCancelamento(*this, nota, ANotaFiscal, chaveAcesso,
                             {.momento = momento,
                              .texto = AJustificativa,
                              .protocolo = resultado.nProt,
                              .prova = resultado.XML,
                              .resposta = componente->WebServices().EnvEvento().RetornoWS()});
}

// A result a client hands back is stored as the verified proof and the
// authority say: the event's text from the signed event; the registration's
// moment and protocol, the proof's retEvento and the answer archived from
// the authority's consultation. The call's moment and text stay in the
// path clients send and are not used: a client knows its own sending
// moment, not the registration, and may have sent its text without accents
// while it still holds them.
bool TdmServerNotaFiscal::UpdateGravarDadosCancelamentoNFe(int ANotaFiscal, core::DateTime /*ADataHoraCancelamento*/,
                                                           const std::string& /*AMotivoCancelamento*/,
                                                           const std::string& AProtocolocoCancelamento,
                                                           const std::string& AXMLCancelamento,
                                                           const std::string& AXMLRetorno) {
  core::RequestContext& ctx = Contexto();
  TBD_NotaFiscal nota(ctx);
  CarregarNota(nota, ANotaFiscal);
  // The same cancellation again (its reply lost on the way back) answers as
  // the first did; anything else on a cancelled invoice is refused.
  const core::TKVTClientDataSet& linha = nota.CDS();
  if (linha.GetBln("LCANCELADA") && !AXMLCancelamento.empty() &&
      linha.GetStr("TPROTOCOLO_CANCELAMENTO") == AProtocolocoCancelamento &&
      MesmaProvaEvento(linha.GetStr("MXML_CANCELAMENTO"), AXMLCancelamento)) {
    return true;
  }
  ExigirCancelavel(Estado(nota));
  const std::string chaveAcesso = linha.GetStr("TCHAVE_ACESSO");
  ExigirChaveAcesso(chaveAcesso);
  ExigirProtocoloEvento(AProtocolocoCancelamento);
  const ProvaEvento prova = ExigirProvaEvento(AXMLCancelamento, chaveAcesso, nfe::teCancelamento, 1);
  if (prova.protocolo != AProtocolocoCancelamento) {
    throw TExcecoesWebService("O protocolo informado (%s) não é o do evento do XML (%s).", AProtocolocoCancelamento,
                              core::TextoParaMensagem(prova.protocolo));
  }
  const EventoConfirmado confirmado =
      ConfirmarEventoDoCliente(ctx, linha.GetInt("NCHEMPRESA"), chaveAcesso, prova, nfe::teCancelamento, AXMLRetorno);

  return GuardarCancelamento(*this, nota, ANotaFiscal, chaveAcesso,
                             {.momento = confirmado.registro,
                              .texto = prova.texto,
                              .protocolo = confirmado.protocolo,
                              .prova = confirmado.prova,
                              .resposta = confirmado.resposta},
                             &ExigirCancelavel);
}

bool TdmServerNotaFiscal::UpdateCartaCorrecaoNotaFiscal(int ANotaFiscal, const std::string& ACorrecao) {
  core::RequestContext& ctx = Contexto();
  TBD_NotaFiscal nota(ctx);
  CarregarNota(nota, ANotaFiscal);
  ExigirCorrigivel(Estado(nota));
  const std::string chaveAcesso = nota.CDS().GetStr("TCHAVE_ACESSO");
  ExigirChaveAcesso(chaveAcesso);
  const int empresa = nota.CDS().GetInt("NCHEMPRESA");
  const std::string cnpj = CNPJEmpresa(ctx, empresa);

  auto componente = CriarComponenteNFe(ctx);
  ConfigurarCertificadoDaEmpresa(ctx, *componente, empresa);
  // The sequence claimed under the row's lock, committed, before it leaves:
  // two letters at once never carry the same one.
  const ReservaEventoNFe reserva(ctx, *componente, ANotaFiscal, nfe::teCCe, &ExigirCorrigivel);
  const int sequencia = reserva.Sequencia();
  const core::DateTime momento = ctx.Agora();
  nfe::TInfEvento& evento = NovoEvento(*componente, chaveAcesso, cnpj, momento, nfe::teCCe, sequencia);
  evento.detEvento.xCorrecao = ACorrecao;
  evento.detEvento.SetxCondUso({});  // the fixed condition of use
  const nfe::TRetInfEvento& resultado = EnviarCartaCorrecao(*this, *componente, ANotaFiscal, chaveAcesso, sequencia);

  return GuardarCartaCorrecao(*this, ANotaFiscal, chaveAcesso, sequencia,
                              {.momento = momento,
                               .texto = ACorrecao,
                               .protocolo = resultado.nProt,
                               .prova = resultado.XML,
                               .resposta = componente->WebServices().EnvEvento().RetornoWS()});
}

// Stored as the proof says, like a cancellation handed back: the call's
// moment and correction are not used.
bool TdmServerNotaFiscal::UpdateGravarDadosCCe(int ANotaFiscal, core::DateTime /*ADataHoraEvento*/,
                                               const std::string& /*ACorrecao*/, int ASequenciaEvento,
                                               const std::string& AXMLCorrecao, const std::string& AXMLRetorno) {
  core::RequestContext& ctx = Contexto();
  TBD_NotaFiscal nota(ctx);
  CarregarNota(nota, ANotaFiscal);
  if (ASequenciaEvento < 1 || ASequenciaEvento > 20) {
    throw TExcecoesWebService("Sequência de carta de correção inválida: %d", ASequenciaEvento);
  }
  // A letter of that sequence is kept once: the same one again (its reply
  // lost on the way back) answers as the first did.
  if (const std::optional<std::string> gravada = ProvaCartaGravada(ctx, ANotaFiscal, ASequenciaEvento)) {
    if (MesmaProvaEvento(*gravada, AXMLCorrecao)) return true;
    throw TExcecoesWebService("A carta de correção de sequência %d da nota fiscal nº %d já está gravada.",
                              ASequenciaEvento, Estado(nota).numero);
  }
  ExigirCorrigivel(Estado(nota));
  const std::string chaveAcesso = nota.CDS().GetStr("TCHAVE_ACESSO");
  ExigirChaveAcesso(chaveAcesso);
  const ProvaEvento prova = ExigirProvaEvento(AXMLCorrecao, chaveAcesso, nfe::teCCe, ASequenciaEvento);
  const EventoConfirmado confirmado =
      ConfirmarEventoDoCliente(ctx, nota.CDS().GetInt("NCHEMPRESA"), chaveAcesso, prova, nfe::teCCe, AXMLRetorno);

  return GuardarCartaCorrecao(*this, ANotaFiscal, chaveAcesso, ASequenciaEvento,
                              {.momento = confirmado.registro,
                               .texto = prova.texto,
                               .protocolo = confirmado.protocolo,
                               .prova = confirmado.prova,
                               .resposta = confirmado.resposta},
                              &ExigirCorrigivel);
}

int TdmServerNotaFiscal::UpdateInutilizarNumeracaoNFe(int AEmpresa, const std::string& AJustificativa, int AModelo,
                                                      int ASerie, int AAno, int ANumeroInicial, int ANumeroFinal) {
  core::RequestContext& ctx = Contexto();
  const std::string cnpj = CNPJEmpresa(ctx, AEmpresa);
  auto componente = CriarComponenteNFe(ctx);
  ConfigurarCertificadoDaEmpresa(ctx, *componente, AEmpresa);

  // A refusal raises here, and nothing is stored.
  ctx.MarcarEfeitoExterno();
  nfe::TNFeInutilizacao& servico = componente->WebServices().Inutilizacao();
  componente->WebServices().Inutiliza(cnpj, AJustificativa, AAno, AModelo, ASerie, ANumeroInicial, ANumeroFinal);
  const std::string arquivo = NomeArquivoInutilizacao(servico.Protocolo());

  const core::EscritaDeEstado estado(ctx);
  const int chave = InserirRegistro<TBD_InutilizacaoNumeracaoNFe>(
      ctx, {{"NCHEMPRESA", core::Value(AEmpresa)},
            {"TDESCRICAO", core::Value(AJustificativa)},
            {"NMODELO", core::Value(AModelo)},
            {"NSERIE", core::Value(ASerie)},
            {"NNUMERO_INICIAL", core::Value(ANumeroInicial)},
            {"NNUMERO_FINAL", core::Value(ANumeroFinal)},
            {"NANO", core::Value(AAno)},
            {"DDATA_HORA_INUTILIZACAO", core::Value::Timestamp(ctx.Agora())},
            {"NSTATUS", core::Value(servico.cStat())},
            {"TPROTOCOLO", core::Value(servico.Protocolo())}});
  if (chave != 0) GravarArquivoXML(arquivo, servico.RetornoWS());
  return chave;
}

std::string TdmServerNotaFiscal::ConsultarNFe(int AEmpresa, const std::string& AChaveAcesso) {
  core::RequestContext& ctx = Contexto();
  const std::string arquivo = NomeArquivoConsulta(AChaveAcesso);
  auto componente = CriarComponenteNFe(ctx);
  ConfigurarCertificadoDaEmpresa(ctx, *componente, AEmpresa);
  componente->NotasFiscais().Clear();
  ctx.MarcarEfeitoExterno();
  nfe::TNFeConsulta& consulta = componente->WebServices().Consulta();
  consulta.SetNFeChave(AChaveAcesso);
  consulta.Executar();
  const std::string resposta = consulta.RetornoWS();
  GravarArquivoXML(arquivo, resposta);
  return resposta;
}

void TdmServerNotaFiscal::RegistrarEventos(rest::ClasseModulo<TdmServerNotaFiscal>& classe) {
  using M = TdmServerNotaFiscal;
  classe.Metodo<&M::UpdateCancelarNotaFiscal>("UpdateCancelarNotaFiscal")
      .Metodo<&M::UpdateGravarDadosCancelamentoNFe>("UpdateGravarDadosCancelamentoNFe")
      .Metodo<&M::UpdateCartaCorrecaoNotaFiscal>("UpdateCartaCorrecaoNotaFiscal")
      .Metodo<&M::UpdateGravarDadosCCe>("UpdateGravarDadosCCe")
      .Metodo<&M::UpdateInutilizarNumeracaoNFe>("UpdateInutilizarNumeracaoNFe")
      .Metodo<&M::ConsultarNFe>("ConsultarNFe");
}

}  // namespace kvt::commerce

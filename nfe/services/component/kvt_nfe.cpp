/*
 * Drives the NF-e operations by filling the service objects of one shared TWebServices set,
 * running them and turning refusals into raised errors. Sending signs and validates the loaded
 * notes before transmission, then prints the confirmed ones. Cancellations and correction letters
 * both rebuild the shared event batch and go through EnviarEvento, which completes missing fields
 * from the loaded notes. Consultations reuse one service object, so its answer must be read before
 * the next query runs. Printing and event mail need a linked DANFE, whose link is kept in step on
 * both sides.
 */
#include "nfe/services/component/kvt_nfe.h"

#include "core/text/ascii.h"
#include "core/text/textos.h"
#include "nfe/services/component/danfe_base.h"
#include "nfe/services/endpoints/servicos_web_nfe.h"
#include "nfe/services/transport/transporte_https.h"

namespace kvt::nfe {
namespace {

// The refusal texts in Enviar and EnviarEvento spell out 50 and 20 literally, so a changed limit
// needs its text changed too.
constexpr int kMaximoNotasLote = 50;
constexpr int kMaximoEventosLote = static_cast<int>(TNFeEnvEvento::kMaximoEventos);
// This printer prints one document per job: the batch's first note only.
constexpr const char* kDanfeUmaNotaPorVez = "TKVTNFeDANFERaveCB";

}  // namespace

TKVTNFe::TKVTNFe(std::filesystem::path pastaBase, Relogio relogio)
    : TKVTDFe(std::move(pastaBase), std::move(relogio)) {}

// Runs while the members are still alive, so a printer that outlives the component is not left
// pointing at a destroyed object.
TKVTNFe::~TKVTNFe() { SetDANFE(nullptr); }

// The const_cast is there because Configuracoes() has no const overload; the model is only read.
std::string TKVTNFe::GetNomeModeloDFe() const {
  return ModeloDFToPrefixo(const_cast<TKVTNFe*>(this)->Configuracoes().Geral().ModeloDF());
}

std::string TKVTNFe::GetNameSpaceURI() const { return std::string(kNamespaceNFe); }

std::string TKVTNFe::NomeServicoParaSchema(std::string_view NomeServico) const {
  return NomeServicoParaSchemaNFe(NomeServico);
}

// FDANFE is stored before either printer is told, so a printer that calls back into SetDANFE with
// the same value stops at the first test instead of recursing. The KVTNFe() checks keep an old
// printer that already moved to another component from losing its new link.
void TKVTNFe::SetDANFE(TKVTNFeDANFEClass* ADANFE) {
  if (ADANFE == FDANFE) return;
  TKVTNFeDANFEClass* antigo = FDANFE;
  FDANFE = ADANFE;
  if (antigo != nullptr && antigo->KVTNFe() == this) antigo->SetKVTNFe(nullptr);
  if (ADANFE != nullptr && ADANFE->KVTNFe() != this) ADANFE->SetKVTNFe(this);
}

// The pointer is borrowed from the note list, so it must not be kept across a change of that list,
// such as the Clear in Consultar.
const TNFe* TKVTNFe::PrimeiraNotaFiscal() const {
  return FNotasFiscais.Count() == 0 ? nullptr : &FNotasFiscais[0].NFe;
}

// The field is set before the event fires, so a handler that reads Status() sees the new value.
void TKVTNFe::SetStatus(TStatusKVTNFe stNewStatus) {
  if (stNewStatus == FStatus) return;
  FStatus = stNewStatus;
  if (OnStatusChange) OnStatusChange();
}

// ---- Notes ---------------------------------------------------------------------

bool TKVTNFe::Enviar(int ALote, bool Imprimir, bool Sincrono, bool Zipado) {
  return Enviar(std::to_string(ALote), Imprimir, Sincrono, Zipado);
}

// Both services are cleared before the count checks, so even a batch refused here leaves no answer
// of an earlier one to be read. A count of 50 passes and 51 raises; GerarException does not
// return, so nothing is signed in either refusal.
bool TKVTNFe::Enviar(const std::string& ALote, bool Imprimir, bool Sincrono, bool Zipado) {
  FWebServices.Enviar().Clear();
  FWebServices.Retorno().Clear();
  const int quantidade = FNotasFiscais.Count();
  if (quantidade == 0) GerarException("ERRO: Nenhuma NF-e adicionada ao Lote");
  if (quantidade > kMaximoNotasLote) {
    GerarException("ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: " +
                   std::to_string(quantidade));
  }
  // Every note leaves as it was last signed and checked.
  FNotasFiscais.Assinar();
  // Validation has to follow signing, because the NF-e schema requires the Signature element.
  FNotasFiscais.Validar();
  const bool resultado = FWebServices.Envia(ALote, Sincrono, Zipado);

  // Reached only when Envia returns; if it raises, nothing is printed. The result does not decide
  // the printing: each note's own confirmation does.
  if (Imprimir && FDANFE != nullptr) {
    for (int i = 0; i < FNotasFiscais.Count(); ++i) {
      NotaFiscal& nota = FNotasFiscais[i];
      if (!nota.Confirmada()) continue;
      FDANFE->ImprimirDANFE(&nota.NFe);
      // The test comes after the skip of unconfirmed notes, so the one note printed is the first
      // confirmed one: if note 1 is refused and note 2 confirmed, note 2 is printed and the loop
      // ends.
      if (FDANFE->ClassName() == kDanfeUmaNotaPorVez) break;
    }
  }
  return resultado;
}

// ---- Events --------------------------------------------------------------------

std::string TKVTNFe::ProtocoloAutorizacao(const std::string& chave) {
  TNFeConsulta& consulta = FWebServices.Consulta();
  consulta.SetNFeChave(chave);
  consulta.Executar();
  // A cancelled, denied-then-voided or unknown note has no authorisation
  // to cancel: the authority's answer says why.
  if (!CstatProcessado(consulta.cStat()) || consulta.Protocolo().empty()) {
    GerarException(consulta.XMotivo().empty() ? consulta.Msg() : consulta.XMotivo());
  }
  return consulta.Protocolo();
}

// Completes the caller's events in place, so the batch keeps the filled values after the call. An
// exception in the loop leaves earlier events completed but sends nothing, as the batch goes out
// only after the last one is ready.
bool TKVTNFe::EnviarEvento(std::int64_t idLote) {
  std::vector<TInfEventoCollectionItem>& eventos = EventoNFe().Evento;
  if (eventos.empty()) GerarException("ERRO: Nenhum Evento adicionado ao Lote");
  if (eventos.size() > static_cast<std::size_t>(kMaximoEventosLote)) {
    GerarException("ERRO: Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: " +
                   std::to_string(eventos.size()));
  }
  FWebServices.EnvEvento().SetidLote(idLote);

  const TnfeTipoAmbiente ambiente = Configuracoes().WebServices().Ambiente();
  for (TInfEventoCollectionItem& item : eventos) {
    TInfEvento& ev = item.InfEvento;
    if (ev.nSeqEvento == 0) ev.nSeqEvento = 1;
    ev.tpAmb = ambiente;
    // With no notes loaded, only the sequence and the environment are filled; author, key and
    // protocol must already be in the event.
    if (FNotasFiscais.Count() == 0) continue;

    // The key is compared by its digits. An event without one falls to the first loaded note,
    // while one with a key must match a loaded note, even if the event is otherwise complete.
    const std::string chave = core::SomenteNumeros(ev.chNFe, false);
    NotaFiscal* nota = &FNotasFiscais[0];
    if (!chave.empty()) {
      nota = FNotasFiscais.PorChave(chave);
      if (nota == nullptr) GerarException("Não existe NFe com a chave [" + chave + "] carregada");
    }
    if (core::Trim(ev.CNPJ).empty()) ev.CNPJ = nota->NFe.Emit.CNPJCPF;
    if (ev.chNFe.empty()) ev.chNFe = nota->NumID();

    // The order is the event's own protocol, the note's, then a consultation. The key was filled
    // just above, so the consultation has one to ask for; it costs one more exchange for each such
    // event.
    if (ev.tpEvento == teCancelamento && ev.detEvento.nProt.empty()) {
      ev.detEvento.nProt = nota->NFe.procNFe.nProt;
      if (ev.detEvento.nProt.empty()) ev.detEvento.nProt = ProtocoloAutorizacao(ev.chNFe);
    }
  }
  return FWebServices.EnviaEvento(idLote);
}

// Replaces whatever the event batch held; the letters themselves stay in FCartaCorrecao. The type
// is fixed as teCCe, and the copied environment is overwritten by EnviarEvento with the settings'
// one. With no letters the batch is empty and EnviarEvento raises.
bool TKVTNFe::EnviarCartaCorrecao(std::int64_t idLote) {
  std::vector<TInfEventoCollectionItem>& eventos = EventoNFe().Evento;
  eventos.clear();
  for (const cce::TInfEventoCollectionItem& carta : FCartaCorrecao.CCe().Evento) {
    const cce::TInfEvento& origem = carta.InfEvento;
    TInfEvento& ev = eventos.emplace_back().InfEvento;
    ev.id = origem.id;
    ev.SetcOrgao(origem.cOrgao);
    ev.tpAmb = origem.tpAmb;
    ev.CNPJ = origem.CNPJ;
    ev.chNFe = origem.chNFe;
    ev.dhEvento = origem.dhEvento;
    ev.tpEvento = teCCe;
    ev.nSeqEvento = origem.nSeqEvento;
    ev.versaoEvento = origem.versaoEvento;
    ev.detEvento.versao = origem.detEvento.versao;
    ev.detEvento.descEvento = origem.detEvento.descEvento;
    ev.detEvento.SetxCondUso(origem.detEvento.xCondUso());
    ev.detEvento.xCorrecao = origem.detEvento.xCorrecao;
  }
  return EnviarEvento(idLote);
}

// Sends one batch per note, in list order. A failure stops the loop, and notes cancelled before it
// stay cancelled, so the caller cannot read an exception as nothing done.
bool TKVTNFe::Cancelamento(const std::string& AJustificativa, std::int64_t ALote) {
  if (FNotasFiscais.Count() == 0) GerarException("ERRO: Nenhuma Nota Fiscal Eletrônica Informada!");
  for (int i = 0; i < FNotasFiscais.Count(); ++i) {
    const std::string chave = FNotasFiscais[i].NumID();
    const std::string protocolo = ProtocoloAutorizacao(chave);

    std::vector<TInfEventoCollectionItem>& eventos = EventoNFe().Evento;
    eventos.clear();
    // Its authority (cOrgao) is the state of the key's first two digits.
    TInfEvento& ev = eventos.emplace_back().InfEvento;
    // The issuer's CNPJ sits after the state (2 digits) and year and month (4): a key starting
    // 35170112345678000199 gives 12345678000199. A shorter key leaves it empty, and EnviarEvento
    // takes the note's issuer.
    ev.CNPJ = chave.size() >= 20 ? chave.substr(6, 14) : std::string();
    ev.dhEvento = Agora();
    ev.tpEvento = teCancelamento;
    ev.chNFe = chave;
    ev.detEvento.nProt = protocolo;
    ev.detEvento.xJust = AJustificativa;

    TNFeEnvEvento& envio = FWebServices.EnvEvento();
    // Without this, a status left by the previous note could be taken below as the answer for this
    // one.
    envio.Clear();
    try {
      EnviarEvento(ALote);
    } catch (const EKVTDFeResultadoIncerto&) {
      throw;  // the event may be registered: the caller consults first
    } catch (const EKVTNFeResultadoIncerto&) {
      throw;
    } catch (const std::exception&) {
      // The authority's own reason when it answered; else the error as it
      // came (a refused text, a lost connection), already logged.
      const TRetInfEvento& resultado = eventos.front().RetInfEvento;
      // The event's own result is preferred to the batch's. A zero batch status means no answer
      // was read, so the original exception goes on with its type kept.
      const std::string motivo = resultado.cStat != 0 ? resultado.xMotivo : envio.xMotivo();
      if (envio.cStat() == 0 || motivo.empty()) throw;
      GerarException(motivo);
    }
  }
  return true;
}

// ---- Consultation and voiding --------------------------------------------------

bool TKVTNFe::Consultar(const std::string& AChave) {
  if (FNotasFiscais.Count() == 0 && AChave.empty()) {
    GerarException("ERRO: Nenhuma Nota Fiscal Eletrônica ou Chave Informada!");
  }
  TNFeConsulta& consulta = FWebServices.Consulta();
  if (!AChave.empty()) {
    // A query by key stands alone: loaded notes are dropped, and any reference to them with them.
    FNotasFiscais.Clear();
    consulta.SetNFeChave(AChave);
    return consulta.Executar();
  }
  bool finais = true;
  for (int i = 0; i < FNotasFiscais.Count(); ++i) {
    consulta.SetNFeChave(FNotasFiscais[i].NumID());
    // Executar stands left of the &&, so every note is consulted even after one answer was not
    // final.
    finais = consulta.Executar() && finais;
  }
  return finais;
}

// The result is true whenever the call returns, so a failure can reach the caller only as an
// exception.
bool TKVTNFe::Inutilizar(const std::string& ACNPJ, const std::string& AJustificativa, int AAno, int ASerie,
                         int ANumInicial, int ANumFinal) {
  FWebServices.Inutiliza(ACNPJ, AJustificativa, AAno, Configuracoes().Geral().ModeloDFCodigo(), ASerie, ANumInicial,
                         ANumFinal);
  return true;
}

// ---- Distribution, security codes, withdrawn services --------------------------

bool TKVTNFe::ExecutarDistribuicaoDFe(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AultNSU,
                                      const std::string& ANSU, const std::string& AchNFe) {
  TDistribuicaoDFe& distribuicao = FWebServices.DistribuicaoDFe();
  distribuicao.cUFAutor = AcUFAutor;
  distribuicao.CNPJCPF = ACNPJCPF;
  distribuicao.ultNSU = AultNSU;
  distribuicao.NSU = ANSU;
  distribuicao.chNFe = AchNFe;
  const bool resultado = distribuicao.Executar();
  if (!resultado) GerarException(distribuicao.Msg());
  return resultado;
}

bool TKVTNFe::DistribuicaoDFe(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AultNSU,
                              const std::string& ANSU, const std::string& AchNFe) {
  return ExecutarDistribuicaoDFe(AcUFAutor, ACNPJCPF, AultNSU, ANSU, AchNFe);
}

bool TKVTNFe::DistribuicaoDFePorUltNSU(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AultNSU) {
  return ExecutarDistribuicaoDFe(AcUFAutor, ACNPJCPF, AultNSU, {}, {});
}

bool TKVTNFe::DistribuicaoDFePorNSU(int AcUFAutor, const std::string& ACNPJCPF, const std::string& ANSU) {
  return ExecutarDistribuicaoDFe(AcUFAutor, ACNPJCPF, {}, ANSU, {});
}

bool TKVTNFe::DistribuicaoDFePorChaveNFe(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AchNFe) {
  return ExecutarDistribuicaoDFe(AcUFAutor, ACNPJCPF, {}, {}, AchNFe);
}

bool TKVTNFe::ConsultaNFeDest(const std::string& /*CNPJ*/, TnfeIndicadorNFe /*IndNFe*/, TnfeIndicadorEmissor /*IndEmi*/,
                              const std::string& /*ultNSU*/) {
  GerarException(
      "Após 02/05/2017 o Web Service ConsultaNFeDest foi desativado pela SEFAZ.\r"
      "Favor utilizar o método DistribuicaoDFe.");
}

bool TKVTNFe::Download() {
  GerarException(
      "Após 02/05/2017 o Web Service DownloadNFe foi desativado pela SEFAZ.\r"
      "Favor utilizar o método DistribuicaoDFe.");
}

// An unsuccessful execution raises the service's message, so callers never receive false.
bool TKVTNFe::AdministrarCSC(const std::string& ARaizCNPJ, TnfeIndOperacao AIndOP, int AIdCSC,
                             const std::string& ACodigoCSC) {
  TAdministrarCSCNFCe& csc = FWebServices.AdministrarCSCNFCe();
  csc.RaizCNPJ = ARaizCNPJ;
  csc.indOP = AIndOP;
  csc.idCsc = AIdCSC;
  csc.codigoCsc = ACodigoCSC;
  const bool resultado = csc.Executar();
  if (!resultado) GerarException(csc.Msg());
  return resultado;
}

// ---- Mail and printing ---------------------------------------------------------

void TKVTNFe::EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                          const std::vector<std::string>* sMensagem, const std::vector<std::string>* sCC,
                          const std::vector<std::string>* Anexos, const std::string* StreamNFe,
                          const std::string& NomeArq, const std::vector<std::string>* sReplyTo) {
  SetStatus(stNFeEmail);
  try {
    // The qualified call reaches the base's sending; an unqualified one would call this override
    // again.
    TKVTDFe::EnviarEmail(sPara, sAssunto, sMensagem, sCC, Anexos, StreamNFe, NomeArq, sReplyTo);
  } catch (...) {
    // Restores idle on failure too, or the component would go on reporting that it is mailing. The
    // status becomes stIdle whatever it was before.
    SetStatus(stIdle);
    throw;
  }
  SetStatus(stIdle);
}

// The printer and the batch are checked before anything is printed. The caller's attachment list
// is copied, not changed.
void TKVTNFe::EnviarEmailEvento(const std::string& sPara, const std::string& sAssunto,
                                const std::vector<std::string>* sMensagem, const std::vector<std::string>* sCC,
                                const std::vector<std::string>* Anexos, const std::vector<std::string>* sReplyTo) {
  TKVTNFeDANFEClass& danfe = DANFEAssociado();
  if (EventoNFe().Evento.empty()) GerarException("ERRO: Nenhum Evento adicionado ao Lote");
  std::vector<std::string> anexos;
  if (Anexos != nullptr) anexos = *Anexos;
  ImprimirEventoPDF();
  // Rebuilds the path instead of receiving it from the printer, so folder, digits and suffix must
  // match what the printer writes. An id of ID110111 followed by more digits gives a name starting
  // 110111. PathPDF must end in a separator, as none is added.
  anexos.push_back(danfe.PathPDF() + core::SomenteNumeros(EventoNFe().Evento.front().InfEvento.id, false) +
                   "-procEventoNFe.pdf");
  EnviarEmail(sPara, sAssunto, sMensagem, sCC, &anexos, nullptr, {}, sReplyTo);
}

TKVTNFeDANFEClass& TKVTNFe::DANFEAssociado() {
  if (FDANFE == nullptr) GerarException("Componente DANFE não associado.");
  return *FDANFE;
}

void TKVTNFe::ImprimirEvento() { DANFEAssociado().ImprimirEVENTO(nullptr); }
void TKVTNFe::ImprimirEventoPDF() { DANFEAssociado().ImprimirEVENTOPDF(nullptr); }
void TKVTNFe::ImprimirInutilizacao() { DANFEAssociado().ImprimirINUTILIZACAO(nullptr); }
void TKVTNFe::ImprimirInutilizacaoPDF() { DANFEAssociado().ImprimirINUTILIZACAOPDF(nullptr); }

}  // namespace kvt::nfe

#include "nfe/services/calls/web_services.h"

#include "core/text/textos.h"
#include "nfe/model/validators/validators.h"
#include "nfe/services/component/kvt_dfe.h"
#include "nfe/services/transport/transporte_https.h"

namespace kvt::nfe {
namespace {

constexpr int kDuplicidade = 204;
constexpr int kNaoConsta = 217;
constexpr int kEmProcessamento = 105;
constexpr int kEventoDuplicado = 573;

std::string Linha(const NotaFiscal& nota) {
  return std::to_string(nota.NFe.Ide.nNF) + "->" + std::to_string(nota.cStat()) + "-" + nota.Msg + "\r\n";
}

}  // namespace

TWebServices::TWebServices(TKVTDFe& AOwner, TNotasFiscais& ANotasFiscais)
    : FKVTNFe(AOwner),
      FNotasFiscais(ANotasFiscais),
      FStatusServico(AOwner),
      FEnviar(AOwner, ANotasFiscais),
      FRetorno(AOwner, ANotasFiscais),
      FRecibo(AOwner, ANotasFiscais),
      FConsulta(AOwner, ANotasFiscais),
      FInutilizacao(AOwner),
      FConsultaCadastro(AOwner),
      FAdministrarCSCNFCe(AOwner),
      FDistribuicaoDFe(AOwner),
      FEnvEvento(AOwner, FEventoNFe) {}

void TWebServices::Falhar(const std::string& mensagem) {
  bool tratado = false;
  FKVTNFe.FazerLog("ERRO: " + mensagem, tratado);
  throw EKVTNFeException(mensagem);
}

void TWebServices::FalharIncerto(const std::string& mensagem, std::vector<std::string> chaves) {
  bool tratado = false;
  FKVTNFe.FazerLog("ERRO: " + mensagem, tratado);
  throw EKVTNFeResultadoIncerto(mensagem, std::move(chaves));
}

bool TWebServices::Envia(int ALote, bool ASincrono, bool AZipado, const AoReceberRecibo& aoReceber) {
  return Envia(std::to_string(ALote), ASincrono, AZipado, aoReceber);
}

bool TWebServices::Envia(const std::string& ALote, bool ASincrono, bool AZipado, const AoReceberRecibo& aoReceber) {
  FEnviar.Clear();
  FRetorno.Clear();
  // An earlier batch's key and protocol must not speak for this one.
  FRetorno.SetChaveNFe({});
  FRetorno.SetProtocolo({});
  FEnviar.SetLote(ALote);
  FEnviar.SetSincrono(ASincrono);
  FEnviar.SetZipado(AZipado);

  // What the notes say afterwards comes from this send's answers only.
  std::vector<NotaFiscal*> todas;
  for (int i = 0; i < FNotasFiscais.Count(); ++i) {
    NotaFiscal& nota = FNotasFiscais[i];
    nota.LimparProtocolo();
    nota.DigestDivergente = false;
    todas.push_back(&nota);
  }

  bool aceito = false;
  try {
    aceito = FEnviar.Executar();
  } catch (const EKVTDFeResultadoIncerto& e) {
    return Recuperar(todas, e.what(), false);
  }
  const int cStatSincrono = FEnviar.NFeRetornoSincrono().cStat;
  if (!aceito) {
    // A duplicate: the authority holds this note already, perhaps from a
    // send whose answer was lost.
    if (FEnviar.cStat() == kDuplicidade) return Recuperar(todas, FEnviar.Msg(), false);
    // Taken (a receipt promised, or processed) yet no refusal of a note of
    // this batch: nothing was said of the notes.
    const bool recusaDeUmaNota = FNotasFiscais.PorChave(FEnviar.NFeRetornoSincrono().protNFe.chNFe) != nullptr;
    if (ASincrono && (cStatSincrono == 103 || (cStatSincrono == 104 && !recusaDeUmaNota))) {
      return Recuperar(todas, FEnviar.Msg(), true);
    }
    Falhar(FEnviar.Msg());
  }
  if (ASincrono && (FEnviar.Recibo().empty() || cStatSincrono != 103)) return Concluir(todas, FEnviar.Msg());

  if (aoReceber) aoReceber(FEnviar.Recibo());
  FRetorno.SetRecibo(FEnviar.Recibo());
  try {
    FRetorno.Executar();
  } catch (const std::exception& e) {
    // The authority holds the batch: whatever went wrong in asking for its
    // result (a Fault, a lost answer, a local failure), the notes' fate is
    // unknown until each is consulted.
    return Recuperar(todas, e.what(), true);
  }
  // In process still, not found (106), failed (999) or any other answer
  // about an acknowledged batch: only a consultation tells.
  if (FRetorno.NFeRetorno().cStat != 104) return Recuperar(todas, FRetorno.Msg(), true);
  return Concluir(todas, FRetorno.Msg());
}

bool TWebServices::RecusadaPelaAutoridade(const NotaFiscal& nota) {
  const TProcNFe& p = nota.NFe.procNFe;
  return p.cStat != 0 && p.cStat != kDuplicidade && !CstatProcessado(p.cStat) && !CstatCancelada(p.cStat) &&
         core::SomenteNumeros(p.chNFe, false) == nota.NumID();
}

bool TWebServices::Concluir(const std::vector<NotaFiscal*>& notas, const std::string& motivo) {
  // A note is settled by the authority's protocol of its key and digest,
  // or by a refusal it stated for that key; any other (a duplicate, left
  // out of the answer, another digest, a status without protocol) is
  // consulted.
  std::vector<NotaFiscal*> duvidas;
  for (NotaFiscal* nota : notas) {
    if (!nota->Confirmada() && !RecusadaPelaAutoridade(*nota)) duvidas.push_back(nota);
  }
  if (!duvidas.empty()) return Recuperar(duvidas, motivo, true);
  return Decidir();
}

bool TWebServices::Recuperar(const std::vector<NotaFiscal*>& duvidas, const std::string& motivo, bool recebido) {
  bool tratado = false;
  FKVTNFe.FazerLog("Resultado do lote incerto, consultando as notas: " + motivo, tratado);
  std::vector<std::string> incertas;
  std::string razoes;
  for (NotaFiscal* nota : duvidas) {
    const std::string chave = nota->NumID();
    const std::string antes = nota->DigestDivergente ? nota->Msg : std::string();
    nota->LimparProtocolo();
    nota->DigestDivergente = false;
    int cStat = 0;
    try {
      FConsulta.SetNFeChave(chave);
      FConsulta.Executar();
      cStat = FConsulta.cStat();
    } catch (const std::exception& e) {
      FKVTNFe.FazerLog("Consulta de " + chave + " falhou: " + e.what(), tratado);
      incertas.push_back(chave);
      razoes += chave + ": " + (antes.empty() ? e.what() : antes) + "\r\n";
      continue;
    }
    // Only the protocol written into the note by the consultation counts.
    if (nota->Confirmada()) continue;
    // Not known there: never received, unless the authority acknowledged
    // the batch, when it may still be at work on it.
    if (cStat == kNaoConsta && !recebido) {
      nota->LimparProtocolo();
      nota->NFe.procNFe.cStat = cStat;
      nota->Msg = FConsulta.XMotivo();
      continue;
    }
    incertas.push_back(chave);
    std::string razao;
    if (nota->DigestDivergente || nota->AmbienteDivergente()) {
      razao = nota->Msg;
    } else if (CstatProcessado(cStat)) {
      razao = "consulta com situação " + std::to_string(cStat) + " sem o protocolo da nota";
    } else {
      razao = std::to_string(cStat) + " - " + FConsulta.XMotivo();
    }
    razoes += chave + ": " + razao + "\r\n";
  }
  if (!incertas.empty()) {
    AjustarRetorno();
    std::string chaves;
    for (const std::string& c : incertas) chaves += (chaves.empty() ? "" : ", ") + c;
    FalharIncerto(
        "Resultado incerto do envio; consulte a(s) nota(s) antes de reenviar: " + chaves + "\r\n" + razoes + motivo,
        incertas);
  }
  return Decidir();
}

bool TWebServices::Decidir() {
  const NotaFiscal* confirmada = nullptr;
  std::string naoConfirmadas;
  for (int i = 0; i < FNotasFiscais.Count(); ++i) {
    const NotaFiscal& nota = FNotasFiscais[i];
    if (!nota.Confirmada()) {
      naoConfirmadas += Linha(nota);
    } else if (confirmada == nullptr) {
      confirmada = &nota;
    }
  }
  AjustarRetorno();
  if (confirmada == nullptr) Falhar("Nota(s) não confirmadas:\r\n" + naoConfirmadas);
  return true;
}

void TWebServices::AjustarRetorno() {
  // The result service speaks for the batch to the callers that read it:
  // its key and protocol are those of a note the protocol confirmed, or
  // none.
  const NotaFiscal* nota = FNotasFiscais.PorChave(FRetorno.ChaveNFe());
  if (nota != nullptr && nota->Confirmada()) return;
  FRetorno.SetChaveNFe({});
  FRetorno.SetProtocolo({});
  for (int i = 0; i < FNotasFiscais.Count(); ++i) {
    if (!FNotasFiscais[i].Confirmada()) continue;
    FRetorno.SetChaveNFe(FNotasFiscais[i].NumID());
    FRetorno.SetProtocolo(FNotasFiscais[i].NFe.procNFe.nProt);
    return;
  }
}

void TWebServices::Inutiliza(const std::string& ACNPJ, const std::string& AJustificativa, int Ano, int Modelo,
                             int Serie, int NumeroInicial, int NumeroFinal) {
  const std::string cnpj = core::SomenteNumeros(ACNPJ, false);
  if (!ValidarCNPJ(cnpj)) Falhar("CNPJ: " + cnpj + ", inválido.");
  FInutilizacao.SetCNPJ(cnpj);
  FInutilizacao.SetModelo(Modelo);
  FInutilizacao.SetSerie(Serie);
  FInutilizacao.SetAno(Ano);
  FInutilizacao.SetNumeroInicial(NumeroInicial);
  FInutilizacao.SetNumeroFinal(NumeroFinal);
  FInutilizacao.SetJustificativa(AJustificativa);
  bool inutilizado = false;
  try {
    inutilizado = FInutilizacao.Executar();
  } catch (const EKVTDFeResultadoIncerto& e) {
    // The range may be voided already: asking again could only be refused
    // or void it twice, so the caller looks before trying again.
    FalharIncerto("Resultado incerto da inutilização " + FInutilizacao.ID() +
                      "; consulte a faixa antes de pedir de novo.\r\n" + e.what(),
                  {FInutilizacao.ID()});
  }
  if (!inutilizado) Falhar(FInutilizacao.Msg());
}

// ---- Events ------------------------------------------------------------------

bool TWebServices::EnviaEvento(std::int64_t ALote) {
  FEnvEvento.Clear();
  FEnvEvento.SetidLote(ALote);
  // What the events say afterwards comes from this send's answers only.
  std::vector<std::size_t> todos;
  for (std::size_t i = 0; i < FEventoNFe.Evento.size(); ++i) {
    FEventoNFe.Evento[i].RetInfEvento = TRetInfEvento();
    FEventoNFe.Evento[i].CorrecaoRegistrada = TInfEvento();
    FEventoNFe.Evento[i].RetCorrecaoRegistrada = TRetInfEvento();
    todos.push_back(i);
  }
  bool processado = false;
  try {
    processado = FEnvEvento.Executar();
  } catch (const EKVTDFeResultadoIncerto& e) {
    return RecuperarEventos(todos, e.what());
  }
  if (!processado) Falhar(FEnvEvento.Msg());

  // An event the authority says it holds already (perhaps from a send
  // whose answer was lost), or left out of the answer, is consulted.
  std::vector<std::size_t> duvidas;
  for (const std::size_t i : todos) {
    const int cStat = FEventoNFe.Evento[i].RetInfEvento.cStat;
    if (cStat == kEventoDuplicado || cStat == 0) duvidas.push_back(i);
  }
  if (!duvidas.empty()) return RecuperarEventos(duvidas, FEnvEvento.Msg());
  return ConcluirEventos({}, FEnvEvento.Msg());
}

bool TWebServices::RecuperarEventos(const std::vector<std::size_t>& duvidas, const std::string& motivo) {
  bool tratado = false;
  FKVTNFe.FazerLog("Resultado do lote de eventos incerto, consultando as notas: " + motivo, tratado);
  std::vector<std::string> incertas;
  for (const std::size_t i : duvidas) {
    TInfEventoCollectionItem& item = FEventoNFe.Evento[i];
    const TInfEvento& ev = item.InfEvento;
    const std::string chave = core::SomenteNumeros(ev.chNFe, false);
    try {
      FConsulta.SetNFeChave(chave);
      FConsulta.Executar();
    } catch (const std::exception& e) {
      FKVTNFe.FazerLog("Consulta de " + chave + " falhou: " + e.what(), tratado);
      incertas.push_back(chave);
      continue;
    }
    const TEventoConsultado* achado = nullptr;
    for (const TEventoConsultado& c : FConsulta.procEventoNFe()) {
      if (c.tpEvento == ev.TipoEvento() && c.nSeqEvento == ev.nSeqEvento && CstatEventoRegistrado(c.cStat)) {
        achado = &c;
      }
    }
    if (achado != nullptr) {
      // The event as the authority registered it, with the proof it keeps.
      TRetEventoNFe leitura;
      leitura.Leitor.SetArquivo(achado->XML);
      const bool lida = leitura.LerXml() && !leitura.retEvento.empty();
      if (lida) {
        // That sequence may hold another correction (compared as written:
        // the authority holds the filtered text): this one was refused and
        // may go again with the next sequence, and the one held is handed
        // on with its proof to be kept.
        const bool outraCorrecao =
            ev.tpEvento == teCCe && leitura.InfEvento.detEvento.xCorrecao != FEnvEvento.CorrecaoEnviada(i);
        TRetInfEvento& registrado = outraCorrecao ? item.RetCorrecaoRegistrada : item.RetInfEvento;
        if (outraCorrecao) item.CorrecaoRegistrada = leitura.InfEvento;
        registrado = leitura.retEvento.front();
        registrado.XML = achado->XML;
        FEnvEvento.GravarProva(ev, registrado);
        continue;
      }
    }
    // The authority knows the note and holds no such event: it never took
    // this one. Otherwise (a note it does not know, or an event it calls
    // a duplicate yet does not show) nothing can be told yet.
    const bool notaConhecida = CstatProcessado(FConsulta.cStat()) || CstatCancelada(FConsulta.cStat());
    if (notaConhecida && item.RetInfEvento.cStat != kEventoDuplicado) {
      item.RetInfEvento = TRetInfEvento();
      item.RetInfEvento.xMotivo = "Evento não consta na SEFAZ";
      continue;
    }
    incertas.push_back(chave);
  }
  return ConcluirEventos(incertas, motivo);
}

bool TWebServices::ConcluirEventos(const std::vector<std::string>& incertas, const std::string& motivo) {
  if (!incertas.empty()) {
    std::string chaves;
    for (const std::string& c : incertas) chaves += (chaves.empty() ? "" : ", ") + c;
    FalharIncerto(
        "Resultado incerto do envio de evento; consulte a(s) nota(s) antes de reenviar: " + chaves + "\r\n" + motivo,
        incertas);
  }
  std::string naoRegistrados;
  for (const TInfEventoCollectionItem& item : FEventoNFe.Evento) {
    if (CstatEventoRegistrado(item.RetInfEvento.cStat)) return true;
    naoRegistrados +=
        item.InfEvento.id + "->" + std::to_string(item.RetInfEvento.cStat) + "-" + item.RetInfEvento.xMotivo + "\r\n";
  }
  Falhar("Evento(s) não registrado(s):\r\n" + naoRegistrados);
}

}  // namespace kvt::nfe

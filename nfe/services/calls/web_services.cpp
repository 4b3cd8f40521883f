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
      FDistribuicaoDFe(AOwner) {}

void TWebServices::Falhar(const std::string& mensagem) {
  bool tratado = false;
  FKVTNFe.FazerLog("ERRO: " + mensagem, tratado);
  throw EKVTNFeException(mensagem);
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
    return Recuperar(todas, e.what());
  }
  if (!aceito) {
    // A duplicate: the authority holds this note already, perhaps from a
    // send whose answer was lost.
    if (FEnviar.cStat() == kDuplicidade) return Recuperar(todas, FEnviar.Msg());
    Falhar(FEnviar.Msg());
  }
  if (ASincrono && (FEnviar.Recibo().empty() || FEnviar.NFeRetornoSincrono().cStat != 103)) {
    // Authorised at once: the protocol is in its note, unless the answer
    // named a key this batch does not hold.
    for (const NotaFiscal* nota : todas) {
      if (nota->Confirmada()) return true;
    }
    return Recuperar(todas, FEnviar.Msg());
  }

  if (aoReceber) aoReceber(FEnviar.Recibo());
  FRetorno.SetRecibo(FEnviar.Recibo());
  bool confirmada = false;
  try {
    confirmada = FRetorno.Executar();
  } catch (const EKVTDFeResultadoIncerto& e) {
    return Recuperar(todas, e.what());
  }
  const int cStatLote = FRetorno.NFeRetorno().cStat;
  if (cStatLote == kEmProcessamento) return Recuperar(todas, FRetorno.Msg());
  if (cStatLote != 104) Falhar(FRetorno.Msg());

  // Processed: a note answered as a duplicate, or left out of the answer,
  // is consulted.
  std::vector<NotaFiscal*> duvidas;
  for (NotaFiscal* nota : todas) {
    if (nota->cStat() == kDuplicidade || nota->cStat() == 0) duvidas.push_back(nota);
  }
  if (!duvidas.empty()) return Recuperar(duvidas, FRetorno.Msg());
  if (!confirmada) Falhar(FRetorno.Msg());
  return true;
}

bool TWebServices::Recuperar(const std::vector<NotaFiscal*>& duvidas, const std::string& motivo) {
  bool tratado = false;
  FKVTNFe.FazerLog("Resultado do lote incerto, consultando as notas: " + motivo, tratado);
  std::vector<std::string> incertas;
  std::string naoConfirmadas;
  for (NotaFiscal* nota : duvidas) {
    const std::string chave = nota->NumID();
    int cStat = 0;
    try {
      FConsulta.SetNFeChave(chave);
      FConsulta.Executar();
      cStat = FConsulta.cStat();
    } catch (const std::exception& e) {
      FKVTNFe.FazerLog("Consulta de " + chave + " falhou: " + e.what(), tratado);
      incertas.push_back(chave);
      continue;
    }
    if (CstatProcessado(cStat)) continue;  // the consultation wrote the protocol into the note
    if (cStat == kNaoConsta) {
      nota->LimparProtocolo();
      nota->NFe.procNFe.cStat = cStat;
      nota->Msg = FConsulta.XMotivo();
      naoConfirmadas += Linha(*nota);
      continue;
    }
    incertas.push_back(chave);
  }
  if (!incertas.empty()) {
    std::string chaves;
    for (const std::string& c : incertas) chaves += (chaves.empty() ? "" : ", ") + c;
    const std::string mensagem =
        "Resultado incerto do envio; consulte a(s) nota(s) antes de reenviar: " + chaves + "\r\n" + motivo;
    FKVTNFe.FazerLog("ERRO: " + mensagem, tratado);
    throw EKVTNFeResultadoIncerto(mensagem, incertas);
  }
  const NotaFiscal* confirmada = nullptr;
  for (int i = 0; i < FNotasFiscais.Count() && confirmada == nullptr; ++i) {
    if (FNotasFiscais[i].Confirmada()) confirmada = &FNotasFiscais[i];
  }
  if (confirmada == nullptr) Falhar("Nota(s) não confirmadas:\r\n" + naoConfirmadas);
  // The result service speaks for the batch to the callers that read it:
  // a protocol recovered by consultation is the batch's protocol.
  if (FRetorno.ChaveNFe().empty()) {
    FRetorno.SetChaveNFe(confirmada->NumID());
    FRetorno.SetProtocolo(confirmada->NFe.procNFe.nProt);
  }
  return true;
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
    const std::string mensagem = "Resultado incerto da inutilização " + FInutilizacao.ID() +
                                 "; consulte a faixa antes de pedir de novo.\r\n" + e.what();
    bool tratado = false;
    FKVTNFe.FazerLog("ERRO: " + mensagem, tratado);
    throw EKVTNFeResultadoIncerto(mensagem, {FInutilizacao.ID()});
  }
  if (!inutilizado) Falhar(FInutilizacao.Msg());
}

}  // namespace kvt::nfe

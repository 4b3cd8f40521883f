#pragma once
// The component's set of NF-e services and the authorisation of a batch
// as its callers see it.
//
// Envia ends in one of three ways: true, every note settled and some
// confirmed; an EKVTNFeException (or the frame's EKVTDFeException) when
// the batch was refused or never received, or the authority refused every
// note by a protocol of its key, so that the notes may be corrected and
// sent again; or EKVTNFeResultadoIncerto naming the keys whose fate is
// unknown, which must be consulted later and never sent again meanwhile.
// A note is authorised only by a protNFe of its own key, with an
// authorising status and its own digest (NotaFiscal::Confirmada); a
// status without protocol, a protocol of another key or of another digest
// settles nothing. Before answering uncertain, each note in doubt is
// consulted by its key: an authorised or denied note takes that protocol;
// one the authority does not hold (217) was not received, unless the
// authority acknowledged the batch. Once acknowledged (103, a receipt),
// every failure of the result service is settled by consultation.
//
// Inutiliza voids a range of numbers: it returns when the authority voided
// it (the proof in Inutilizacao), raises its refusal otherwise, and an
// answer lost after sending is EKVTNFeResultadoIncerto naming the
// request's Id; the range is never asked again here.
//
// EnviaEvento sends the batch of EventoNFe and gives each event its own
// result in its RetInfEvento: true when the authority registered at least
// one (135, 136, 155: its protocol and proof there); an EKVTNFeException
// when it registered none (refused, or never received: the events may be
// corrected and sent again); EKVTNFeResultadoIncerto naming the keys whose
// events' fate is unknown. A send whose answer is lost, an event left
// without a result, or one refused as already registered (573) is
// consulted by key first, and the event the authority holds is taken from
// the consultation with its proof; an event is never sent twice here.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/services/calls/administrar_csc.h"
#include "nfe/services/calls/autorizacao.h"
#include "nfe/services/calls/consulta_cadastro.h"
#include "nfe/services/calls/consulta_protocolo.h"
#include "nfe/services/calls/distribuicao_dfe.h"
#include "nfe/services/calls/evento.h"
#include "nfe/services/calls/inutilizacao_numeracao.h"
#include "nfe/services/calls/nfe_web_service.h"
#include "nfe/services/component/notas_fiscais.h"

namespace kvt::nfe {

class EKVTNFeResultadoIncerto : public EKVTNFeException {
 public:
  EKVTNFeResultadoIncerto(const std::string& mensagem, std::vector<std::string> chaves)
      : EKVTNFeException(mensagem), Chaves(std::move(chaves)) {}
  std::vector<std::string> Chaves;  // the notes to consult later
};

class TWebServices {
 public:
  // Run with the receipt of an accepted batch before its result is asked,
  // so that the caller can record that the batch is with the authority.
  using AoReceberRecibo = std::function<void(const std::string& Recibo)>;

  TWebServices(TKVTDFe& AOwner, TNotasFiscais& ANotasFiscais);

  TNFeStatusServico& StatusServico() { return FStatusServico; }
  TNFeRecepcao& Enviar() { return FEnviar; }
  TNFeRetRecepcao& Retorno() { return FRetorno; }
  TNFeRecibo& Recibo() { return FRecibo; }
  TNFeConsulta& Consulta() { return FConsulta; }
  TNFeInutilizacao& Inutilizacao() { return FInutilizacao; }
  TNFeConsultaCadastro& ConsultaCadastro() { return FConsultaCadastro; }
  TAdministrarCSCNFCe& AdministrarCSCNFCe() { return FAdministrarCSCNFCe; }
  TDistribuicaoDFe& DistribuicaoDFe() { return FDistribuicaoDFe; }
  TEventoNFe& EventoNFe() { return FEventoNFe; }
  TNFeEnvEvento& EnvEvento() { return FEnvEvento; }

  bool Envia(int ALote, bool ASincrono, bool AZipado, const AoReceberRecibo& aoReceber = {});
  bool Envia(const std::string& ALote, bool ASincrono, bool AZipado, const AoReceberRecibo& aoReceber = {});
  // ACNPJ may carry its punctuation; only its digits are sent.
  void Inutiliza(const std::string& ACNPJ, const std::string& AJustificativa, int Ano, int Modelo, int Serie,
                 int NumeroInicial, int NumeroFinal);
  bool EnviaEvento(std::int64_t ALote);

 private:
  // Consults each note of `duvidas` and decides the batch's outcome; with
  // `recebido` (the authority acknowledged the batch) a key it does not
  // know yet is uncertain, not refused.
  bool Recuperar(const std::vector<NotaFiscal*>& duvidas, const std::string& motivo, bool recebido);
  // The notes after the authority processed the batch: each settled by its
  // protocol or its stated refusal, the others consulted.
  bool Concluir(const std::vector<NotaFiscal*>& notas, const std::string& motivo);
  // True when some note is confirmed; else the refusal of every note.
  bool Decidir();
  // Retorno's key and protocol: a confirmed note's, or none.
  void AjustarRetorno();
  // The authority refused the note by a protocol of its own key.
  static bool RecusadaPelaAutoridade(const NotaFiscal& nota);
  // Consults the keys of the events at `duvidas` (indexes into EventoNFe)
  // and decides the batch's outcome.
  bool RecuperarEventos(const std::vector<std::size_t>& duvidas, const std::string& motivo);
  bool ConcluirEventos(const std::vector<std::string>& incertas, const std::string& motivo);
  [[noreturn]] void Falhar(const std::string& mensagem);
  // Logs and raises an uncertain outcome for `chaves`.
  [[noreturn]] void FalharIncerto(const std::string& mensagem, std::vector<std::string> chaves);

  TKVTDFe& FKVTNFe;
  TNotasFiscais& FNotasFiscais;
  TNFeStatusServico FStatusServico;
  TNFeRecepcao FEnviar;
  TNFeRetRecepcao FRetorno;
  TNFeRecibo FRecibo;
  TNFeConsulta FConsulta;
  TNFeInutilizacao FInutilizacao;
  TNFeConsultaCadastro FConsultaCadastro;
  TAdministrarCSCNFCe FAdministrarCSCNFCe;
  TDistribuicaoDFe FDistribuicaoDFe;
  TEventoNFe FEventoNFe;
  TNFeEnvEvento FEnvEvento;
};

}  // namespace kvt::nfe

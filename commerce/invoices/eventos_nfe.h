#pragma once
// What the issuing module's events share: the proof of a registered event
// (procEventoNFe: the signed evento beside the authority's retEvento) is
// what the server keeps of a cancellation or a correction letter, so a
// proof a client hands over is stored only when it is one: guarded XML,
// the invoice's own key and the event's type and sequence, the server's own
// environment, one signature that verifies and a status the authority
// registers (135, 136, 155); and only when it is the company's (its CNPJ,
// its certificate) and the authority, consulted by key, holds that very
// event under that protocol. What is stored of it is what the proof says
// (its text) and what the authority says (the registration's moment,
// status and protocol, and its answer), never what the call says: the
// proof kept is the verified evento serialised from the parse beside the
// authority's own retEvento, and the answer archived is that event's own
// (a retEnvEvento of its retEvento in the consultation), as the server's
// own send archives the answer to a batch of that one event: whoever reads
// the first retEvento of a letter's answer reads that letter's.

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>

#include "core/types/date_time.h"
#include "nfe/model/codes/eventos.h"

namespace kvt::nfe {
class TKVTNFe;
struct TRetInfEvento;
}  // namespace kvt::nfe

namespace kvt::core {
class RequestContext;
}

namespace kvt::commerce {

// At most this many characters of a cancellation's reason are kept.
inline constexpr std::size_t kTamanhoMotivoCancelamento = 256;

// The first kTamanhoMotivoCancelamento characters (not bytes) of `motivo`.
std::string MotivoCancelamentoGravado(std::string_view motivo);

// What a checked proof says.
struct ProvaEvento {
  int cStat = 0;
  int sequencia = 0;
  std::string protocolo;
  std::string autor;        // the event's CNPJ (or CPF), digits
  std::string digest;       // of the signed infEvento, from its verified signature
  std::string certificado;  // the signer's, DER
  std::string texto;        // the event's xJust (cancellation) or xCorrecao (letter)
  std::string evento;       // the verified evento element, serialised from the parse
  // What the proof's retEvento says the authority registered: its moment
  // (dhRegEvento) and reason.
  core::DateTime registro;
  std::string registroFuso;
  std::string motivo;
};

// What the authority, consulted by key, holds of a client's event.
struct EventoConfirmado {
  std::string protocolo;
  core::DateTime registro;  // dhRegEvento
  std::string prova;        // procEventoNFe: the verified evento and the authority's retEvento
  std::string resposta;     // the consultation's answer, archived as the authority's
};

// Accepts `recebido` as the proof of an event of type `tipo` and sequence
// `sequencia` for the access key `chave`, read as DocumentoDoCliente reads
// it (the evento holding its infEvento and Signature alone); anything else
// is a REST error saying why (nothing is written).
ProvaEvento ExigirProvaEvento(std::string_view recebido, std::string_view chave, nfe::TnfeTpEvento tipo,
                              int sequencia);

// Requires that the checked proof `prova` of an event of type `tipo` for
// the access key `chave` of an invoice of company `empresa` is the
// company's (its author the company's CNPJ, its signer the company's
// certificate) and that the authority, consulted by key, holds that event
// (type and sequence) registered under the same protocol and digest, and
// that the proof's retEvento and the authority's answer `resposta` the
// client hands over say of it what the authority says (status, protocol,
// moment, reason); else a REST error naming the field that differs; the
// proof to keep must follow its layout's schema. Nothing is written.
// Answers what the authority holds: its proof, and as its answer a
// retEnvEvento holding that event's retEvento alone.
EventoConfirmado ConfirmarEventoDoCliente(core::RequestContext& ctx, int empresa, const std::string& chave,
                                          const ProvaEvento& prova, nfe::TnfeTpEvento tipo,
                                          std::string_view resposta);

// Whether two proofs are of the same signed event (the same digest): a
// proof handed back again after its reply was lost.
bool MesmaProvaEvento(const std::string& gravada, std::string_view enviada);

// A protocol a client gives: digits only.
void ExigirProtocoloEvento(std::string_view protocolo);

// Sends the one event of the component's batch as a new batch of the
// invoice `chaveNota` and answers its result when the authority
// registered it. A refusal the authority answered is the REST error of
// its reason, CR LF, "--XML--", CR LF and the reply document; an outcome
// the component could not tell (the event may be registered) and any
// failure before an answer raise as they come.
const nfe::TRetInfEvento& EnviarEventoDaNota(core::RequestContext& ctx, nfe::TKVTNFe& componente, int chaveNota);

// The company's CNPJ (digits); an unknown company is a REST error.
std::string CNPJEmpresa(core::RequestContext& ctx, int chaveEmpresa);

// The name a failure is logged under ("%s: %s" with its message).
std::string NomeClasseExcecao(const std::exception& e);

}  // namespace kvt::commerce

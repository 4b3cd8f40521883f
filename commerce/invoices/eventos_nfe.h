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
// (its text and registration moment), never what the call says.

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
  core::DateTime registro;  // when the authority registered it (dhRegEvento)
};

// Accepts `xml` as the proof of an event of type `tipo` and sequence
// `sequencia` for the access key `chave`; anything else is a REST error
// saying why (nothing is written).
ProvaEvento ExigirProvaEvento(std::string_view xml, std::string_view chave, nfe::TnfeTpEvento tipo, int sequencia);

// Requires that the checked proof `prova` of an event of type `tipo` for
// the access key `chave` of an invoice of company `empresa` is the
// company's (its author the company's CNPJ, its signer the company's
// certificate) and that the authority, consulted by key, holds that event
// (type and sequence) registered under the same protocol and digest; else
// a REST error naming what differs. Nothing is written.
void ConfirmarEventoDoCliente(core::RequestContext& ctx, int empresa, const std::string& chave,
                              const ProvaEvento& prova, nfe::TnfeTpEvento tipo);

// The authority's answer a client hands over beside a proof: any XML that
// parses the guarded way; else a REST error.
void ExigirRespostaEvento(std::string_view xml);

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

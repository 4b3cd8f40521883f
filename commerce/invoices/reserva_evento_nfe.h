#pragma once
// The claim of an invoice's event before it leaves for the tax authority.
// Cancellation and correction letter lock the invoice's row, read its
// state again under the lock and claim the event's type and sequence in
// TEVENTOS_NFE_RESERVADOS (unique on invoice, type and sequence) with
// the time the send may last, committed before the authority is reached.
// Two requests at once then never send the same sequence: the second waits
// for the first's short transaction and takes the next letter's sequence,
// or is refused a second cancellation while the first is in force. The
// claim outlives a crashed server only until its time is over.

#include "core/context/request_context.h"
#include "nfe/model/codes/eventos.h"

namespace kvt::nfe {
class TKVTNFe;
}

namespace kvt::commerce {

// What an event decides on, read under the invoice's row lock.
struct EstadoNotaEvento {
  int numero = 0;
  bool transmitida = false;
  bool cancelada = false;
};

// Locks invoice `chaveNota`'s row in the connection's transaction and reads
// its state; an unknown invoice is a REST error.
EstadoNotaEvento LerEstadoNotaTravado(core::RequestContext& ctx, int chaveNota);

// A claimed event; the claim is let go when the object goes (the send
// over, whatever came of it), so that a later request may send again.
class ReservaEventoNFe {
 public:
  // Locks invoice `chaveNota`, has `exigir` refuse a state the event cannot
  // take, and claims `tipo`: a cancellation's sequence 1 (refused while
  // another request's claim is in force), a correction letter's next
  // sequence after every letter stored and every claim in force. The claim
  // lasts as long as one send of `componente`.
  ReservaEventoNFe(core::RequestContext& ctx, nfe::TKVTNFe& componente, int chaveNota, nfe::TnfeTpEvento tipo,
                   void (*exigir)(const EstadoNotaEvento&));
  ~ReservaEventoNFe();
  ReservaEventoNFe(const ReservaEventoNFe&) = delete;
  ReservaEventoNFe& operator=(const ReservaEventoNFe&) = delete;

  int Sequencia() const { return sequencia_; }

 private:
  core::RequestContext& ctx_;
  int chaveNota_;
  int tipo_;
  int sequencia_ = 0;
};

}  // namespace kvt::commerce

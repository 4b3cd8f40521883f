#pragma once
// The queue of vehicles on duty on a trip sheet: a position per row of
// TVEIC_MOT_PLANILHA_VIAGEM, renumbered whenever a vehicle comes on duty,
// goes on or comes back from a break, goes off duty, leaves on or comes
// back from a trip, or is moved by a dispatcher. Every change locks the
// sheet's row first, so that two dispatchers moving rows of one sheet are
// served one after the other, and runs in the caller's transaction.

#include "core/params/parametros.h"

namespace kvt::core {
class RequestContext;
}

namespace kvt::fleet {

// On duty, not gone, not on a break (on alias VM).
inline constexpr const char* kCondicaoAtiva =
    "COALESCE(VM.LENTRADA, 0) = 1 AND COALESCE(VM.LSAIDA, 0) = 0 AND "
    "(COALESCE(VM.LSAIU_INTERVALO, 0) = 0 OR COALESCE(VM.LRETORNOU_INTERVALO, 0) = 1)";

// Locks the sheet's row for the rest of the transaction; an unknown sheet
// and a sheet another user holds are errors the caller sees.
void TravarPlanilha(core::RequestContext& ctx, int planilha);

// The displayed queue of PLANILHA (copied into AUX_PLANILHA).
std::string TextoFila(core::Parametros& parametros);

// Moves a row one place up or down; false when the row is missing, not in
// the queue, or already first (up) or last (down).
bool AlterarPosicaoFila(core::RequestContext& ctx, int chaveVeiculoMotorista, bool subir);

// Places a row that enters the queue (entrada 1) at its end, ahead of the
// vehicles at the tail that are away on a trip; with entrada 0 (a trip of
// the row changed) a row back from its trips moves up past those still
// away, and a row on a trip moves to the end.
bool ReposicionarFila(core::RequestContext& ctx, int chaveVeiculoMotorista, int entrada);

// What a written row or trip does to the queue.
bool VeiculoMotoristaAlterado(core::RequestContext& ctx, int chaveVeiculoMotorista);
bool ViagemInserida(core::RequestContext& ctx, int chaveViagem);
bool ViagemAlterada(core::RequestContext& ctx, int chaveViagem);

}  // namespace kvt::fleet

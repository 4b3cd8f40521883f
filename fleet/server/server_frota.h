#pragma once
// The fleet module: trip sheets, their queue and cash, bookings and trip
// postings, as the dispatch clients call them.

#include <string>

#include <nlohmann/json.hpp>

#include "rest/resultado_rest.h"
#include "rest/server_methods.h"

namespace kvt::rest {
struct Registros;
}

namespace kvt::fleet {

class TdmServerFrota : public rest::TServerMethods {
 public:
  static constexpr const char* kNome = "TdmServerFrota";
  using rest::TServerMethods::TServerMethods;

  // ---- the queue of a sheet ----
  // One place up or down; false when the row is missing or cannot move.
  bool AlterarPosicaoFilaPlanilha(int aChaveVeiculoMotoristaPlanilha, bool aSubir);
  bool UpdateObservacaoFila(int aChaveVeiculoMotoristaPlanilhaViagem, const std::string& aObservacao);
  // A pickup point of 0 clears the row's point.
  bool UpdatePontoCaptacaoFila(int aChaveVeiculoMotoristaPlanilhaViagem, int aChavePontoCaptacao);
  // Copies the roster of the last closed sheet of the same weekday, period
  // and company; the copies are not on duty.
  bool UpdateInserirVeiculosMotoristasSemanaPassada(int aChavePlanilha);

  // ---- place search and custom routes ----
  // The geocoder's places for a typed text (a JSON array of names): none
  // for a blank text or a status other than 200.
  rest::ResultadoRest AutoCompletarPesquisaLugar(const std::string& ATexto);
  // A fixed destination holding a custom route ({"XML": ...}); its new key.
  int UpdateInserirRotaModificada(const std::string& ADescricao, const std::string& AEnderecoMapa,
                                  const nlohmann::json& AXMLRotaModificada);
  bool UpdateAlterarRotaModificada(int AChaveDestinoFixo, const nlohmann::json& AXMLRotaModificada);

  static void Registrar(rest::Registros& registros);
};

}  // namespace kvt::fleet

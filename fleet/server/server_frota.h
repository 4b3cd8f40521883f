#pragma once
// The fleet module: trip sheets, their queue and cash, bookings and trip
// postings, as the dispatch clients call them.

#include <string>

#include <nlohmann/json.hpp>

#include "core/types/date_time.h"
#include "rest/registro_modulos.h"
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

  // ---- bookings, trip posting, odometers and tolls ----
  // Verifies a trip of a sheet: a fleet posting and, unless the vehicle is
  // an outside one, its receivable, all in one transaction.
  bool ConferirLancarViagemPlanilha(int AChaveViagemPlanilha);
  // Every trip of the array or none.
  bool UpdateConferirLancarViagensPlanilhaLote(const nlohmann::json& AListaChaveViagemPlanilha);
  // Raises the vehicle's odometer to the reading; a lower one leaves it.
  bool AtualizarKMVeiculo(int aChaveVeiculo, int aKMVeiculo);
  // Copies the booking onto the chosen weekdays of the range; answers how
  // many were made.
  int ClonarAgendamento(int AChaveAgendamento, core::DateTime ADataInicial, core::DateTime ADataFinal, bool ADomingo,
                        bool ASegunda, bool ATerca, bool AQuarta, bool AQuinta, bool ASexta, bool ASabado,
                        bool AExcetoFeriados);
  bool CancelarAgendamentoViagem(int AChaveAgendamento, const std::string& AMotivoCancelamento);
  bool DesfazerLancamentoAgendamento(int AChaveAgendamento);
  // Fills the missing tolls of the postings of the range from their
  // destination cities.
  void AjustarPedagiosViagens(core::DateTime ADataInicial, core::DateTime ADataFinal);

  // ---- the cash boxes of a sheet ----
  bool FecharCaixaPlanilha(int AChavePlanilha, const std::string& AJustificativaDivergencia);
  bool DesfazerFechamentoCaixaPlanilha(int AChavePlanilha);
  bool UpdateLancarSangriaCaixaPlanilhaViagem(int AChaveAuxiliarPlanilhaViagem, double AValor,
                                              int AChaveJustificativaCaixa, int AChaveEntidade,
                                              core::DateTime ADataReferencia);
  bool UpdateLancarSuprimentoCaixaPlanilhaViagem(int AChaveAuxiliarPlanilhaViagem, double AValor,
                                                 int AChaveJustificativaCaixa, int AChaveEntidade,
                                                 core::DateTime ADataReferencia);
  bool CaixaAuxiliarPodeSerReaberto(int aChavePlanilha, int aChaveCaixaAuxiliar);
  // Deletes the stored cash movements of one origin document (DELETE
  // MovimentacaoCaixaPlanilha); a movement of a closed box is refused.
  bool CancelMovimentacaoCaixaPlanilha(int aTipoDocumento, int aChaveDocumento);

  // ---- voucher stamps, the driver's account, quotes ----
  bool UpdateInformarDataEntregaVouchers(const nlohmann::json& AParcelasVouchers, core::DateTime ADataEntrega);
  bool UpdateInformarDataAntecipacaoComissaoVouchers(const nlohmann::json& ALancamentosFrota,
                                                     core::DateTime ADataAntecipacao);
  bool UpdateDesfazerAntecipacaoComissaoVouchers(const nlohmann::json& ALancamentosFrota);
  rest::ResultadoRest ContaCorrenteMotorista(int aChaveMotorista);
  rest::ResultadoRest ContaCorrenteMotoristaPorData(int aChaveMotorista, core::DateTime ADataLimite);
  bool UpdateEnviarEmailOrcamentoViagem(int AChaveAgendamento, const nlohmann::json& AHtmlEmail);

  // ---- place search and custom routes ----
  // The geocoder's places for a typed text (a JSON array of names): none
  // for a blank text or a status other than 200.
  rest::ResultadoRest AutoCompletarPesquisaLugar(const std::string& ATexto);
  // A fixed destination holding a custom route ({"XML": ...}); its new key.
  int UpdateInserirRotaModificada(const std::string& ADescricao, const std::string& AEnderecoMapa,
                                  const nlohmann::json& AXMLRotaModificada);
  bool UpdateAlterarRotaModificada(int AChaveDestinoFixo, const nlohmann::json& AXMLRotaModificada);

  static void Registrar(rest::Registros& registros);

 private:
  static void RegistrarLancamentos(rest::ClasseModulo<TdmServerFrota>& classe);
  static void RegistrarCaixas(rest::ClasseModulo<TdmServerFrota>& classe);
  static void RegistrarVouchers(rest::ClasseModulo<TdmServerFrota>& classe);
};

}  // namespace kvt::fleet

#pragma once
// The travel-package module: what the generic data API cannot do in one
// step. Copies catalogue items into a package and package items into a
// sale, adds companions and guides, changes and removes items, posts a
// package's expenses and loose revenues into finance, flags the sale-side
// documents whose accounts the clients created, and undoes every kind of
// posting through finance.

#include <nlohmann/json.hpp>

#include "rest/server_methods.h"

namespace kvt::rest {
struct Registros;
}

namespace kvt::fleet {

class TdmServerViagens : public rest::TServerMethods {
 public:
  static constexpr const char* kNome = "TdmServerViagens";
  using rest::TServerMethods::TServerMethods;

  // ---- a package's items and guides ----
  // The new package item's key (a copy of the catalogue item).
  int UpdateAdicionarItemPacoteViagem(int aChavePacote, int aChaveItemPacote, bool aOpcional);
  bool UpdatePacoteItemOpcional(int aChavePacoteItem, bool aOpcional);
  bool UpdateRemoverPacoteItem(int aChavePacoteItem);
  bool UpdateAlterarPacoteItem(int aChavePacoteItem, double aValor);
  // One assignment per guide, in order, all or none.
  bool UpdateAdicionarGuiasPacoteViagem(int aChavePacoteViagem, const nlohmann::ordered_json& aChavesGuiasViagem);

  // ---- expenses and loose revenues: posted here ----
  bool UpdateLancarDespesaPacoteViagem(int aChaveDespesa);
  bool UpdateEstornarLancamentoDespesaPacoteViagem(int aChaveDespesaPacoteViagem);
  bool UpdateLancarReceitaAvulsaPacoteViagem(int aChaveReceitaAvulsa);
  bool UpdateEstornarLancamentoReceitaAvulsaPacoteViagem(int aChaveReceitaAvulsaPacoteViagem);

  // ---- a sale's supplements, companions and transfers ----
  int UpdateAdicionarItemVendaPacoteViagem(int aChaveVendaPacote, int aChaveItemPacote);
  bool UpdateRemoverItemVendaPacoteItem(int aChaveItemVendaPacote);
  bool UpdateAlterarItemVendaPacoteItem(int aChaveItemVendaPacote, double aValor);
  int UpdateAdicionarAcompanhanteVendaPacoteViagem(int aChaveVendaPacote, int aChaveEntidade);
  bool UpdateRemoverTransferenciaVendaPacote(int aChaveTransferenciaVendaPacote);

  // ---- sale-side documents: flagged here, their accounts made by finance ----
  bool UpdateLancarItemVendaPacoteViagem(int aChaveItemVendaPacote);
  bool UpdateEstornarLancamentoItemVendaPacoteViagem(int aChaveItemVendaPacote);
  bool UpdateLancarExtraVendaPacoteViagem(int aChaveExtraVendaPacote);
  bool UpdateEstornarLancamentoExtraVendaPacoteViagem(int aChaveExtraVendaPacote);
  bool UpdateLancarReembolsoVendaPacoteViagem(int aChaveReembolsoVendaPacote);
  bool UpdateEstornarLancamentoReembolsoVendaPacoteViagem(int aChaveReembolsoVendaPacote);
  bool UpdateLancarComissaoRecebidaTerceiroVendaPacoteViagem(int aChaveComissaoTerceiro);
  bool UpdateEstornarLancamentoComissaoRecebidaTerceiroVendaPacoteViagem(int aChaveComissaoTerceiro);

  static void Registrar(rest::Registros& registros);
};

// What finance calls back for the travel documents: their posted flags,
// their parent documents and companies (origins 20, 22 to 25, 27 and 35).
void RegistrarOrigensViagens();

}  // namespace kvt::fleet

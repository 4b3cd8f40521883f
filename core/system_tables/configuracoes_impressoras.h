#pragma once
// Printer settings of a company (TCONFIGIMPRESSORAS): which receipt printers
// (TIMPRESSORASNF) print trip receipts and quotes; NCHIMP_RECIBO_MOTORISTA is
// read by name. Also the lists of the printer screens: registered printers,
// brands, models and port speeds.

#include <string>
#include <string_view>

#include "core/system_tables/configuracoes_base.h"

namespace kvt::core {

class TBD_ConfiguracoesImpressoras : public TBaseConfiguracao {
 public:
  static constexpr const char* kNome = "TBD_ConfiguracoesImpressoras";
  static constexpr const char* kTabela = "TCONFIGIMPRESSORAS";
  explicit TBD_ConfiguracoesImpressoras(RequestContext& ctx) : TBaseConfiguracao(ctx, kNome, kTabela) {}
  std::string_view CamposTabela() const override {
    return "0=CHAVE, 1=NCHEMPRESA, 2=NCHIMP_COMPROVANTE_VIAGEM, 3=NCHIMP_ORCAMENTO_VIAGEM";
  }
  int Chave() const { return GetInt(0); }
  void set_Chave(int v) { SetKey(0, v); }
  int Empresa() const { return GetInt(1); }
  void set_Empresa(int v) { SetFK(1, v); }
  int ImpressoraComprovanteViagem() const { return GetInt(2); }
  void set_ImpressoraComprovanteViagem(int v) { SetFK(2, v); }
  int ImpressoraOrcamentoViagem() const { return GetInt(3); }
  void set_ImpressoraOrcamentoViagem(int v) { SetFK(3, v); }
  std::string SQLListaImpressorasNF();
  std::string SQLListaMarcasImpressorasNF();
  // Both by the parameter MARCA (0 when absent): the Epson brand has its own
  // lists; every other brand offers the model "Outros" and the speed 0.
  std::string SQLListaModelosImpressorasNF();
  std::string SQLListaVelocidadeImpressorasNF();
};

}  // namespace kvt::core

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
  enum class Coluna { Chave, Empresa, ImpressoraComprovanteViagem, ImpressoraOrcamentoViagem };
  static constexpr DescricaoColuna kColunas[] = {
      ColunaChave(Coluna::Chave),
      {Coluna::Empresa, "NCHEMPRESA", DataType::Integer},
      {Coluna::ImpressoraComprovanteViagem, "NCHIMP_COMPROVANTE_VIAGEM", DataType::Integer},
      {Coluna::ImpressoraOrcamentoViagem, "NCHIMP_ORCAMENTO_VIAGEM", DataType::Integer},
  };
  static_assert(ColunasEmOrdem(kColunas, Coluna::ImpressoraOrcamentoViagem));

  explicit TBD_ConfiguracoesImpressoras(RequestContext& ctx) : TBaseConfiguracao(ctx, kNome, kTabela, kColunas) {}

  int ImpressoraComprovanteViagem() const { return GetInt(Coluna::ImpressoraComprovanteViagem); }
  void SetImpressoraComprovanteViagem(int v) { SetFK(Coluna::ImpressoraComprovanteViagem, v); }
  int ImpressoraOrcamentoViagem() const { return GetInt(Coluna::ImpressoraOrcamentoViagem); }
  void SetImpressoraOrcamentoViagem(int v) { SetFK(Coluna::ImpressoraOrcamentoViagem, v); }
  std::string SQLListaImpressorasNF();
  std::string SQLListaMarcasImpressorasNF();
  // Both by the parameter MARCA (0 when absent): the Epson brand has its own
  // lists; every other brand offers the model "Outros" and the speed 0.
  std::string SQLListaModelosImpressorasNF();
  std::string SQLListaVelocidadeImpressorasNF();
};

}  // namespace kvt::core

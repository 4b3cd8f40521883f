#pragma once
// Fleet and taxi settings of a company (TCONFIGFROTA). The many further
// columns (fines, vouchers, discounts, fuel units, driver insurance...) are
// read by name through "TBD_ConfiguracoesFrota.SQLCadastro" with EMPRESA.

#include <string>
#include <string_view>

#include "core/system_tables/configuracoes_base.h"

namespace kvt::core {

class TBD_ConfiguracoesFrota : public TBaseConfiguracao {
 public:
  static constexpr const char* kNome = "TBD_ConfiguracoesFrota";
  static constexpr const char* kTabela = "TCONFIGFROTA";
  explicit TBD_ConfiguracoesFrota(RequestContext& ctx) : TBaseConfiguracao(ctx, kNome, kTabela) {}
  std::string_view CamposTabela() const override {
    return "0=CHAVE, 1=NCHEMPRESA, 2=NTAXI_VALOR_BANDEIRADA, 3=NTAXI_VALOR_HORAPADA, 4=NTAXI_BI_SEGASEX_DAS, "
           "5=NTAXI_BI_SEGASEX_ATE, 6=NTAXI_BI_SABADO_DAS, 7=NTAXI_BI_SABADO_ATE, 8=NTAXI_BI_VALOR, "
           "9=NTAXI_BII_SEGASEX_DAS, 10=NTAXI_BII_SEGASEX_ATE, 11=NTAXI_BII_SABADO_DAS, "
           "12=NTAXI_BII_SABADO_ATE, 13=NTAXI_BII_VALOR, 14=TENTIDADE_PRECOS_TABELADO, 15=LQUITAR_CONTA_VIAGEM, "
           "16=NNCHCONTA_EMAIL, 17=TDEST_EMAIL_MANUT_FROTA, 18=LROTA_EVITAR_RODOVIAS, 19=LROTA_EVITAR_PEDAGIOS, "
           "20=LROTA_MENOR_DISTANCIA, 21=LLANCAR_FINANCEIRO_MOTORISTA, 22=LTAXI, 23=LINFORMAR_KM_LANC_DESPESA, "
           "24=NNCHCONTA_EMAIL_ORCAMENTO, 25=NQTD_DIAS_VALIDADE_ORC_VIAGEM, 26=LFILA_PLANILHA_MANUAL, "
           "27=NVALOR_MINIMO_VIAGEM_FILA, 28=LAGENDAMENTO_MARCADOR_MANUAL, 29=LCONSIDERAR_PEDAGIO_VIAGEM, "
           "30=LINFORMAR_UF_CID_VIAGEM, 31=NPERC_DESCONTO_PADRAO_VIAGENS";
  }
  int Chave() const { return GetInt(0); }
  void set_Chave(int v) { SetKey(0, v); }
  int Empresa() const { return GetInt(1); }
  void set_Empresa(int v) { SetFK(1, v); }
  double TaxiValorBandeirada() const { return GetExt(2); }
  void set_TaxiValorBandeirada(double v) { SetExt(2, v); }
  double TaxiValorHoraParada() const { return GetExt(3); }
  void set_TaxiValorHoraParada(double v) { SetExt(3, v); }
  int TaxiBISegSexDas() const { return GetInt(4); }
  void set_TaxiBISegSexDas(int v) { SetInt(4, v); }
  int TaxiBISegSexAte() const { return GetInt(5); }
  void set_TaxiBISegSexAte(int v) { SetInt(5, v); }
  int TaxiBISabadoDas() const { return GetInt(6); }
  void set_TaxiBISabadoDas(int v) { SetInt(6, v); }
  int TaxiBISabadoAte() const { return GetInt(7); }
  void set_TaxiBISabadoAte(int v) { SetInt(7, v); }
  double TaxiBIValor() const { return GetExt(8); }
  void set_TaxiBIValor(double v) { SetExt(8, v); }
  int TaxiBIISegSexDas() const { return GetInt(9); }
  void set_TaxiBIISegSexDas(int v) { SetInt(9, v); }
  int TaxiBIISegSexAte() const { return GetInt(10); }
  void set_TaxiBIISegSexAte(int v) { SetInt(10, v); }
  int TaxiBIISabadoDas() const { return GetInt(11); }
  void set_TaxiBIISabadoDas(int v) { SetInt(11, v); }
  int TaxiBIISabadoAte() const { return GetInt(12); }
  void set_TaxiBIISabadoAte(int v) { SetInt(12, v); }
  double TaxiBIIValor() const { return GetExt(13); }
  void set_TaxiBIIValor(double v) { SetExt(13, v); }
  std::string EntidadePrecosTabelado() const { return GetStr(14); }
  void set_EntidadePrecosTabelado(std::string_view v) { SetStr(14, v); }
  bool QuitarAutomaticamenteViagem() const { return GetBln(15); }
  void set_QuitarAutomaticamenteViagem(bool v) { SetBln(15, v); }
  int ContaEmailRemetenteManutencao() const { return GetInt(16); }
  void set_ContaEmailRemetenteManutencao(int v) { SetFK(16, v); }
  std::string EmailsDestinoManutencao() const { return GetStr(17); }
  void set_EmailsDestinoManutencao(std::string_view v) { SetStr(17, v); }
  bool RotaEvitarRodovias() const { return GetBln(18); }
  void set_RotaEvitarRodovias(bool v) { SetBln(18, v); }
  bool RotaEvitarPedagios() const { return GetBln(19); }
  void set_RotaEvitarPedagios(bool v) { SetBln(19, v); }
  bool RotaMenorDistancia() const { return GetBln(20); }
  void set_RotaMenorDistancia(bool v) { SetBln(20, v); }
  bool LancarFinanceiroParaMotorista() const { return GetBln(21); }
  void set_LancarFinanceiroParaMotorista(bool v) { SetBln(21, v); }
  bool Taxi() const { return GetBln(22); }
  void set_Taxi(bool v) { SetBln(22, v); }
  bool InformarKmAoLancarDespesa() const { return GetBln(23); }
  void set_InformarKmAoLancarDespesa(bool v) { SetBln(23, v); }
  int EmailOrcamentosViagens() const { return GetInt(24); }
  void set_EmailOrcamentosViagens(int v) { SetFK(24, v); }
  int QtdDiasValidadeOrcamentoViagem() const { return GetInt(25); }
  void set_QtdDiasValidadeOrcamentoViagem(int v) { SetInt(25, v); }
  bool FilaManualPlanilha() const { return GetBln(26); }
  void set_FilaManualPlanilha(bool v) { SetBln(26, v); }
  double ValorMinimoViagemFila() const { return GetExt(27); }
  void set_ValorMinimoViagemFila(double v) { SetExt(27, v); }
  bool AgendamentoMarcadorManual() const { return GetBln(28); }
  void set_AgendamentoMarcadorManual(bool v) { SetBln(28, v); }
  bool ConsiderarPedagioViagem() const { return GetBln(29); }
  void set_ConsiderarPedagioViagem(bool v) { SetBln(29, v); }
  bool InformarUFCidadeViagem() const { return GetBln(30); }
  void set_InformarUFCidadeViagem(bool v) { SetBln(30, v); }
  double PercentualDescontoPadraoViagem() const { return GetExt(31); }
  void set_PercentualDescontoPadraoViagem(double v) { SetExt(31, v); }
  std::string SQLCadastro() override { return SQLCadastroPorEmpresa(); }

 protected:
  bool CadastroPorEmpresa() const override { return true; }
};

}  // namespace kvt::core

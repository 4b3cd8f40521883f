/*
 * Gives typed access to one company's row of TCONFIGFROTA. The class keeps no data of its own:
 * each accessor hands a Coluna value to a getter or setter inherited from the base, and kColunas
 * ties that value to a column name and a type. Loading starts in the inherited Carregar, which
 * takes the company key and, because CadastroPorEmpresa answers true here, passes EMPRESA on for
 * the row to be fetched by company. The enum, the column map, the accessors and the two overrides
 * at the end therefore have to change together.
 */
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
  // The same text is the prefix of "TBD_ConfiguracoesFrota.SQLCadastro", the name by which the
  // query is asked for, so the two must stay equal.
  static constexpr const char* kNome = "TBD_ConfiguracoesFrota";
  static constexpr const char* kTabela = "TCONFIGFROTA";
  // Chave and Empresa must remain the first two values: the base reads them through its own enum
  // ColunaConfiguracao, where they are 0 and 1. A new column goes in at the same position here and
  // in kColunas.
  enum class Coluna {
    Chave,
    Empresa,
    TaxiValorBandeirada,
    TaxiValorHoraParada,
    TaxiBISegSexDas,
    TaxiBISegSexAte,
    TaxiBISabadoDas,
    TaxiBISabadoAte,
    TaxiBIValor,
    TaxiBIISegSexDas,
    TaxiBIISegSexAte,
    TaxiBIISabadoDas,
    TaxiBIISabadoAte,
    TaxiBIIValor,
    EntidadePrecosTabelado,
    QuitarAutomaticamenteViagem,
    ContaEmailRemetenteManutencao,
    EmailsDestinoManutencao,
    RotaEvitarRodovias,
    RotaEvitarPedagios,
    RotaMenorDistancia,
    LancarFinanceiroParaMotorista,
    Taxi,
    InformarKmAoLancarDespesa,
    EmailOrcamentosViagens,
    QtdDiasValidadeOrcamentoViagem,
    FilaManualPlanilha,
    ValorMinimoViagemFila,
    AgendamentoMarcadorManual,
    ConsiderarPedagioViagem,
    InformarUFCidadeViagem,
    PercentualDescontoPadraoViagem,
  };
  // One entry per Coluna value, in the enum's order. The first two names have to be CHAVE and
  // NCHEMPRESA, which ColunasDeConfiguracao tests by position. The type follows the accessor:
  // double goes with Real, bool with SmallInt, int with Integer, and the text entries also carry a
  // length, 50 or 255. Some column names differ from the C++ ones, as LQUITAR_CONTA_VIAGEM does
  // for QuitarAutomaticamenteViagem, so search by the entry and not by a guessed name.
  static constexpr DescricaoColuna kColunas[] = {
      ColunaChave(Coluna::Chave),
      {Coluna::Empresa, "NCHEMPRESA", DataType::Integer},
      {Coluna::TaxiValorBandeirada, "NTAXI_VALOR_BANDEIRADA", DataType::Real},
      {Coluna::TaxiValorHoraParada, "NTAXI_VALOR_HORAPADA", DataType::Real},
      {Coluna::TaxiBISegSexDas, "NTAXI_BI_SEGASEX_DAS", DataType::Integer},
      {Coluna::TaxiBISegSexAte, "NTAXI_BI_SEGASEX_ATE", DataType::Integer},
      {Coluna::TaxiBISabadoDas, "NTAXI_BI_SABADO_DAS", DataType::Integer},
      {Coluna::TaxiBISabadoAte, "NTAXI_BI_SABADO_ATE", DataType::Integer},
      {Coluna::TaxiBIValor, "NTAXI_BI_VALOR", DataType::Real},
      {Coluna::TaxiBIISegSexDas, "NTAXI_BII_SEGASEX_DAS", DataType::Integer},
      {Coluna::TaxiBIISegSexAte, "NTAXI_BII_SEGASEX_ATE", DataType::Integer},
      {Coluna::TaxiBIISabadoDas, "NTAXI_BII_SABADO_DAS", DataType::Integer},
      {Coluna::TaxiBIISabadoAte, "NTAXI_BII_SABADO_ATE", DataType::Integer},
      {Coluna::TaxiBIIValor, "NTAXI_BII_VALOR", DataType::Real},
      {Coluna::EntidadePrecosTabelado, "TENTIDADE_PRECOS_TABELADO", DataType::Text, 50},
      {Coluna::QuitarAutomaticamenteViagem, "LQUITAR_CONTA_VIAGEM", DataType::SmallInt},
      {Coluna::ContaEmailRemetenteManutencao, "NNCHCONTA_EMAIL", DataType::Integer},
      {Coluna::EmailsDestinoManutencao, "TDEST_EMAIL_MANUT_FROTA", DataType::Text, 255},
      {Coluna::RotaEvitarRodovias, "LROTA_EVITAR_RODOVIAS", DataType::SmallInt},
      {Coluna::RotaEvitarPedagios, "LROTA_EVITAR_PEDAGIOS", DataType::SmallInt},
      {Coluna::RotaMenorDistancia, "LROTA_MENOR_DISTANCIA", DataType::SmallInt},
      {Coluna::LancarFinanceiroParaMotorista, "LLANCAR_FINANCEIRO_MOTORISTA", DataType::SmallInt},
      {Coluna::Taxi, "LTAXI", DataType::SmallInt},
      {Coluna::InformarKmAoLancarDespesa, "LINFORMAR_KM_LANC_DESPESA", DataType::SmallInt},
      {Coluna::EmailOrcamentosViagens, "NNCHCONTA_EMAIL_ORCAMENTO", DataType::Integer},
      {Coluna::QtdDiasValidadeOrcamentoViagem, "NQTD_DIAS_VALIDADE_ORC_VIAGEM", DataType::Integer},
      {Coluna::FilaManualPlanilha, "LFILA_PLANILHA_MANUAL", DataType::SmallInt},
      {Coluna::ValorMinimoViagemFila, "NVALOR_MINIMO_VIAGEM_FILA", DataType::Real},
      {Coluna::AgendamentoMarcadorManual, "LAGENDAMENTO_MARCADOR_MANUAL", DataType::SmallInt},
      {Coluna::ConsiderarPedagioViagem, "LCONSIDERAR_PEDAGIO_VIAGEM", DataType::SmallInt},
      {Coluna::InformarUFCidadeViagem, "LINFORMAR_UF_CID_VIAGEM", DataType::SmallInt},
      {Coluna::PercentualDescontoPadraoViagem, "NPERC_DESCONTO_PADRAO_VIAGENS", DataType::Real},
  };
  // A mismatch stops the build instead of reading the wrong column at run time. The second
  // argument is the last enumerator, so a column appended after it has to be named here as well.
  static_assert(ColunasEmOrdem(kColunas, Coluna::PercentualDescontoPadraoViagem));

  // No row is chosen here, since the constructor gets no company key; Carregar does that. kColunas
  // is static, so it outlives each object that refers to it.
  explicit TBD_ConfiguracoesFrota(RequestContext& ctx) : TBaseConfiguracao(ctx, kNome, kTabela, kColunas) {}

  double TaxiValorBandeirada() const { return GetExt(Coluna::TaxiValorBandeirada); }
  void SetTaxiValorBandeirada(double v) { SetExt(Coluna::TaxiValorBandeirada, v); }
  double TaxiValorHoraParada() const { return GetExt(Coluna::TaxiValorHoraParada); }
  void SetTaxiValorHoraParada(double v) { SetExt(Coluna::TaxiValorHoraParada, v); }
  // The BI and BII groups have the same shape: a Das and Ate pair for SegSex, another for Sabado,
  // and one Valor. The bounds are plain integers and Valor is a double; these accessors neither
  // convert the bounds nor relate one to the other.
  int TaxiBISegSexDas() const { return GetInt(Coluna::TaxiBISegSexDas); }
  void SetTaxiBISegSexDas(int v) { SetInt(Coluna::TaxiBISegSexDas, v); }
  int TaxiBISegSexAte() const { return GetInt(Coluna::TaxiBISegSexAte); }
  void SetTaxiBISegSexAte(int v) { SetInt(Coluna::TaxiBISegSexAte, v); }
  int TaxiBISabadoDas() const { return GetInt(Coluna::TaxiBISabadoDas); }
  void SetTaxiBISabadoDas(int v) { SetInt(Coluna::TaxiBISabadoDas, v); }
  int TaxiBISabadoAte() const { return GetInt(Coluna::TaxiBISabadoAte); }
  void SetTaxiBISabadoAte(int v) { SetInt(Coluna::TaxiBISabadoAte, v); }
  double TaxiBIValor() const { return GetExt(Coluna::TaxiBIValor); }
  void SetTaxiBIValor(double v) { SetExt(Coluna::TaxiBIValor, v); }
  int TaxiBIISegSexDas() const { return GetInt(Coluna::TaxiBIISegSexDas); }
  void SetTaxiBIISegSexDas(int v) { SetInt(Coluna::TaxiBIISegSexDas, v); }
  int TaxiBIISegSexAte() const { return GetInt(Coluna::TaxiBIISegSexAte); }
  void SetTaxiBIISegSexAte(int v) { SetInt(Coluna::TaxiBIISegSexAte, v); }
  int TaxiBIISabadoDas() const { return GetInt(Coluna::TaxiBIISabadoDas); }
  void SetTaxiBIISabadoDas(int v) { SetInt(Coluna::TaxiBIISabadoDas, v); }
  int TaxiBIISabadoAte() const { return GetInt(Coluna::TaxiBIISabadoAte); }
  void SetTaxiBIISabadoAte(int v) { SetInt(Coluna::TaxiBIISabadoAte, v); }
  double TaxiBIIValor() const { return GetExt(Coluna::TaxiBIIValor); }
  void SetTaxiBIIValor(double v) { SetExt(Coluna::TaxiBIIValor, v); }
  std::string EntidadePrecosTabelado() const { return GetStr(Coluna::EntidadePrecosTabelado); }
  void SetEntidadePrecosTabelado(std::string_view v) { SetStr(Coluna::EntidadePrecosTabelado, v); }
  // The switches are bool in C++ but SmallInt in the table, so they go through GetBln and SetBln;
  // GetInt would expose the stored number instead.
  bool QuitarAutomaticamenteViagem() const { return GetBln(Coluna::QuitarAutomaticamenteViagem); }
  void SetQuitarAutomaticamenteViagem(bool v) { SetBln(Coluna::QuitarAutomaticamenteViagem, v); }
  int ContaEmailRemetenteManutencao() const { return GetInt(Coluna::ContaEmailRemetenteManutencao); }
  // SetFK and not SetInt, as for the company in SetEmpresa: the number is a reference to another
  // row, not a quantity. The getter still returns it as a plain int.
  void SetContaEmailRemetenteManutencao(int v) { SetFK(Coluna::ContaEmailRemetenteManutencao, v); }
  // All recipients share this single text column of 255; the accessors pass the text through
  // without splitting it.
  std::string EmailsDestinoManutencao() const { return GetStr(Coluna::EmailsDestinoManutencao); }
  void SetEmailsDestinoManutencao(std::string_view v) { SetStr(Coluna::EmailsDestinoManutencao, v); }
  bool RotaEvitarRodovias() const { return GetBln(Coluna::RotaEvitarRodovias); }
  void SetRotaEvitarRodovias(bool v) { SetBln(Coluna::RotaEvitarRodovias, v); }
  bool RotaEvitarPedagios() const { return GetBln(Coluna::RotaEvitarPedagios); }
  void SetRotaEvitarPedagios(bool v) { SetBln(Coluna::RotaEvitarPedagios, v); }
  bool RotaMenorDistancia() const { return GetBln(Coluna::RotaMenorDistancia); }
  void SetRotaMenorDistancia(bool v) { SetBln(Coluna::RotaMenorDistancia, v); }
  bool LancarFinanceiroParaMotorista() const { return GetBln(Coluna::LancarFinanceiroParaMotorista); }
  void SetLancarFinanceiroParaMotorista(bool v) { SetBln(Coluna::LancarFinanceiroParaMotorista, v); }
  bool Taxi() const { return GetBln(Coluna::Taxi); }
  void SetTaxi(bool v) { SetBln(Coluna::Taxi, v); }
  bool InformarKmAoLancarDespesa() const { return GetBln(Coluna::InformarKmAoLancarDespesa); }
  void SetInformarKmAoLancarDespesa(bool v) { SetBln(Coluna::InformarKmAoLancarDespesa, v); }
  // An integer reference like ContaEmailRemetenteManutencao, not an e-mail address, whatever the
  // name suggests; hence SetFK in the setter.
  int EmailOrcamentosViagens() const { return GetInt(Coluna::EmailOrcamentosViagens); }
  void SetEmailOrcamentosViagens(int v) { SetFK(Coluna::EmailOrcamentosViagens, v); }
  int QtdDiasValidadeOrcamentoViagem() const { return GetInt(Coluna::QtdDiasValidadeOrcamentoViagem); }
  void SetQtdDiasValidadeOrcamentoViagem(int v) { SetInt(Coluna::QtdDiasValidadeOrcamentoViagem, v); }
  bool FilaManualPlanilha() const { return GetBln(Coluna::FilaManualPlanilha); }
  void SetFilaManualPlanilha(bool v) { SetBln(Coluna::FilaManualPlanilha, v); }
  double ValorMinimoViagemFila() const { return GetExt(Coluna::ValorMinimoViagemFila); }
  void SetValorMinimoViagemFila(double v) { SetExt(Coluna::ValorMinimoViagemFila, v); }
  bool AgendamentoMarcadorManual() const { return GetBln(Coluna::AgendamentoMarcadorManual); }
  void SetAgendamentoMarcadorManual(bool v) { SetBln(Coluna::AgendamentoMarcadorManual, v); }
  bool ConsiderarPedagioViagem() const { return GetBln(Coluna::ConsiderarPedagioViagem); }
  void SetConsiderarPedagioViagem(bool v) { SetBln(Coluna::ConsiderarPedagioViagem, v); }
  bool InformarUFCidadeViagem() const { return GetBln(Coluna::InformarUFCidadeViagem); }
  void SetInformarUFCidadeViagem(bool v) { SetBln(Coluna::InformarUFCidadeViagem, v); }
  // Nothing here scales the percentage: a caller's 5 is handed to SetExt as 5, not as 0.05.
  double PercentualDescontoPadraoViagem() const { return GetExt(Coluna::PercentualDescontoPadraoViagem); }
  void SetPercentualDescontoPadraoViagem(double v) { SetExt(Coluna::PercentualDescontoPadraoViagem, v); }
  // The query selects every column, not just those in kColunas, which is what lets the further
  // ones be read by name. For company 7 the filter is NCHEMPRESA = :EMPRESA with 7 as the
  // parameter.
  std::string SQLCadastro() override { return SQLCadastroPorEmpresa(); }

 protected:
  // Must agree with SQLCadastro above. If this were false, Carregar would hand ObterCampos a null
  // parameter list, and the filter by company would have no EMPRESA to work with.
  bool CadastroPorEmpresa() const override { return true; }
};

}  // namespace kvt::core

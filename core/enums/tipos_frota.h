/*
 * Defines six enumerations for destinations, maintenance, vehicles, bookings, trip periods and
 * fuels, five of them with description arrays indexed by ordinal. The trip periods have no texts,
 * only identifiers. In all six, 0 is a real choice, so a zeroed field reads as svfNormal,
 * sapAberto or tcEtanol; the member for no period, ppSemPeriodo, is the last one, 3. The vehicles
 * in service are svfNormal (0) and svfManutencao (2), with svfVendido (1) between them, so they
 * have to be tested one by one and not as a range.
 */
#pragma once
// Enumerations of the fleet, trips and trip sheets. Their ordinals are stored
// in integer columns, so members are only ever appended.

#include "core/enums/enumeracao.h"

namespace kvt::core {

// Ordinals follow the order of the rows, not the lines: tvdBandeirasIeII is 0, tvdBandeiraII 1,
// tvdValorFixo 2 and tvdCalculado 3.
#define KVT_TIPO_VALOR_DESTINO(X)                                                                        \
  X(tvdBandeirasIeII, "Bandeiras I e II") X(tvdBandeiraII, "Bandeira II") X(tvdValorFixo, "Valor Fixo")   \
  X(tvdCalculado, "Calculado")
// The enumeration has to be declared before its texts, since the array below is sized by
// EnumCount, here 4. A row without a text would fail to compile in the first text column.
KVT_ENUM(TTipoValorDestino, KVT_TIPO_VALOR_DESTINO)
KVT_ENUM_TEXTOS(DescricoesTipoValorDestino, TTipoValorDestino, KVT_TIPO_VALOR_DESTINO, KVT_ENUM_COLUNA_1_)

// TMANUTENCOES_FROTA.NTIPO_MANUTENCAO.
#define KVT_TIPO_MANUTENCAO_FROTA(X) X(tmfManutencao, "Manutenção") X(tmfRevisao, "Revisão") X(tmfReparo, "Reparo")
KVT_ENUM(TTipoManutencaoFrota, KVT_TIPO_MANUTENCAO_FROTA)
KVT_ENUM_TEXTOS(DescricoesTipoManutencaoFrota, TTipoManutencaoFrota, KVT_TIPO_MANUTENCAO_FROTA, KVT_ENUM_COLUNA_1_)

// TFROTA.NSITUACAO_VEICULO; normal and in maintenance are the vehicles in service.
#define KVT_SITUACAO_VEICULO_FROTA(X)                                                                      \
  X(svfNormal, "Normal") X(svfVendido, "Vendido") X(svfManutencao, "Em Manutenção")                         \
  X(svfSinistro, "Sinistro") X(svfTerceiro, "Terceiro")                                                    \
  X(svfTerceiroRecebimentoProprio, "Terceiro (recebimento próprio)") X(svfForaOperacao, "Fora de Operação")
KVT_ENUM(TSituacaoVeiculoFrota, KVT_SITUACAO_VEICULO_FROTA)
KVT_ENUM_TEXTOS(DescricoesSituacaoVeiculoFrota, TSituacaoVeiculoFrota, KVT_SITUACAO_VEICULO_FROTA, KVT_ENUM_COLUNA_1_)

#define KVT_STATUS_AGENDAMENTO_PASSAGEIRO(X) \
  X(sapAberto, "Aberto") X(sapLancado, "Lançado") X(sapCancelado, "Cancelado")
KVT_ENUM(TStatusAgendamentoPassageiro, KVT_STATUS_AGENDAMENTO_PASSAGEIRO)
KVT_ENUM_TEXTOS(DescricoesStatusAgendamentoPassageiro, TStatusAgendamentoPassageiro, KVT_STATUS_AGENDAMENTO_PASSAGEIRO,
                KVT_ENUM_COLUNA_1_)

// Period of a trip sheet (NTIPO_PERIODO_VIAGEM).
#define KVT_TIPOS_PERIODOS_PLANILHA_FROTA(X) X(ppfManha) X(ppfTarde) X(ppfNoite) X(ppSemPeriodo)
KVT_ENUM(TTiposPeriodosPlanilhaFrota, KVT_TIPOS_PERIODOS_PLANILHA_FROTA)

// TABASTECIMENTO_FROTA.NTIPO_COMBUSTIVEL.
#define KVT_TIPOS_COMBUSTIVEIS(X)                                                                       \
  X(tcEtanol, "Etanol") X(tcGasolina, "Gasolina") X(tcDiesel, "Diesel") X(tcEletrico, "Eletrico")        \
  X(tcGNV, "GNV") X(tcBiodiesel, "Biodiesel")
KVT_ENUM(TTiposCombustiveis, KVT_TIPOS_COMBUSTIVEIS)
KVT_ENUM_TEXTOS(DescricoesTiposCombustiveis, TTiposCombustiveis, KVT_TIPOS_COMBUSTIVEIS, KVT_ENUM_COLUNA_1_)

}  // namespace kvt::core

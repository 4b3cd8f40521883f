#pragma once
// Enumerations of finance. Their ordinals are stored in integer columns, so
// members are only ever appended.

#include <array>
#include <string_view>

#include "core/enums/enumeracao.h"

namespace kvt::core {

// Lists indexed by the account kind of finance: 1 receivable, 2 payable
// (position 0 is no kind and stays empty).
inline constexpr std::array<std::string_view, 3> TabelasContas{"", "TCONTASRECEBER", "TCONTASPAGAR"};
inline constexpr std::array<std::string_view, 3> DescricoesContas{"", "Contas a receber", "Contas a pagar"};
inline constexpr std::array<std::string_view, 3> TabelasPagamentos{"", "TPAGAMENTOSRECEBIDOS", "TPAGAMENTOSEFETUADOS"};

#define KVT_TIPO_OPERACAO(X) X(TNenhum, "Nenhum") X(TCredito, "Crédito") X(TDebito, "Débito")
KVT_ENUM(TTipoOperacao, KVT_TIPO_OPERACAO)
KVT_ENUM_TEXTOS(DescricoesTipoOperacao, TTipoOperacao, KVT_TIPO_OPERACAO, KVT_ENUM_COLUNA_1_)

#define KVT_TIPO_CHEQUE(X)                                                                    \
  X(TChequeNenhum, "Nenhum") X(TChequeProprio, "Próprio") X(TChequeRecebido, "Recebido")       \
  X(TChequeTerceiro, "Terceiro") X(TChequeRecebidoPre, "Recebido Pré")
KVT_ENUM(TTipoCheque, KVT_TIPO_CHEQUE)
KVT_ENUM_TEXTOS(DescricoesTipoCheque, TTipoCheque, KVT_TIPO_CHEQUE, KVT_ENUM_COLUNA_1_)

// A cheque's NSTATUS.
#define KVT_STATUS_CHEQUE(X)                                                              \
  X(scNenhum, "Nenhum") X(scPendente, "Pendente") X(scDepositado, "Depositado")            \
  X(scDescontado, "Descontado") X(scDevolvido, "Devolvido")
KVT_ENUM(TStatusCheque, KVT_STATUS_CHEQUE)
KVT_ENUM_TEXTOS(DescricoesStatusCheque, TStatusCheque, KVT_STATUS_CHEQUE, KVT_ENUM_COLUNA_1_)

// An account's status. Accounts written before the status existed hold 0,
// which reads as open like 1.
#define KVT_STATUS_CONTA(X)                                                                   \
  X(scDesconhecido, "Aberta") X(scAberta, "Aberta") X(scQuitada, "Quitada")                    \
  X(scRenegociada, "Renegociada") X(scAgrupaga, "Agrupada")
KVT_ENUM(TStatusConta, KVT_STATUS_CONTA)
KVT_ENUM_TEXTOS(DescricoesStatusConta, TStatusConta, KVT_STATUS_CONTA, KVT_ENUM_COLUNA_1_)

#define KVT_INTERVALO_VENCIMENTO(X)                                                               \
  X(TDiario, "Diário") X(TSemanal, "Semanal") X(TQuinzenal, "Quinzenal") X(TMensal, "Mensal")      \
  X(TAnual, "Anual")
KVT_ENUM(TIntervaloVencimento, KVT_INTERVALO_VENCIMENTO)
KVT_ENUM_TEXTOS(DescricoesIntervaloVencimento, TIntervaloVencimento, KVT_INTERVALO_VENCIMENTO, KVT_ENUM_COLUNA_1_)

#define KVT_TIPOS_VENCIMENTO(X) \
  X(tvDiaDetermido, "Dia determinado") X(tvQuantidadeDias, "Quantidade de dias") X(tvQuinzenaMais, "Quinzena + ...")
KVT_ENUM(TTiposVencimento, KVT_TIPOS_VENCIMENTO)
KVT_ENUM_TEXTOS(DescricoesTiposVencimento, TTiposVencimento, KVT_TIPOS_VENCIMENTO, KVT_ENUM_COLUNA_1_)

// The card network of a card operator. bcCabal has always been shown as "Cabral".
#define KVT_BANDEIRAS_CARTOES(X)                                                                        \
  X(bcOutros, "Outros") X(bcVisa, "Visa") X(bcMastercard, "Mastercard")                                  \
  X(bcAmericanExpress, "American Express") X(bcSorocred, "Sorocred") X(bcDinersClub, "Diners Club")      \
  X(bcElo, "Elo") X(bcHipercard, "Hipercard") X(bcAura, "Aura") X(bcCabal, "Cabral")
KVT_ENUM(TBandeirasCartoes, KVT_BANDEIRAS_CARTOES)
KVT_ENUM_TEXTOS(DescricoesBandeirasCartoes, TBandeirasCartoes, KVT_BANDEIRAS_CARTOES, KVT_ENUM_COLUNA_1_)

}  // namespace kvt::core

/*
 * Defines absence kinds, commission kinds of a job position and time-clock record kinds, each with
 * a description array indexed by ordinal. The time-clock kinds carry a second array with
 * one-letter codes, built from the same rows, so description and code of a member share one index:
 * trmIncluido is 1 and gives "Incluído" and "I". Only the commission kinds start with a neutral
 * member; a zeroed absence is unjustified and a zeroed clock record is original.
 */
#pragma once
// Enumerations of employees and the time clock. Their ordinals are stored in
// integer columns, so members are only ever appended.

#include "core/enums/enumeracao.h"

namespace kvt::core {

// Unjustified is 0 and justified is 1, so the number also works as a yes/no answer to
// "justified?". The two members have different prefixes, and ttf is also used by the holiday kinds
// in the same namespace.
#define KVT_TIPOS_FALTA_FUNCIONARIO(X) X(tffNaoJustificada, "Não justificada") X(ttfJustificada, "Justificada")
// The type name is turned into text as written, so EnumTypeName returns exactly
// "TTiposFaltaFauncionario". Renaming the type changes that string too, and with it anything that
// looks the enumeration up by name.
KVT_ENUM(TTiposFaltaFauncionario, KVT_TIPOS_FALTA_FUNCIONARIO)
KVT_ENUM_TEXTOS(DescricoesTiposFaltaFauncionario, TTiposFaltaFauncionario, KVT_TIPOS_FALTA_FUNCIONARIO,
                KVT_ENUM_COLUNA_1_)

// How a job position earns commission.
#define KVT_TIPO_COMISSAO_CARGO(X)                                                                          \
  X(tccNenhum, "Nenhum")                                                                                    \
  X(tccFaixaViagens, "Percentual ou valor sobre faixa de valores das viagens")                              \
  X(tccPercentualFixoViagens, "Percentual fixo sobre viagens")                                              \
  X(tccCaptacaoViagem, "Percentual sobre o valor das viagens captadas")                                     \
  X(tccAvulsa, "Avulsa")                                                                                    \
  X(tccPercentualFixoViagensMotorista, "Percentual fixo sobre viagens do motorista")                        \
  X(tccPercentualVendas, "Percentual sorbre vendas")                                                        \
  X(tccPercentualServicos, "Percentual sobre os serviços prestados")                                        \
  X(tccPercentualProdutos, "Percentual sobre os produtos vendidos")                                         \
  X(tccPercentualPorFaixaDesconto, "Percentual por faixa de desconto")
KVT_ENUM(TTipoComissaoCargo, KVT_TIPO_COMISSAO_CARGO)
KVT_ENUM_TEXTOS(DescricoesTipoComissaoCargo, TTipoComissaoCargo, KVT_TIPO_COMISSAO_CARGO, KVT_ENUM_COLUNA_1_)

// The kind of a time-clock record. Columns: description, one-letter code.
#define KVT_TIPO_REGISTRO_MARCACAO(X)                                                                 \
  X(trmOriginal, "Original", "O") X(trmIncluido, "Incluído", "I") X(trmPreAssinalado, "Pré-assinalado", "P") \
  X(trmDesconsiderado, "Desconsiderado", "D")
KVT_ENUM(TTipoRegistroMarcacao, KVT_TIPO_REGISTRO_MARCACAO)
KVT_ENUM_TEXTOS(DescricoesTipoRegistroMarcacao, TTipoRegistroMarcacao, KVT_TIPO_REGISTRO_MARCACAO, KVT_ENUM_COLUNA_1_)
KVT_ENUM_TEXTOS(CodigosTipoRegistroMarcacao, TTipoRegistroMarcacao, KVT_TIPO_REGISTRO_MARCACAO, KVT_ENUM_COLUNA_2_)

}  // namespace kvt::core

/*
 * Turns four member lists into int enumerations numbered from 0 and, for origins, weekdays and
 * months, into constant text arrays indexed by the same ordinal. In each case the enumeration must
 * come before its text arrays, because an array takes its size from the EnumInfo that KVT_ENUM
 * specialises. TLocalAnexo has no texts, so its members can only be turned into strings as
 * identifiers, through EnumIdentifier. The enumerations are unscoped, so every member name lands
 * directly in kvt::core and must be unique across all headers of that namespace that are included
 * together.
 */
#pragma once
// Enumerations shared by every area: the origin of a finance, stock or cash
// movement, weekdays, months and where an attachment belongs. Their ordinals
// are stored in integer columns, so members are only ever appended.
//
// The parameter type codes (TTipoDadosParametros) and the list types
// (TMatrizTexto, TMatrizInteiro, TMatrizReal) live with the value types;
// the attachment field markers live with the JSON type codes
// (kMarcadoresCampoAnexo).

#include "core/enums/enumeracao.h"
#include "core/types/tipos.h"

namespace kvt::core {

// The kind of document that originated a movement (NTIPODOCORIGEM beside
// the document key NDOCORIGEM). Columns: description, then the article
// messages put in front of the description.
#define KVT_ORIGEM_DOCUMENTO(X)                                                                               \
  X(tdNenhum, "Nenhum", "")                                                                                   \
  X(tdAvulso, "Avulso", "o")                                                                                  \
  X(tdDespesaFrota, "Despesa da Frota", "a")                                                                  \
  X(tdUtilizacaoFrota, "Utilização da frota", "a")                                                            \
  X(tdDespesaFuncionario, "Despesas com funcionário", "a")                                                    \
  X(tdComissao, "Comissão", "a")                                                                              \
  X(tdComissaoAvulsa, "Comissão avulsa", "a")                                                                 \
  X(tdFaturaCartao, "Fatura do cartão de crédito", "a")                                                       \
  X(tdManutencaoFrota, "Manutenção da frota", "a")                                                            \
  X(tdDocsExamesFunc, "Documentos/Exames/Vacinas do funcionário", "o")                                        \
  X(tdDocsVeiculo, "Documentos do veículo", "o")                                                              \
  X(tdInvenario, "Inventário", "o")                                                                           \
  X(tdPedidoVenda, "Pedido de venda", "o")                                                                    \
  X(tdAniversarioCliente, "Aniversário do cliente", "o")                                                      \
  X(tdRecebimento, "Recebimento", "o")                                                                        \
  X(tdDevolucaoVenda, "Devolução de venda", "a")                                                              \
  X(tdViagemPlanilha, "Viagem da planilha", "a")                                                              \
  X(tdMulta, "Multa", "a")                                                                                    \
  X(tdNotaFiscal, "Nota Fiscal", "a")                                                                         \
  X(tdPacoteViagem, "Pacote de Viagem", "o")                                                                  \
  X(tdDespesaPacoteViagem, "Despesa de pacote de viagem", "a")                                                \
  X(tdVoucherViagemFrota, "Voucher de Viagem da Frota", "o")                                                  \
  X(tdVendaPacoteViagem, "Venda de pacote de viagem", "a")                                                    \
  X(tdItemVendaPacoteViagem, "Item da venda do pacote de viagem", "o")                                        \
  X(tdExtraVendaPacoteViagem, "Extra da venda do pacote de viagem", "o")                                      \
  X(tdReceitasAvulsasPacoteViagem, "Receita avulsa do pacote de viagem", "a")                                 \
  X(tdAbastecimentoFrota, "Abastecimento de veículo da frota", "o")                                           \
  X(tdReembolsosVendasPacoteViagem, "Reembolso de venda de pacote de viagem", "o")                            \
  X(tdSangriaCaixaPlanilhaViagem, "Sangria de caixa de planilha de viagem", "a")                              \
  X(tdSuprimentoCaixaPlanilhaViagem, "Suprimento de caixa de planilha de viagem", "o")                        \
  X(tdContasPagar, "Conta a Pagar", "a")                                                                      \
  X(tdContasReceber, "Conta a Receber", "a")                                                                  \
  X(tdPlanilhaFrota, "Planilha de Caixa", "a")                                                                \
  X(tdTransferenciaSaldoPacoteViagem, "Transferência de Saldo de Pacote de Viagem", "a")                      \
  X(tdTransferenciaSaldoVendaPacoteViagem, "Transferência de Saldo de Venda de Pacote de Viagem", "a")        \
  X(tdComissoesRecebidasTerceirosVendaPacoteViagem, "Comissão recebida de terceiro na venda de pacote de viagem", \
    "a")                                                                                                      \
  X(tdLancamentoContaCorrenteMotorista, "Lançamento no conta-corrente do motorista", "o")                      \
  X(tdTaxaSeguroMotorista, "Taxa de seguro do motorista", "a")
// A row's position is its stored number: tdNenhum is 0, tdDespesaFrota is 2 and the last row,
// tdTaxaSeguroMotorista, is 37. A row inserted in the middle would give every later origin a new
// number and make rows already stored point to the wrong kind of document. Each row needs exactly
// three columns, because KVT_ENUM_COLUNA_2_ takes three arguments, so tdNenhum passes an empty
// article instead of leaving it out. Ordinal 2 gives the article "a" and the text "Despesa da
// Frota". Indexing the arrays with [] checks no range, so a number read from a column has to be
// compared with EnumCount first.
KVT_ENUM(TOrigemDocumento, KVT_ORIGEM_DOCUMENTO)
KVT_ENUM_TEXTOS(DescricoesOrigemDocumento, TOrigemDocumento, KVT_ORIGEM_DOCUMENTO, KVT_ENUM_COLUNA_1_)
KVT_ENUM_TEXTOS(ArtigosOrigemDocumento, TOrigemDocumento, KVT_ORIGEM_DOCUMENTO, KVT_ENUM_COLUNA_2_)

// Weekdays numbered 1 (Sunday) to 7, as date routines count them; 0 is none.
// Columns: full name, abbreviation.
#define KVT_DIAS_SEMANA(X)                  \
  X(dsNenhum, "Nenhum", "")                 \
  X(dsDomingo, "Domingo", "Dom")            \
  X(dsSegunda, "Segunda-feira", "Seg")      \
  X(dsTerca, "Terça-feira", "Ter")          \
  X(dsQuarta, "Quarta-feira", "Qua")        \
  X(dsQuinta, "Quinta-feira", "Qui")        \
  X(dsSexta, "Sexta-feira", "Sex")          \
  X(dsSabado, "Sábado", "Sáb")
KVT_ENUM(TDiasSemana, KVT_DIAS_SEMANA)
KVT_ENUM_TEXTOS(DescricoesDiasSemana, TDiasSemana, KVT_DIAS_SEMANA, KVT_ENUM_COLUNA_1_)
KVT_ENUM_TEXTOS(AbreviacoesDiasSemana, TDiasSemana, KVT_DIAS_SEMANA, KVT_ENUM_COLUNA_2_)

// Where an attachment belongs.
#define KVT_LOCAL_ANEXO(X)                                                                     \
  X(laDesconhecido) X(laCadastroEntidades) X(laCadastroFrota) X(laCadastroMultas)              \
  X(laCadastroPacotesViagens) X(laVendasPacotesViagens) X(laCabecalhoModeloContrato)
KVT_ENUM(TLocalAnexo, KVT_LOCAL_ANEXO)

// Month numbers equal the ordinals, so SQL joins them with EXTRACT(MONTH ...).
#define KVT_MESES(X)                                                                                 \
  X(mesNenhum, "Nenhum") X(mesJaneiro, "Janeiro") X(mesFevereiro, "Fevereiro") X(mesMargo, "Março")   \
  X(mesAbril, "Abril") X(mesMaio, "Maio") X(mesJunho, "Junho") X(mesJulho, "Julho")                   \
  X(mesAgosto, "Agosto") X(mesSetembro, "Setembro") X(mesOutubro, "Outubro")                          \
  X(mesNovembro, "Novembro") X(mesDezembro, "Dezembro")
KVT_ENUM(TMeses, KVT_MESES)
KVT_ENUM_TEXTOS(DescricoesMeses, TMeses, KVT_MESES, KVT_ENUM_COLUNA_1_)

}  // namespace kvt::core

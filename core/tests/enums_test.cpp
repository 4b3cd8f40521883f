// The shared enumerations: ordinals, identifiers and texts are stored data,
// so these pin them.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>

#include "core/enums/tipos.h"
#include "core/enums/tipos_cadastro.h"
#include "core/enums/tipos_estoque.h"
#include "core/enums/tipos_financeiro.h"
#include "core/enums/tipos_frota.h"
#include "core/enums/tipos_funcionario.h"
#include "core/enums/tipos_impressoras_nf.h"
#include "core/enums/tipos_vendas.h"

namespace kvt::core {
namespace {

// One row of the tables below, with the enumeration's type removed so that different enumerations
// fit in a single array. It holds views and owns nothing, so the lists it points to must outlive
// it.
struct Enumeracao {
  std::string_view nome;
  // Indexed by the stored ordinal, like the descriptions, so position carries as much meaning as
  // the text.
  std::span<const std::string_view> identificadores;
  std::span<const std::string_view> descricoes;  // empty for enumerations without texts
};

// Builds the row for E from its type name and identifiers. The descriptions are passed by hand
// because each enumeration has its own list; leaving them out gives an empty span, which the tests
// take as "has no texts".
template <typename E>
Enumeracao De(std::span<const std::string_view> descricoes = {}) {
  return {EnumTypeName<E>(), EnumIdentifiers<E>(), descricoes};
}

// A member added or removed on one side alone makes the identifiers and descriptions differ in
// length, and a change made to both still fails against the written count. Several counts include
// a member at ordinal 0 before the real values: TMeses has 13 because mesDezembro is 12, and
// TDiasSemana has 8 because dsSabado is 7.
TEST(EnumsTest, EveryEnumerationHasItsMemberCount) {
  const struct {
    Enumeracao e;
    std::size_t membros;
  } casos[] = {
      {De<TOrigemDocumento>(DescricoesOrigemDocumento), 38},
      {De<TDiasSemana>(DescricoesDiasSemana), 8},
      {De<TLocalAnexo>(), 7},
      {De<TMeses>(DescricoesMeses), 13},
      {De<TTipoOperacao>(DescricoesTipoOperacao), 3},
      {De<TTipoCheque>(DescricoesTipoCheque), 5},
      {De<TStatusCheque>(DescricoesStatusCheque), 5},
      {De<TStatusConta>(DescricoesStatusConta), 5},
      {De<TIntervaloVencimento>(DescricoesIntervaloVencimento), 5},
      {De<TTiposVencimento>(DescricoesTiposVencimento), 3},
      {De<TBandeirasCartoes>(DescricoesBandeirasCartoes), 10},
      {De<TTipoPessoa>(DescricoesTipoPessoa), 2},
      {De<TTipoLogradouro>(DescricoesTipoLogradouro), 5},
      {De<TLogAuditoria>(DescricoesLogAuditoria), 15},
      {De<TTipoFeriado>(DescricoesTipoFeriado), 3},
      {De<TTiposDocumentosExames>(DescricoesTiposDocumentosExames), 3},
      {De<TTipoEndereco>(DescricoesTipoEndereco), 7},
      {De<TEstadoCivil>(DescricoesEstadoCivil), 6},
      {De<TTiposFaltaFauncionario>(DescricoesTiposFaltaFauncionario), 2},
      {De<TTipoComissaoCargo>(DescricoesTipoComissaoCargo), 10},
      {De<TTipoRegistroMarcacao>(DescricoesTipoRegistroMarcacao), 4},
      {De<TTipoValorDestino>(DescricoesTipoValorDestino), 4},
      {De<TTipoManutencaoFrota>(DescricoesTipoManutencaoFrota), 3},
      {De<TSituacaoVeiculoFrota>(DescricoesSituacaoVeiculoFrota), 7},
      {De<TStatusAgendamentoPassageiro>(DescricoesStatusAgendamentoPassageiro), 3},
      {De<TTiposPeriodosPlanilhaFrota>(), 4},
      {De<TTiposCombustiveis>(DescricoesTiposCombustiveis), 6},
      {De<TTipoEstoque>(DescricoesTipoEstoque), 3},
      {De<TTipoProduto>(DescricoesTipoProduto), 12},
      {De<TTiposMovimentacaoEstoque>(), 1},
      {De<TMarcasImpressorasNF>(DescricoesMarcasImpressorasNF), 3},
      {De<TModelosEpsonNF>(DescricoesModelosEpsonNF), 2},
      {De<TTipoDesconto>(), 2},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.e.nome));
    EXPECT_EQ(c.e.identificadores.size(), c.membros);
    // An enumeration without texts has no second list to measure, so its check ends with the
    // identifiers.
    if (c.e.descricoes.empty()) continue;
    EXPECT_EQ(c.e.descricoes.size(), c.membros);
    // No text may be blank. The member test below uses a blank description to mean "do not
    // compare", so a blank entry would otherwise go unnoticed.
    for (std::string_view d : c.e.descricoes) EXPECT_FALSE(d.empty());
  }
}

// The C++ constant, its stored ordinal, the identifier the fixed table
// keeps and the description, texts exactly as clients have always seen them.
TEST(EnumsTest, MembersKeepTheirStoredOrdinalIdentifierAndDescription) {
  // Two members may share a text: scDesconhecido (0) and scAberta (1) both read "Aberta". A
  // description therefore cannot be turned back into its ordinal, and the ordinal or the
  // identifier has to be what is stored.
  const struct {
    Enumeracao e;
    // The constant converted to int, which lets rows of different enumerations share one type. It
    // works because these enumerations are unscoped and convert implicitly.
    int constante;
    // Written as a literal and not derived from the constant. If a member were inserted ahead of
    // tdPedidoVenda, the constant would become 13 while this stayed 12, and the row would fail
    // before stored rows changed their meaning.
    int ordinal;
    std::string_view identificador;
    std::string_view descricao;  // empty for enumerations without texts
  } casos[] = {
      {De<TOrigemDocumento>(DescricoesOrigemDocumento), tdNenhum, 0, "tdNenhum", "Nenhum"},
      {De<TOrigemDocumento>(DescricoesOrigemDocumento), tdInvenario, 11, "tdInvenario", "Inventário"},
      {De<TOrigemDocumento>(DescricoesOrigemDocumento), tdPedidoVenda, 12, "tdPedidoVenda", "Pedido de venda"},
      {De<TOrigemDocumento>(DescricoesOrigemDocumento), tdContasPagar, 30, "tdContasPagar", "Conta a Pagar"},
      {De<TOrigemDocumento>(DescricoesOrigemDocumento), tdContasReceber, 31, "tdContasReceber", "Conta a Receber"},
      {De<TOrigemDocumento>(DescricoesOrigemDocumento), tdTaxaSeguroMotorista, 37, "tdTaxaSeguroMotorista",
       "Taxa de seguro do motorista"},
      {De<TDiasSemana>(DescricoesDiasSemana), dsDomingo, 1, "dsDomingo", "Domingo"},
      {De<TDiasSemana>(DescricoesDiasSemana), dsSabado, 7, "dsSabado", "Sábado"},
      {De<TLocalAnexo>(), laCabecalhoModeloContrato, 6, "laCabecalhoModeloContrato", ""},
      {De<TMeses>(DescricoesMeses), mesMargo, 3, "mesMargo", "Março"},
      {De<TMeses>(DescricoesMeses), mesDezembro, 12, "mesDezembro", "Dezembro"},
      {De<TTipoOperacao>(DescricoesTipoOperacao), TDebito, 2, "TDebito", "Débito"},
      {De<TTipoCheque>(DescricoesTipoCheque), TChequeRecebidoPre, 4, "TChequeRecebidoPre", "Recebido Pré"},
      {De<TStatusCheque>(DescricoesStatusCheque), scDevolvido, 4, "scDevolvido", "Devolvido"},
      {De<TStatusConta>(DescricoesStatusConta), scDesconhecido, 0, "scDesconhecido", "Aberta"},
      {De<TStatusConta>(DescricoesStatusConta), scAberta, 1, "scAberta", "Aberta"},
      {De<TStatusConta>(DescricoesStatusConta), scAgrupaga, 4, "scAgrupaga", "Agrupada"},
      {De<TIntervaloVencimento>(DescricoesIntervaloVencimento), TAnual, 4, "TAnual", "Anual"},
      {De<TTiposVencimento>(DescricoesTiposVencimento), tvQuinzenaMais, 2, "tvQuinzenaMais", "Quinzena + ..."},
      {De<TBandeirasCartoes>(DescricoesBandeirasCartoes), bcCabal, 9, "bcCabal", "Cabral"},
      {De<TTipoPessoa>(DescricoesTipoPessoa), tpJuridica, 1, "tpJuridica", "Jurídica"},
      {De<TTipoLogradouro>(DescricoesTipoLogradouro), tlPraca, 4, "tlPraca", "Praça"},
      {De<TLogAuditoria>(DescricoesLogAuditoria), laInsercao, 2, "laInsercao", "Inserção na tabela"},
      {De<TLogAuditoria>(DescricoesLogAuditoria), laNenhum, 10, "laNenhum", "Log de auditoria não identificado"},
      {De<TLogAuditoria>(DescricoesLogAuditoria), laLancamentoViagemDesfeito, 14, "laLancamentoViagemDesfeito",
       "Lançamento de viagem desfeito"},
      {De<TTipoFeriado>(DescricoesTipoFeriado), ttfNacial, 0, "ttfNacial", "Nacional"},
      {De<TTiposDocumentosExames>(DescricoesTiposDocumentosExames), tdeVacina, 2, "tdeVacina", "Vacina"},
      {De<TTipoEndereco>(DescricoesTipoEndereco), tendCobranca, 3, "tendCobranca", "Cobranca"},
      {De<TTipoEndereco>(DescricoesTipoEndereco), tendViagemDestino, 6, "tendViagemDestino", "Destino de Viagens"},
      {De<TEstadoCivil>(DescricoesEstadoCivil), tecViuvo, 4, "tecViuvo", "Viúvo(a)"},
      {De<TTiposFaltaFauncionario>(DescricoesTiposFaltaFauncionario), ttfJustificada, 1, "ttfJustificada",
       "Justificada"},
      {De<TTipoComissaoCargo>(DescricoesTipoComissaoCargo), tccPercentualVendas, 6, "tccPercentualVendas",
       "Percentual sorbre vendas"},
      {De<TTipoComissaoCargo>(DescricoesTipoComissaoCargo), tccPercentualPorFaixaDesconto, 9,
       "tccPercentualPorFaixaDesconto", "Percentual por faixa de desconto"},
      {De<TTipoRegistroMarcacao>(DescricoesTipoRegistroMarcacao), trmPreAssinalado, 2, "trmPreAssinalado",
       "Pré-assinalado"},
      {De<TTipoValorDestino>(DescricoesTipoValorDestino), tvdBandeirasIeII, 0, "tvdBandeirasIeII", "Bandeiras I e II"},
      {De<TTipoManutencaoFrota>(DescricoesTipoManutencaoFrota), tmfRevisao, 1, "tmfRevisao", "Revisão"},
      {De<TSituacaoVeiculoFrota>(DescricoesSituacaoVeiculoFrota), svfManutencao, 2, "svfManutencao", "Em Manutenção"},
      {De<TSituacaoVeiculoFrota>(DescricoesSituacaoVeiculoFrota), svfForaOperacao, 6, "svfForaOperacao",
       "Fora de Operação"},
      {De<TStatusAgendamentoPassageiro>(DescricoesStatusAgendamentoPassageiro), sapLancado, 1, "sapLancado",
       "Lançado"},
      {De<TTiposPeriodosPlanilhaFrota>(), ppSemPeriodo, 3, "ppSemPeriodo", ""},
      {De<TTiposCombustiveis>(DescricoesTiposCombustiveis), tcEletrico, 3, "tcEletrico", "Eletrico"},
      {De<TTiposCombustiveis>(DescricoesTiposCombustiveis), tcBiodiesel, 5, "tcBiodiesel", "Biodiesel"},
      {De<TTipoEstoque>(DescricoesTipoEstoque), teTerceirosNaEmpresa, 2, "teTerceirosNaEmpresa",
       "Estoque de propriedade de terceiros e em posse da empresa"},
      {De<TTipoProduto>(DescricoesTipoProduto), tpSubProduto, 5, "tpSubProduto", "Subproduto"},
      {De<TTipoProduto>(DescricoesTipoProduto), tpOutras, 11, "tpOutras", "Outras"},
      {De<TTiposMovimentacaoEstoque>(), tmeFIFO, 0, "tmeFIFO", ""},
      {De<TMarcasImpressorasNF>(DescricoesMarcasImpressorasNF), minBematech, 2, "minBematech", "Bematech"},
      {De<TModelosEpsonNF>(DescricoesModelosEpsonNF), mepnfTM_T20, 1, "mepnfTM_T20", "TM-T20"},
      {De<TTipoDesconto>(), tdescValorManual, 1, "tdescValorManual", ""},
  };
  for (const auto& c : casos) {
    // Names the enumeration and the member in a failure, since the rows differ in nothing else
    // that the messages below would show.
    SCOPED_TRACE(std::string(c.e.nome) + " " + std::string(c.identificador));
    EXPECT_EQ(c.constante, c.ordinal);
    // Asserts because the next line indexes with the ordinal, and a span does not check its
    // bounds. The highest ordinal of TOrigemDocumento shows the limit: 37 is below its 38 members.
    ASSERT_LT(static_cast<std::size_t>(c.ordinal), c.e.identificadores.size());
    EXPECT_EQ(c.e.identificadores[static_cast<std::size_t>(c.ordinal)], c.identificador);
    // Also keeps the index off the empty span of an enumeration without texts, where any access
    // would be out of range.
    if (!c.descricao.empty()) {
      EXPECT_EQ(c.e.descricoes[static_cast<std::size_t>(c.ordinal)], c.descricao);
    }
  }
}

// These lists are indexed by an ordinal or a kind but are separate from the enumeration, so
// nothing except these checks notices when one of them falls out of step.
TEST(EnumsTest, CompanionListsFollowTheirEnumeration) {
  // The ordinal for "no document" has no article. The others carry the Portuguese article that
  // goes with their noun, "o" for masculine and "a" for feminine, as "Conta a Pagar" needs "a".
  EXPECT_EQ(ArtigosOrigemDocumento[tdNenhum], "");
  EXPECT_EQ(ArtigosOrigemDocumento[tdAvulso], "o");
  EXPECT_EQ(ArtigosOrigemDocumento[tdContasPagar], "a");
  EXPECT_EQ(ArtigosOrigemDocumento[tdLancamentoContaCorrenteMotorista], "o");

  // Joined with a comma after each entry, so that an empty entry stays visible and one comparison
  // covers texts, order and count.
  std::string abreviacoes;
  for (std::string_view a : AbreviacoesDiasSemana) abreviacoes.append(a).append(",");
  // The leading comma is the empty entry at index 0. It puts "Dom" at index 1, the ordinal of
  // dsDomingo, and "Sáb" at 7, that of dsSabado.
  EXPECT_EQ(abreviacoes, ",Dom,Seg,Ter,Qua,Qui,Sex,Sáb,");

  std::string codigos;
  for (std::string_view c : CodigosTipoRegistroMarcacao) codigos.append(c);
  // Joined in list order, so two codes that changed places would fail as surely as a changed
  // letter.
  EXPECT_EQ(codigos, "OIPD");

  // Compares the order as well as the values, from the fastest to the slowest, so a position in
  // the list keeps its speed. The array type on the right fixes the length at five.
  EXPECT_EQ(VelocidadesImpressorasNF, (std::array<int, 5>{115200, 57600, 38400, 19200, 9600}));

  // Indexed by the account kind: 1 receivable, 2 payable.
  EXPECT_EQ(TabelasContas[1], "TCONTASRECEBER");
  // Swapping the two entries would make code that picks a table by account kind read or write the
  // wrong side of the accounts.
  EXPECT_EQ(TabelasContas[2], "TCONTASPAGAR");
  EXPECT_EQ(DescricoesContas[1], "Contas a receber");
  EXPECT_EQ(DescricoesContas[2], "Contas a pagar");
  // The payment tables use the same index as the account tables, so one kind selects a matching
  // pair: 1 gives TCONTASRECEBER with TPAGAMENTOSRECEBIDOS, 2 gives TCONTASPAGAR with
  // TPAGAMENTOSEFETUADOS.
  EXPECT_EQ(TabelasPagamentos[1], "TPAGAMENTOSRECEBIDOS");
  EXPECT_EQ(TabelasPagamentos[2], "TPAGAMENTOSEFETUADOS");
}

// An ordinal read from a stored row may lie outside the enumeration. The lookup answers with an
// empty text in that case, and a caller has to be ready for it.
TEST(EnumsTest, IdentifierOfAValueOutsideTheEnumerationIsEmpty) {
  EXPECT_EQ(EnumIdentifier(tdPedidoVenda), "tdPedidoVenda");
  // The first value past the end: the enumeration has 38 members, so its last ordinal is 37.
  EXPECT_EQ(EnumIdentifier(static_cast<TOrigemDocumento>(38)), "");
  // The lower side needs its own case, since a check against the size alone on a signed value
  // would let -1 through to the index.
  EXPECT_EQ(EnumIdentifier(static_cast<TOrigemDocumento>(-1)), "");
}

}  // namespace
}  // namespace kvt::core

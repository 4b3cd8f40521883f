// The fixed table TTABELAS_FIXAS: the writer of one enumeration, its list
// query, identifier conversions and the reload of the whole table.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/db/database_error.h"
#include "core/enums/tipos.h"
#include "core/enums/tipos_cadastro.h"
#include "core/enums/tipos_financeiro.h"
#include "core/enums/tipos_frota.h"
#include "core/fixed_tables/recarga.h"
#include "core/fixed_tables/registro_tabelas_fixas.h"
#include "core/fixed_tables/tabela_fixa.h"
#include "core/fixed_tables/tabelas_fixas_sistema.h"
#include "core/fixed_tables/tbd_tabelas_fixas.h"
#include "core/tables/registro_tabelas.h"
#include "core/types/value.h"
#include "testing/banco_real.h"

namespace kvt::core {
namespace {

using Origem = TEnumToTabela<TOrigemDocumento>;

// The filter is spliced into the WHERE clause as it stands, after the AND. An empty or all-blank
// filter becomes 1=1, so the AND still has a condition to its right and the query returns the
// whole enumeration.
TEST(FixedTablesTest, ListQueryTakesTheFilterOrEveryRow) {
  const struct {
    std::string_view filtro;
    std::string_view condicao;
  } casos[] = {
      {"", "1=1"},
      {"   ", "1=1"},
      {"IINDICE_ITEM > 0", "IINDICE_ITEM > 0"},
  };
  for (const auto& c : casos) {
    // The whole text is compared, carriage returns and spaces included, so a change to the layout
    // of the query fails here even when its meaning stays the same.
    EXPECT_EQ(TEnumToTabela<TTipoLogradouro>::MontarConsultaTabelaFixa(c.filtro),
              "SELECT * \r\n  FROM TTABELAS_FIXAS \r\n WHERE TTABELA = 'TTipoLogradouro'\r\n   AND " +
                  std::string(c.condicao) + " \r\n ORDER BY IINDICE_ITEM");
  }
}

// Text is matched whatever its case, but the way back gives the identifier with one fixed
// spelling: "tdpedidovenda" finds tdPedidoVenda, and tdNenhum is written "tdNenhum".
TEST(FixedTablesTest, IdentifiersConvertIgnoringCase) {
  EXPECT_EQ(Origem::StrToEnum("TDPEDIDOVENDA"), tdPedidoVenda);
  EXPECT_EQ(Origem::StrToEnum("tdpedidovenda"), tdPedidoVenda);
  EXPECT_EQ(Origem::StrToEnum("tdTaxaSeguroMotorista"), tdTaxaSeguroMotorista);
  EXPECT_EQ(Origem::EnumToStr(tdNenhum), "tdNenhum");
  EXPECT_EQ(TEnumToTabela<TBandeirasCartoes>::EnumToStr(bcCabal), "bcCabal");
}

TEST(FixedTablesTest, ConversionErrorsCarryTheSystemsMessages) {
  // Apart from case the match is exact. Empty text does not fall back to the first member, and a
  // leading space is not trimmed away.
  const struct {
    std::string_view texto;
  } desconhecidos[] = {{"tdInexistente"}, {""}, {" tdPedidoVenda"}};
  for (const auto& c : desconhecidos) {
    try {
      Origem::StrToEnum(c.texto);
      ADD_FAILURE() << "accepted \"" << c.texto << "\"";
    } catch (const ConversionError& e) {
      EXPECT_EQ(e.what(),
                "O Parâmetro \"" + std::string(c.texto) + "\" passado não corresponde a um Tipo Enumerado.");
    }
  }
  // Ordinals outside the enumeration are refused on both sides, below 0 and from 38 on. The
  // message of this direction does not name the number, unlike the text direction, which quotes
  // what it was given.
  for (int fora : {-1, 38, 1000}) {
    try {
      Origem::EnumToStr(static_cast<TOrigemDocumento>(fora));
      ADD_FAILURE() << "converted " << fora;
    } catch (const ConversionError& e) {
      EXPECT_STREQ(e.what(), "O Parâmetro passado não corresponde a um inteiro ou a um Tipo Enumerado.");
    }
  }
}

// The type name is the registry's key. A second filler under the same name throws
// std::logic_error, the lookup ignores case, and a name that was not registered gives a null
// pointer, which callers must test for.
TEST(FixedTablesTest, RegistryRefusesATypeNameTwice) {
  RegistroTabelasFixas registro;
  registro.Registrar<TTipoPessoa>(DescricoesTipoPessoa);
  EXPECT_THROW(registro.Registrar<TTipoPessoa>(DescricoesTipoPessoa), std::logic_error);
  ASSERT_NE(registro.Encontrar("ttipopessoa"), nullptr);
  EXPECT_EQ(registro.Encontrar("ttipopessoa")->descricoes.size(), 2u);
  EXPECT_EQ(registro.Encontrar("TTipoLogradouro"), nullptr);
}

// Positions matter because the reload writes in this order. The nine NF-e names fit between index
// 22 and index 32: 23 + 9 = 32, where TTipoPessoa stands. With the 29 enumerations of core they
// make up the 38.
TEST(FixedTablesTest, TheReloadOrderStartsWithOriginsAndEndsWithFuelKinds) {
  const auto ordem = OrdemRecargaTabelasFixas();
  ASSERT_EQ(ordem.size(), 38u);
  EXPECT_EQ(ordem.front(), "TOrigemDocumento");
  EXPECT_EQ(ordem[22], "TTipoEndereco");
  EXPECT_EQ(ordem[23], "TnfeOrigemMercadoria");
  EXPECT_EQ(ordem[32], "TTipoPessoa");
  EXPECT_EQ(ordem.back(), "TTiposCombustiveis");
}

// ---- against the real schema ----

using Linha = std::tuple<std::string, std::string, int, std::string>;  // table, item, ordinal, description

// Core cannot see the NF-e enumerations: one-member stand-ins take their
// names, so that a reload here covers the whole order.
constexpr std::array<std::string_view, 1> kMembroSubstituto{"membroSubstituto"};
constexpr std::array<std::string_view, 1> kDescricaoSubstituta{"Substituto"};
// A name missing from this list makes the reload of RegistroCompleto fail, since the reload wants
// a filler for each name in its order. The row count expected of a full reload follows this
// array's size.
constexpr std::array<std::string_view, 9> kNomesNFe{
    "TnfeOrigemMercadoria", "TnfeCSTIcms", "TnfeCSOSNIcms", "TnfeDeterminacaoBaseIcms", "TnfeDeterminacaoBaseIcmsST",
    "TnfeTipoNFe", "TnfeTipoEmissao", "TnfeFinalidadeNFe", "TnfeCRT"};

// The tests count the rows of the whole table, so each of them relies on finding TTABELAS_FIXAS
// empty when it starts.
class FixedTablesDatabaseTest : public teste::TesteBancoReal {
 protected:
  db::Connection& c() { return conexao(); }

  static RegistroTabelasFixas RegistroCompleto() {
    RegistroTabelasFixas registro;
    RegistrarTabelasFixasSistema(registro);
    for (std::string_view nome : kNomesNFe) registro.Adicionar({{nome, kMembroSubstituto}, kDescricaoSubstituta});
    return registro;
  }

  // CHAVE grows with each insert, so sorting by it gives the rows in the order they were written.
  // The key itself is left out of the tuple; otherwise two reloads with equal content would never
  // compare equal.
  std::vector<Linha> Linhas(std::string_view onde = "1=1") {
    const db::RowSet rs = c().Query(
        "SELECT TTABELA, TITEM_TABELA, IINDICE_ITEM, TDESCRICAO FROM TTABELAS_FIXAS WHERE " + std::string(onde) +
        " ORDER BY CHAVE");
    std::vector<Linha> linhas;
    for (std::size_t i = 0; i < rs.RecordCount(); ++i) {
      linhas.emplace_back(rs.AsText(i, 0), rs.AsText(i, 1), static_cast<int>(rs.AsInteger(i, 2)), rs.AsText(i, 3));
    }
    return linhas;
  }
  std::int64_t Contar() { return c().ScalarInteger("SELECT COUNT(*) FROM TTABELAS_FIXAS"); }
};

// The last argument says whether to empty the table first. The second call passes false, so the
// rows of TStatusConta are still there afterwards.
TEST_F(FixedTablesDatabaseTest, WriterStoresEveryMemberWithItsOrdinalIdentifierAndDescription) {
  TEnumToTabela<TStatusConta>::PopularTabelaTabelasFixas(c(), DescricoesStatusConta, true);
  TEnumToTabela<TBandeirasCartoes>::PopularTabelaTabelasFixas(c(), DescricoesBandeirasCartoes, false);
  // Two members may share a description: ordinals 0 and 1 both read "Aberta". Only the identifier
  // and the ordinal tell such rows apart.
  EXPECT_EQ(Linhas("TTABELA = 'TStatusConta'"), (std::vector<Linha>{
                                                    {"TStatusConta", "scDesconhecido", 0, "Aberta"},
                                                    {"TStatusConta", "scAberta", 1, "Aberta"},
                                                    {"TStatusConta", "scQuitada", 2, "Quitada"},
                                                    {"TStatusConta", "scRenegociada", 3, "Renegociada"},
                                                    {"TStatusConta", "scAgrupaga", 4, "Agrupada"},
                                                }));
  EXPECT_EQ(Linhas("TTABELA = 'TBandeirasCartoes' AND IINDICE_ITEM = 9"),
            (std::vector<Linha>{{"TBandeirasCartoes", "bcCabal", 9, "Cabral"}}));
  // Five rows of TStatusConta plus ten of TBandeirasCartoes, whose ordinals run from 0 to 9.
  EXPECT_EQ(Contar(), 15);
}

TEST_F(FixedTablesDatabaseTest, MemberWithoutDescriptionGetsNoRowAndSurplusTextsAreIgnored) {
  // TTipoFeriado has three members. Position 1 is empty, so ordinal 1 gets no row and "Municipal"
  // keeps ordinal 2 instead of moving up; "Sobra" at position 3 has no member to describe.
  constexpr std::array<std::string_view, 4> descricoes{"Nacional", "", "Municipal", "Sobra"};
  TEnumToTabela<TTipoFeriado>::PopularTabelaTabelasFixas(c(), descricoes, false);
  // A shorter list leaves the members past its end without rows too.
  constexpr std::array<std::string_view, 1> curta{"Manutenção"};
  TEnumToTabela<TTipoManutencaoFrota>::PopularTabelaTabelasFixas(c(), curta, false);
  EXPECT_EQ(Linhas(), (std::vector<Linha>{
                          {"TTipoFeriado", "ttfNacial", 0, "Nacional"},
                          {"TTipoFeriado", "ttfMunicipal", 2, "Municipal"},
                          {"TTipoManutencaoFrota", "tmfManutencao", 0, "Manutenção"},
                      }));
}

// Clearing is not limited to the enumeration being written. The two rows of TTipoPessoa go as
// well, and only the three of TTipoFeriado remain, so in a run of several writers only the first
// may clear.
TEST_F(FixedTablesDatabaseTest, ClearingEmptiesEveryEnumerationFirst) {
  TEnumToTabela<TTipoPessoa>::PopularTabelaTabelasFixas(c(), DescricoesTipoPessoa, false);
  TEnumToTabela<TTipoFeriado>::PopularTabelaTabelasFixas(c(), DescricoesTipoFeriado, true);
  EXPECT_EQ(c().ScalarInteger("SELECT COUNT(DISTINCT TTABELA) FROM TTABELAS_FIXAS"), 1);
  EXPECT_EQ(Contar(), 3);
}

TEST_F(FixedTablesDatabaseTest, WritingAnEnumerationTwiceWithoutClearingFailsOnTheUniqueIndex) {
  TEnumToTabela<TTipoPessoa>::PopularTabelaTabelasFixas(c(), DescricoesTipoPessoa, false);
  try {
    TEnumToTabela<TTipoPessoa>::PopularTabelaTabelasFixas(c(), DescricoesTipoPessoa, false);
    ADD_FAILURE() << "duplicate rows accepted";
  } catch (const db::DatabaseError& e) {
    // The error text must name the index, which shows that the unique index refused the row and
    // not some other failure.
    EXPECT_NE(std::string(e.what()).find("ITABELAS_FIXAS_LK"), std::string::npos) << e.what();
  }
  // The two rows of the first write survive, and the connection can still be queried after the
  // error.
  EXPECT_EQ(Contar(), 2);
}

TEST_F(FixedTablesDatabaseTest, ReloadWritesEveryEnumerationInOrderAndTwiceGivesTheSameRows) {
  const RegistroTabelasFixas registro = RegistroCompleto();
  // If the reload did not clear the table, these rows would collide with its own TTipoPessoa rows
  // on the unique index.
  TEnumToTabela<TTipoPessoa>::PopularTabelaTabelasFixas(c(), DescricoesTipoPessoa, false);  // left from before

  RecarregarTabelasFixas(c(), registro);
  const std::vector<Linha> primeira = Linhas();
  // The 29 enumerations of core hold 195 members; the stand-ins one each.
  ASSERT_EQ(primeira.size(), 195u + kNomesNFe.size());
  EXPECT_EQ(primeira.front(), (Linha{"TOrigemDocumento", "tdNenhum", 0, "Nenhum"}));
  EXPECT_EQ(primeira.back(), (Linha{"TTiposCombustiveis", "tcBiodiesel", 5, "Biodiesel"}));
  // The highest key of the first reload is kept to tell its rows from those of the second.
  const std::int64_t ultimaChave = c().ScalarInteger("SELECT MAX(CHAVE) FROM TTABELAS_FIXAS");

  RecarregarTabelasFixas(c(), registro);
  EXPECT_EQ(Linhas(), primeira);
  // Equal content alone could mean that the second reload did nothing. Its lowest key lying above
  // the old highest one proves that every row was deleted and written anew.
  EXPECT_GT(c().ScalarInteger("SELECT MIN(CHAVE) FROM TTABELAS_FIXAS"), ultimaChave);
  // A reload that found no open transaction must leave none behind.
  EXPECT_FALSE(c().InTransaction());

  // The list query of an enumeration runs on what the reload wrote.
  const db::RowSet lista = c().Query(TEnumToTabela<TTipoLogradouro>::MontarConsultaTabelaFixa(""));
  ASSERT_EQ(lista.RecordCount(), 5u);
  // The list is sorted by IINDICE_ITEM, so row 4 is the fifth and last member.
  EXPECT_EQ(lista.AsText(4, lista.FieldIndex("TDESCRICAO")), "Praça");
}

TEST_F(FixedTablesDatabaseTest, ReloadWithAMissingFillerWritesNothing) {
  RecarregarTabelasFixas(c(), RegistroCompleto());
  const std::vector<Linha> antes = Linhas();

  RegistroTabelasFixas semNFe;
  RegistrarTabelasFixasSistema(semNFe);
  try {
    RecarregarTabelasFixas(c(), semNFe);
    ADD_FAILURE() << "reload without the NF-e fillers";
  } catch (const std::runtime_error& e) {
    // The message names the first gap in the reload order. This name stands at index 23, behind 23
    // enumerations that do have fillers, so the rows below stay unchanged only if nothing written
    // before the gap is kept.
    EXPECT_STREQ(e.what(), "A tabela fixa TnfeOrigemMercadoria não foi registrada.");
  }
  EXPECT_EQ(Linhas(), antes);
}

TEST_F(FixedTablesDatabaseTest, ReloadFailingPartWayLeavesThePreviousRows) {
  RecarregarTabelasFixas(c(), RegistroCompleto());
  const std::vector<Linha> antes = Linhas();

  // A filler outside the order runs last; its text does not fit the column.
  RegistroTabelasFixas registro = RegistroCompleto();
  static const std::string longa(300, 'x');
  // The array holds views and not copies, so the text must be built first and outlive the registry
  // that uses it. Static storage gives both.
  static const std::array<std::string_view, 1> descricaoLonga{longa};
  registro.Adicionar({{"TExtra", kMembroSubstituto}, descricaoLonga});
  EXPECT_THROW(RecarregarTabelasFixas(c(), registro), db::DatabaseError);

  EXPECT_FALSE(c().InTransaction());
  // By the time the last filler fails, the old rows have been cleared and the whole order written
  // again. Getting the previous rows back means that the clearing was undone along with the
  // inserts.
  EXPECT_EQ(Linhas(), antes);
}

// With a transaction already open the reload neither commits nor ends it. The caller decides, and
// its rollback takes away all the rows the reload wrote.
TEST_F(FixedTablesDatabaseTest, ReloadJoinsTheTransactionOpenOnTheConnection) {
  c().StartTransaction();
  RecarregarTabelasFixas(c(), RegistroCompleto());
  EXPECT_TRUE(c().InTransaction());
  c().Rollback();
  EXPECT_EQ(Contar(), 0);
}

TEST_F(FixedTablesDatabaseTest, TableClassIsRegisteredByName) {
  const ClasseTabela& classe = Tabelas().DefineClasse("TBD_TabelasFixas");
  EXPECT_EQ(classe.NomeTabela(), "TTABELAS_FIXAS");
  EXPECT_NE(classe.MetodoSql("SQLCadastro"), nullptr);
}

}  // namespace
}  // namespace kvt::core

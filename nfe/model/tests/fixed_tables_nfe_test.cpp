// The whole fixed table as the server reloads it: core's enumerations and
// the NF-e model's, in one pass over the real schema.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/fixed_tables/recarga.h"
#include "core/fixed_tables/registro_tabelas_fixas.h"
#include "core/fixed_tables/tabelas_fixas_sistema.h"
#include "nfe/model/codes/documento.h"
#include "nfe/model/codes/impostos.h"
#include "nfe/model/fixed_tables/tabelas_fixas_nfe.h"
#include "testing/banco_real.h"

namespace kvt::nfe {
namespace {

using Linha = std::tuple<std::string, std::string, int, std::string>;  // table, item, ordinal, description

// Each test starts with an empty in-memory registry of its own and fills it from both registration
// functions; nothing reaches the table until the test calls RecarregarTabelasFixas.
class FixedTablesNFeTest : public teste::TesteBancoReal {
 protected:
  // The base set-up runs first. Core's enumerations are registered before the NF-e ones, and both
  // go into the same registry, so a single reload covers them together.
  void SetUp() override {
    TesteBancoReal::SetUp();
    core::RegistrarTabelasFixasSistema(registro_);
    RegistrarTabelasFixasNFe(registro_);
  }
  core::db::Connection& c() { return conexao(); }

  // The condition goes into the SQL as it is, so the caller quotes its own text values. Ordering
  // by CHAVE makes vector comparison depend on the order of writing. CHAVE itself is not part of
  // Linha, so rows with other keys but the same content compare equal.
  std::vector<Linha> Linhas(const std::string& onde = "1=1") {
    const core::db::RowSet rs = c().Query(
        "SELECT TTABELA, TITEM_TABELA, IINDICE_ITEM, TDESCRICAO FROM TTABELAS_FIXAS WHERE " + onde + " ORDER BY CHAVE");
    std::vector<Linha> linhas;
    for (std::size_t i = 0; i < rs.RecordCount(); ++i) {
      linhas.emplace_back(rs.AsText(i, 0), rs.AsText(i, 1), static_cast<int>(rs.AsInteger(i, 2)), rs.AsText(i, 3));
    }
    return linhas;
  }

  core::RegistroTabelasFixas registro_;
};

// Ordering the groups by their smallest CHAVE recovers the order of writing, so a swapped pair of
// enumerations fails even when every count is right.
TEST_F(FixedTablesNFeTest, ReloadWritesOneRowPerMemberOfTheThirtyEightEnumerationsInOrder) {
  core::RecarregarTabelasFixas(c(), registro_);

  // Rows per enumeration, in the order they were written.
  const core::db::RowSet porTabela = c().Query(
      "SELECT TTABELA, COUNT(*), MIN(IINDICE_ITEM), MAX(IINDICE_ITEM) FROM TTABELAS_FIXAS "
      "GROUP BY TTABELA ORDER BY MIN(CHAVE)");
  // This list has to change together with the enumerations: a new member raises one count and the
  // total of 268, and a new enumeration also needs its entry at the right position.
  const struct {
    std::string_view tabela;
    int linhas;
  } esperado[] = {
      {"TOrigemDocumento", 38},        {"TDiasSemana", 8},
      {"TTiposFaltaFauncionario", 2},  {"TTipoComissaoCargo", 10},
      {"TTipoRegistroMarcacao", 4},    {"TTipoValorDestino", 4},
      {"TTipoManutencaoFrota", 3},     {"TSituacaoVeiculoFrota", 7},
      {"TStatusAgendamentoPassageiro", 3}, {"TLogAuditoria", 15},
      {"TTipoFeriado", 3},             {"TTipoEstoque", 3},
      {"TTipoProduto", 12},            {"TTipoOperacao", 3},
      {"TStatusConta", 5},             {"TIntervaloVencimento", 5},
      {"TTiposVencimento", 3},         {"TMarcasImpressorasNF", 3},
      {"TModelosEpsonNF", 2},          {"TTiposDocumentosExames", 3},
      {"TMeses", 13},                  {"TTipoLogradouro", 5},
      {"TTipoEndereco", 7},            {"TnfeOrigemMercadoria", 9},
      {"TnfeCSTIcms", 25},             {"TnfeCSOSNIcms", 11},
      {"TnfeDeterminacaoBaseIcms", 4}, {"TnfeDeterminacaoBaseIcmsST", 6},
      {"TnfeTipoNFe", 2},              {"TnfeTipoEmissao", 9},
      {"TnfeFinalidadeNFe", 4},        {"TnfeCRT", 3},
      {"TTipoPessoa", 2},              {"TTipoCheque", 5},
      {"TStatusCheque", 5},            {"TEstadoCivil", 6},
      {"TBandeirasCartoes", 10},       {"TTiposCombustiveis", 6},
  };
  // Stops the test here on a different number of tables, since the loop indexes esperado by row
  // and an extra table would read past its end.
  ASSERT_EQ(porTabela.RecordCount(), std::size(esperado));
  for (std::size_t i = 0; i < porTabela.RecordCount(); ++i) {
    SCOPED_TRACE(std::string(esperado[i].tabela));
    EXPECT_EQ(porTabela.AsText(i, 0), esperado[i].tabela);
    EXPECT_EQ(porTabela.AsInteger(i, 1), esperado[i].linhas);
    // Ordinals must start at 0 and end at the count minus one: TMeses has 13 rows, so its ordinals
    // reach 12. A row lost from the middle lowers the count but not the maximum, and so shows up
    // as a mismatch.
    EXPECT_EQ(porTabela.AsInteger(i, 2), 0);
    EXPECT_EQ(porTabela.AsInteger(i, 3), esperado[i].linhas - 1);
  }
  // The sum of the 38 counts above.
  EXPECT_EQ(c().ScalarInteger("SELECT COUNT(*) FROM TTABELAS_FIXAS"), 268);
}

// The second reload has to replace the rows and not add to them; appending would give 536.
// Comparing whole rows also catches a change of order or text between the two runs.
TEST_F(FixedTablesNFeTest, ReloadTwiceGivesTheSameRows) {
  core::RecarregarTabelasFixas(c(), registro_);
  const std::vector<Linha> primeira = Linhas();
  core::RecarregarTabelasFixas(c(), registro_);
  EXPECT_EQ(Linhas(), primeira);
  EXPECT_EQ(primeira.size(), 268u);
}

// The cases pick texts that are easily damaged on the way to the database: closing blanks,
// accents, the degree sign and an en dash. The ordinal is the position in the enumeration and not
// the code in the text, so cst80 sits at 11 and cstVazio, whose text starts with 90, at 17.
TEST_F(FixedTablesNFeTest, FiscalDescriptionsArriveExactly) {
  core::RecarregarTabelasFixas(c(), registro_);
  const Linha casos[] = {
      {"TnfeOrigemMercadoria", "oeNacional", 0, "0 - Nacional, exceto as indicadas nos códigos 3, 4, 5 e 8. "},
      {"TnfeCSTIcms", "cst80", 11, "80 - RESPONSABILIDADE DO RECOLHIMENTO DO ICMS ATRIBUÍDO AO TOMADOR OU 3° POR ST"},
      {"TnfeCSTIcms", "cstVazio", 17, "90 - VAZIO"},
      {"TnfeCSOSNIcms", "csosn102", 2, "102 - Tributada pelo Simples Nacional sem permissão de crédito "},
      {"TnfeDeterminacaoBaseIcmsST", "dbisPrecoTabelado", 0, "0 \u2013 Preço tabelado ou máximo sugerido"},
      {"TnfeTipoEmissao", "teOffLine", 8, "Off Line"},
      {"TnfeFinalidadeNFe", "fnDevolucao", 3, "Devolucao"},
      {"TnfeCRT", "crtRegimeNormal", 2, "RegimeNormal"},
  };
  for (const Linha& caso : casos) {
    const std::string onde = "TTABELA = '" + std::get<0>(caso) + "' AND IINDICE_ITEM = " +
                             std::to_string(std::get<2>(caso));
    // Comparing with a vector of one row also fails when the ordinal occurs twice in the table or
    // is absent.
    EXPECT_EQ(Linhas(onde), std::vector<Linha>{caso});
  }
}

// Needs no database, hence TEST and not the fixture. StrToEnum ignores case, EnumToStr gives the
// member's name as declared, and an empty filter still leaves the query limited to its own table.
TEST(FixedTablesNFeConversionTest, NFeEnumerationsConvertThroughTheirOwnInfo) {
  EXPECT_EQ(core::TEnumToTabela<TnfeCSTIcms>::StrToEnum("CSTVAZIO"), cstVazio);
  EXPECT_EQ(core::TEnumToTabela<TnfeCRT>::EnumToStr(crtSimplesExcessoReceita), "crtSimplesExcessoReceita");
  EXPECT_NE(core::TEnumToTabela<TnfeTipoNFe>::MontarConsultaTabelaFixa("").find("WHERE TTABELA = 'TnfeTipoNFe'"),
            std::string::npos);
}

}  // namespace
}  // namespace kvt::nfe

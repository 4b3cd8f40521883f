// The choice lists this area reads from the fixed table.

#include <gtest/gtest.h>

#include "core/tables/sql_nomeado.h"
#include "people/tests/pessoas_teste.h"

namespace kvt::people::testes {
namespace {

using ListasFixasTest = PessoasTeste;

// Seeds the fixed table with rows of two lists and reads each list by its named statement. The
// count of 2 shows that the street kind, stored in the same table, stays out of the tax regime
// list.
TEST_F(ListasFixasTest, TaxRegimesAndStreetKindsAreListedByOrdinal) {
  for (const char* valores :
       {"'TnfeCRT', 'crtRegimeNormal', 2, 'RegimeNormal'", "'TnfeCRT', 'crtSimplesNacional', 0, 'Simples Nacional'",
        "'TTipoLogradouro', 'tlRua', 0, 'Rua'"}) {
    Executar(std::string("INSERT INTO TTABELAS_FIXAS (TTABELA, TITEM_TABELA, IINDICE_ITEM, TDESCRICAO) VALUES (") +
             valores + ")");
  }
  core::TKVTClientDataSet crt = core::ConsultarClasseMetodo(ctx(), "TBD_Empresa.SQLListaCRT");
  ASSERT_EQ(crt.RecordCount(), 2u);
  // Ordinal 2 was inserted first, and its text also sorts first, so neither insertion nor name
  // order would give this row.
  EXPECT_EQ(crt.GetStr("TDESCRICAO"), "Simples Nacional");  // by ordinal
  EXPECT_EQ(core::ConsultarClasseMetodo(ctx(), "TBD_Bairros.SQLTiposLogradouro").GetStr("TITEM_TABELA"), "tlRua");
}

}  // namespace
}  // namespace kvt::people::testes

// Every column the schema names for a state is in the register of state
// columns, whichever area owns its table: a flag of a document finished,
// posted, closed, verified, cancelled, transmitted, signed, denied,
// authorised or effected records what a method did, and a mark set or
// cleared by hand would say it happened when it did not. The columns come
// from the real database's catalogue, every table, so a new such column
// fails here until its area registers it (or it is listed below as a mark
// no method sets, with the reason).

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "app/registro_aplicacao.h"
#include "core/db/catalogue.h"
#include "core/tables/colunas_estado.h"
#include "testing/contexto.h"
#include "testing/esquema_real.h"

namespace kvt::app {
namespace {

class ColunasEstadoEsquemaTest : public teste::DatabaseTest {
 protected:
  teste::TestSchema Schema() const override { return teste::EsquemaReal(); }
  bool WritesData() const override { return false; }
};

// The naming rule: a flag (L...) whose name says a state was reached.
bool NomeDeEstado(std::string_view coluna) {
  if (coluna.empty() || coluna.front() != 'L') return false;
  for (const char* palavra : {"FINALIZAD", "LANCAD", "FECHAD", "CONFERID", "CANCELAD", "TRANSMITID", "ASSINAD",
                              "DENEGAD", "AUTORIZAD", "EFETIVAD", "QUITAD", "ESTORNAD", "ENCERRAD", "BAIXAD"}) {
    if (coluna.find(palavra) != std::string_view::npos) return true;
  }
  return false;
}

// Marks a client sets by hand: no method of the server reaches that state
// or acts on it (the client's own screens write them with the row).
const std::set<std::pair<std::string, std::string>>& MarcasDoCliente() {
  static const std::set<std::pair<std::string, std::string>> marcas = {
      // A package sale's own marks: cancelling or closing a sale moves no
      // money (a posted sale refuses them until its undo).
      {"TVENDAS_PACOTES_VIAGENS", "LCANCELADA"},
      {"TVENDAS_PACOTES_VIAGENS", "LFINALIZADA"},
      {"TVENDAS_PACOTES_VIAGENS", "LVENDA_CANCELADA"},
      // A loose commission authorised by its manager's screen.
      {"TCOMISSOES_AVULSAS", "LAUTORIZADO"},
      // A dispatcher's own cash box, closed and reopened from the client
      // (CaixaAuxiliarPodeSerReaberto only answers whether it may be).
      {"TAUXILIARES_PLANILHA_VIAGEM", "LCAIXA_FECHADO"},
  };
  return marcas;
}

TEST_F(ColunasEstadoEsquemaTest, EveryColumnNamedForAStateIsRegistered) {
  RegistrarAplicacao();
  const auto ctx = teste::ContextoDoPool(pool());
  const auto catalogo = core::db::Catalogue::Read(ctx->Conexao());
  std::set<std::pair<std::string, std::string>> registradas;
  for (const core::ColunaEstado& c : core::ColunasEstado()) registradas.insert({c.tabela, c.coluna});
  std::set<std::string> tabelasEstado;
  for (const core::TabelaEstado& t : core::TabelasEstado()) tabelasEstado.insert(t.tabela);

  int vistas = 0;
  for (const core::db::TableInfo& tabela : catalogo->Tables()) {
    if (tabela.isView) continue;  // a view shows its tables' columns
    for (const core::db::ColumnInfo& coluna : tabela.columns) {
      if (!NomeDeEstado(coluna.name)) continue;
      ++vistas;
      const std::pair<std::string, std::string> chave{tabela.name, coluna.name};
      if (registradas.count(chave) || tabelasEstado.count(tabela.name) || MarcasDoCliente().count(chave)) continue;
      ADD_FAILURE() << tabela.name << "." << coluna.name
                    << " names a state but no area registered it (RegistrarColunasEstado beside its table class)";
    }
  }
  // The rule found the flags every area has (finished orders, posted
  // fleet documents, closed sheets...), and every exception still exists.
  EXPECT_GE(vistas, 20);
  for (const auto& [tabela, coluna] : MarcasDoCliente()) {
    const core::db::TableInfo* t = catalogo->FindTable(tabela);
    EXPECT_TRUE(t && t->FindColumn(coluna)) << tabela << "." << coluna;
  }
}

}  // namespace
}  // namespace kvt::app

// The columns every table class declares, held against the real database:
// the class's table exists and each declared column exists there with the
// same kind, the same size when it is a text, and the key is the table's
// primary key. The classes are those the executable registers, of every area.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/registro_aplicacao.h"
#include "core/db/catalogue.h"
#include "core/tables/base_tabelas_bd.h"
#include "core/tables/registro_tabelas.h"
#include "core/text/format.h"
#include "testing/contexto.h"
#include "testing/esquema_real.h"

namespace kvt::app {
namespace {

using core::DataType;
using core::DescricaoColuna;
using core::Format;
using core::db::ColumnInfo;
using core::db::TableInfo;

class ColunasCatalogoTest : public teste::DatabaseTest {
 protected:
  teste::TestSchema Schema() const override { return teste::EsquemaReal(); }
  bool WritesData() const override { return false; }
};

// What differs between a declared column and the table, or empty.
std::string Divergencia(const TableInfo& tabela, const DescricaoColuna& coluna) {
  const ColumnInfo* real = tabela.FindColumn(coluna.nome);
  if (!real) return "the table has no such column";
  if (real->type != coluna.tipo) {
    return Format("declared %s, the table has %s", core::DataTypeName(coluna.tipo), core::DataTypeName(real->type));
  }
  if (coluna.tipo == DataType::Text && real->size != coluna.tamanho) {
    return Format("declared %d characters, the table has %d", coluna.tamanho, real->size);
  }
  const bool chaveDaTabela = tabela.primaryKey.size() == 1 && tabela.primaryKey[0] == real->name;
  if (coluna.chave != chaveDaTabela) {
    return coluna.chave ? "declared the key, but it is not the table's primary key"
                        : "the table's primary key, but not declared the key";
  }
  return {};
}

TEST_F(ColunasCatalogoTest, EveryDeclaredColumnMatchesTheRealTable) {
  RegistrarAplicacao();
  const auto ctx = teste::ContextoDoPool(pool());
  const auto catalogo = core::db::Catalogue::Read(ctx->Conexao());
  std::vector<std::string> classesComColunas;
  for (const core::ClasseTabela* classe : core::Tabelas().Classes()) {
    const auto objeto = classe->InstanciarClasse(*ctx);
    if (objeto->Colunas().empty()) continue;
    classesComColunas.push_back(classe->Nome());
    const TableInfo* tabela = catalogo->FindTable(objeto->NomeTabela());
    if (!tabela) {
      ADD_FAILURE() << classe->Nome() << ": the database has no table " << objeto->NomeTabela();
      continue;
    }
    for (const DescricaoColuna& coluna : objeto->Colunas()) {
      const std::string divergencia = Divergencia(*tabela, coluna);
      if (!divergencia.empty()) {
        ADD_FAILURE() << classe->Nome() << ", column " << coluna.nome << " of " << tabela->name << ": " << divergencia;
      }
    }
  }
  // The system's classes and the business areas' were looked at.
  for (const char* classe : {"TBD_Usuario", "TBD_ConfiguracoesFrota", "TBD_Empresa", "TBD_Cidades", "TBD_ContaPagar"}) {
    EXPECT_NE(std::find(classesComColunas.begin(), classesComColunas.end(), classe), classesComColunas.end())
        << classe;
  }
}

}  // namespace
}  // namespace kvt::app

/*
 * Checks the per-company settings classes against a real Firebird database. The fixture adds
 * companies for the settings rows to refer to; the tests then write rows with plain SQL or through
 * the typed objects and read them back by the other route, so a wrong column mapping shows up.
 * Objects are opened by company number, either by class name through the registry or by type with
 * AbrirTabela. Named queries go through ConsultarClasseMetodo and ObterInteiroClasseMetodo with a
 * Parametros list. The counts expected of whole tables hold only while each test starts without
 * rows left by another.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/db/database_error.h"
#include "core/system_tables/configuracoes.h"
#include "core/system_tables/configuracoes_frota.h"
#include "core/system_tables/configuracoes_impressoras.h"
#include "core/system_tables/usuario.h"
#include "core/tables/registro_tabelas.h"
#include "core/tables/sql_nomeado.h"
#include "testing/banco_real.h"

namespace kvt::core {
namespace {

class ConfiguracoesTest : public teste::TesteBancoReal {
 protected:
  void SetUp() override {
    // The base set-up comes before the first use of conexao().
    TesteBancoReal::SetUp();
    // The schema's first company stays as it is; the tests use companies 2 to 9.
    primeiraEmpresa_ = static_cast<int>(conexao().ScalarInteger("SELECT MIN(CHAVE) FROM TEMPRESAS"));
    for (int empresa = 2; empresa <= 9; ++empresa) {
      // MATCHING (CHAVE) updates a company that already has this key instead of failing on a
      // duplicate, so the loop works whichever keys the schema brought.
      conexao().Execute("UPDATE OR INSERT INTO TEMPRESAS (CHAVE, TDESCRICAO) VALUES (" + std::to_string(empresa) +
                        ", 'Empresa de teste') MATCHING (CHAVE)");
    }
  }
  // The table name is joined into the text because SQL cannot take an identifier as a parameter;
  // callers pass only names written in this file.
  std::int64_t Contar(const std::string& tabela) { return conexao().ScalarInteger("SELECT COUNT(*) FROM " + tabela); }

  // Key of the company the schema came with, needed to tell whose travel settings row the schema
  // created.
  int primeiraEmpresa_ = 0;
};

// The eight classes that map columns, opened by company key through the registry.
const struct {
  // Name handed to DefineClasse, which finds the class without the test naming its C++ type.
  const char* classe;
  // Table the class should read and write; the tests fill and count it with their own SQL,
  // independently of the class.
  const char* tabela;
} kClassesComCampos[] = {
    {"TBD_ConfiguracoesFinanceiro", "TCONFIGFINANCEIRO"},   {"TBD_ConfiguracoesCadastros", "TCONFIGCADASTROS"},
    {"TBD_ConfiguracoesFuncionarios", "TCONFIGFUNCIONARIOS"}, {"TBD_ConfiguracoesFrota", "TCONFIGFROTA"},
    {"TBD_ConfiguracoesImpressoras", "TCONFIGIMPRESSORAS"}, {"TBD_ConfiguracoesEstoques", "TCONFIGESTOQUE"},
    {"TBD_ConfiguracoesVendas", "TCONFIGVENDAS"},           {"TBD_ConfiguracoesCompras", "TCONFIGCOMPRAS"},
};

// Two rows are planted whose keys differ from their company numbers, so opening by 8 must find the
// row with key 20. A lookup by row key, or one that took the first row, would give another result.
TEST_F(ConfiguracoesTest, EachClassOpensTheCompanysOwnRowOrANewUnsavedOne) {
  for (const auto& c : kClassesComCampos) {
    SCOPED_TRACE(c.classe);
    const std::string tabela = c.tabela;
    // Company 8's row is not the first of the table.
    conexao().Execute("INSERT INTO " + tabela + " (CHAVE, NCHEMPRESA) VALUES (10, 7)");
    conexao().Execute("INSERT INTO " + tabela + " (CHAVE, NCHEMPRESA) VALUES (20, 8)");
    const ClasseTabela& classe = Tabelas().DefineClasse(c.classe);

    // The 8 is a company number, not a CHAVE: the row found has key 20 and the object starts in
    // edit state.
    const std::unique_ptr<TBaseTabelasBD> existente = classe.Criar(ctx(), 8);
    EXPECT_TRUE(existente->Editando());
    // The cast to a reference throws std::bad_cast if the registry made an object that is not a
    // TBaseConfiguracao, which fails the test.
    EXPECT_EQ(dynamic_cast<TBaseConfiguracao&>(*existente).Chave(), 20);
    EXPECT_EQ(dynamic_cast<TBaseConfiguracao&>(*existente).Empresa(), 8);

    {
      // Company 9 has no row, so the object starts in insert state with key 0. The inner block
      // destroys it without Gravar before the rows are counted.
      const std::unique_ptr<TBaseTabelasBD> nova = classe.Criar(ctx(), 9);
      EXPECT_TRUE(nova->Inserindo());
      EXPECT_EQ(dynamic_cast<TBaseConfiguracao&>(*nova).Chave(), 0);
      EXPECT_EQ(dynamic_cast<TBaseConfiguracao&>(*nova).Empresa(), 0);  // empty until the caller sets it
      // The first column of the class's own, whatever its kind.
      const std::string_view terceira = nova->Colunas()[2].nome;
      // A column not yet filled reads as false or as empty text through either getter, without an
      // error for a column of another type.
      EXPECT_FALSE(nova->CDS().GetBln(terceira));
      EXPECT_EQ(nova->CDS().GetStr(terceira), "");
    }
    // Only the planted rows for companies 7 and 8 may remain; a third would mean that opening or
    // destroying the object had saved it.
    EXPECT_EQ(Contar(tabela), 2) << "a discarded new row was written";
  }
}

// Saves through the setters, reads the raw columns with SQL, then reopens and changes the same
// row. The raw read shows which column each property uses and whether zero became NULL, which the
// getters alone could hide.
TEST_F(ConfiguracoesTest, TypedPropertiesSaveAndReloadTheRow) {
  {
    auto fin = AbrirTabela<TBD_ConfiguracoesFinanceiro>(ctx(), 5);
    // Opening by company 5 does not fill the company in a new row, so it must be set before Gravar
    // or the later search by NCHEMPRESA would miss the row.
    fin->SetEmpresa(5);
    fin->SetQuantidadeCasasDecimais(3);
    fin->SetTipoPagamentoChequesEmitidos(0);  // a reference of 0 is NULL
    fin->SetDataCompetenciaMesAnteriorContaPagar(true);
    fin->SetCondicaoPagamentoPadraoDebito(0);  // a plain integer keeps its 0
    ASSERT_TRUE(fin->Gravar());
  }
  const db::RowSet linha = conexao().Query(
      "SELECT NQTDCASASDECIMAIS, NTIPOPAGAMENTOCHEQUESEMITIDOS, LCP_COMPETENCIA_MES_ANTERIOR, "
      "LCR_COMPETENCIA_MES_ANTERIOR, NCHCOND_PAG_PADRAO_PAGAR FROM TCONFIGFINANCEIRO WHERE NCHEMPRESA = 5");
  // Stops the test here if the row is missing, since the checks below read row 0.
  ASSERT_EQ(linha.RecordCount(), 1u);
  EXPECT_EQ(linha.AsInteger(0, 0), 3);
  EXPECT_TRUE(linha.IsNull(0, 1));
  EXPECT_EQ(linha.AsInteger(0, 2), 1);  // flags are 1/0 in SMALLINT columns
  // The receivable flag was never set, so its column stays NULL; the getter still answers false
  // for it further down.
  EXPECT_TRUE(linha.IsNull(0, 3));
  EXPECT_EQ(linha.AsInteger(0, 4), 0);

  // Opened again, the object edits the same row.
  auto fin = AbrirTabela<TBD_ConfiguracoesFinanceiro>(ctx(), 5);
  // The row got its key when it was saved: the test never set one, and a new object reports 0.
  EXPECT_GT(fin->Chave(), 0);
  EXPECT_EQ(fin->QuantidadeCasasDecimais(), 3);
  EXPECT_TRUE(fin->DataCompetenciaMesAnteriorContaPagar());
  EXPECT_FALSE(fin->DataCompetenciaMesAnteriorContaReceber());
  fin->SetDataCompetenciaMesAnteriorContaPagar(false);
  ASSERT_TRUE(fin->Gravar());
  // Still one row after the second Gravar, so it updated the row instead of inserting another for
  // company 5.
  EXPECT_EQ(Contar("TCONFIGFINANCEIRO"), 1);
  // Clearing a flag that was set stores 0, not NULL. The query needs no WHERE because the table
  // holds a single row.
  EXPECT_EQ(conexao().ScalarInteger("SELECT LCP_COMPETENCIA_MES_ANTERIOR FROM TCONFIGFINANCEIRO"), 0);

  // Reals, texts and the fleet's long column list.
  {
    auto func = AbrirTabela<TBD_ConfiguracoesFuncionarios>(ctx(), 5);
    func->SetEmpresa(5);
    func->SetHoraNoturnaEquivalente(52.5);
    func->SetMotivoMarcacaoEntrada("Entrada automática");
    ASSERT_TRUE(func->Gravar());
    auto frota = AbrirTabela<TBD_ConfiguracoesFrota>(ctx(), 5);
    frota->SetEmpresa(5);
    frota->SetPercentualDescontoPadraoViagem(7.5);
    frota->SetInformarUFCidadeViagem(true);
    ASSERT_TRUE(frota->Gravar());
  }
  // Each call opens a fresh object, so these values come from the database and not from the object
  // that saved them.
  EXPECT_DOUBLE_EQ(AbrirTabela<TBD_ConfiguracoesFuncionarios>(ctx(), 5)->HoraNoturnaEquivalente(), 52.5);
  EXPECT_EQ(AbrirTabela<TBD_ConfiguracoesFuncionarios>(ctx(), 5)->MotivoMarcacaoEntrada(), "Entrada automática");
  EXPECT_DOUBLE_EQ(AbrirTabela<TBD_ConfiguracoesFrota>(ctx(), 5)->PercentualDescontoPadraoViagem(), 7.5);
  EXPECT_TRUE(AbrirTabela<TBD_ConfiguracoesFrota>(ctx(), 5)->InformarUFCidadeViagem());
}

// The rows pair key 1 with company 4 and key 2 with company 2, so a filter by CHAVE and one by
// EMPRESA can be told apart by the rows they return.
TEST_F(ConfiguracoesTest, NamedSqlSelectsByCompany) {
  conexao().Execute("INSERT INTO TCONFIGFUNCIONARIOS (CHAVE, NCHEMPRESA, NDIAINICIOPERIODO) VALUES (1, 4, 21)");
  conexao().Execute("INSERT INTO TCONFIGFUNCIONARIOS (CHAVE, NCHEMPRESA, NDIAINICIOPERIODO) VALUES (2, 2, 26)");
  conexao().Execute("INSERT INTO TCONFIGVENDAS (CHAVE, NCHEMPRESA) VALUES (1, 4)");
  conexao().Execute("INSERT INTO TCONFIGVENDAS (CHAVE, NCHEMPRESA) VALUES (2, 2)");
  // Returns how many rows a named query finds; a parameter left out of the list is not set at all,
  // which differs from passing 0.
  const auto linhas = [&](const char* classeMetodo, std::vector<std::pair<const char*, int>> valores) {
    Parametros p;
    for (const auto& [nome, valor] : valores) p.ParamByName(nome).SetInteger(valor);
    return ConsultarClasseMetodo(ctx(), classeMetodo, &p).Linhas().RecordCount();
  };
  // The four classes with their own text filter by company alone.
  const TKVTClientDataSet func = [&] {
    Parametros p;
    p.ParamByName("EMPRESA").SetText("2");  // compared as a number whatever its type
    return ConsultarClasseMetodo(ctx(), "TBD_ConfiguracoesFuncionarios.SQLCadastro", &p);
  }();
  ASSERT_EQ(func.Linhas().RecordCount(), 1u);
  EXPECT_EQ(func.Linhas().AsInteger(0, func.Linhas().FieldIndex("NDIAINICIOPERIODO")), 26);
  // This text ignores CHAVE, and without EMPRESA it does not filter, so both rows come back.
  EXPECT_EQ(linhas("TBD_ConfiguracoesFuncionarios.SQLCadastro", {{"CHAVE", 1}}), 2u);
  // The others use the base text: CHAVE and EMPRESA both filter.
  EXPECT_EQ(linhas("TBD_ConfiguracoesVendas.SQLCadastro", {{"CHAVE", 1}}), 1u);
  // Key 1 belongs to company 4, so asking for company 2 as well leaves nothing.
  EXPECT_EQ(linhas("TBD_ConfiguracoesVendas.SQLCadastro", {{"CHAVE", 1}, {"EMPRESA", 2}}), 0u);
  // The key query of every class, the travel settings included.
  conexao().Execute("INSERT INTO TCONFIGVIAGENS (CHAVE, NCHEMPRESA) VALUES (40, 3)");
  Parametros empresa;
  empresa.ParamByName("EMPRESA").SetInteger(3);
  // The answer is the row's CHAVE, 40, not the company number 3.
  EXPECT_EQ(ObterInteiroClasseMetodo(ctx(), "TBD_ConfiguracoesViagens.SQLObterChaveConfiguracao", &empresa), 40);
  // Company 3 has no sales settings row; the key query then answers 0 instead of failing.
  EXPECT_EQ(ObterInteiroClasseMetodo(ctx(), "TBD_ConfiguracoesVendas.SQLObterChaveConfiguracao", &empresa), 0);
  // The travel object maps nothing and loads nothing.
  EXPECT_FALSE(AbrirTabela<TBD_ConfiguracoesViagens>(ctx(), 3)->Aberto());
}

TEST_F(ConfiguracoesTest, RowsBelongToExistingCompaniesAndGoWithThem) {
  // The schema gave every company it found its travel settings.
  const db::RowSet viagens = conexao().Query(
      "SELECT NCHEMPRESA, LREL_CAIXAS_AGRUPAR_NAO_EXC, TNOME_AGRUPAMENTO_NAO_EXC FROM TCONFIGVIAGENS");
  // SetUp added its companies after the schema was built, and they got no travel row, so just the
  // first company's is there.
  ASSERT_EQ(viagens.RecordCount(), 1u);
  EXPECT_EQ(viagens.AsInteger(0, 0), primeiraEmpresa_);
  EXPECT_EQ(viagens.AsInteger(0, 1), 0);
  EXPECT_EQ(viagens.AsText(0, 2), "");

  // Company 999 does not exist, so the database itself refuses the row.
  EXPECT_THROW(conexao().Execute("INSERT INTO TCONFIGFROTA (NCHEMPRESA) VALUES (999)"), db::DatabaseError);
  for (const auto& c : kClassesComCampos) {
    conexao().Execute(std::string("INSERT INTO ") + c.tabela + " (NCHEMPRESA) VALUES (6)");
  }
  // Deleting the company must remove its rows in all eight tables. Company 6 owned the only rows
  // there, so each whole table must count 0.
  conexao().Execute("DELETE FROM TEMPRESAS WHERE CHAVE = 6");
  for (const auto& c : kClassesComCampos) EXPECT_EQ(Contar(c.tabela), 0) << c.tabela;
}

TEST_F(ConfiguracoesTest, PrinterListsByBrand) {
  // Runs one printer list and returns one of its columns as text, in the order the query gave. A
  // null marca leaves MARCA unset.
  const auto coluna = [&](const char* metodo, const char* marca, std::size_t col) {
    Parametros p;
    if (marca) p.ParamByName("MARCA").SetText(marca);
    const TKVTClientDataSet cds =
        ConsultarClasseMetodo(ctx(), std::string("TBD_ConfiguracoesImpressoras.") + metodo, &p);
    std::vector<std::string> valores;
    for (std::size_t r = 0; r < cds.Linhas().RecordCount(); ++r) valores.push_back(cds.Linhas().AsText(r, col));
    return valores;
  };
  using V = std::vector<std::string>;
  // The codes run 2, 1, 0 because the list is ordered by brand name, not by code.
  EXPECT_EQ(coluna("SQLListaMarcasImpressorasNF", nullptr, 0), (V{"2", "1", "0"}));
  EXPECT_EQ(coluna("SQLListaMarcasImpressorasNF", nullptr, 1), (V{"Bematech", "Epson", "Outras"}));
  EXPECT_EQ(coluna("SQLListaModelosImpressorasNF", "1", 1), (V{"Outros", "TM-T20"}));
  EXPECT_EQ(coluna("SQLListaModelosImpressorasNF", "0", 1), (V{"Outros"}));
  EXPECT_EQ(coluna("SQLListaModelosImpressorasNF", "2", 1), (V{"Outros"}));
  // Speeds are in numeric order; sorted as text, 115200 would come first.
  EXPECT_EQ(coluna("SQLListaVelocidadeImpressorasNF", "1", 0), (V{"9600", "19200", "38400", "57600", "115200"}));
  EXPECT_EQ(coluna("SQLListaVelocidadeImpressorasNF", "0", 0), (V{"0"}));
  // With no brand given, the list is the same as for brand 0.
  EXPECT_EQ(coluna("SQLListaVelocidadeImpressorasNF", nullptr, 0), (V{"0"}));
}

}  // namespace
}  // namespace kvt::core

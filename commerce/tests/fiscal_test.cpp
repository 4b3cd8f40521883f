// The fiscal tables: the code lists the schema seeds from the public CFOP
// and CNAE tables in their stored forms, the lookups clients make on them,
// and TdmServerFiscal's links over HTTP, all or nothing.

#include <gtest/gtest.h>

#include "commerce/tests/comercio_teste.h"

namespace kvt::commerce::testes {
namespace {

using nlohmann::json;

// The helpers prepare rows and count links directly in the database, while the linking itself goes
// through TdmServerFiscal over HTTP, so the tests see what the requests really left behind.
class FiscalTest : public ComercioServidorTeste {
 protected:
  // A fixed-table row the lists join to, when the database lacks it.
  void TabelaFixa(const std::string& tipo, int ordinal, const std::string& descricao) {
    // Looks for the row by table name and ordinal alone. If one exists it is kept with its own
    // description, and descricao goes unused.
    if (Inteiro("SELECT COUNT(*) FROM TTABELAS_FIXAS WHERE TTABELA = '" + tipo +
                "' AND IINDICE_ITEM = " + std::to_string(ordinal)) == 0) {
      Executar("INSERT INTO TTABELAS_FIXAS (TTABELA, TITEM_TABELA, IINDICE_ITEM, TDESCRICAO) VALUES ('" + tipo +
               "', 'x" + std::to_string(ordinal) + "', " + std::to_string(ordinal) + ", '" + descricao + "')");
    }
  }
  // Expects the code as it is stored, "5.102" with its point. MIN settles on one key should the
  // code be stored twice.
  int Cfop(const std::string& codigo) {
    return static_cast<int>(Inteiro("SELECT MIN(CHAVE) FROM TCFOP WHERE TCFOP = '" + codigo + "'"));
  }
  // The entry CST and CSOSN vary because the purchase lookup is tested on them; origin and both
  // exit codes stay 0.
  int Operacao(const std::string& entrada, const std::string& saida, int cstEntrada, int csosnEntrada) {
    return Inserir("TBD_OperacoesFiscais", {{"NCHCFOP_ENTRADA", Cfop(entrada)},
                                            {"NCHCFOP_SAIDA", Cfop(saida)},
                                            {"NORIGEM_MERCADORIA", 0},
                                            {"NCST_ICMS_ENTRADA", cstEntrada},
                                            {"NCST_ICMS_SAIDA", 0},
                                            {"NCSOSN_ENTRADA", csosnEntrada},
                                            {"NCSOSN_SAIDA", 0}});
  }
  // The product travels as the argument and the operation keys as a JSON array in the body, passed
  // as raw text so that malformed bodies can be sent too.
  kvt::teste::RespostaRest VincularOperacoes(int produto, const std::string& corpo) {
    return rest().Chamar("TdmServerFiscal", "UpdateVincularOperacaoFiscalProduto", {std::to_string(produto)}, corpo);
  }
  // Counts link rows, not distinct operations, so an operation linked twice counts as two.
  std::int64_t LinksProduto(int produto) {
    return Inteiro("SELECT COUNT(*) FROM TVINCULO_PRODUTOS_OP_FISCAIS WHERE NCHPRODUTO = " + std::to_string(produto));
  }
};

TEST_F(FiscalTest, TheSeededCodeListsAreWholeAndInTheirStoredForms) {
  // Every record of the shipped files (commerce/fiscal/data/ORIGEM.md).
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TCFOP"), 619);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TCNAE"), 1331);
  // In SIMILAR TO the point stands for itself, so "5.102" fits while "5102" or a code starting
  // with 4 would be counted.
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TCFOP WHERE TCFOP NOT SIMILAR TO '[123567].[0-9]{3}'"), 0);
  EXPECT_EQ(ctx().Conexao().ScalarText("SELECT TDESCRICAO FROM TCFOP WHERE TCFOP = '5.102'"),
            "Venda de mercadoria adquirida ou recebida de terceiros");
  // The longest descriptions are cut at 255 characters, not bytes.
  EXPECT_EQ(Inteiro("SELECT CHAR_LENGTH(TDESCRICAO) FROM TCFOP WHERE TCFOP = '1.931'"), 255);

  // One expected row; servico is the value LSERVICO should hold for the activity's section, noted
  // beside each case.
  struct Cnae {
    const char* codigo;
    const char* descricao;
    int servico;
  };
  const Cnae casos[] = {
      {"4120-4/00-00", "CONSTRUCAO DE EDIFICIOS", 1},  // section F
      {"4711-3/02-00",
       "COMERCIO VAREJISTA DE MERCADORIAS EM GERAL, COM PREDOMINANCIA DE PRODUTOS ALIMENTICIOS - SUPERMERCADOS",
       0},                                                                                         // G
      {"4911-6/00-00", "TRANSPORTE FERROVIARIO DE CARGA", 1},                                      // H
      {"0141-5/01-00", "PRODUCAO DE SEMENTES CERTIFICADAS, EXCETO DE FORRAGEIRAS PARA PASTO", 0},  // A
  };
  for (const Cnae& c : casos) {
    const auto linha = ctx().Conexao().Query(
        "SELECT TDESCRICAO, LSERVICO, NALIQUOTA_ISS, NLOCAL_INCIDENCIA_ISS, NDEDUCAO_ISS FROM TCNAE WHERE TCNAE = '" +
        std::string(c.codigo) + "'");
    // Stops here unless there is exactly one row, since the checks below read row 0.
    ASSERT_EQ(linha.RecordCount(), 1u) << c.codigo;
    EXPECT_EQ(linha.AsText(0, 0), c.descricao);
    EXPECT_EQ(linha.AsInteger(0, 1), c.servico) << c.codigo;
    // The ISS rate is left null, which is different from a rate of zero.
    EXPECT_TRUE(linha.IsNull(0, 2)) << c.codigo;
    EXPECT_EQ(linha.AsInteger(0, 3), 1);
    EXPECT_EQ(linha.AsInteger(0, 4), 1);
  }
  // Both conditions are needed: UPPER leaves an accented capital such as "Ç" unchanged, so the
  // first test alone would let it through.
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TCNAE WHERE TDESCRICAO <> UPPER(TDESCRICAO) OR TDESCRICAO SIMILAR TO "
                    "'%[ÁÀÂÃÉÊÍÓÔÕÚÜÇ]%'"),
            0);
}

TEST_F(FiscalTest, CfopLookupsCompareCodesWithoutThePoint) {
  // A code stored as the supplier import writes it, without its point.
  Inserir("TBD_CFOP", {{"TCFOP", "5102"}, {"TDESCRICAO", "Importado"}});
  // Two rows: the seeded "5.102" and the "5102" inserted above, both reached by the code without
  // its point.
  const auto achados = Linhas("TBD_CFOP.SQLLocalizaCFOP", {{"CFOP", "5102"}});
  ASSERT_EQ(achados.size(), 2u);
  const auto tem = [](const std::vector<nlohmann::ordered_json>& linhas, const std::string& codigo) {
    for (const auto& l : linhas) {
      if (l["TCFOP"] == codigo) return true;
    }
    return false;
  };
  const auto saidas = Linhas("TBD_CFOP.SQLListaCFOP", {{"ENTRADA", 0}});
  EXPECT_TRUE(tem(saidas, "5.101"));
  EXPECT_FALSE(tem(saidas, "1.102"));
  // ENTRADA 1 widens the list instead of switching it: the exit code 5.101 is still there beside
  // the entry code 1.102.
  const auto todas = Linhas("TBD_CFOP.SQLListaCFOP", {{"ENTRADA", 1}});
  EXPECT_TRUE(tem(todas, "5.101"));
  EXPECT_TRUE(tem(todas, "1.102"));
}

TEST_F(FiscalTest, TheModuleLinksCompaniesAndProductsAllOrNothing) {
  const int cnae = static_cast<int>(Inteiro("SELECT CHAVE FROM TCNAE WHERE TCNAE = '4120-4/00-00'"));
  // The same link is sent twice, and both calls succeed and add a row, hence the two linked rows
  // below.
  for (int i = 0; i < 2; ++i) {
    const kvt::teste::RespostaRest r =
        rest().Chamar("TdmServerFiscal", "UpdateVincularCNAEEmpresa", {std::to_string(empresa_), std::to_string(cnae)});
    EXPECT_EQ(r.status, 200) << r.corpo;
    EXPECT_EQ(r.json, json::array({true}));
  }
  const auto vinculadas = Linhas("TBD_VinculoEmpresaCNAES.SQLListaCNAEsVinculadasEmpresa", {{"EMPRESA", empresa_}});
  ASSERT_EQ(vinculadas.size(), 2u);
  EXPECT_EQ(vinculadas[0]["CHAVE_CNAE"], cnae);
  // 1331 seeded activities less the linked one leave 1330; its two link rows take away a single
  // activity.
  EXPECT_EQ(Linhas("TBD_VinculoEmpresaCNAES.SQLListaCNAEsNaoVinculadasEmpresa", {{"EMPRESA", empresa_}}).size(), 1330u);

  TabelaFixa("TnfeOrigemMercadoria", 0, "0 - Nacional");
  TabelaFixa("TnfeCSTIcms", 0, "00 - TRIBUTACAO NORMAL DO ICMS");
  TabelaFixa("TnfeCSTIcms", 9, "60 - ICMS COBRADO ANTERIORMENTE");
  TabelaFixa("TnfeCSOSNIcms", 0, "VAZIO");
  TabelaFixa("TnfeCSOSNIcms", 2, "102 - Sem credito");
  const int produto = NovoProduto("Pneu");
  // The two operations differ in what identifies them on entry: this one has CSOSN 2 with CST 0,
  // the next CST 9 with CSOSN 0.
  const int normal = Operacao("1.102", "5.102", 0, 2);
  const int st = Operacao("1.403", "5.405", 9, 0);
  const std::string corpo = json::array({normal, st}).dump();
  // Two operations sent twice give the four links expected below, as repeated links are kept here
  // too.
  for (int i = 0; i < 2; ++i) {
    const kvt::teste::RespostaRest r = VincularOperacoes(produto, corpo);
    EXPECT_EQ(r.status, 200) << r.corpo;
    EXPECT_EQ(r.json, json::array({true}));
  }
  EXPECT_EQ(LinksProduto(produto), 4);
  // An empty array is accepted and clears nothing; the count after the bad bodies is still 4.
  EXPECT_EQ(VincularOperacoes(produto, "[]").json, json::array({true}));

  // A body that is not an array of operation keys writes none of it.
  for (const std::string& ruim : {json::array({normal, "x"}).dump(), json::array({normal, 1.5}).dump(),
                                  json::array({normal, 999999}).dump(), std::string("{\"a\": 1}")}) {
    // Three of the bodies start with a valid key, so writing key by key without undoing it would
    // show as a fifth link.
    const kvt::teste::RespostaRest r = VincularOperacoes(produto, ruim);
    EXPECT_EQ(r.status, 500) << ruim << ": " << r.corpo;
    EXPECT_FALSE(r.Erro().empty()) << ruim;
  }
  EXPECT_EQ(LinksProduto(produto), 4);

  const auto ligadas = Linhas("TBD_OperacoesFiscais.SQLPesquisa", {{"PRODUTO", produto}});
  // Four links but two rows: the search gives each operation once, however often it is linked.
  EXPECT_EQ(ligadas.size(), 2u);
  // With ADICIONAR the product gets no rows, both operations being linked already.
  EXPECT_EQ(Linhas("TBD_OperacoesFiscais.SQLPesquisa", {{"PRODUTO", produto}, {"ADICIONAR", true}}).size(), 0u);
  // A purchase by CSOSN matches the CSOSN; without one (0), the CST.
  const auto compra = [&](const char* cfop, int csosn, int cst) {
    return Linhas(
        "TBD_VinculoProdutosOperacoesFiscais.SQLLocalizaOperacaoFiscalCompraProduto",
        {{"CFOP", cfop}, {"PRODUTO", produto}, {"CSOSN", csosn}, {"CST_ICMS", cst}, {"ORIGEM_MERCADORIA", 0}});
  };
  // CST 99 fits neither operation, so the match comes from CSOSN 2. Here the duplicate links do
  // show, one operation giving two rows.
  EXPECT_EQ(compra("1102", 2, 99).size(), 2u);
  EXPECT_EQ(compra("1403", 0, 9).size(), 2u);
  // Its CSOSN 0 (none) no longer matches a purchase without CSOSN by itself.
  EXPECT_EQ(compra("1403", 0, 0).size(), 0u);
  // Without a CSOSN the CST decides: 0 is the first operation's entry CST, so its two links are
  // found.
  EXPECT_EQ(compra("1102", 0, 0).size(), 2u);
}

TEST_F(FiscalTest, UnitsAndStateRatesAreFoundAsClientsAskForThem) {
  // This unit has "UN" just as its description, so the two rows expected below show that the
  // lookup compares the description as well as the abbreviation.
  Inserir("TBD_UnidadesMedida", {{"TDESCRICAO", "UN"}, {"TUNIDADE", "PC"}});
  EXPECT_EQ(Linhas("TBD_UnidadesMedida.SQLChaveUnidade", {{"UNIDADE", "UN"}}).size(), 2u);
  const auto lista = Linhas("TBD_UnidadesMedida.SQLListaUnidadesMedida");
  ASSERT_FALSE(lista.empty());
  EXPECT_EQ(lista[0]["DESCRICAO"], "PC (UN)");

  Executar("INSERT INTO TESTADOS (TDESCRICAO, TSIGLA) VALUES ('São Paulo', 'SP')");
  Executar("INSERT INTO TESTADOS (TDESCRICAO, TSIGLA) VALUES ('Bahia', 'BA')");
  // MAX takes the row just inserted even if the state was already registered.
  const int sp = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TESTADOS WHERE TSIGLA = 'SP'"));
  const int ba = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TESTADOS WHERE TSIGLA = 'BA'"));
  const int produto = NovoProduto("Filtro");
  Inserir("TBD_AliquotasEstaduaisProdutos", {{"NCHPRODUTO", produto}, {"NCHESTADO", sp}, {"NALIQUOTA_ICMS", 18.0}});
  Inserir("TBD_AliquotasEstaduaisProdutos", {{"NCHPRODUTO", produto}, {"NCHESTADO", ba}, {"NALIQUOTA_ICMS", 20.5}});
  // A second rate of the product for the same state fails in the database.
  EXPECT_EQ(TentarInserir("TBD_AliquotasEstaduaisProdutos", {{"NCHPRODUTO", produto}, {"NCHESTADO", sp}}).status, 500);
  // ESTADO 0 asks for every state. SP was inserted first but BA comes first, so the order is not
  // that of insertion, and the refused second SP rate left no row.
  const auto todas = Linhas("TBD_AliquotasEstaduaisProdutos.SQLListaAliquotas", {{"PRODUTO", produto}, {"ESTADO", 0}});
  ASSERT_EQ(todas.size(), 2u);
  EXPECT_EQ(todas[0]["UF"], "BA");
  EXPECT_EQ(todas[1]["UF"], "SP");
  EXPECT_EQ(Linhas("TBD_AliquotasEstaduaisProdutos.SQLListaAliquotas", {{"PRODUTO", produto}, {"ESTADO", sp}}).size(),
            1u);
  EXPECT_EQ(Linhas("TBD_AliquotasEstaduaisProdutos.SQLCadastro", {{"PRODUTO", produto}}).size(), 2u);
}

}  // namespace
}  // namespace kvt::commerce::testes

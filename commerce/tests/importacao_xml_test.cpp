// A supplier's NF-e, written by the note writer and signed with the tests'
// company certificate, imported over HTTP into a goods receipt: supplier,
// address (through the local postal-code service), products, operations,
// rates and units found or registered once; the same note refused the
// second time; documents that are broken, unsigned, tampered with,
// DTD-bearing or too large refused with nothing written.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commerce/receiving/importacao_xml_nfe.h"
#include "commerce/tests/nota_fiscal_teste.h"
#include "core/db/row_set.h"
#include "core/text/textos.h"
#include "nfe/services/component/kvt_nfe.h"
#include "people/addresses/consulta_cep.h"
#include "server/http/servidor_http.h"
#include "testing/nfe/escrita_nfe.h"
#include "testing/pki_teste.h"
#include "testing/rest/cliente_rest.h"
#include "testing/rest/servico_cep_local.h"

namespace kvt::commerce::testes {
namespace {

using nlohmann::json;

constexpr const char* kRepetida = "A nota fiscal do XML já foi cadastrada no sistema anteriormente.";
constexpr const char* kIlegivel = "Não foi possível ler o XML. Possívelmente a estrutura do mesmo está errada.";
constexpr const char* kAssinaturaInvalida =
    "A assinatura digital do XML não é válida: o documento não pode ser importado.";

// The note's text as its issuer sends it: written with a pinned clock and
// draw, and signed with the tests' company certificate (the signature
// check looks at the document, not at who the emitter claims to be).
std::string Assinada(const nfe::TNFe& modelo, bool assinar = true) {
  nfe::TKVTNFe componente;
  nfe::TConfiguracoesNFe& c = componente.Configuracoes();
  const teste::PkiTeste& pki = teste::PkiTeste::Obter();
  c.Certificados().SetDadosPFX(pki.empresa.DadosPFX());
  c.Certificados().SetSenha(teste::PkiTeste::kSenhaPFX);
  c.Geral().SetVersaoDF(nfe::ve400);
  c.Geral().SetSalvar(false);
  c.Arquivos().SetSalvar(false);
  nfe::NotaFiscal& nota = componente.NotasFiscais().Add();
  nota.NFe = modelo;
  const nfe::TNFeW pinado = teste::Escritor(nota.NFe);
  nota.Escritor().Agora = pinado.Agora;
  nota.Escritor().Sorteio = pinado.Sorteio;
  const std::string xml = nota.GerarXML();
  return assinar ? componente.SSL().Assinar(xml, "NFe", "infNFe") : xml;
}

class ImportacaoXMLTest : public NotaFiscalTeste {
 protected:
  static constexpr const char* kCNPJEmpresa = "11.444.777/0001-61";  // the notes' recipient, punctuated

  void SetUp() override {
    NotaFiscalTeste::SetUp();
    cepAntes_ = people::ConfiguracaoConsultaCEPAtual();
    people::ConfiguracaoConsultaCEP cep;
    cep.urlBase = cep_.UrlBase();
    people::DefinirConfiguracaoConsultaCEP(cep);
    Executar("UPDATE TEMPRESAS SET TCNPJ = '" + std::string(kCNPJEmpresa) +
             "', NREGIME = 2 WHERE CHAVE = " + std::to_string(empresa_));
    Executar("UPDATE OR INSERT INTO TCONFIGVENDAS (NCHEMPRESA, NCHTABELA_PRECO_PADRAO) VALUES (" +
             std::to_string(empresa_) + ", " + std::to_string(tabela_) + ") MATCHING (NCHEMPRESA)");
    Executar("UPDATE OR INSERT INTO TCONFIGESTOQUE (NCHEMPRESA, NCHSUBESTOQUE_PADRAO) VALUES (" +
             std::to_string(empresa_) + ", " + std::to_string(loja_) + ") MATCHING (NCHEMPRESA)");
  }
  void TearDown() override {
    people::DefinirConfiguracaoConsultaCEP(cepAntes_);
    NotaFiscalTeste::TearDown();
  }

  // A supplier's note of number `numero` with `itens` items ("P1", "P2"...,
  // all "SEM GTIN") to the company.
  static nfe::TNFe NotaFornecedor(int numero, int itens = 2) {
    nfe::TNFe nfe = teste::NotaComItens(itens);
    nfe.Ide.nNF = numero;
    return nfe;
  }

  kvt::teste::RespostaRest Importar(const std::string& xml, int empresa = 0) {
    return rest().Chamar("TdmServerRecebimentoProdutos", "UpdateImportarXML",
                         {std::to_string(empresa == 0 ? empresa_ : empresa), xml});
  }
  kvt::teste::RespostaRest CadastrarProdutos(const std::string& xml) {
    return rest().Chamar("TdmServerRecebimentoProdutos", "UpdateCadastrarProdutosXML", {std::to_string(empresa_), xml});
  }
  int Recebimento(const kvt::teste::RespostaRest& r) {
    EXPECT_EQ(r.status, 200) << r.corpo;
    return r.status == 200 ? r.json[0].get<int>() : 0;
  }

  // What an import may write, row counts of each table.
  std::vector<std::int64_t> Escritos() {
    std::vector<std::int64_t> n;
    for (const char* tabela :
         {"TRECEBIMENTO_PRODUTOS", "TITENS_RECEBIMENTO_PRODUTOS", "TENTIDADES", "TRELACOESENTIDADES",
          "TENDERECOS_ENTIDADES", "TPRODUTOS", "TNCM", "TCFOP", "TUNIDADES_MEDIDA", "TOPERACOES_FISCAIS",
          "TVINCULO_PRODUTOS_OP_FISCAIS", "TALIQUOTAS_ESTADUAIS_PRODUTOS", "TCIDADES", "TBAIRROS"}) {
      n.push_back(Inteiro(std::string("SELECT COUNT(*) FROM ") + tabela));
    }
    return n;
  }

  kvt::teste::ServicoCEPLocal cep_;
  people::ConfiguracaoConsultaCEP cepAntes_;
};

// The whole road: the supplier registered with its address, each "SEM
// GTIN" item its own product without a barcode, the NCM, the SP rate, the
// purchase operation and the receipt with its totals; the same note again
// is refused and changes nothing; the supplier's next note finds the
// supplier, its products by its own codes and their operations.
TEST_F(ImportacaoXMLTest, ImportsOnceAndFindsTheSupplierAndItsProductsTheNextTime) {
  const std::string xml = Assinada(NotaFornecedor(123));
  const int r = Recebimento(Importar(xml));
  ASSERT_NE(r, 0);

  const auto cabecalho = Linhas("TBD_RecebimentoProdutos.SQLCadastro", {{"CHAVE", r}});
  ASSERT_EQ(cabecalho.size(), 1u);
  EXPECT_EQ(cabecalho[0]["NNUMERO_NOTA_FISCAL"], 123);
  EXPECT_EQ(cabecalho[0]["NMODELO_NOTA_FISCAL"], 55);
  EXPECT_EQ(cabecalho[0]["NSERIE_NOTA_FISCAL"], 1);
  EXPECT_EQ(cabecalho[0]["TDESCRICAO"], "EMPRESA DE TESTE LTDA");
  EXPECT_DOUBLE_EQ(cabecalho[0]["NVALOR_RECEBIMENTO"].get<double>(), 20.0);
  EXPECT_DOUBLE_EQ(cabecalho[0]["NVALOR_TOTAL"].get<double>(), 20.0);
  EXPECT_NE(cabecalho[0]["LRECEBIMENTO_FINALIZADO"], 1);
  EXPECT_NE(cabecalho[0]["MXML"].get<std::string>().find("<xProd>PRODUTO 2</xProd>"), std::string::npos);

  const int fornecedor = cabecalho[0]["NCHFORNECEDOR"].get<int>();
  const core::db::RowSet pessoa = ctx().Conexao().Query(
      "SELECT TCPF_CNPJ, NTIPOPESSOA, TRG_IE, TTELEFONE FROM TENTIDADES WHERE CHAVE = " + std::to_string(fornecedor));
  ASSERT_EQ(pessoa.RecordCount(), 1u);
  EXPECT_EQ(pessoa.AsText(0, 0), "11.222.333/0001-81");
  EXPECT_EQ(pessoa.AsInteger(0, 1), 1);
  EXPECT_EQ(pessoa.AsText(0, 2), "111222333444");
  EXPECT_EQ(pessoa.AsText(0, 3), "1133334444");
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TRELACOESENTIDADES WHERE NTIPOENTIDADE = 1 AND NCHENTIDADE = " +
                    std::to_string(fornecedor)),
            1);
  // The postal code 01001-000 keeps its leading zero; the place names come
  // from the postal-code service.
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TENDERECOS_ENTIDADES WHERE NCHENTIDADE = " + std::to_string(fornecedor) +
                    " AND TCEP = '01001000' AND TLOGRADOURO = 'DAS FLORES' AND NTIPO_LOGRADOURO = 0"
                    " AND NTIPO_ENDERECO = 2 AND TENDERECO_MAPA = 'Rua DAS FLORES, 100, Sé, São Paulo, SP, Brasil'"
                    " AND NCHBAIRRO IS NOT NULL AND NCHCIDADE IS NOT NULL"),
            1);

  // Two "SEM GTIN" items: two products, neither with that text as barcode.
  const auto itens = Linhas("TBD_ItensRecebimentoProdutos.SQLListaItensRecebimento", {{"RECEBIMENTO", r}});
  ASSERT_EQ(itens.size(), 2u);
  const int p1 = itens[0]["NCHPRODUTO"].get<int>();
  const int p2 = itens[1]["NCHPRODUTO"].get<int>();
  EXPECT_NE(p1, p2);
  EXPECT_EQ(itens[0]["TCODIGO_PRODUTO"], "P1");
  EXPECT_EQ(itens[0]["NCHSUBESTOQUE"], loja_);
  EXPECT_EQ(itens[0]["NCHUNIDADE_MEDIDA"], unidade_);
  EXPECT_DOUBLE_EQ(itens[0]["NQUANTIDADE"].get<double>(), 2.0);
  EXPECT_DOUBLE_EQ(itens[0]["NVALOR_UNITARIO"].get<double>(), 5.0);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TPRODUTOS WHERE TCODIGO_BARRAS = 'SEM GTIN'"), 0);
  const std::string produtos = std::to_string(p1) + ", " + std::to_string(p2);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TPRODUTOS P JOIN TNCM N ON N.CHAVE = P.NCHNCM WHERE N.TNCM = '61091000'"
                    " AND P.CHAVE IN (" +
                    produtos + ")"),
            2);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TALIQUOTAS_ESTADUAIS_PRODUTOS A JOIN TESTADOS E ON E.CHAVE = A.NCHESTADO"
                    " WHERE E.TSIGLA = 'SP' AND A.NALIQUOTA_ICMS = 18 AND A.NCHPRODUTO IN (" +
                    produtos + ")"),
            2);
  // Normal regime: bought under 1.102 with CST 00, sold again under 5.102.
  const std::string operacoes =
      "SELECT COUNT(*) FROM TVINCULO_PRODUTOS_OP_FISCAIS V JOIN TOPERACOES_FISCAIS O ON O.CHAVE = V.NCHOPERACAO_FISCAL"
      "  JOIN TCFOP E ON E.CHAVE = O.NCHCFOP_ENTRADA JOIN TCFOP S ON S.CHAVE = O.NCHCFOP_SAIDA"
      " WHERE REPLACE(E.TCFOP, '.', '') = '1102' AND REPLACE(S.TCFOP, '.', '') = '5102' AND O.NCST_ICMS_ENTRADA = 0"
      "   AND O.NCST_ICMS_SAIDA = 0 AND V.NCHPRODUTO IN (" +
      produtos + ")";
  EXPECT_EQ(Inteiro(operacoes), 2);

  // The same note again: refused, nothing written.
  std::vector<std::int64_t> antes = Escritos();
  for (int vez = 0; vez < 2; ++vez) {
    const kvt::teste::RespostaRest repetida = Importar(xml);
    EXPECT_EQ(repetida.status, 500);
    EXPECT_EQ(repetida.Erro(), kRepetida);
  }
  EXPECT_EQ(Escritos(), antes);
  // The database itself holds one receipt per supplier note, whoever writes.
  const kvt::teste::RespostaRest manual = TentarInserir("TBD_RecebimentoProdutos", {{"NCHFORNECEDOR", fornecedor},
                                                                                    {"NNUMERO_NOTA_FISCAL", 123},
                                                                                    {"NMODELO_NOTA_FISCAL", 55},
                                                                                    {"NSERIE_NOTA_FISCAL", 1}});
  EXPECT_EQ(manual.status, 500) << manual.corpo;
  EXPECT_EQ(Escritos(), antes);

  // The next note of the supplier: the same supplier, products and links.
  const int r2 = Recebimento(Importar(Assinada(NotaFornecedor(124))));
  const auto itens2 = Linhas("TBD_ItensRecebimentoProdutos.SQLListaItensRecebimento", {{"RECEBIMENTO", r2}});
  ASSERT_EQ(itens2.size(), 2u);
  EXPECT_EQ(itens2[0]["NCHPRODUTO"], p1);
  EXPECT_EQ(itens2[1]["NCHPRODUTO"], p2);
  EXPECT_EQ(Linhas("TBD_RecebimentoProdutos.SQLCadastro", {{"CHAVE", r2}})[0]["NCHFORNECEDOR"], fornecedor);
  EXPECT_EQ(Inteiro(operacoes), 2);
  const std::vector<std::int64_t> depois = Escritos();
  // Only a receipt and its two items are new.
  antes[0] += 1;
  antes[1] += 2;
  EXPECT_EQ(depois, antes);
}

// A supplier's document larger than any request head is far past what a
// path carries: it travels as the body, the XML itself or a JSON array of
// its one text; the path form stays for the small ones.
TEST_F(ImportacaoXMLTest, ALargeDocumentTravelsAsTheBody) {
  struct Caso {
    const char* nome;
    int numero;
    bool vetor;
  };
  const Caso casos[] = {{"raw XML", 501, false}, {"JSON array", 502, true}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // A hundred items, each with the layout's longest additional text.
    nfe::TNFe nota = NotaFornecedor(c.numero, 100);
    for (auto& item : nota.Det) item.infAdProd = std::string(500, 'x');
    const std::string xml = Assinada(nota);
    ASSERT_GT(xml.size(), server::http::kLimiteCabecalhos);
    const std::string corpo = c.vetor ? nlohmann::json::array({xml}).dump() : xml;
    const kvt::teste::RespostaRest produtos = rest().Chamar(
        "TdmServerRecebimentoProdutos", "UpdateCadastrarProdutosXML", {std::to_string(empresa_)}, corpo);
    EXPECT_EQ(produtos.status, 200) << produtos.corpo;
    const int r = Recebimento(
        rest().Chamar("TdmServerRecebimentoProdutos", "UpdateImportarXML", {std::to_string(empresa_)}, corpo));
    ASSERT_NE(r, 0);
    EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TITENS_RECEBIMENTO_PRODUTOS WHERE NCHRECEBIMENTO_PRODUTOS = " +
                      std::to_string(r)),
              100);
  }
  const std::vector<std::int64_t> antes = Escritos();
  const kvt::teste::RespostaRest dois =
      rest().Chamar("TdmServerRecebimentoProdutos", "UpdateImportarXML", {std::to_string(empresa_)},
                    nlohmann::json::array({"<a/>", "<b/>"}).dump());
  EXPECT_EQ(dois.status, 500) << dois.corpo;
  EXPECT_EQ(dois.Erro(), "O XML da nota fiscal deve vir como texto ou num vetor JSON de um único texto.");
  EXPECT_EQ(Escritos(), antes);
}

// Another supplier using the same code "P1" delivers another product; a
// supplier identified by CPF is a natural person with the CPF mask.
TEST_F(ImportacaoXMLTest, ACodeNamesAProductOnlyForItsOwnSupplier) {
  const int r1 = Recebimento(Importar(Assinada(NotaFornecedor(10, 1))));
  nfe::TNFe outra = NotaFornecedor(10, 1);
  outra.Emit.CNPJCPF = "12345678909";
  outra.Emit.xNome = "JOSE DA SILVA";
  const int r2 = Recebimento(Importar(Assinada(outra)));
  ASSERT_NE(r1, 0);
  ASSERT_NE(r2, 0);
  const auto item = [&](int r) {
    return Linhas("TBD_ItensRecebimentoProdutos.SQLListaItensRecebimento", {{"RECEBIMENTO", r}})[0];
  };
  EXPECT_EQ(item(r1)["TCODIGO_PRODUTO"], "P1");
  EXPECT_EQ(item(r2)["TCODIGO_PRODUTO"], "P1");
  EXPECT_NE(item(r1)["NCHPRODUTO"], item(r2)["NCHPRODUTO"]);
  const int pessoa = Linhas("TBD_RecebimentoProdutos.SQLCadastro", {{"CHAVE", r2}})[0]["NCHFORNECEDOR"].get<int>();
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TENTIDADES WHERE CHAVE = " + std::to_string(pessoa) +
                    " AND TCPF_CNPJ = '123.456.789-09' AND NTIPOPESSOA = 0 AND TDESCRICAO = 'JOSE DA SILVA'"),
            1);
  // The same number from the CPF supplier is its own note; again, refused.
  EXPECT_EQ(Importar(Assinada(outra)).Erro(), kRepetida);
}

// Outside the normal regime (NREGIME 2) the goods are resold under 5.102,
// CSOSN 102 and no CST, whatever the supplier's exit CFOP; in the normal
// regime the supplier's own codes stay.
TEST_F(ImportacaoXMLTest, TheCompanysRegimeDecidesTheResaleOperation) {
  struct Caso {
    int regime;
    const char* cfopSaida;
    int csosnSaida;
    int cstSaida;
  };
  const Caso casos[] = {
      {0, "5102", 2, 17},
      {1, "5102", 2, 17},
      {2, "6102", 0, 0},
  };
  int numero = 500;
  for (const Caso& c : casos) {
    Executar("UPDATE TEMPRESAS SET NREGIME = " + std::to_string(c.regime) +
             " WHERE CHAVE = " + std::to_string(empresa_));
    nfe::TNFe nfe = NotaFornecedor(++numero, 1);
    nfe.Det[0].Prod.cProd = "R" + std::to_string(c.regime);
    nfe.Det[0].Prod.xProd = "PRODUTO DO REGIME " + std::to_string(c.regime);
    nfe.Det[0].Prod.CFOP = "6102";
    const int r = Recebimento(Importar(Assinada(nfe)));
    const int produto =
        Linhas("TBD_ItensRecebimentoProdutos.SQLListaItensRecebimento", {{"RECEBIMENTO", r}})[0]["NCHPRODUTO"]
            .get<int>();
    const std::string sql =
        "SELECT E.TCFOP, S.TCFOP, O.NCSOSN_SAIDA, O.NCST_ICMS_SAIDA, O.NCSOSN_ENTRADA FROM "
        "TVINCULO_PRODUTOS_OP_FISCAIS V"
        "  JOIN TOPERACOES_FISCAIS O ON O.CHAVE = V.NCHOPERACAO_FISCAL"
        "  JOIN TCFOP E ON E.CHAVE = O.NCHCFOP_ENTRADA JOIN TCFOP S ON S.CHAVE = O.NCHCFOP_SAIDA"
        " WHERE V.NCHPRODUTO = " +
        std::to_string(produto);
    const core::db::RowSet linhas = ctx().Conexao().Query(sql);
    ASSERT_EQ(linhas.RecordCount(), 1u) << c.regime;
    // The seeded rows "2.102", "5.102" and "6.102" are found, not doubled.
    EXPECT_EQ(linhas.AsText(0, 0), "2.102") << c.regime;
    EXPECT_EQ(core::SomenteNumeros(linhas.AsText(0, 1), false), c.cfopSaida) << c.regime;
    EXPECT_EQ(linhas.AsInteger(0, 2), c.csosnSaida) << c.regime;
    EXPECT_EQ(linhas.AsInteger(0, 3), c.cstSaida) << c.regime;
    EXPECT_EQ(linhas.AsInteger(0, 4), 0) << c.regime;
  }
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TCFOP WHERE REPLACE(TCFOP, '.', '') IN ('2102', '5102', '6102')"), 3);
}

// Documents refused by either method, each before anything is written.
TEST_F(ImportacaoXMLTest, BadDocumentsAreRefusedWithNothingWritten) {
  const std::string valida = Assinada(NotaFornecedor(900));
  std::string alterada = valida;
  alterada.replace(alterada.find("<xProd>PRODUTO 1</xProd>"), 24, "<xProd>PRODUTO 9</xProd>");
  nfe::TNFe outroDestino = NotaFornecedor(901);
  outroDestino.Dest.CNPJCPF = "99888777000166";
  const std::string dtd = "<?xml version=\"1.0\"?><!DOCTYPE NFe [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>" +
                          valida.substr(valida.find("<NFe"));
  struct Caso {
    const char* nome;
    std::string xml;
    int empresa;       // 0: the company
    std::string erro;  // empty: any error of the reader
    bool ambos;        // also refused by the product registration
  };
  const Caso casos[] = {
      {"not XML", "isto não é um XML", 0, "", true},
      {"no note", "<?xml version=\"1.0\"?><nota><numero>1</numero></nota>", 0, kIlegivel, true},
      {"DTD", dtd, 0, "", true},
      {"unsigned", Assinada(NotaFornecedor(902), false), 0, kAssinaturaInvalida, true},
      {"changed after signing", alterada, 0, kAssinaturaInvalida, true},
      {"another recipient", Assinada(outroDestino), 0,
       "A empresa destinatária da NFe não é a mesma empresa cadastrada no sistema.", false},
      {"unknown company", valida, 999999, "Não foi possível localizar a empresa 999999.", false},
  };
  const std::vector<std::int64_t> antes = Escritos();
  for (const Caso& c : casos) {
    std::vector<kvt::teste::RespostaRest> respostas{Importar(c.xml, c.empresa)};
    if (c.ambos) respostas.push_back(CadastrarProdutos(c.xml));
    for (const kvt::teste::RespostaRest& r : respostas) {
      EXPECT_EQ(r.status, 500) << c.nome << ": " << r.corpo;
      if (!c.erro.empty()) {
        EXPECT_EQ(r.Erro(), c.erro) << c.nome;
      } else {
        EXPECT_FALSE(r.Erro().empty()) << c.nome << ": " << r.corpo;
      }
    }
  }
  // A document larger than a request may carry never reaches the import.
  std::string enorme = valida;
  enorme.insert(enorme.find("</infAdic>") == std::string::npos ? enorme.find("</NFe>") : enorme.find("</infAdic>"),
                std::string(200000, ' '));
  const kvt::teste::RespostaRest grande = Importar(enorme);
  EXPECT_GE(grande.status, 400);
  EXPECT_NE(grande.status, 200);
  EXPECT_EQ(Escritos(), antes);
  // The server still serves, and the untouched note imports.
  EXPECT_NE(Recebimento(Importar(valida)), 0);
}

// Only the products: registered without NCM, supplier or receipt; the
// import then finds the one with a barcode.
TEST_F(ImportacaoXMLTest, ProductRegistrationWritesOnlyTheMissingProducts) {
  const std::int64_t produtos = Inteiro("SELECT COUNT(*) FROM TPRODUTOS");
  nfe::TNFe nfe = NotaFornecedor(50, 2);
  nfe.Det[1].Prod.cEAN = "7891234567895";  // a valid GTIN-13
  nfe.Det[1].Prod.cEANTrib = "7891234567895";
  const std::string xml = Assinada(nfe);
  const kvt::teste::RespostaRest r = CadastrarProdutos(xml);
  ASSERT_EQ(r.status, 200) << r.corpo;
  EXPECT_EQ(r.json, json::array({true}));
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TPRODUTOS"), produtos + 2);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TPRODUTOS WHERE TCODIGO_BARRAS = '7891234567895' AND NCHNCM IS NULL"
                    " AND TDESCRICAO = 'PRODUTO 2'"),
            1);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TRECEBIMENTO_PRODUTOS"), 0);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TENTIDADES WHERE TCPF_CNPJ_NUMEROS = '11222333000181'"), 0);
  // The barcode finds its product again: the import uses it.
  const int rec = Recebimento(Importar(xml));
  const auto itens = Linhas("TBD_ItensRecebimentoProdutos.SQLListaItensRecebimento", {{"RECEBIMENTO", rec}});
  ASSERT_EQ(itens.size(), 2u);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TPRODUTOS WHERE TCODIGO_BARRAS = '7891234567895' AND CHAVE = " +
                    std::to_string(itens[1]["NCHPRODUTO"].get<int>())),
            1);
}

TEST(ImportacaoXMLRegras, EntryCfopAndPostalCode) {
  const std::pair<const char*, const char*> cfops[] = {
      {"5102", "1102"}, {"6102", "2102"}, {"7101", "3101"}, {"5405", "1405"}, {"1102", "1102"}, {"", ""},
  };
  for (const auto& [saida, entrada] : cfops) EXPECT_EQ(CFOPEntrada(saida), entrada) << saida;
  EXPECT_EQ(CEPOitoDigitos(1001000), "01001000");
  EXPECT_EQ(CEPOitoDigitos(69900000), "69900000");
}

}  // namespace
}  // namespace kvt::commerce::testes

// A supplier's NF-e, written by the note writer and signed with the tests'
// company certificate, imported over HTTP into a goods receipt: supplier,
// address (through the local postal-code service), products, operations,
// rates and units found or registered once; the same note refused the
// second time; documents that are broken, unsigned, tampered with,
// DTD-bearing or too large, that hide markup outside the signed note or
// carry anything unsigned in its signature, or whose signer is not the
// emitter under the trusted roots, refused with nothing written.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commerce/receiving/importacao_xml_nfe.h"
#include "commerce/tests/nota_fiscal_teste.h"
#include "core/db/row_set.h"
#include "core/text/textos.h"
#include "nfe/services/component/configuracao_servidor_nfe.h"
#include "nfe/services/component/kvt_nfe.h"
#include "people/addresses/consulta_cep.h"
#include "server/http/servidor_http.h"
#include "testing/nfe/escrita_nfe.h"
#include "testing/pki_teste.h"
#include "testing/rest/cliente_rest.h"
#include "testing/rest/servico_cep_local.h"

namespace kvt::commerce::testes {
namespace {

// `texto` with its first `de` replaced by `para` (a failure when absent).
std::string TrocarNoImportado(std::string texto, const std::string& de, const std::string& para) {
  const std::size_t pos = texto.find(de);
  EXPECT_NE(pos, std::string::npos) << de;
  if (pos != std::string::npos) texto.replace(pos, de.size(), para);
  return texto;
}

using nlohmann::json;

constexpr const char* kRepetida = "A nota fiscal do XML já foi cadastrada no sistema anteriormente.";
constexpr const char* kIlegivel = "Não foi possível ler o XML. Possívelmente a estrutura do mesmo está errada.";
constexpr const char* kAssinaturaInvalida =
    "A assinatura digital do XML não é válida: o documento não pode ser importado.";

// The note's text as its issuer sends it: written with a pinned clock and
// draw, and signed with the supplier's certificate of the tests' PKI (or
// with `certificado`: anyone can sign anything with a certificate of
// their own).
std::string Assinada(const nfe::TNFe& modelo, bool assinar = true, const teste::CertificadoPki* certificado = nullptr) {
  nfe::TKVTNFe componente;
  nfe::TConfiguracoesNFe& c = componente.Configuracoes();
  const teste::PkiTeste& pki = teste::PkiTeste::Obter();
  c.Certificados().SetDadosPFX((certificado != nullptr ? *certificado : pki.fornecedor).DadosPFX());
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
    // Suppliers' signers chain to the tests' authority.
    servidorAntes_ = nfe::ConfiguracaoServidorNFeAtual();
    nfe::ConfiguracaoServidorNFe servidor = servidorAntes_;
    servidor.arquivoCAAssinantes = teste::PkiTeste::Obter().autoridade.string();
    nfe::DefinirConfiguracaoServidorNFe(servidor);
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
    nfe::DefinirConfiguracaoServidorNFe(servidorAntes_);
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

  kvt::teste::RespostaRest Importar(const std::string& xml, int empresa = 0,
                                    kvt::teste::ClienteRest* cliente = nullptr) {
    return (cliente != nullptr ? *cliente : rest()).Chamar("TdmServerRecebimentoProdutos", "UpdateImportarXML",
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
  nfe::ConfiguracaoServidorNFe servidorAntes_;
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
  outra.Emit.CNPJCPF = teste::PkiTeste::kCPFProdutor;
  outra.Emit.xNome = "JOSE DA SILVA";
  const int r2 = Recebimento(Importar(Assinada(outra, true, &teste::PkiTeste::Obter().produtor)));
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
  EXPECT_EQ(Importar(Assinada(outra, true, &teste::PkiTeste::Obter().produtor)).Erro(), kRepetida);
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
        EXPECT_EQ(r.Erro().substr(0, c.erro.size()), c.erro) << c.nome;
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

// A supplier's note is imported only as its issuer signed it: the signer
// names the emitter (its CNPJ, or another establishment of it) under the
// trusted roots, nothing hides outside the signed note or inside its
// signature, and the receipt keeps the verified note serialised from the
// parse. Over HTTP as an ordinary user and as the master.
TEST_F(ImportacaoXMLTest, ASupplierNoteIsImportedOnlyAsSignedByItsIssuer) {
  const teste::PkiTeste& pki = teste::PkiTeste::Obter();
  kvt::teste::ClienteRest comum = UsuarioDeGrupoComum(9089, "compras");
  nfe::TNFe daEmpresa = NotaFornecedor(911);
  daEmpresa.Emit.CNPJCPF = teste::PkiTeste::kCNPJEmpresa;
  const std::string valida = Assinada(NotaFornecedor(910));
  const std::size_t iniNFe = valida.find("<NFe");
  const std::string falsa = TrocarNoImportado(Assinada(NotaFornecedor(910), false), "<xNome>EMPRESA DE TESTE LTDA</xNome>",
                                   "<xNome>EMITENTE FALSO</xNome>");
  const std::string notaFalsa = falsa.substr(falsa.find("<NFe"));
  const std::string objeto =
      "<Object><total><ICMSTot><vNF>3.00</vNF></ICMSTot></total><infAdic>texto livre</infAdic></Object>";
  const std::string assinante = "A NF-e foi assinada pelo certificado de ";
  struct Caso {
    const char* nome;
    std::string xml;
    std::string erro;    // the start of the refusal
    std::string trecho;  // and what else it says
  };
  const std::string outroTitular = "o certificado não é do emitente nem de outro estabelecimento dele";
  const Caso casos[] = {
      {"a self-made certificate", Assinada(NotaFornecedor(912), true, &pki.propria),
       assinante + "CN=QUALQUER UM:99999999000191", ", e não pelo emitente (CNPJ 11.222.333/0001-81): " + outroTitular},
      {"another company's certificate", Assinada(NotaFornecedor(913), true, &pki.empresa),
       assinante + "CN=EMPRESA TESTE:12345678000195", ", e não pelo emitente (CNPJ 11.222.333/0001-81): " + outroTitular},
      {"the emitter's name under an unknown chain", Assinada(daEmpresa, true, &pki.clienteEstranho),
       assinante + "CN=EMPRESA TESTE:12345678000195",
       ", e não pelo emitente (CNPJ 12.345.678/0001-95): o certificado não é de uma autoridade certificadora "
       "confiável"},
      {"a fake note in an instruction inside the real one",
       TrocarNoImportado(valida, "<infNFe", "<?x " + notaFalsa + " ?><infNFe"),
       "O XML traz a instrução de processamento <?x?> dentro do elemento NFe",
       ": o documento não pode ser importado."},
      {"a fake note in CDATA beside the signature",
       TrocarNoImportado(valida, "</Signature>", "</Signature><![CDATA[" + notaFalsa + "]]>"),
       "O elemento NFe traz o texto \"<NFe", "que a assinatura não cobre"},
      {"an Object in the signature", TrocarNoImportado(valida, "</Signature>", objeto + "</Signature>"),
       std::string(kAssinaturaInvalida) + " O elemento Signature da assinatura traz o elemento Object", ""},
  };
  const std::vector<std::int64_t> antes = Escritos();
  for (kvt::teste::ClienteRest* cliente : {&comum, &rest()}) {
    for (const Caso& c : casos) {
      SCOPED_TRACE(std::string(c.nome) + (cliente == &comum ? " (ordinary user)" : " (master)"));
      const kvt::teste::RespostaRest r = Importar(c.xml, 0, cliente);
      EXPECT_EQ(r.status, 500) << r.corpo;
      EXPECT_EQ(r.Erro().rfind(c.erro, 0), 0u) << r.Erro();
      EXPECT_NE(r.Erro().find(c.trecho), std::string::npos) << r.Erro();
    }
  }
  EXPECT_EQ(Escritos(), antes);

  // Signed by the supplier's other establishment (the same 8-digit root),
  // by the ordinary user; the receipt keeps the verified note alone.
  const std::string daFilial = Assinada(NotaFornecedor(914), true, &pki.filialFornecedor);
  const int recebimento = Recebimento(Importar(daFilial, 0, &comum));
  ASSERT_NE(recebimento, 0);
  const std::string guardado = ctx().Conexao().ScalarText("SELECT MXML FROM TRECEBIMENTO_PRODUTOS WHERE CHAVE = " +
                                                         std::to_string(recebimento));
  EXPECT_EQ(guardado.rfind("<NFe", 0), 0u) << guardado;
  EXPECT_NE(guardado.find("<nNF>914</nNF>"), std::string::npos);
  // A byte-order mark and a fake note in a comment before the note: what
  // lies outside the note is dropped, the note imported as signed.
  const int comComentario = Recebimento(
      Importar("\xEF\xBB\xBF" + valida.substr(0, iniNFe) + "<!-- " + notaFalsa + " -->" + valida.substr(iniNFe)));
  ASSERT_NE(comComentario, 0);
  const std::string semComentario = ctx().Conexao().ScalarText(
      "SELECT MXML FROM TRECEBIMENTO_PRODUTOS WHERE CHAVE = " + std::to_string(comComentario));
  EXPECT_EQ(semComentario.find("EMITENTE FALSO"), std::string::npos) << semComentario;
  EXPECT_EQ(semComentario.find("<!--"), std::string::npos);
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

// A supplier's NF-e, written by the note writer and signed with the tests'
// company certificate, imported over HTTP into a goods receipt: supplier,
// address (through the local postal-code service), products, operations,
// rates and units found or registered once; the same note refused the
// second time; documents that are broken, unsigned, tampered with,
// DTD-bearing or too large, that hide markup outside the signed note or
// carry anything unsigned in its signature, or whose signer is not the
// emitter under the trusted roots, refused with nothing written.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "commerce/receiving/fornecedor_nfe.h"
#include "commerce/receiving/importacao_xml_nfe.h"
#include "commerce/tests/emissao_nfe_teste.h"
#include "core/context/fuso_horario_negocio.h"
#include "core/db/row_set.h"
#include "core/text/textos.h"
#include "nfe/services/component/configuracao_servidor_nfe.h"
#include "nfe/services/component/kvt_nfe.h"
#include "people/addresses/consulta_cep.h"
#include "server/http/servidor_http.h"
#include "testing/nfe/escrita_nfe.h"
#include "testing/pki_teste.h"
#include "testing/rest/cliente_rest.h"
#include "testing/rest/corrida_rest.h"
#include "testing/rest/dados_genericos_rest.h"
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

// Suppliers' notes are imported as their suppliers send them: signed,
// authorised by the (local) tax authority, in their nfeProc; the authority
// confirms them to the company, whose certificate asks.
class ImportacaoXMLTest : public EmissaoNFeTeste {
 protected:
  static constexpr const char* kCNPJEmpresa = "11.444.777/0001-61";  // the notes' recipient, punctuated

  void SetUp() override {
    EmissaoNFeTeste::SetUp();
    // Suppliers' signers chain through the published hierarchy (the tests'
    // own root beside it, for the two-level signers).
    servidorAntes_ = nfe::ConfiguracaoServidorNFeAtual();
    DefinirHierarquia(teste::PkiTeste::Obter().hierarquia.publicada.string());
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
    EmissaoNFeTeste::TearDown();
  }

  // The file of "ArquivoCAAssinantesNFe".
  void DefinirHierarquia(const std::string& arquivo) {
    nfe::ConfiguracaoServidorNFe servidor = servidorAntes_;
    servidor.arquivoCAAssinantes = arquivo;
    nfe::DefinirConfiguracaoServidorNFe(servidor);
  }

  // A supplier's note of number `numero` with `itens` items ("P1", "P2"...,
  // all "SEM GTIN") to the company, emitted an hour ago (its signers are
  // valid from yesterday).
  static nfe::TNFe NotaFornecedor(int numero, int itens = 2) {
    nfe::TNFe nfe = teste::NotaComItens(itens);
    nfe.Ide.nNF = numero;
    nfe.Ide.dEmi = core::NoFusoHorarioNegocio(std::chrono::system_clock::now() - std::chrono::hours(1));
    return nfe;
  }

  // The note as its supplier sends it: signed (by `certificado`, else the
  // supplier's certificate of the tests' authority), authorised by the
  // authority, in its nfeProc.
  std::string Recebida(const nfe::TNFe& modelo, const teste::CertificadoPki* certificado = nullptr) {
    // Signed without the component's own checks: a signer may have expired
    // since.
    const std::string assinada =
        certificado != nullptr ? AssinarCom(*certificado, Assinada(modelo, false), "NFe", "infNFe") : Assinada(modelo);
    return ComProtocolo(assinada, autoridade_.Autorizar(assinada.substr(assinada.find("<NFe"))));
  }

  // The nfeProc of the signed note `assinada` with a protocol of its own
  // key, environment (production) and digest written by anyone: status
  // `cStat`.
  static std::string ComProtocoloEscrito(const std::string& assinada, int cStat, const std::string& xMotivo) {
    const std::size_t de = assinada.find("<DigestValue>") + 13;
    const std::string digest = assinada.substr(de, assinada.find("</DigestValue>") - de);
    const std::size_t id = assinada.find("Id=\"NFe") + 7;
    return ComProtocolo(assinada, "<protNFe versao=\"4.00\"><infProt><tpAmb>1</tpAmb><verAplic>SP_NFE</verAplic>"
                                  "<chNFe>" +
                                      assinada.substr(id, 44) +
                                      "</chNFe><dhRecbto>2026-12-15T10:30:00-03:00</dhRecbto>"
                                      "<nProt>135269999999999</nProt><digVal>" +
                                      digest + "</digVal><cStat>" + std::to_string(cStat) + "</cStat><xMotivo>" +
                                      xMotivo + "</xMotivo></infProt></protNFe>");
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

  // A note whose import is refused with a message that starts with `erro`
  // and holds `trecho`.
  struct Recusa {
    const char* nome;
    std::string xml;
    std::string erro;
    std::string trecho;
  };
  // Each refused as the ordinary user `comum` and as the master, with
  // nothing written.
  void ExigirRecusas(const std::vector<Recusa>& casos, kvt::teste::ClienteRest& comum) {
    const std::vector<std::int64_t> antes = Escritos();
    for (kvt::teste::ClienteRest* cliente : {&comum, &rest()}) {
      for (const Recusa& c : casos) {
        SCOPED_TRACE(std::string(c.nome) + (cliente == &comum ? " (ordinary user)" : " (master)"));
        const kvt::teste::RespostaRest r = Importar(c.xml, 0, cliente);
        EXPECT_EQ(r.status, 500) << r.corpo;
        EXPECT_EQ(r.Erro().rfind(c.erro, 0), 0u) << r.Erro();
        EXPECT_NE(r.Erro().find(c.trecho), std::string::npos) << r.Erro();
      }
    }
    EXPECT_EQ(Escritos(), antes);
  }

  // The receipt's mark of the authority's confirmation (-1: none).
  int Confirmada(int recebimento) {
    return static_cast<int>(Inteiro("SELECT COALESCE(LNFE_CONFIRMADA_SEFAZ, -1) FROM TRECEBIMENTO_PRODUTOS WHERE "
                                    "CHAVE = " +
                                    std::to_string(recebimento)));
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
  const std::string xml = Recebida(NotaFornecedor(123));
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
  // from the note itself.
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TENDERECOS_ENTIDADES WHERE NCHENTIDADE = " + std::to_string(fornecedor) +
                    " AND TCEP = '01001000' AND TLOGRADOURO = 'DAS FLORES' AND NTIPO_LOGRADOURO = 0"
                    " AND NTIPO_ENDERECO = 2 AND TENDERECO_MAPA = 'Rua DAS FLORES, 100, CENTRO, SAO PAULO, SP, Brasil'"
                    " AND NCHBAIRRO IS NOT NULL AND NCHCIDADE IS NOT NULL"),
            1);
  // Confirmed by the authority when imported.
  EXPECT_EQ(Confirmada(r), 1);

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
  const int r2 = Recebimento(Importar(Recebida(NotaFornecedor(124))));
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
    const std::string xml = Recebida(nota);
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
  const int r1 = Recebimento(Importar(Recebida(NotaFornecedor(10, 1))));
  nfe::TNFe outra = NotaFornecedor(10, 1);
  outra.Emit.CNPJCPF = teste::PkiTeste::kCPFProdutor;
  outra.Emit.xNome = "JOSE DA SILVA";
  const std::string doProdutor = Recebida(outra, &teste::PkiTeste::Obter().produtor);
  const int r2 = Recebimento(Importar(doProdutor));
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
  EXPECT_EQ(Importar(doProdutor).Erro(), kRepetida);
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
    const int r = Recebimento(Importar(Recebida(nfe)));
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
  const std::string valida = Recebida(NotaFornecedor(900));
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
      {"another recipient", Recebida(outroDestino), 0,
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
  const std::string falsa = TrocarNoImportado(Assinada(NotaFornecedor(910), false), "<xNome>EMPRESA DE TESTE LTDA</xNome>",
                                   "<xNome>EMITENTE FALSO</xNome>");
  const std::string notaFalsa = falsa.substr(falsa.find("<NFe"));
  const std::string objeto =
      "<Object><total><ICMSTot><vNF>3.00</vNF></ICMSTot></total><infAdic>texto livre</infAdic></Object>";
  const std::string assinante = "A NF-e foi assinada pelo certificado de ";
  const std::string outroTitular = "o certificado não é do emitente nem de outro estabelecimento dele";
  const std::vector<Recusa> casos = {
      {"a self-made certificate", Assinada(NotaFornecedor(912), true, &pki.propria),
       assinante + "CN=QUALQUER UM:99999999000191", ", e não pelo emitente (CNPJ 11.222.333/0001-81): " + outroTitular},
      {"another company's certificate", Assinada(NotaFornecedor(913), true, &pki.empresa),
       assinante + "CN=EMPRESA TESTE:12345678000195", ", e não pelo emitente (CNPJ 11.222.333/0001-81): " + outroTitular},
      {"the emitter's name under an unknown chain", Assinada(daEmpresa, true, &pki.clienteEstranho),
       "O certificado de CN=EMPRESA TESTE:12345678000195,O=ICP-Brasil, que assinou a NF-e do emitente (CNPJ "
       "12.345.678/0001-95), não foi aceito: a autoridade certificadora CN=AC ESTRANHA",
       "não está no arquivo de ArquivoCAAssinantesNFe"},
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
  ExigirRecusas(casos, comum);

  // Signed by the supplier's other establishment (the same 8-digit root),
  // by the ordinary user; the receipt keeps the verified note alone.
  const std::string daFilial = Recebida(NotaFornecedor(914), &pki.filialFornecedor);
  const int recebimento = Recebimento(Importar(daFilial, 0, &comum));
  ASSERT_NE(recebimento, 0);
  const std::string guardado = ctx().Conexao().ScalarText("SELECT MXML FROM TRECEBIMENTO_PRODUTOS WHERE CHAVE = " +
                                                         std::to_string(recebimento));
  // The verified note in its nfeProc, with the authority's protocol.
  EXPECT_NE(guardado.find("<nfeProc"), std::string::npos) << guardado;
  EXPECT_NE(guardado.find("<protNFe"), std::string::npos) << guardado;
  EXPECT_NE(guardado.find("<nNF>914</nNF>"), std::string::npos);
  // The untouched note imports, with a byte-order mark and a fake note in
  // a comment before it: what lies outside the note is dropped, the note
  // imported as signed.
  const std::string recebida = Recebida(NotaFornecedor(910));
  const std::size_t raiz = recebida.find("<nfeProc");
  ASSERT_NE(raiz, std::string::npos);
  const int comComentario = Recebimento(
      Importar("\xEF\xBB\xBF" + recebida.substr(0, raiz) + "<!-- " + notaFalsa + " -->" + recebida.substr(raiz)));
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
  const std::string xml = Recebida(nfe);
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

// A real e-CNPJ is issued three levels down and the note carries only the
// signer's certificate: the chain is built from the configured bundle of
// roots and intermediates, at the note's emission, for a signing key, and
// each refusal says in Portuguese what is wrong. Every case over HTTP as
// an ordinary user and as the master; a refusal writes nothing.
TEST_F(ImportacaoXMLTest, TheSignerIsCheckedThroughTheConfiguredHierarchyAtTheEmission) {
  const teste::PkiTeste& pki = teste::PkiTeste::Obter();
  const teste::HierarquiaPki& h = pki.hierarquia;
  kvt::teste::ClienteRest comum = UsuarioDeGrupoComum(9097, "compras");
  const std::string publicada = h.publicada.string();
  const std::string naoAceito =
      "O certificado de CN=FORNECEDOR TESTE:11222333000181,O=ICP-Brasil, que assinou a NF-e do emitente (CNPJ "
      "11.222.333/0001-81), não foi aceito: ";
  // Emitted eighteen months ago, while the expired signer was valid.
  nfe::TNFe antiga = NotaFornecedor(0);
  antiga.Ide.dEmi = antiga.Ide.dEmi - 548;
  struct Caso {
    const char* nome;
    std::string hierarquia;         // the setting's file
    const teste::CertificadoPki* assinante;
    bool antiga;                    // emitted eighteen months ago
    std::string erro;               // empty: imported
    std::string trecho;             // what else the refusal says
  };
  const Caso casos[] = {
      {"a three-level signer with the published hierarchy", publicada, &h.fornecedor, false, "", ""},
      {"a two-level signer (control)", publicada, &pki.fornecedor, false, "", ""},
      {"another establishment of the same 8-digit root (control)", publicada, &h.filialFornecedor, false, "", ""},
      {"a signer expired since, signing while valid", publicada, &h.fornecedorVencido, true, "", ""},
      {"the roots alone", h.raizes.string(), &h.fornecedor, false,
       naoAceito + "a autoridade certificadora CN=AC EMISSORA TESTE RFB G4,O=ICP-Brasil, emissora do certificado "
                   "CN=FORNECEDOR TESTE:11222333000181,O=ICP-Brasil, não está no arquivo de ArquivoCAAssinantesNFe",
       "junte nele as raízes e as autoridades intermediárias da ICP-Brasil"},
      {"a signer expired a year ago", publicada, &h.fornecedorVencido, false,
       naoAceito + "o certificado CN=FORNECEDOR TESTE:11222333000181,O=ICP-Brasil, válido de ",
       "não era válido na emissão da NF-e"},
      {"a certificate made for TLS only", publicada, &h.fornecedorTLS, false,
       naoAceito + "o uso da chave do certificado CN=FORNECEDOR TESTE:11222333000181,O=ICP-Brasil não permite assinar "
                   "documentos",
       ""},
      {"no trust file set", "", &h.fornecedor, false, naoAceito + "não há arquivo de autoridades certificadoras",
       "indique em ArquivoCAAssinantesNFe (seção [NFE] das configurações)"},
      {"a trust file that does not exist", (pki.pasta / "nenhum.pem").string(), &h.fornecedor, false,
       naoAceito + "não há arquivo de autoridades certificadoras", "ArquivoCAAssinantesNFe"},
      {"a trust file without a root", (pki.pasta / "h-emissora.pem").string(), &h.fornecedor, false,
       naoAceito + "o arquivo de ArquivoCAAssinantesNFe (seção [NFE] das configurações) não traz nenhuma raiz", ""},
      {"another company's certificate in the same hierarchy", publicada, &h.outraEmpresa, false,
       "A NF-e foi assinada pelo certificado de CN=OUTRA EMPRESA:99999999000191,O=ICP-Brasil, e não pelo emitente "
       "(CNPJ 11.222.333/0001-81): o certificado não é do emitente nem de outro estabelecimento dele",
       ""},
  };
  int numero = 9700;
  for (kvt::teste::ClienteRest* cliente : {&comum, &rest()}) {
    for (const Caso& c : casos) {
      SCOPED_TRACE(std::string(c.nome) + (cliente == &comum ? " (ordinary user)" : " (master)"));
      DefinirHierarquia(c.hierarquia);
      nfe::TNFe nota = c.antiga ? antiga : NotaFornecedor(0);
      nota.Ide.nNF = ++numero;
      const std::string xml = Recebida(nota, c.assinante);
      const std::vector<std::int64_t> antes = Escritos();
      const kvt::teste::RespostaRest r = Importar(xml, 0, cliente);
      kvt::teste::ExpectSemTextoDoMotor(r);
      if (c.erro.empty()) {
        EXPECT_NE(Recebimento(r), 0);
        continue;
      }
      EXPECT_EQ(r.status, 500) << r.corpo;
      EXPECT_EQ(r.Erro().rfind(c.erro, 0), 0u) << r.Erro();
      EXPECT_NE(r.Erro().find(c.trecho), std::string::npos) << r.Erro();
      EXPECT_EQ(r.Erro().find("unable"), std::string::npos) << r.Erro();
      EXPECT_EQ(Escritos(), antes);
    }
  }
  // A tampered note stays refused whatever its signer (control).
  DefinirHierarquia(publicada);
  nfe::TNFe nota = NotaFornecedor(9799);
  const std::string alterada =
      TrocarNoImportado(Recebida(nota, &h.fornecedor), "<xProd>PRODUTO 1</xProd>", "<xProd>PRODUTO 9</xProd>");
  const std::vector<std::int64_t> antes = Escritos();
  EXPECT_EQ(Importar(alterada, 0, &comum).Erro().rfind(kAssinaturaInvalida, 0), 0u);
  EXPECT_EQ(CadastrarProdutos(alterada).Erro().rfind(kAssinaturaInvalida, 0), 0u);
  EXPECT_EQ(Escritos(), antes);
}

// Only a note the authority authorised is a purchase: one without a
// protocol, with a denial or a cancellation written beside it, or whose
// authorisation the authority does not hold, is refused with nothing
// written. An authority that cannot be asked leaves the receipt marked not
// confirmed, until ConfirmarNFeRecebimento asks again.
TEST_F(ImportacaoXMLTest, OnlyAnAuthorisationTheAuthorityConfirmsImports) {
  kvt::teste::ClienteRest comum = UsuarioDeGrupoComum(9098, "compras");
  const std::string semProtocolo = Assinada(NotaFornecedor(9801));
  const std::string naoAutorizada = "não está autorizada";
  // Authorised, then cancelled at the authority.
  const std::string cancelada = Recebida(NotaFornecedor(9804));
  const std::size_t id = cancelada.find("Id=\"NFe") + 7;
  ASSERT_TRUE(autoridade_.CancelarComInfCanc(cancelada.substr(id, 44)));
  const std::vector<Recusa> casos = {
      {"no protocol", semProtocolo, "O XML da NF-e ", "não traz a autorização da SEFAZ (o protNFe do nfeProc)"},
      {"a denial", ComProtocoloEscrito(Assinada(NotaFornecedor(9802)), 302, "Uso Denegado"), "A NF-e ",
       naoAutorizada + ": o protocolo 135269999999999 traz o status 302 (Uso Denegado)"},
      {"a cancellation", ComProtocoloEscrito(Assinada(NotaFornecedor(9803)), 101, "Cancelamento de NF-e homologado"),
       "A NF-e ", naoAutorizada},
      {"an authorisation the authority never gave",
       ComProtocoloEscrito(Assinada(NotaFornecedor(9805)), 100, "Autorizado o uso da NF-e"),
       "A SEFAZ não confirma a autorização da chave ", "Nada foi gravado."},
      {"an authorisation cancelled since", cancelada, "A SEFAZ não confirma a autorização da chave ", "101"},
  };
  ExigirRecusas(casos, comum);

  // Confirmed at once when the authority answers.
  const std::size_t consultasAntes = autoridade_.PedidosDe("consSitNFe").size();
  const int confirmada = Recebimento(Importar(Recebida(NotaFornecedor(9806)), 0, &comum));
  EXPECT_EQ(Confirmada(confirmada), 1);
  EXPECT_EQ(autoridade_.PedidosDe("consSitNFe").size(), consultasAntes + 1);

  // Without a certificate to ask with, stored marked not confirmed, with
  // the protocol the supplier sent; confirmed later when it can ask.
  const std::string serie = ctx().Conexao().ScalarText("SELECT TNUMERO_SERIE_CERTIFICADO FROM TEMPRESAS WHERE CHAVE = " +
                                                       std::to_string(empresa_));
  Executar("UPDATE TEMPRESAS SET TNUMERO_SERIE_CERTIFICADO = NULL WHERE CHAVE = " + std::to_string(empresa_));
  const int pendente = Recebimento(Importar(Recebida(NotaFornecedor(9807)), 0, &comum));
  EXPECT_EQ(Confirmada(pendente), 0);
  EXPECT_NE(ctx().Conexao()
                .ScalarText("SELECT MXML FROM TRECEBIMENTO_PRODUTOS WHERE CHAVE = " + std::to_string(pendente))
                .find("<protNFe"),
            std::string::npos);
  const auto confirmar = [&](kvt::teste::ClienteRest& cliente, int recebimento) {
    return cliente.Chamar("TdmServerRecebimentoProdutos", "UpdateConfirmarNFeRecebimento",
                          {std::to_string(recebimento)});
  };
  const kvt::teste::RespostaRest ainda = confirmar(comum, pendente);
  EXPECT_EQ(ainda.status, 500) << ainda.corpo;
  EXPECT_EQ(ainda.Erro().rfind("A SEFAZ não pôde confirmar a chave ", 0), 0u) << ainda.Erro();
  EXPECT_EQ(Confirmada(pendente), 0);
  Executar("UPDATE TEMPRESAS SET TNUMERO_SERIE_CERTIFICADO = '" + serie + "' WHERE CHAVE = " + std::to_string(empresa_));
  for (kvt::teste::ClienteRest* cliente : {&comum, &rest()}) {
    const kvt::teste::RespostaRest r = confirmar(*cliente, pendente);
    EXPECT_EQ(r.status, 200) << r.corpo;
    EXPECT_EQ(r.json, json::array({true}));
  }
  EXPECT_EQ(Confirmada(pendente), 1);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TRECEBIMENTO_PRODUTOS WHERE DDHCONFIRMACAO_SEFAZ IS NOT NULL AND CHAVE = " +
                    std::to_string(pendente)),
            1);
  // The mark is the method's: the generic update does not set it.
  const kvt::teste::RespostaRest manual =
      kvt::teste::AtualizarRest(rest(), "TBD_RecebimentoProdutos", confirmada, {{"LNFE_CONFIRMADA_SEFAZ", 0}});
  EXPECT_EQ(manual.status, 500) << manual.corpo;
  EXPECT_EQ(Confirmada(confirmada), 1);
  // A receipt typed by hand has nothing to confirm.
  const kvt::teste::RespostaRest digitado = confirmar(rest(), 999999);
  EXPECT_EQ(digitado.status, 500);
}

// A new supplier is registered from the note's own address; the
// postal-code service only completes what the note lacks, and a service
// that cannot be reached does not stop the import.
TEST_F(ImportacaoXMLTest, ANewSupplierIsRegisteredFromTheNotesOwnAddress) {
  struct Caso {
    const char* nome;
    bool servico;        // the postal-code service answers
    const char* bairro;  // the note's district
    const char* cnpj;    // a new supplier each
    const teste::CertificadoPki* assinante;
    const char* mapa;    // the address as one text
    bool comBairro;      // a district registered
  };
  const teste::PkiTeste& pki = teste::PkiTeste::Obter();
  const Caso casos[] = {
      {"complete, no service", false, "CENTRO", teste::PkiTeste::kCNPJFornecedor, &pki.fornecedor,
       "Rua DAS FLORES, 100, CENTRO, SAO PAULO, SP, Brasil", true},
      {"no district, the service completes it", true, "", teste::PkiTeste::kCNPJFilialFornecedor,
       &pki.filialFornecedor, "Rua DAS FLORES, 100, Sé, SAO PAULO, SP, Brasil", true},
      {"no district and no service", false, "", teste::PkiTeste::kCNPJOutraEmpresa, &pki.outraEmpresa,
       "Rua DAS FLORES, 100, , SAO PAULO, SP, Brasil", false},
  };
  int numero = 9900;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    people::ConfiguracaoConsultaCEP cep;
    // A closed port stands for a service out of reach.
    cep.urlBase = c.servico ? cep_.UrlBase() : "http://127.0.0.1:9/ws/";
    people::DefinirConfiguracaoConsultaCEP(cep);
    nfe::TNFe nota = NotaFornecedor(++numero, 1);
    nota.Emit.CNPJCPF = c.cnpj;
    nota.Emit.EnderEmit.xBairro = c.bairro;
    const int r = Recebimento(Importar(Recebida(nota, c.assinante)));
    ASSERT_NE(r, 0);
    const int fornecedor =
        Linhas("TBD_RecebimentoProdutos.SQLCadastro", {{"CHAVE", r}})[0]["NCHFORNECEDOR"].get<int>();
    const core::db::RowSet endereco = ctx().Conexao().Query(
        "SELECT E.TENDERECO_MAPA, E.TCEP, E.NCHBAIRRO, C.TCODIGOIBGE, S.TSIGLA FROM TENDERECOS_ENTIDADES E"
        " JOIN TCIDADES C ON C.CHAVE = E.NCHCIDADE JOIN TESTADOS S ON S.CHAVE = E.NCHESTADO"
        " WHERE E.NCHENTIDADE = " +
        std::to_string(fornecedor));
    ASSERT_EQ(endereco.RecordCount(), 1u);
    EXPECT_EQ(endereco.AsText(0, 0), c.mapa);
    EXPECT_EQ(endereco.AsText(0, 1), "01001000");
    EXPECT_EQ(!endereco.IsNull(0, 2), c.comBairro);
    EXPECT_EQ(endereco.AsText(0, 4), "SP");
    EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TENTIDADES WHERE CHAVE = " + std::to_string(fornecedor) +
                      " AND TTELEFONE = '1133334444'"),
              1);
  }
  // One city for the note's city code, however its name is written.
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TCIDADES WHERE TCODIGOIBGE = '3550308'"), 1);
}

// Two and eight imports of one note at once (a new supplier, products by
// barcode, by code and by description) make one receipt and each supplier
// and product once; the others answer that the note was imported. Two
// notes of one new supplier at once both import, the supplier once. The
// product registration alone, raced, registers each product once.
TEST_F(ImportacaoXMLTest, OneNoteImportsOnceHoweverManyAtOnce) {
  const auto nota = [](int numero) {
    nfe::TNFe n = NotaFornecedor(numero, 3);
    n.Det[0].Prod.cEAN = "7891234567895";
    n.Det[0].Prod.cEANTrib = "7891234567895";
    n.Det[2].Prod.cProd = "";
    n.Det[2].Prod.xProd = "PRODUTO SEM CODIGO " + std::to_string(numero);
    return n;
  };
  const auto produtos = [&] { return Inteiro("SELECT COUNT(*) FROM TPRODUTOS"); };
  // No receipt, and the supplier not registered yet.
  const auto SemFornecedor = [&] {
    Executar("DELETE FROM TITENS_RECEBIMENTO_PRODUTOS");
    Executar("DELETE FROM TRECEBIMENTO_PRODUTOS");
    const std::string doFornecedor =
        " WHERE NCHENTIDADE IN (SELECT CHAVE FROM TENTIDADES WHERE TCPF_CNPJ_NUMEROS = '11222333000181')";
    Executar("DELETE FROM TENDERECOS_ENTIDADES" + doFornecedor);
    Executar("DELETE FROM TRELACOESENTIDADES" + doFornecedor);
    Executar("DELETE FROM TENTIDADES WHERE TCPF_CNPJ_NUMEROS = '11222333000181'");
  };
  const auto fornecedores = [&] {
    return Inteiro("SELECT COUNT(*) FROM TENTIDADES WHERE TCPF_CNPJ_NUMEROS = '11222333000181'");
  };
  for (const int clientes : {2, 8}) {
    SCOPED_TRACE(std::to_string(clientes) + " clients");
    const int rodadas = 2;
    std::vector<std::string> xmls(rodadas);
    std::vector<std::int64_t> produtosAntes(rodadas);
    kvt::teste::CorridaRest(
        Porta(), kUsuario, kSenha, clientes, rodadas,
        [&](int rodada) {
          // Each round a new supplier: the earlier one is removed.
          SemFornecedor();
          xmls[static_cast<std::size_t>(rodada)] = Recebida(nota(9600 + clientes * 10 + rodada));
          produtosAntes[static_cast<std::size_t>(rodada)] = produtos();
        },
        [&](int, int rodada) {
          return kvt::teste::ChamadaCorrida{"TdmServerRecebimentoProdutos",
                                            "UpdateImportarXML",
                                            {std::to_string(empresa_)},
                                            xmls[static_cast<std::size_t>(rodada)]};
        },
        [&](int rodada, const std::vector<kvt::teste::RespostaRest>& respostas) {
          EXPECT_EQ(kvt::teste::ContarStatus(respostas, 200), 1);
          for (const kvt::teste::RespostaRest& r : respostas) {
            kvt::teste::ExpectSemTextoDoMotor(r);
            if (r.status != 200) {
              EXPECT_EQ(r.Erro(), kRepetida) << r.corpo;
            }
          }
          EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TRECEBIMENTO_PRODUTOS"), 1);
          EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TITENS_RECEBIMENTO_PRODUTOS"), 3);
          EXPECT_EQ(fornecedores(), 1);
          // The barcode's product once ever; the code's and the
          // description's once for this supplier.
          EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TPRODUTOS WHERE TCODIGO_BARRAS = '7891234567895'"), 1);
          EXPECT_LE(produtos() - produtosAntes[static_cast<std::size_t>(rodada)], 3);
          EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TPRODUTOS WHERE TDESCRICAO = 'PRODUTO SEM CODIGO " +
                            std::to_string(9600 + clientes * 10 + rodada) + "'"),
                    1);
        });
  }

  // Two notes of one new supplier at once.
  std::vector<std::string> duas(2);
  kvt::teste::CorridaRest(
      Porta(), kUsuario, kSenha, 2, 1,
      [&](int) {
        SemFornecedor();
        duas[0] = Recebida(nota(9690));
        duas[1] = Recebida(nota(9691));
      },
      [&](int cliente, int) {
        return kvt::teste::ChamadaCorrida{
            "TdmServerRecebimentoProdutos", "UpdateImportarXML", {std::to_string(empresa_)},
            duas[static_cast<std::size_t>(cliente)]};
      },
      [&](int, const std::vector<kvt::teste::RespostaRest>& respostas) {
        EXPECT_EQ(kvt::teste::ContarStatus(respostas, 200), 2);
        EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TRECEBIMENTO_PRODUTOS"), 2);
        EXPECT_EQ(fornecedores(), 1);
        EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TPRODUTOS WHERE TCODIGO_BARRAS = '7891234567895'"), 1);
      });

  // The product registration alone, eight at once: a new barcode once.
  std::string soProdutos;
  kvt::teste::CorridaRest(
      Porta(), kUsuario, kSenha, 8, 1,
      [&](int) {
        nfe::TNFe n = nota(9695);
        n.Det[0].Prod.cEAN = "7894900011517";
        n.Det[0].Prod.cEANTrib = "7894900011517";
        soProdutos = Recebida(n);
      },
      [&](int, int) {
        return kvt::teste::ChamadaCorrida{
            "TdmServerRecebimentoProdutos", "UpdateCadastrarProdutosXML", {std::to_string(empresa_)}, soProdutos};
      },
      [&](int, const std::vector<kvt::teste::RespostaRest>& respostas) {
        EXPECT_EQ(kvt::teste::ContarStatus(respostas, 200), 8);
        EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TPRODUTOS WHERE TCODIGO_BARRAS = '7894900011517'"), 1);
        EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TPRODUTOS WHERE TDESCRICAO = 'PRODUTO SEM CODIGO 9695'"), 1);
      });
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

// The request writers of the tax authorities' messages: every request they
// write is checked against the official schema of its message, and the
// rules each writer adds to the schema (lengths, codes, keys, NSUs) raise
// their alerts while the text is still written.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "nfe/services/messages/cadastro.h"
#include "nfe/services/messages/consulta.h"
#include "nfe/services/messages/destinadas_download_csc.h"
#include "nfe/services/messages/distribuicao.h"
#include "nfe/services/messages/inutilizacao.h"
#include "nfe/services/messages/status_recibo.h"
#include "nfe/services/tests/mensagens_teste.h"
#include "testing/nfe/escrita_nfe.h"
#include "testing/nfe/esquema_nfe.h"

namespace kvt::nfe {
namespace {

using teste_mensagens::Elemento;
using teste_mensagens::TemAlerta;

// The whole-text expectations put this right after the root name and one space and let versao
// follow, so a writer that swaps the two attributes breaks them.
constexpr std::string_view kNsPedido = R"(xmlns="http://www.portalfiscal.inf.br/nfe")";
// Kept with its punctuation: the writers have to reduce it to the 14 digits 11222333000181, which
// is what the expected texts show. Its check digits, 81, are right, so it raises no alert of its
// own.
constexpr std::string_view kCNPJ = "11.222.333/0001-81";
// A key of 44 digits whose last one is the modulo 11 check digit. Weights 2 to 9, repeated from
// the right over the first 43 digits, sum to 441; 441 leaves remainder 1, and a remainder below 2
// gives digit 0. Changing any digit here means working the last one out again.
constexpr std::string_view kChavePedido = "35201211222333000181550010000001231123456780";

// Each writer, filled as a service fills it, writes a request the
// official schema accepts, with no alert.
TEST(MensagensPedidos, EveryRequestIsValidAgainstItsSchema) {
  struct Caso {
    const char* esquema;
    std::string xml;
    // Holds what GerarXML returned, true when the writer raised no alert. It is checked apart from
    // the schema because a writer has rules of its own.
    bool semAlerta;
  };
  std::vector<Caso> casos;

  TConsStatServ status;
  status.tpAmb = taHomologacao;
  status.cUF = 35;
  status.Versao = "4.00";
  // The text is filled in on the next line, not inside these braces: braces are evaluated left to
  // right, so the generator's text would be copied before GerarXML, the last item, had written it.
  // The cases below follow the same two steps.
  casos.push_back({"consStatServ_v4.00.xsd", "", status.GerarXML()});
  casos.back().xml = status.Gerador.ArquivoFormatoXML;

  TConsReciNFe recibo;
  recibo.nRec = "351000000012345";
  recibo.Versao = "4.00";
  casos.push_back({"consReciNFe_v4.00.xsd", "", recibo.GerarXML()});
  casos.back().xml = recibo.Gerador.ArquivoFormatoXML;

  TConsSitNFe situacao;
  situacao.chNFe = std::string(kChavePedido);
  situacao.Versao = "4.00";
  casos.push_back({"consSitNFe_v4.00.xsd", "", situacao.GerarXML()});
  casos.back().xml = situacao.Gerador.ArquivoFormatoXML;

  TinutNFe inut;
  // The shared helper fills the complete request, signature included, because the voiding schema
  // wants a signed document. Tests that need a breach start from it and change one field.
  teste_mensagens::PreencherInutilizacao(inut);
  casos.push_back({"inutNFe_v4.00.xsd", "", inut.GerarXML()});
  casos.back().xml = inut.Gerador.ArquivoFormatoXML;

  TConsCad cadastro;
  cadastro.UF = "SP";
  // The schema takes digits alone, so a valid result also shows that the dots, slash and dash were
  // removed.
  cadastro.CNPJ = std::string(kCNPJ);
  cadastro.Versao = "2.00";
  casos.push_back({"consCad_v2.00.xsd", "", cadastro.GerarXML()});
  casos.back().xml = cadastro.Gerador.ArquivoFormatoXML;

  TDistDFeInt distribuicao;
  distribuicao.Versao = "1.01";
  distribuicao.cUFAutor = 35;
  distribuicao.CNPJCPF = std::string(kCNPJ);
  distribuicao.ultNSU = "123";
  casos.push_back({"distDFeInt_v1.01.xsd", "", distribuicao.GerarXML()});
  // This writer wraps its request in nfeDadosMsg, which is no part of the distribution schema, so
  // the inner element alone is handed to the check.
  casos.back().xml = Elemento(distribuicao.Gerador.ArquivoFormatoXML, "distDFeInt");

  TDistDFeInt porChave;
  porChave.Versao = "1.01";
  // Eleven digits make the party a CPF, and cUFAutor stays unset, so this case also has the schema
  // accept a request without the author's state.
  porChave.CNPJCPF = "11144477735";
  porChave.chNFe = std::string(kChavePedido);
  casos.push_back({"distDFeInt_v1.01.xsd", "", porChave.GerarXML()});
  casos.back().xml = Elemento(porChave.Gerador.ArquivoFormatoXML, "distDFeInt");

  TConsNFeDest destinadas;
  destinadas.CNPJ = std::string(kCNPJ);
  destinadas.indNFe = inSemManifestacaoSemCiencia;
  destinadas.Versao = "1.01";
  casos.push_back({"consNFeDest_v1.01.xsd", "", destinadas.GerarXML()});
  casos.back().xml = destinadas.Gerador.ArquivoFormatoXML;

  TDownloadNFe download;
  download.CNPJ = std::string(kCNPJ);
  // The same key twice: the writer raises no alert for a repeated key, and the schema accepts it
  // too.
  download.Chaves = {std::string(kChavePedido), std::string(kChavePedido)};
  download.Versao = "1.00";
  casos.push_back({"downloadNFe_v1.00.xsd", "", download.GerarXML()});
  casos.back().xml = download.Gerador.ArquivoFormatoXML;

  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.xml);
    EXPECT_TRUE(caso.semAlerta);
    // Comparing with an empty list, rather than asking whether the list is empty, makes a failure
    // print the schema's complaints.
    EXPECT_EQ(teste::QueixasDoEsquema(caso.esquema, caso.xml), std::vector<std::string>{});
  }
}

// Compares the complete text, so an XML declaration, a line break or a changed order of attributes
// or elements fails here even where the schema would accept it.
TEST(MensagensPedidos, StatusRequestIsOneLineWithoutDeclaration) {
  TConsStatServ status;
  status.tpAmb = taHomologacao;
  // One digit, to show the padding: state 5 has to come out as 05.
  status.cUF = 5;
  status.Versao = "4.00";
  ASSERT_TRUE(status.GerarXML()) << teste::Alertas(status.Gerador.ListaDeAlertas);
  EXPECT_EQ(status.Gerador.ArquivoFormatoXML, "<consStatServ " + std::string(kNsPedido) +
                                                  R"( versao="4.00"><tpAmb>2</tpAmb><cUF>05</cUF>)"
                                                  "<xServ>STATUS</xServ></consStatServ>");
  // A second request from the same writer starts afresh.
  status.cUF = 123;
  // 123 has three digits where the state code holds two. The value is written uncut, and the
  // result turns false.
  EXPECT_FALSE(status.GerarXML());
  EXPECT_NE(status.Gerador.ArquivoFormatoXML.find("<cUF>123</cUF>"), std::string::npos);
  // The first request's state must be gone: GerarXML replaces the generator's text instead of
  // adding to it.
  EXPECT_EQ(status.Gerador.ArquivoFormatoXML.find("<cUF>05</cUF>"), std::string::npos);
  EXPECT_TRUE(TemAlerta(status.Gerador, "FP04", "Tamanho maior que o máximo permitido"));
}

// Bad values still go into the text, each with its alert and a false result.
TEST(MensagensPedidos, BreachesAreAlertedAndStillWritten) {
  struct Caso {
    const char* nome;
    // Runs one breach and points its argument at the generator it used. The writers have different
    // types, so this pointer is how the loop reaches their text and alerts.
    std::function<bool(TGerador*&)> gerar;
    const char* id;
    const char* alerta;
    const char* noTexto;
  };
  // The writers live outside the cases and are captured by reference, so a value set in one case
  // is still there in the next. Some cases rely on that, and reordering them can break the
  // expected texts.
  TConsReciNFe recibo;
  TConsSitNFe situacao;
  TDistDFeInt dist;
  TDownloadNFe download;
  TConsNFeDest destinadas;
  const Caso casos[] = {
      {"empty receipt",
       [&](TGerador*& g) {
         g = &recibo.Gerador;
         return recibo.GerarXML();
       },
       "BP04", "Conteúdo inválido", "<nRec/>"},
      {"letters in the receipt",
       [&](TGerador*& g) {
         g = &recibo.Gerador;
         recibo.nRec = "35100000001234A";
         return recibo.GerarXML();
       },
       "BP04", "Conteúdo inválido", "<nRec>35100000001234A</nRec>"},
      {"43-digit key",
       [&](TGerador*& g) {
         g = &situacao.Gerador;
         // The first 43 digits, so the check digit is the one missing. The short key is still
         // written as it stands.
         situacao.chNFe = std::string(kChavePedido.substr(0, 43));
         return situacao.GerarXML();
       },
       "EP05", "Tamanho menor que o mínimo permitido", "<chNFe>3520121122233300018155001000000123112345678</chNFe>"},
      {"key with a wrong check digit for the distribution",
       [&](TGerador*& g) {
         g = &dist.Gerador;
         // The valid key with its last digit changed from 0 to 1: the length is right, and the
         // check digit alone is wrong.
         dist.chNFe = "35201211222333000181550010000001231123456781";
         return dist.GerarXML();
       },
       "A12", "Chave de NFe inválida", "<chNFe>35201211222333000181550010000001231123456781</chNFe>"},
      {"NSU that is no number",
       [&](TGerador*& g) {
         g = &dist.Gerador;
         // The key of the case before is still set, but an NSU takes precedence, so the query is
         // written as consNSU. A value that is no number is not padded to 15 digits either.
         dist.NSU = "12a";
         return dist.GerarXML();
       },
       "A10", "Conteúdo inválido", "<consNSU><NSU>12a</NSU></consNSU>"},
      {"eleven keys to download",
       [&](TGerador*& g) {
         g = &download.Gerador;
         download.CNPJ = std::string(kCNPJ);
         // Eleven copies, one more than the ten a request may hold.
         download.Chaves.assign(11, std::string(kChavePedido));
         return download.GerarXML();
       },
       "JP06", "Número de ocorrências maior que o máximo permitido - Máximo 10", "<chNFe>"},
      {"no key to download",
       [&](TGerador*& g) {
         g = &download.Gerador;
         // The CNPJ comes from the case before; run alone, this case would not find its expected
         // text.
         download.Chaves.clear();
         return download.GerarXML();
       },
       "JP06", "Número de ocorrências menor que o mínimo permitido - Mínimo 1", "<CNPJ>11222333000181</CNPJ>"},
      {"addressed-notes query with an invalid CNPJ",
       [&](TGerador*& g) {
         g = &destinadas.Gerador;
         // Ends in 82 where the check digits work out to 81. The expected text is the ultNSU,
         // which is not set here and is written as 0.
         destinadas.CNPJ = "11222333000182";
         return destinadas.GerarXML();
       },
       "IP05", "Conteúdo inválido", "<ultNSU>0</ultNSU>"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    TGerador* g = nullptr;
    // Must come before the two checks below: g is null until the case has set it.
    EXPECT_FALSE(caso.gerar(g));
    EXPECT_TRUE(TemAlerta(*g, caso.id, caso.alerta)) << teste::Alertas(g->ListaDeAlertas);
    EXPECT_NE(g->ArquivoFormatoXML.find(caso.noTexto), std::string::npos) << g->ArquivoFormatoXML;
  }
}

TEST(MensagensPedidos, VoidingIdentifierAndItsAlerts) {
  TinutNFe inut;
  teste_mensagens::PreencherInutilizacao(inut);
  inut.xJust = "Falha & erro\r\nde numeracao";
  ASSERT_TRUE(inut.GerarXML()) << teste::Alertas(inut.Gerador.ListaDeAlertas);
  // The identifier is ID followed by state 35, year 24, the CNPJ, model 55, series 001 and the
  // first and last numbers, 10 and 12, each padded to nine digits: 41 digits in all.
  EXPECT_EQ(inut.ID, "ID35241122233300018155001000000010000000012");
  EXPECT_EQ(inut.ano, 24);
  // The file name is the same identifier without its two letters.
  EXPECT_EQ(inut.ObterNomeArquivo(), "35241122233300018155001000000010000000012-ped-inu.xml");
  // The justification is filtered once: the line break becomes ";" and
  // the "&" is escaped once.
  EXPECT_NE(inut.Gerador.ArquivoFormatoXML.find("<xJust>Falha &amp; erro;de numeracao</xJust>"), std::string::npos)
      << inut.Gerador.ArquivoFormatoXML;

  struct Alerta {
    const char* id;
    const char* mensagem;
  };
  struct Caso {
    const char* nome;
    std::function<void(TinutNFe&)> mudar;
    // One change can break several rules: the 11-digit number spoils the identifier built from it,
    // is no valid CNPJ and is shorter than 14 digits, so three alerts are expected.
    std::vector<Alerta> alertas;
  };
  const Caso casos[] = {
      {"CPF-sized number",
       [](TinutNFe& i) { i.CNPJ = "11144477735"; },
       {{"DP04", "ID de inutilização inválido"},
        {"DP09", "Conteúdo inválido"},
        {"DP09", "Tamanho menor que o mínimo permitido"}}},
      {"last before first",
       [](TinutNFe& i) { i.nNFFin = 9; },
       {{"DP13", "O numero final não pode ser menor que o inicial"}}},
      {"short justification",
       [](TinutNFe& i) { i.xJust = "14 caracteres."; },
       {{"CP14", "Tamanho menor que o mínimo permitido"}}},
      {"state 99", [](TinutNFe& i) { i.cUF = 99; }, {{"DP07", "Conteúdo inválido"}}},
      {"model 57", [](TinutNFe& i) { i.modelo = 57; }, {{"DP10", "Conteúdo inválido"}}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // A new request for each case, so the alerts found come from that one change and not from an
    // earlier case.
    TinutNFe outro;
    teste_mensagens::PreencherInutilizacao(outro);
    outro.signature.SetURI("");
    caso.mudar(outro);
    EXPECT_FALSE(outro.GerarXML());
    for (const Alerta& a : caso.alertas) {
      EXPECT_TRUE(TemAlerta(outro.Gerador, a.id, a.mensagem)) << a.mensagem << "\n"
                                                              << teste::Alertas(outro.Gerador.ListaDeAlertas);
    }
    // The closing tag shows that the writer went on to the end after its alert.
    EXPECT_NE(outro.Gerador.ArquivoFormatoXML.find("</inutNFe>"), std::string::npos);
  }
  TinutNFe federal;
  teste_mensagens::PreencherInutilizacao(federal);
  // State code 91 and model 65 are accepted, where 99 and 57 above raise alerts.
  federal.cUF = 91;
  federal.modelo = 65;
  EXPECT_TRUE(federal.GerarXML()) << teste::Alertas(federal.Gerador.ListaDeAlertas);
}

// When all three are filled, the IE goes out and the others are left out. The number of digits,
// not the field, picks the tag: 11 digits in CNPJ are written as CPF, and 12 digits in CPF are
// written as CNPJ with two zeros in front, to make 14.
TEST(MensagensPedidos, RegistryQuerySendsOneIdentifier) {
  struct Caso {
    const char* ie;
    const char* cnpj;
    const char* cpf;
    // Ends with the closing infCons, so an identifier written after the expected one fails the
    // test.
    const char* esperado;
  };
  const Caso casos[] = {
      {"110042490114", "11222333000181", "11144477735", "<IE>110042490114</IE></infCons>"},
      {"", "11.222.333/0001-81", "", "<CNPJ>11222333000181</CNPJ></infCons>"},
      {"", "11144477735", "", "<CPF>11144477735</CPF></infCons>"},
      {"", "", "111444777351", "<CNPJ>00111444777351</CNPJ></infCons>"},
      {"", "", "", "<UF>SP</UF></infCons>"},
  };
  for (const Caso& caso : casos) {
    TConsCad cad;
    cad.UF = "SP";
    cad.IE = caso.ie;
    cad.CNPJ = caso.cnpj;
    cad.CPF = caso.cpf;
    // The result is left unchecked: some cases hold a bad number or none, and this test looks at
    // the text alone.
    cad.GerarXML();
    EXPECT_NE(cad.Gerador.ArquivoFormatoXML.find(caso.esperado), std::string::npos) << cad.Gerador.ArquivoFormatoXML;
  }
}

TEST(MensagensPedidos, DistributionQueryForms) {
  struct Caso {
    const char* nome;
    std::function<void(TDistDFeInt&)> preencher;
    const char* esperado;
  };
  // An NSU is padded to 15 digits, so 123 becomes 000000000000123 and an empty one becomes 15
  // zeros. In the case without a state, tpAmb and CNPJ must stand side by side, which shows that
  // cUFAutor was left out.
  const Caso casos[] = {
      {"NSU before key",
       [](TDistDFeInt& d) {
         // Both are set, and the NSU wins: the group closes the request right after it, with no
         // key written.
         d.NSU = "7";
         d.chNFe = std::string(kChavePedido);
       },
       "<consNSU><NSU>000000000000007</NSU></consNSU></distDFeInt>"},
      {"last NSU", [](TDistDFeInt& d) { d.ultNSU = "123"; }, "<distNSU><ultNSU>000000000000123</ultNSU></distNSU>"},
      {"from the start", [](TDistDFeInt&) {}, "<distNSU><ultNSU>000000000000000</ultNSU></distNSU>"},
      // NSUs are digit strings: beyond 32 bits they are still theirs.
      {"large NSU", [](TDistDFeInt& d) { d.ultNSU = "987654321012345"; }, "<ultNSU>987654321012345</ultNSU>"},
      {"no author state", [](TDistDFeInt&) {}, "<tpAmb>1</tpAmb><CNPJ>"},
      {"author state", [](TDistDFeInt& d) { d.cUFAutor = 35; }, "<cUFAutor>35</cUFAutor>"},
      {"CPF", [](TDistDFeInt& d) { d.CNPJCPF = "111.444.777-35"; }, "<CPF>11144477735</CPF>"},
      {"empty party", [](TDistDFeInt& d) { d.CNPJCPF.clear(); }, "<CNPJ>00000000000000</CNPJ>"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    TDistDFeInt d;
    d.Versao = "1.01";
    d.CNPJCPF = std::string(kCNPJ);
    // Runs after the defaults above, so a case can replace the party or clear it.
    caso.preencher(d);
    d.GerarXML();
    const std::string& xml = d.Gerador.ArquivoFormatoXML;
    EXPECT_TRUE(xml.starts_with("<nfeDadosMsg><distDFeInt " + std::string(kNsPedido))) << xml;
    EXPECT_TRUE(xml.ends_with("</distDFeInt></nfeDadosMsg>")) << xml;
    EXPECT_NE(xml.find(caso.esperado), std::string::npos) << xml;
  }
}

TEST(MensagensPedidos, SecurityCodeAdministration) {
  TAdmCSCNFCe consulta;
  consulta.tpAmb = taHomologacao;
  consulta.raizCNPJ = "11222333";
  consulta.Versao = "1.00";
  ASSERT_TRUE(consulta.GerarXML());
  // With indOP left alone, the operation is written as 1 and there is no dadosCsc group; the
  // revocation below is written with one.
  EXPECT_EQ(consulta.Gerador.ArquivoFormatoXML, "<admCscNFCe " + std::string(kNsPedido) +
                                                    R"( versao="1.00"><tpAmb>2</tpAmb><indOp>1</indOp>)"
                                                    "<raizCNPJ>11222333</raizCNPJ></admCscNFCe>");
  TAdmCSCNFCe revoga;
  revoga.tpAmb = taHomologacao;
  revoga.raizCNPJ = "11222333";
  revoga.Versao = "1.00";
  revoga.indOP = ioRevogaCSC;
  // Written with six digits: 2 becomes 000002.
  revoga.idCsc = 2;
  revoga.codigoCsc = "ABCDEF0123456789";
  ASSERT_TRUE(revoga.GerarXML());
  EXPECT_NE(revoga.Gerador.ArquivoFormatoXML.find(
                "<indOp>3</indOp><raizCNPJ>11222333</raizCNPJ><dadosCsc><idCsc>000002</idCsc>"
                "<codigoCsc>ABCDEF0123456789</codigoCsc></dadosCsc></admCscNFCe>"),
            std::string::npos)
      << revoga.Gerador.ArquivoFormatoXML;
}

TEST(MensagensPedidos, FileNamesFromTheClockOrFromDigits) {
  // The time is added to the date through its serial value. Hour, minute and second are single
  // digits, so the names below show that each part is padded to two.
  const auto momento = [] {
    return core::DateTime::FromDate(2024, 3, 5) + core::DateTime::FromTime(10, 2, 3).Serial();
  };
  TConsStatServ status;
  // Replaces the writer's clock with a fixed moment; otherwise the file name would change with
  // every run.
  status.Relogio = momento;
  TDistDFeInt dist;
  dist.Relogio = momento;
  TAdmCSCNFCe csc;
  csc.Relogio = momento;
  TConsReciNFe recibo;
  // The slash must not reach the file name: what is left is the 15 digits.
  recibo.nRec = "351/000000012345";
  TConsSitNFe sit;
  // The NFe prefix is dropped in the same way, leaving the 44 digits of the key.
  sit.chNFe = "NFe" + std::string(kChavePedido);
  EXPECT_EQ(status.ObterNomeArquivo(), "20240305100203-ped-sta.xml");
  EXPECT_EQ(dist.ObterNomeArquivo(), "20240305100203-con-dist-dfe.xml");
  EXPECT_EQ(csc.ObterNomeArquivo(), "20240305100203-ped-csc.xml");
  EXPECT_EQ(recibo.ObterNomeArquivo(), "351000000012345-ped-rec.xml");
  EXPECT_EQ(sit.ObterNomeArquivo(), std::string(kChavePedido) + "-ped-sit.xml");
}

}  // namespace
}  // namespace kvt::nfe

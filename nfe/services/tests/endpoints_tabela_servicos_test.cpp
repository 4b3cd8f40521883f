/*
 * Checks the lookup of service addresses on a small table written for it, case by case: which
 * section is read, how a state hands over to another with Usar, which version of a key wins, and
 * the exact text of each error. One parameterised test runs the list of cases; separate tests
 * cover the schema callback, the direct lookup by section, and the conversion between version text
 * and number. The version is both input and output of a lookup, so each test starts from its own
 * variable and checks it afterwards.
 */
#include <gtest/gtest.h>

#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/services/endpoints/tabela_servicos.h"
#include "nfe/services/endpoints/versao_servico.h"

namespace kvt::nfe {
namespace {

// A small table with each shape the lookup meets: a state with its own
// services, states delegating to a shared authoriser, versions written in
// other forms and capitals, WSDL and SOAP-action sections, a circle.
constexpr std::string_view kTabela = R"(
[NFe_SP_P]
NfeStatusServico_3.10=https://sp/status3
NfeStatusServico_4.00=https://sp/status4
NFeAutorizacao_4.0=https://sp/autorizacao4
NfeConsultaCadastro_2.00=https://sp/cadastro2
NfeConsultaCadastro=https://sp/cadastro
WSDL=WSDL_V4
SoapAction=SOAP_V4
[NFe_SP_H]
NfeStatusServico_4.00=https://sp-h/status4
[NFe_RJ_P]
Usar=NFe_SVRS_P
[NFe_SVRS_P]
NfeStatusServico_4.00=https://svrs/status4
NfeInutilizacao_4.00=
NfeInutilizacao_3.10=https://svrs/inutilizacao3
[NFe_SVC-AN_P]
NfeAutorizacao_4.00=https://svc-an/autorizacao4
[NFCe_SP_P]
URL-QRCode=https://sp/qr
URL-QRCode_2.00=https://sp/qr2
[NFe_XA_P]
Usar=NFe_XB_P
[NFe_XB_P]
Usar=nfe_xa_p
[NFe_XC_P]
Usar=NFe_Sumida_P
[NFe_XD_P]
NfeStatusServico_4.00=https://xd/status4
[WSDL_V4]
NfeStatusServico_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4
NfeAutorizacao_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4
[SOAP_V4]
NfeStatusServico_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF
)";

// One lookup with its expected result. When erro is set, the fields for the URL, final version,
// namespace and SOAP action are not looked at.
struct CasoEndereco {
  const char* nome;
  const char* modelo;
  const char* uf;
  TnfeTipoAmbiente ambiente;
  const char* servico;
  double versao;
  // Expected: the URL, the version after the lookup, the namespace and the
  // SOAP action; or the error text.
  const char* url;
  // The version of the key that supplied the URL, which may be lower than the one asked for; with
  // the unversioned key the requested version stays as it was.
  double versaoFinal;
  const char* namespaceWSDL;
  const char* soapAction;
  // Null marks a lookup that must succeed; otherwise the whole message is compared.
  const char* erro;
};

// The highest version not above the wanted one wins: 5.00 finds 4.00, and 3.50 finds 3.10, for
// which the WSDL section has no key, hence the empty namespace. An empty value counts as absent,
// so NfeInutilizacao 4.00 ends at 3.10. RJ gets no namespace because the section it delegates to
// names no WSDL section. XA points to XB and XB back to XA in lower case, so the circle must be
// noticed regardless of capitals; the message quotes the name as written there.
const CasoEndereco kCasos[] = {
    {"own service found directly", "NFe", "SP", taProducao, "NfeStatusServico", 4.00, "https://sp/status4", 4.00,
     "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4",
     "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF", nullptr},
    {"key in other capitals and one decimal", "NFe", "SP", taProducao, "NfeAutorizacao", 4.00,
     "https://sp/autorizacao4", 4.00, "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4", "", nullptr},
    {"homologation section", "NFe", "SP", taHomologacao, "NfeStatusServico", 4.00, "https://sp-h/status4", 4.00, "", "",
     nullptr},
    {"version above every key finds the highest below", "NFe", "SP", taProducao, "NfeStatusServico", 5.00,
     "https://sp/status4", 4.00, "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4",
     "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF", nullptr},
    {"version between keys finds the one below", "NFe", "SP", taProducao, "NfeStatusServico", 3.50,
     "https://sp/status3", 3.10, "", "", nullptr},
    {"version below every key falls back to the unversioned key", "NFe", "SP", taProducao, "NfeConsultaCadastro", 1.00,
     "https://sp/cadastro", 1.00, "", "", nullptr},
    {"state delegating with Usar", "NFe", "RJ", taProducao, "NfeStatusServico", 4.00, "https://svrs/status4", 4.00, "",
     "", nullptr},
    {"empty value of the wanted version gives the one below", "NFe", "RJ", taProducao, "NfeInutilizacao", 4.00,
     "https://svrs/inutilizacao3", 3.10, "", "", nullptr},
    {"contingency place", "NFe", "SVC-AN", taProducao, "NfeAutorizacao", 4.00, "https://svc-an/autorizacao4", 4.00, "",
     "", nullptr},
    {"QR code without version reads the unversioned key", "NFCe", "SP", taProducao, "URL-QRCode", 0, "https://sp/qr", 0,
     "", "", nullptr},
    {"QR code 2.00", "NFCe", "SP", taProducao, "URL-QRCode", 2.00, "https://sp/qr2", 2.00, "", "", nullptr},
    {"state lowercase reaches its section", "NFe", "sp", taProducao, "NfeStatusServico", 4.00, "https://sp/status4",
     4.00, "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4",
     "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF", nullptr},
    {"circular Usar", "NFe", "XA", taProducao, "NfeStatusServico", 4.00, "", 0, "", "",
     "Redirecionamento circular detectado: Sessão \"nfe_xa_p\" no arquivo \"KVTNFeServicos\""},
    {"Usar naming a missing section", "NFe", "XC", taProducao, "NfeStatusServico", 4.00, "", 0, "", "",
     "Sessão \"NFe_Sumida_P\", não encontrada no arquivo \"KVTNFeServicos\""},
    {"state without a section", "NFe", "XX", taProducao, "NfeStatusServico", 4.00, "", 0, "", "",
     "Sessão \"NFe_XX_P\", não encontrada no arquivo \"KVTNFeServicos\""},
    {"service missing and no Usar", "NFe", "XD", taProducao, "NfeAutorizacao", 4.00, "", 0, "", "",
     "URL para o serviço \"NfeAutorizacao\" não encontrada na sessão \"NFe_XD_P\" no arquivo \"KVTNFeServicos\""},
    {"empty state", "NFe", "", taProducao, "NfeStatusServico", 4.00, "", 0, "", "", "UF não pode ser vazia"},
    {"empty model", "", "SP", taProducao, "NfeStatusServico", 4.00, "", 0, "", "", "ModeloDFe não pode ser vazio"},
};

class TabelaServicos : public ::testing::TestWithParam<CasoEndereco> {
 protected:
  TabelaServicos() { tabela_.Carregar(kTabela); }
  TTabelaServicos tabela_;
};

TEST_P(TabelaServicos, Lookup) {
  const CasoEndereco& caso = GetParam();
  // A copy, because the lookup changes it and the parameter is const.
  double versao = caso.versao;
  std::string url, servico, soapAction;
  if (caso.erro != nullptr) {
    try {
      tabela_.LerServicoDeParams(caso.modelo, caso.uf, caso.ambiente, caso.servico, versao, url, servico, soapAction);
      FAIL() << "no error";
    } catch (const EKVTDFeException& e) {
      EXPECT_EQ(std::string(e.what()), caso.erro);
    }
    // After a refusal there are no results to compare.
    return;
  }
  tabela_.LerServicoDeParams(caso.modelo, caso.uf, caso.ambiente, caso.servico, versao, url, servico, soapAction);
  EXPECT_EQ(url, caso.url);
  // Compared as whole hundredths, so 3.10 does not depend on how a double represents it.
  EXPECT_EQ(VersaoEmCentesimos(versao), VersaoEmCentesimos(caso.versaoFinal));
  EXPECT_EQ(servico, caso.namespaceWSDL);
  EXPECT_EQ(soapAction, caso.soapAction);
}

INSTANTIATE_TEST_SUITE_P(Casos, TabelaServicos, ::testing::ValuesIn(kCasos),
                         [](const ::testing::TestParamInfo<CasoEndereco>& info) {
                           // GoogleTest allows letters, digits and underscores in these names, and
                           // the case titles have spaces, so the position is used. It counts from
                           // zero: caso3 is the version above every key.
                           return "caso" + std::to_string(info.index);
                         });

TEST(TabelaServicosSchema, TheSchemaVersionSettlesTheMessageVersion) {
  TTabelaServicos tabela;
  tabela.Carregar(kTabela);
  double versao = 4.00;
  std::string url;
  std::string perguntado;
  // The callback receives the service name and returns the version of the schema. That version
  // replaces the message's version after the URL has been chosen: the address stays the 4.00 one
  // while versao ends at 3.10.
  tabela.LerServicoDeParams("NFe", "SP", taProducao, "NfeStatusServico", versao, url,
                            [&](std::string_view servico, double) {
                              // Copies the view's text into a string, so it can still be read
                              // after the lookup returns.
                              perguntado = servico;
                              return 3.10;
                            });
  EXPECT_EQ(perguntado, "NfeStatusServico");
  EXPECT_EQ(url, "https://sp/status4");
  EXPECT_EQ(VersaoEmCentesimos(versao), 310);
}

TEST(TabelaServicosChave, MissingSectionLeavesTheVersion) {
  TTabelaServicos tabela;
  tabela.Carregar(kTabela);
  double versao = 4.00;
  std::string url = "antes";
  // Unlike the lookup by model and state, a missing section is no error here. The old URL is
  // cleared, so a caller must test for an empty text and not expect an exception.
  tabela.LerServicoChaveDeParams("Nenhuma", "NfeStatusServico", versao, url);
  EXPECT_EQ(url, "");
  EXPECT_EQ(VersaoEmCentesimos(versao), 400);
}

TEST(VersaoServico, TextAndNumber) {
  // Text always gets two decimals, as in the keys of the table, so 4 becomes 4.00.
  EXPECT_EQ(VersaoParaTexto(4), "4.00");
  EXPECT_EQ(VersaoParaTexto(1.01), "1.01");
  EXPECT_EQ(VersaoEmCentesimos(TextoParaVersao("2.0")), 200);
  // A comma is read as the decimal sign just like a point.
  EXPECT_EQ(VersaoEmCentesimos(TextoParaVersao("3,10")), 310);
  // Text that is not wholly a number gives 0 instead of its leading part: "4.00a" is not read as
  // 4. Zero is also the version that selects the unversioned key, so a caller cannot tell the two
  // apart.
  EXPECT_EQ(TextoParaVersao("4.00a"), 0);
  EXPECT_EQ(TextoParaVersao(""), 0);
  EXPECT_EQ(TextoParaVersao("1.0.0"), 0);
}

}  // namespace
}  // namespace kvt::nfe

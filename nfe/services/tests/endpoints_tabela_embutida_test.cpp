/*
 * Checks the service table built into the program, loaded afresh for each test, against what the
 * rest of the code expects of it: an https address for each state, environment and 4.00 service,
 * QR code addresses for the NFC-e, and WSDL namespaces and SOAP actions equal to those derived
 * from the service list. It also shows that an operator's file takes the table's place as a whole.
 * The lookups take the version by reference and may lower it, so each one starts from its own
 * copy.
 */
#include <gtest/gtest.h>

#include "nfe/services/endpoints/servicos_web_nfe.h"
#include "nfe/services/endpoints/tabela_servicos.h"
#include "nfe/services/endpoints/versao_servico.h"
#include "testing/pasta_temporaria.h"

namespace kvt::nfe {
namespace {

// The 26 states and the Federal District. Shared authorisers such as SVRS are not listed, as they
// are reached through the states or asked for by name.
constexpr const char* kEstados[] = {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                                    "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};

// What every authoriser of layout 4.00 serves (the registry query is
// offered by some states only).
constexpr const char* kServicos400[] = {"NfeStatusServico",     "NfeAutorizacao",  "NfeRetAutorizacao",
                                        "NfeConsultaProtocolo", "NfeInutilizacao", "RecepcaoEvento"};

class TabelaEmbutida : public ::testing::Test {
 protected:
  TabelaEmbutida() { tabela_.Carregar(TextoServicosEmbutido()); }

  // Takes the version by value because the lookup writes back the version it found; callers here
  // want just the address. A service that cannot be found throws, which fails the calling test.
  std::string Url(const char* modelo, const char* uf, TnfeTipoAmbiente ambiente, const char* servico,
                  double versao = 4.00) const {
    std::string url;
    tabela_.LerServicoDeParams(modelo, uf, ambiente, servico, versao, url);
    return url;
  }

  TTabelaServicos tabela_;
};

TEST_F(TabelaEmbutida, EveryStateResolvesEveryService400ToHttpsInBothEnvironments) {
  for (const char* modelo : {"NFe", "NFCe"}) {
    for (const char* uf : kEstados) {
      for (const TnfeTipoAmbiente ambiente : {taProducao, taHomologacao}) {
        for (const char* servico : kServicos400) {
          // Must be set again for every lookup. A version lowered by one lookup would otherwise
          // become the starting point of the next.
          double versao = 4.00;
          std::string url;
          // Ends the test at the first missing address, where the checks below would have no URL
          // to look at.
          ASSERT_NO_THROW(tabela_.LerServicoDeParams(modelo, uf, ambiente, servico, versao, url))
              << modelo << " " << uf << " " << servico;
          EXPECT_TRUE(url.starts_with("https://")) << modelo << " " << uf << " " << servico << ": " << url;
          // The lookup accepts an older version if 4.00 is absent, so a good URL alone proves
          // little; the version must still be 400 hundredths.
          EXPECT_EQ(VersaoEmCentesimos(versao), 400) << modelo << " " << uf << " " << servico;
        }
      }
    }
  }
}

TEST_F(TabelaEmbutida, SharedAuthorisersAndNationalServices) {
  EXPECT_EQ(Url("NFe", "SP", taProducao, "NfeAutorizacao"), "https://nfe.fazenda.sp.gov.br/ws/nfeautorizacao4.asmx");
  // Compares two lookups instead of a literal address, so a change of the shared authoriser's URL
  // does not break the test as long as the state still follows it.
  EXPECT_EQ(Url("NFe", "RJ", taProducao, "NfeAutorizacao"), Url("NFe", "SVRS", taProducao, "NfeAutorizacao"));
  EXPECT_EQ(Url("NFe", "MA", taHomologacao, "NfeStatusServico"), Url("NFe", "SVAN", taHomologacao, "NfeStatusServico"));
  EXPECT_TRUE(Url("NFe", "SVC-AN", taProducao, "NfeAutorizacao").ends_with("/NFeAutorizacao4/NFeAutorizacao4.asmx"));
  EXPECT_TRUE(Url("NFe", "SVC-RS", taHomologacao, "RecepcaoEvento").starts_with("https://"));
  EXPECT_TRUE(Url("NFe", "AN", taProducao, "RecepcaoEvento").starts_with("https://"));
  EXPECT_TRUE(Url("NFe", "AN", taHomologacao, "NFeDistribuicaoDFe", 1.01).starts_with("https://"));
}

TEST_F(TabelaEmbutida, EveryStateHasItsNFCeQrCodeAddresses) {
  for (const char* uf : kEstados) {
    for (const TnfeTipoAmbiente ambiente : {taProducao, taHomologacao}) {
      // Version 0 reads the key without a version, 2.00 the one for the newer QR code or whatever
      // it falls back to.
      for (const double versao : {0.0, 2.00}) {
        EXPECT_FALSE(Url("NFCe", uf, ambiente, "URL-QRCode", versao).empty()) << uf;
        EXPECT_FALSE(Url("NFCe", uf, ambiente, "URL-ConsultaNFCe", versao).empty()) << uf;
      }
    }
  }
}

TEST_F(TabelaEmbutida, NamespaceSectionsFollowTheServiceNames) {
  for (const ServicoWebNFe& servico : kServicosWebNFe) {
    double versao = 4.00;
    std::string namespaceWSDL;
    // Reads the section by its own name, without model, state or environment. A missing key gives
    // an empty text here and not an exception, which the next line relies on.
    tabela_.LerDeParams("WSDL_V4", servico.chaveTabela, versao, namespaceWSDL);
    if (namespaceWSDL.empty()) continue;  // services without a 4.00 layout
    EXPECT_EQ(namespaceWSDL, NamespaceServico(servico.servico));
    std::string soapAction;
    tabela_.LerDeParams("SOAP_V4", servico.chaveTabela, versao, soapAction);
    // The table and the service list each hold these names; a service added or renamed in one of
    // them alone fails here.
    EXPECT_EQ(soapAction, SoapActionServico(servico));
  }
}

TEST(TabelaServicosArquivo, AnOperatorsFileReplacesTheShippedTableWhole) {
  teste::PastaTemporaria pasta("kvt-servicos");
  const auto arquivo = pasta.Gravar("KVTNFeServicos.ini", "[NFe_SP_P]\nNfeStatusServico_4.00=https://proprio/status\n");
  TTabelaServicos tabela;
  tabela.Carregar(TextoTabelaServicos(arquivo));
  double versao = 4.00;
  std::string url;
  tabela.LerServicoDeParams("NFe", "SP", taProducao, "NfeStatusServico", versao, url);
  EXPECT_EQ(url, "https://proprio/status");
  // A section that the shipped table can resolve is gone, so the operator's file must list every
  // service it needs: nothing is merged in.
  EXPECT_EQ(tabela.Ini().ProcurarSecao("NFe_RJ_P"), nullptr);
  // A file that does not exist is no error; the built-in text is used.
  EXPECT_EQ(TextoTabelaServicos(pasta / "ausente.ini"), TextoServicosEmbutido());
}

TEST(ServicosWebNFe, NamesOfTheServices) {
  // The key is found although it is written in lower case.
  const auto status = ServicoWebDaChave("nfestatusservico");
  // Stops the test here if nothing was found, since the next line dereferences the optional.
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(SoapActionServico(*status), "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF");
  EXPECT_FALSE(ServicoWebDaChave("Nenhum").has_value());
  EXPECT_EQ(NomeServicoParaSchemaNFe("NfeConsultaProtocolo"), "consSitNFe");
  EXPECT_EQ(NomeServicoParaSchemaNFe("NfeAutorizacao"), "Nfe");
  // A table entry that is an address and not a service has no schema name, and gives an empty
  // text.
  EXPECT_EQ(NomeServicoParaSchemaNFe("URL-QRCode"), "");
}

}  // namespace
}  // namespace kvt::nfe

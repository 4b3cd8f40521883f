// The issuing module's component: with the company's certificate (kept
// sealed in the database under its serial) it reaches the tax authority
// in the environment of "BaseTeste"; a company without serial or password
// leaves the certificate settings as they were.

#include <gtest/gtest.h>

#include "commerce/invoices/componente_nfe.h"
#include "commerce/tests/emissao_nfe_teste.h"
#include "nfe/services/calls/nfe_web_service.h"
#include "nfe/services/component/kvt_nfe.h"

namespace kvt::commerce::testes {
namespace {

class ComponenteEmissaoTest : public EmissaoNFeTeste {};

TEST_F(ComponenteEmissaoTest, TheCompanysCertificateReachesTheAuthorityInHomologation) {
  auto componente = CriarComponenteNFe(ctx());
  ConfigurarCertificadoDaEmpresa(ctx(), *componente, empresa_);
  nfe::TConfiguracoesNFe& c = componente->Configuracoes();
  EXPECT_EQ(c.WebServices().Ambiente(), nfe::taHomologacao);
  EXPECT_EQ(c.WebServices().SSLType(), nfe::LT_TLSv1_2);
  c.WebServices().SetUF("SP");
  nfe::TNFeStatusServico status(*componente);
  EXPECT_TRUE(status.Executar());
  EXPECT_EQ(status.cStat(), 107);
  EXPECT_EQ(autoridade_.PedidosDe("consStatServ").size(), 1u);
}

TEST_F(ComponenteEmissaoTest, ACompanyWithoutSerialOrPasswordLeavesTheCertificateAsItWas) {
  const std::string empresa = std::to_string(empresa_);
  Executar("UPDATE TEMPRESAS SET TNOMEFANTASIA = TNUMERO_SERIE_CERTIFICADO, TSITE = TSENHA_CERTIFICADO WHERE CHAVE = " +
           empresa);
  for (const char* coluna : {"TNUMERO_SERIE_CERTIFICADO", "TSENHA_CERTIFICADO"}) {
    SCOPED_TRACE(coluna);
    Executar("UPDATE TEMPRESAS SET TNUMERO_SERIE_CERTIFICADO = TNOMEFANTASIA, TSENHA_CERTIFICADO = TSITE WHERE CHAVE = " +
             empresa);
    Executar(std::string("UPDATE TEMPRESAS SET ") + coluna + " = NULL WHERE CHAVE = " + empresa);
    auto componente = CriarComponenteNFe(ctx());
    componente->Configuracoes().Certificados().SetNumeroSerie("ABC");
    ConfigurarCertificadoDaEmpresa(ctx(), *componente, empresa_);
    EXPECT_EQ(componente->Configuracoes().Certificados().NumeroSerie(), "ABC");
  }
}

// The fixture's authorised invoice is what the other issuing tests start
// from: stored with its key and the authority's nfeProc, archived.
TEST_F(ComponenteEmissaoTest, TheFixturesAuthorisedInvoiceIsStoredAndArchived) {
  std::string acesso;
  const int nota = NotaAutorizada(501, &acesso);
  EXPECT_EQ(Inteiro("SELECT LTRANSMITIDA FROM TNOTA_FISCAL WHERE CHAVE = " + std::to_string(nota)), 1);
  EXPECT_FALSE(autoridade_.Protocolo(acesso).empty());
  EXPECT_NE(ArquivoXML(acesso + "-nfe.xml").find("<protNFe"), std::string::npos);
}

}  // namespace
}  // namespace kvt::commerce::testes

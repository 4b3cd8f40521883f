// The issuing module's component: with the company's certificate (kept
// sealed in the database under its serial) it reaches the tax authority
// in the environment of "BaseTeste"; a company without serial or password
// leaves the certificate settings as they were.

#include <gtest/gtest.h>

#include "commerce/invoices/componente_nfe.h"
#include "commerce/tests/emissao_nfe_teste.h"
#include "nfe/services/calls/nfe_web_service.h"
#include "core/tables/registro_tabelas.h"
#include "nfe/services/component/kvt_nfe.h"
#include "nfe/services/registro_servicos_nfe.h"
#include "testing/rest/dados_genericos_rest.h"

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

// The certificate kept in the database is written only by its import:
// the generic API refuses a new PKCS#12, a forged row and any other column,
// and the company goes on signing with what was imported.
TEST_F(ComponenteEmissaoTest, TheCertificateTableIsWrittenOnlyByItsImport) {
  // The application registers the NF-e services' table classes; this
  // program registers the commerce area's only.
  static const bool registrada = [] {
    nfe::RegistrarServicosNFe(core::Tabelas());
    return true;
  }();
  (void)registrada;
  const int linha = static_cast<int>(Inteiro("SELECT MIN(CHAVE) FROM TCERTIFICADOS_NFE"));
  ASSERT_NE(linha, 0);
  const std::int64_t antes = Inteiro("SELECT HASH(TPKCS12 || TSUBJECT || DVALIDADE) FROM TCERTIFICADOS_NFE WHERE CHAVE = " +
                                     std::to_string(linha));
  const std::string esperado =
      "Os certificados digitais (TCERTIFICADOS_NFE) são gravados somente pela importação do certificado "
      "(kvtserver --importar-certificado).";
  const nlohmann::json alteracoes[] = {
      {{"TPKCS12", "MIIBIjANBgkqhkiG9w0BAQEFAAOCAQ8AMIIBCgKCAQEA"}},
      {{"DVALIDADE", "30/12/2099"}},
      {{"TSUBJECT", "CN=OUTRA EMPRESA:11222333000181"}},
  };
  for (const nlohmann::json& campos : alteracoes) {
    SCOPED_TRACE(campos.dump());
    const kvt::teste::RespostaRest r = kvt::teste::AtualizarRest(rest(), "TBD_CertificadosNFe", linha, campos);
    EXPECT_EQ(r.status, 500) << r.corpo;
    EXPECT_EQ(r.Erro(), esperado);
  }
  const kvt::teste::RespostaRest forjado =
      TentarInserir("TBD_CertificadosNFe", {{"TNUMERO_SERIE", "ABCDEF"}, {"TSUBJECT", "CN=FORJADO:11222333000181"},
                                            {"DVALIDADE", "30/12/1899"}});
  EXPECT_EQ(forjado.status, 500) << forjado.corpo;
  EXPECT_EQ(forjado.Erro(), esperado);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TCERTIFICADOS_NFE WHERE TNUMERO_SERIE = 'ABCDEF'"), 0);
  EXPECT_EQ(Inteiro("SELECT HASH(TPKCS12 || TSUBJECT || DVALIDADE) FROM TCERTIFICADOS_NFE WHERE CHAVE = " +
                    std::to_string(linha)),
            antes);

  auto componente = CriarComponenteNFe(ctx());
  ConfigurarCertificadoDaEmpresa(ctx(), *componente, empresa_);
  componente->Configuracoes().WebServices().SetUF("SP");
  nfe::TNFeStatusServico status(*componente);
  EXPECT_TRUE(status.Executar());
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

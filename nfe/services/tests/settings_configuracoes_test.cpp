/*
 * Checks how TConfiguracoesNFe keeps the NF-e component's settings: their first values, how
 * setters tidy or refuse input, and what survives a save and a load. Most cases build it over a
 * TDFeSSL and read a value back from both objects, because a setter has to update the facade as
 * well as its own group. The round trip goes through TIniMemoria into a second pair of objects, so
 * that nothing read there can come from the first pair.
 */
#include <gtest/gtest.h>

#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/services/settings/configuracoes_nfe.h"

namespace kvt::nfe {
namespace {

// No TDFeSSL is passed here, so the settings must also work with no facade to update. The enum and
// its numeric code are separate readings of one setting: moNFe gives 55, SP gives 35.
TEST(ConfiguracoesNFe, FreshSettings) {
  TConfiguracoesNFe conf;
  EXPECT_EQ(conf.SessaoIni(), "NFe");
  EXPECT_EQ(conf.WebServices().ResourceName(), "KVTNFeServicos");
  EXPECT_EQ(conf.Geral().ModeloDF(), moNFe);
  EXPECT_EQ(conf.Geral().ModeloDFCodigo(), 55);
  EXPECT_EQ(conf.Geral().VersaoDF(), ve310);
  EXPECT_EQ(conf.Geral().FormaEmissaoCodigo(), 1);
  EXPECT_EQ(conf.WebServices().UF(), "SP");
  EXPECT_EQ(conf.WebServices().UFCodigo(), 35);
  EXPECT_EQ(conf.WebServices().AmbienteCodigo(), 2);
}

TEST(ConfiguracoesNFe, PresetArithmetic) {
  TDFeSSL ssl;
  TConfiguracoesNFe conf(&ssl);
  TGeralConfNFe& geral = conf.Geral();
  // One preset sets three libraries at once, and each of them must reach the facade.
  geral.SetSSLLib(libOpenSSL);
  EXPECT_EQ(ssl.SSLCryptLib(), cryOpenSSL);
  EXPECT_EQ(ssl.SSLHttpLib(), httpOpenSSL);
  EXPECT_EQ(ssl.SSLXmlSignLib(), xsXmlSec);
  EXPECT_EQ(geral.SSLLib(), libOpenSSL);
  // The issuing set-up's sequence ends on the preset whose row it matches.
  geral.SetSSLLib(libCapicom);
  // Each single setter makes the preset follow from the current combination. Starting at
  // libCapicom, the HTTP library moves to httpIndy and the signing library to xsMsXmlCapicom,
  // which together read back as libCapicomDelphiSoap.
  geral.SetSSLCryptLib(cryCapicom);
  geral.SetSSLHttpLib(httpIndy);
  geral.SetSSLXmlSignLib(xsMsXmlCapicom);
  EXPECT_EQ(geral.SSLLib(), libCapicomDelphiSoap);
  // No preset has this combination, so the reading becomes libCustom.
  geral.SetSSLHttpLib(httpWinHttp);
  EXPECT_EQ(geral.SSLLib(), libCustom);
  // Choosing libCustom itself changes no library: the HTTP choice made above stays, in the
  // settings and in the facade.
  geral.SetSSLLib(libCustom);
  EXPECT_EQ(geral.SSLHttpLib(), httpWinHttp);
  EXPECT_EQ(ssl.SSLHttpLib(), httpWinHttp);
}

TEST(ConfiguracoesNFe, NormalisedValues) {
  TDFeSSL ssl;
  TConfiguracoesNFe conf(&ssl);
  TWebServicesConf& ws = conf.WebServices();
  // Outer blanks go and letters become capitals before the state is looked up, so " rs " gives RS
  // and code 43.
  ws.SetUF(" rs ");
  EXPECT_EQ(ws.UF(), "RS");
  EXPECT_EQ(ws.UFCodigo(), 43);
  // A blank inside the text is not repaired, so "R S" fails like an unknown state. The message
  // quotes the input as it was given.
  for (const char* invalida : {"XX", "", "R S"}) {
    try {
      ws.SetUF(invalida);
      ADD_FAILURE() << invalida;
    } catch (const EKVTDFeException& e) {
      EXPECT_EQ(std::string(e.what()), std::string("UF inválida: ") + invalida);
    }
  }
  // A refused value must leave the earlier one in place.
  EXPECT_EQ(ws.UF(), "RS");

  // Zero attempts is replaced by 5 and an interval of 300 by 1000, with no exception; 1500 is kept
  // as given.
  ws.SetTentativas(0);
  EXPECT_EQ(ws.Tentativas(), 5);
  ws.SetIntervaloTentativas(300);
  EXPECT_EQ(ws.IntervaloTentativas(), 1000u);
  ws.SetIntervaloTentativas(1500);
  EXPECT_EQ(ws.IntervaloTentativas(), 1500u);

  TGeralConfNFe& geral = conf.Geral();
  // The identifier is padded with zeros to six digits. Seven digits, letters and a sign all throw,
  // and the stored "000012" survives them.
  geral.SetIdCSC("12");
  EXPECT_EQ(geral.IdCSC(), "000012");
  for (const char* invalido : {"1234567", "abc", "-1"}) {
    EXPECT_THROW(geral.SetIdCSC(invalido), EKVTDFeException) << invalido;
  }
  EXPECT_EQ(geral.IdCSC(), "000012");
  geral.SetCSC("  segredo  ");
  EXPECT_TRUE(geral.CSC() == "segredo");

  // A format without the %MSG% mark gives way to the default; one that has it is kept.
  geral.SetFormatoAlerta("erro");
  EXPECT_EQ(geral.FormatoAlerta(), TGeralConfNFe::kFormatoAlertaPadrao);
  geral.SetFormatoAlerta("%MSG%");
  EXPECT_EQ(geral.FormatoAlerta(), "%MSG%");

  // Blanks and tabs are dropped wherever they stand, not just at the ends, and the facade receives
  // the tidied number.
  conf.Certificados().SetNumeroSerie(" 0a 1b\t2c ");
  EXPECT_EQ(conf.Certificados().NumeroSerie(), "0A1B2C");
  EXPECT_EQ(ssl.NumeroSerie(), "0A1B2C");
}

TEST(ConfiguracoesNFe, TheFacadeFollowsEverySetter) {
  TDFeSSL ssl;
  TConfiguracoesNFe conf(&ssl);
  conf.WebServices().SetProxyHost("proxy.local");
  conf.WebServices().SetProxyPort("3128");
  conf.WebServices().SetProxyUser("usuario");
  conf.WebServices().SetProxyPass("senha-proxy");
  conf.WebServices().SetTimeOut(9000);
  conf.WebServices().SetSSLType(LT_TLSv1_2);
  conf.Certificados().SetArquivoPFX("/certs/empresa.pfx");
  // The length is given because the last byte is zero: built from the bare literal, the string
  // would stop before it.
  conf.Certificados().SetDadosPFX(std::string("\x30\x82\x00", 3));
  conf.Certificados().SetSenha("1234");
  EXPECT_EQ(ssl.ProxyHost(), "proxy.local");
  EXPECT_EQ(ssl.ProxyPort(), "3128");
  EXPECT_EQ(ssl.ProxyUser(), "usuario");
  EXPECT_TRUE(ssl.ProxyPass() == "senha-proxy");
  EXPECT_EQ(ssl.TimeOut(), 9000);
  EXPECT_EQ(ssl.SSLType(), LT_TLSv1_2);
  EXPECT_EQ(ssl.ArquivoPFX(), "/certs/empresa.pfx");
  EXPECT_EQ(ssl.DadosPFX(), std::string("\x30\x82\x00", 3));
  EXPECT_TRUE(ssl.Senha() == "1234");
}

TEST(ConfiguracoesNFe, SettingsFileRoundTripWithoutSecrets) {
  TDFeSSL ssl;
  TConfiguracoesNFe conf(&ssl);
  conf.Geral().SetSSLLib(libOpenSSL);
  conf.Geral().SetModeloDF(moNFCe);
  conf.Geral().SetVersaoDF(ve400);
  conf.Geral().SetFormaEmissao(teSVCAN);
  conf.Geral().SetIdCSC("7");
  conf.Geral().SetCSC("CODIGO-CSC");
  conf.WebServices().SetUF("MG");
  conf.WebServices().SetAmbiente(taProducao);
  conf.WebServices().SetProxyHost("proxy.local");
  conf.WebServices().SetProxyPass("senha-proxy");
  conf.WebServices().SetTentativas(9);
  conf.Certificados().SetNumeroSerie("ABC123");
  conf.Certificados().SetSenha("senha-certificado");
  conf.Arquivos().SetSepararPorMes(true);
  conf.Arquivos().SetPathNFe("/dados/nfe");

  TIniMemoria ini;
  conf.GravarIni(ini);
  const std::string texto = ini.Texto();
  // The whole text is searched and not just known keys, so a secret written as it stands under an
  // unexpected key would be found too.
  for (const char* segredo : {"CODIGO-CSC", "senha-proxy", "senha-certificado"}) {
    EXPECT_EQ(texto.find(segredo), std::string::npos) << segredo;
  }
  EXPECT_EQ(ini.Ler("DFe", "SSLCryptLib"), "1");
  // The file holds the enum's number, 1 for moNFCe, and not the fiscal model code 65.
  EXPECT_EQ(ini.Ler("NFe", "ModeloDF"), "1");

  TIniMemoria lido;
  lido.Carregar(texto);
  TDFeSSL outroSsl;
  TConfiguracoesNFe outra(&outroSsl);
  outra.LerIni(lido);
  EXPECT_EQ(outra.Geral().SSLLib(), libOpenSSL);
  EXPECT_EQ(outroSsl.SSLXmlSignLib(), xsXmlSec);
  EXPECT_EQ(outra.Geral().ModeloDFCodigo(), 65);
  EXPECT_EQ(outra.Geral().VersaoDF(), ve400);
  EXPECT_EQ(outra.Geral().FormaEmissao(), teSVCAN);
  EXPECT_EQ(outra.Geral().IdCSC(), "000007");
  // Secrets are left out of the saved text, so after loading they are empty and the caller has to
  // set them again.
  EXPECT_TRUE(outra.Geral().CSC().Vazia());
  EXPECT_EQ(outra.WebServices().UFCodigo(), 31);
  EXPECT_EQ(outra.WebServices().Ambiente(), taProducao);
  EXPECT_EQ(outroSsl.ProxyHost(), "proxy.local");
  EXPECT_EQ(outra.WebServices().Tentativas(), 9);
  EXPECT_EQ(outroSsl.NumeroSerie(), "ABC123");
  EXPECT_TRUE(outroSsl.Senha().Vazia());
  EXPECT_TRUE(outra.Arquivos().SepararPorMes());
  EXPECT_EQ(outra.Arquivos().PathNFe(), "/dados/nfe");
}

TEST(ConfiguracoesNFe, SecretsInAFileAreNotRead) {
  TIniMemoria ini;
  // The keys for secrets are filled in here, unlike in a file that GravarIni wrote, so empty
  // fields afterwards show that LerIni passes over them.
  ini.Carregar(
      "[DFe]\nSenha=MTIzNA==\nFK=abc\nProxy.Pass=c2VuaGE=\nDadosPFX=MIIC\n"
      "[NFe]\nCSC=segredo\nAmbiente=7\nTentativas=x\n");
  TDFeSSL ssl;
  TConfiguracoesNFe conf(&ssl);
  conf.LerIni(ini);
  EXPECT_TRUE(ssl.Senha().Vazia());
  EXPECT_TRUE(ssl.ProxyPass().Vazia());
  EXPECT_TRUE(ssl.DadosPFX().empty());
  EXPECT_TRUE(conf.Geral().CSC().Vazia());
  // Values of the wrong form leave the settings as they were.
  EXPECT_EQ(conf.WebServices().Ambiente(), taHomologacao);
  EXPECT_EQ(conf.WebServices().Tentativas(), 5);
}

}  // namespace
}  // namespace kvt::nfe

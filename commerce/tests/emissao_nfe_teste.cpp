/*
 * Turns a commerce test server into one that can issue NF-e against a local authority, and gives
 * tests ready invoices and altered XML. SetUp saves the process's server and issuing settings,
 * points them at the test's own folder, authority and mail account, and writes the matching
 * company and certificate rows; TearDown puts the saved settings back. NotaEmissao builds an
 * invoice, which either NotaAutorizada sends through the server or AutorizadaPeloCliente sends
 * from a component of its own. The static helpers work on XML text alone and need none of that
 * state.
 */
#include "commerce/tests/emissao_nfe_teste.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "commerce/invoices/componente_nfe.h"
#include "commerce/invoices/montagem_nfe.h"
#include "commerce/invoices/notas_fiscais.h"
#include "core/mail/email.h"
#include "core/security/segredos_selados.h"
#include "nfe/services/certificates/repositorio_certificados.h"
#include "nfe/services/component/kvt_nfe.h"
#include "nfe/services/ssl/assinatura_xml.h"
#include "nfe/services/ssl/certificado_openssl.h"
#include "testing/pki_teste.h"
#include "testing/usuarios_teste.h"

namespace kvt::commerce::testes {

using kvt::teste::PkiTeste;
using nlohmann::json;

// The base SetUp must run first, because the connection and the company row used below come from
// it.
void EmissaoNFeTeste::SetUp() {
  NotaFiscalTeste::SetUp();
  const PkiTeste& pki = PkiTeste::Obter();

  // Every component the server makes reaches the local authority.
  servidorAntes_ = nfe::ConfiguracaoServidorNFeAtual();
  // Starts from a copy of the current settings, so whatever is not set here keeps its value; the
  // issuing settings below start from defaults instead.
  nfe::ConfiguracaoServidorNFe servidor = servidorAntes_;
  servidor.arquivoServicos = pasta_.Gravar("KVTNFeServicos.ini", autoridade_.TabelaServicos()).string();
  servidor.arquivoCA = pki.autoridade.string();
  servidor.pastaDocumentos = (pasta_ / "Docs").string();
  nfe::DefinirConfiguracaoServidorNFe(servidor);

  emissaoAntes_ = ConfiguracaoEmissaoNFeAtual();
  ConfiguracaoEmissaoNFe emissao;
  emissao.baseTeste = true;
  emissao.pastaXMLs = pasta_ / "XLMs";
  emissao.contaEmailNFe = kContaEmail;
  emissao.aguardarConsultaRetMs = 0;
  DefinirConfiguracaoEmissaoNFe(emissao);
  // Mail goes to whom the method says; tests of "BaseTeste" set their own.
  core::DefinirConfiguracaoEmail({});

  // The certificate kept sealed in the database under its serial, the
  // company pointing at it with its sealed password.
  nfe::ImportarCertificado(conexao(), pki.empresa.DadosPFX(), nfe::TSenhaProtegida(PkiTeste::kSenhaPFX));
  // The serial must be the one just imported, since it is how the company's certificate is found.
  // The CNPJ is the one NotaEmissao writes as the emitter, so invoice, company and certificate
  // agree.
  Executar("UPDATE TEMPRESAS SET TNUMERO_SERIE_CERTIFICADO = '" + pki.empresa.numeroSerie +
           "', TSENHA_CERTIFICADO = '" + core::SelarSegredo(PkiTeste::kSenhaPFX) + "', TCNPJ = '" +
           PkiTeste::kCNPJEmpresa +
           "', TNOMEFANTASIA = 'Parafusos Paulistas' WHERE CHAVE = " + std::to_string(empresa_));

  Executar(
      "INSERT INTO TCONTAS_EMAIL (CHAVE, TDESCRICAO, TEMAIL, TSERVIDOR_SMTP, NPORTA, LSSL, NTIPO_TLS, "
      "LEXIGIR_LOGON_SPA) VALUES (" +
      std::to_string(kContaEmail) + ", 'NF-e', 'nfe@kvt.test', '127.0.0.1', " + std::to_string(smtp_.Porta()) +
      ", 0, 0, 0)");
}

// The base goes down first, still under the test's settings; only then do the saved ones return.
// Mail settings go back to defaults, not to a saved value.
void EmissaoNFeTeste::TearDown() {
  NotaFiscalTeste::TearDown();
  nfe::DefinirConfiguracaoServidorNFe(servidorAntes_);
  DefinirConfiguracaoEmissaoNFe(emissaoAntes_);
  core::DefinirConfiguracaoEmail({});
}

int EmissaoNFeTeste::NotaEmissao(int numero, int itens, const json& campos) {
  json cabecalho = {{"TEMIT_CNPJ", PkiTeste::kCNPJEmpresa},
                    {"TEMIT_NOME", "EMPRESA TESTE"},
                    {"TEMIT_IE", kIEEmitente},
                    {"TDEST_EMAIL", kEmailDestinatario}};
  // Applied after the defaults, so a column present in both takes the caller's value.
  for (const auto& [k, v] : campos.items()) cabecalho[k] = v;
  const int nota = NovaNota(numero, cabecalho);
  for (int i = 0; i < itens; ++i) NovoItem(nota, json::object());
  return nota;
}

int EmissaoNFeTeste::NotaAutorizada(int numero, std::string* chaveAcesso) {
  const int chave = NotaEmissao(numero);
  // The mail the transmission sends after the authorisation finds no
  // account (it is logged): the tests' SMTP server holds only the mail
  // they send themselves.
  const ConfiguracaoEmissaoNFe emissao = ConfiguracaoEmissaoNFeAtual();
  ConfiguracaoEmissaoNFe semConta = emissao;
  semConta.contaEmailNFe = 0;
  DefinirConfiguracaoEmissaoNFe(semConta);
  const kvt::teste::RespostaRest r =
      rest().Chamar("TdmServerNotaFiscal", "UpdateTransmitirNotaFiscal", {std::to_string(chave)});
  // Restored before the checks, so that later sends in the same test find the mail account again.
  DefinirConfiguracaoEmissaoNFe(emissao);
  EXPECT_EQ(r.status, 200) << r.Erro();
  EXPECT_EQ(r.json, json::array({true}));
  const std::string acesso =
      ctx().Conexao().ScalarText("SELECT TCHAVE_ACESSO FROM TNOTA_FISCAL WHERE CHAVE = " + std::to_string(chave));
  // An NF-e access key has 44 digits. These checks do not stop the test, so after a refusal the
  // invoice key is still returned.
  EXPECT_EQ(acesso.size(), 44u);
  if (chaveAcesso) *chaveAcesso = acesso;
  return chave;
}

std::string EmissaoNFeTeste::AutorizadaPeloCliente(int nota, std::string& chaveAcesso, bool baseTeste) {
  TBD_NotaFiscal linha(ctx());
  linha.ObterCampos(nota);
  auto componente = CriarComponenteNFe(ctx());
  ConfigurarCertificadoDaEmpresa(ctx(), *componente, empresa_);
  nfe::NotaFiscal& documento = componente->NotasFiscais().Add();
  const NFeMontada montada = MontarNFe(ctx(), linha, documento.NFe, ctx().Agora(), baseTeste);
  documento.NFe.infNFe.SetVersao(4.0);
  componente->Configuracoes().WebServices().SetUF(montada.ufWebServices);
  // Set after the component has been configured, so baseTeste decides the environment here, as it
  // did for the document built above.
  componente->Configuracoes().WebServices().SetAmbiente(AmbienteNFe(baseTeste));
  EXPECT_TRUE(componente->Enviar(nota)) << documento.Msg;
  chaveAcesso = documento.NumID();
  return documento.XMLOriginal();
}

std::string EmissaoNFeTeste::AssinarCom(const kvt::teste::CertificadoPki& certificado, std::string_view xml,
                                        std::string_view docElement, std::string_view infElement) {
  // The file is opened with the PKI's common password, so the certificate passed in must use it
  // too.
  const nfe::TCertificadoOpenSSL c =
      nfe::TCertificadoOpenSSL::DoArquivoPKCS12(certificado.pfx, nfe::TSenhaProtegida(PkiTeste::kSenhaPFX));
  return nfe::AssinarXML(xml, {.docElement = docElement, .infElement = infElement}, nfe::dgstSHA1, c.Certificado(),
                         c.Chave());
}

std::string EmissaoNFeTeste::ComProtocolo(const std::string& assinada, const std::string& protNFe) {
  // Cutting at the NFe element drops an XML declaration, which could not stand inside nfeProc.
  // Text without that element makes substr throw.
  return "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">" +
         assinada.substr(assinada.find("<NFe")) + protNFe + "</nfeProc>";
}

std::string EmissaoNFeTeste::MomentoDoXML(const std::string& xml, const std::string& elemento) {
  const std::size_t de = xml.find("<" + elemento + ">");
  EXPECT_NE(de, std::string::npos) << elemento;
  // The expectation above only records the failure; without this return the offset would be
  // computed from npos.
  if (de == std::string::npos) return {};
  // The 2 covers the angle brackets, and 16 characters reach the minutes:
  // 2025-03-10T14:30:00-03:00 gives 10/03/2025 14:30. Seconds and offset are dropped without
  // converting the time.
  const std::string iso = xml.substr(de + elemento.size() + 2, 16);
  return iso.substr(8, 2) + "/" + iso.substr(5, 2) + "/" + iso.substr(0, 4) + " " + iso.substr(11, 5);
}

std::string EmissaoNFeTeste::ComChamariz(const std::string& xml, const std::string& digest) {
  const std::string dsig = "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"";
  // The searched text stops before the tag's closing bracket and is put back after the decoy, so
  // the real signature stays unchanged as the next sibling.
  return Trocar(xml, dsig,
                "<Signature xmlns=\"urn:kvt:outra\"><SignedInfo><Reference><DigestValue>" + digest +
                    "</DigestValue></Reference></SignedInfo></Signature>" + dsig);
}

std::string EmissaoNFeTeste::Trocar(std::string texto, const std::string& de, const std::string& para) {
  const std::size_t pos = texto.find(de);
  EXPECT_NE(pos, std::string::npos) << de;
  // When the text is absent the input comes back unchanged, along with the recorded failure.
  return pos == std::string::npos ? texto : texto.replace(pos, de.size(), para);
}

kvt::teste::ClienteRest EmissaoNFeTeste::UsuarioComum() {
  // The group goes in before the user that refers to it, and the password is set once the user row
  // exists. Both keys are fixed at 9075, so a second call in one test would insert them again.
  Executar("INSERT INTO TGRUPOSPERMISSOES (CHAVE, TDESCRICAO, LCONTROLE_TOTAL) VALUES (9075, 'Faturamento', 'F')");
  Executar(kvt::teste::SqlInserirUsuario("faturista", "CHAVE, LATIVO, NCHGRUPOPERMISSOES", "9075, 'T', 9075"));
  DefinirSenha(9075, "senha-faturista");
  return kvt::teste::ClienteRest(Porta(), "faturista", "senha-faturista");
}

std::string EmissaoNFeTeste::ArquivoXML(const std::string& nome) const {
  // Reads from the folder SetUp gave as pastaXMLs, in binary so the bytes come back as stored. An
  // empty file and a missing one give the same result.
  std::ifstream entrada(pasta_ / "XLMs" / nome, std::ios::binary);
  if (!entrada) return {};
  return std::string(std::istreambuf_iterator<char>(entrada), std::istreambuf_iterator<char>());
}

}  // namespace kvt::commerce::testes

#include "commerce/tests/emissao_nfe_teste.h"

#include <fstream>
#include <iterator>
#include <string>

#include "commerce/invoices/componente_nfe.h"
#include "commerce/invoices/montagem_nfe.h"
#include "commerce/invoices/notas_fiscais.h"
#include "core/db/transaction_scope.h"
#include "core/mail/email.h"
#include "core/params/parametros.h"
#include "core/security/segredos_selados.h"
#include "nfe/services/certificates/repositorio_certificados.h"
#include "nfe/services/component/kvt_nfe.h"
#include "testing/pki_teste.h"

namespace kvt::commerce::testes {

using nlohmann::json;
using kvt::teste::PkiTeste;

void EmissaoNFeTeste::SetUp() {
  NotaFiscalTeste::SetUp();
  const PkiTeste& pki = PkiTeste::Obter();

  // Every component the server makes reaches the local authority.
  servidorAntes_ = nfe::ConfiguracaoServidorNFeAtual();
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
  Executar("UPDATE TEMPRESAS SET TNUMERO_SERIE_CERTIFICADO = '" + pki.empresa.numeroSerie +
           "', TSENHA_CERTIFICADO = '" + core::SelarSegredo(PkiTeste::kSenhaPFX) +
           "', TCNPJ = '" + PkiTeste::kCNPJEmpresa + "', TNOMEFANTASIA = 'Parafusos Paulistas' WHERE CHAVE = " +
           std::to_string(empresa_));

  Executar("INSERT INTO TCONTAS_EMAIL (CHAVE, TDESCRICAO, TEMAIL, TSERVIDOR_SMTP, NPORTA, LSSL, NTIPO_TLS, "
           "LEXIGIR_LOGON_SPA) VALUES (" +
           std::to_string(kContaEmail) + ", 'NF-e', 'nfe@kvt.test', '127.0.0.1', " + std::to_string(smtp_.Porta()) +
           ", 0, 0, 0)");
}

void EmissaoNFeTeste::TearDown() {
  NotaFiscalTeste::TearDown();
  nfe::DefinirConfiguracaoServidorNFe(servidorAntes_);
  DefinirConfiguracaoEmissaoNFe(emissaoAntes_);
  core::DefinirConfiguracaoEmail({});
}

int EmissaoNFeTeste::NotaEmissao(int numero, int itens, const json& campos) {
  json cabecalho = {{"TEMIT_CNPJ", PkiTeste::kCNPJEmpresa},
                    {"TEMIT_NOME", "EMPRESA TESTE"},
                    {"TDEST_EMAIL", kEmailDestinatario}};
  for (const auto& [k, v] : campos.items()) cabecalho[k] = v;
  const int nota = NovaNota(numero, cabecalho);
  for (int i = 0; i < itens; ++i) NovoItem(nota, json::object());
  return nota;
}

int EmissaoNFeTeste::NotaAutorizada(int numero, std::string* chaveAcesso) {
  const int chave = NotaEmissao(numero);
  TBD_NotaFiscal nota(ctx());
  nota.ObterCampos(chave);
  auto componente = CriarComponenteNFe(ctx());
  ConfigurarCertificadoDaEmpresa(ctx(), *componente, empresa_);
  nfe::NotaFiscal& documento = componente->NotasFiscais().Add();
  const NFeMontada montada = MontarNFe(ctx(), nota, documento.NFe, ctx().Agora(), true);
  documento.NFe.infNFe.SetVersao(4.0);
  componente->Configuracoes().WebServices().SetUF(montada.ufWebServices);
  EXPECT_TRUE(componente->Enviar(chave)) << documento.Msg;
  const std::string acesso = componente->WebServices().Retorno().ChaveNFe();
  EXPECT_EQ(acesso.size(), 44u);
  EXPECT_TRUE(documento.GravarXML("", (pasta_ / "XLMs").string()));
  const std::string xml = ArquivoXML(acesso + "-nfe.xml");
  EXPECT_NE(xml.find("<nfeProc"), std::string::npos);
  core::Parametros p;
  p.ParamByName("ACESSO").SetText(acesso);
  p.ParamByName("EMISSAO").SetDateTime(montada.emissao);
  p.ParamByName("XML").SetMemo(xml);
  p.ParamByName("CHAVE").SetInteger(chave);
  core::db::TransactionScope t(ctx().Conexao());
  ctx().Conexao().Execute(
      "UPDATE TNOTA_FISCAL SET TCHAVE_ACESSO = :ACESSO, DDATA_HORA_EMISSAO = :EMISSAO, MXML = :XML, LASSINADA = 1, "
      "LTRANSMITIDA = 1 WHERE CHAVE = :CHAVE",
      &p);
  t.Commit();
  if (chaveAcesso) *chaveAcesso = acesso;
  return chave;
}

std::string EmissaoNFeTeste::ArquivoXML(const std::string& nome) const {
  std::ifstream entrada(pasta_ / "XLMs" / nome, std::ios::binary);
  if (!entrada) return {};
  return std::string(std::istreambuf_iterator<char>(entrada), std::istreambuf_iterator<char>());
}

}  // namespace kvt::commerce::testes

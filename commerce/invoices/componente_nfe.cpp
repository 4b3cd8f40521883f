/*
 * Prepares the NF-e component of a request in two steps: CriarComponenteNFe applies the fixed
 * choices and the current settings, then one of the certificate functions adds the certificate.
 * ConfigurarCertificadoDaEmpresa only looks up the company's serial number and sealed password and
 * hands them to ConfigurarCertificadoNFe, which does the work.
 */
#include "commerce/invoices/componente_nfe.h"

#include "commerce/invoices/configuracao_emissao_nfe.h"
#include "core/context/request_context.h"
#include "core/db/connection.h"
#include "core/db/leitura_decisiva.h"
#include "core/errors/excecoes_web_service.h"
#include "core/params/parametros.h"
#include "core/security/segredos_selados.h"
#include "core/text/ascii.h"
#include "nfe/services/component/kvt_nfe.h"

namespace kvt::commerce {

std::unique_ptr<nfe::TKVTNFe> CriarComponenteNFe(core::RequestContext& ctx) {
  // The clock holds a reference to the request context and the next line passes a pointer to its
  // connection, so the component must not outlive the request.
  auto componente = std::make_unique<nfe::TKVTNFe>(std::filesystem::path{}, [&ctx] { return ctx.Agora(); });
  componente->SetConexao(&ctx.Conexao());
  nfe::TConfiguracoesNFe& c = componente->Configuracoes();
  c.Geral().SetFormaEmissao(nfe::teNormal);
  c.Geral().SetFormatoAlerta("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
  c.Geral().SetVersaoDF(nfe::ve400);
  c.Geral().SetAtualizarXMLCancelado(true);
  c.Geral().SetVersaoQRCode(nfe::veqr000);
  c.Geral().SetSalvar(false);
  c.Arquivos().SetSalvar(false);
  c.Arquivos().OrdenacaoPath().clear();
  // One copy taken once, so the values below belong together even if the settings are replaced
  // meanwhile.
  const ConfiguracaoEmissaoNFe emissao = ConfiguracaoEmissaoNFeAtual();
  c.WebServices().SetAguardarConsultaRet(emissao.aguardarConsultaRetMs);
  c.WebServices().SetAjustaAguardaConsultaRet(emissao.ajustaAguardaConsultaRet);
  c.WebServices().SetIntervaloTentativas(emissao.intervaloTentativasMs);
  c.WebServices().SetTentativas(emissao.tentativas);
  c.WebServices().SetTimeOut(static_cast<int>(emissao.timeoutMs));
  c.WebServices().SetQuebradeLinha("|");
  c.WebServices().SetAmbiente(AmbienteNFe(emissao.baseTeste));
  return componente;
}

void ConfigurarCertificadoNFe(nfe::TKVTNFe& componente, const std::string& numeroSerie,
                              const std::string& senhaSelada) {
  nfe::TConfiguracoesNFe& c = componente.Configuracoes();
  c.WebServices().SetSSLType(nfe::LT_TLSv1_2);
  c.Geral().SetSSLLib(nfe::libCapicom);
  const std::string serie = core::Trim(numeroSerie);
  // The serial is trimmed first, so one of blanks counts as missing. With either value missing, no
  // certificate is set and no error is raised here.
  if (!serie.empty() && !senhaSelada.empty()) {
    c.Certificados().SetSenha(core::AbrirSeSelado(senhaSelada));
    c.Certificados().SetNumeroSerie(serie);
  }
  // Set again from the settings in force now, with or without a certificate.
  c.WebServices().SetAmbiente(AmbienteDoServidor());
}

void ConfigurarCertificadoDaEmpresa(core::RequestContext& ctx, nfe::TKVTNFe& componente, int chaveEmpresa) {
  core::Parametros p;
  p.ParamByName("CHAVE").SetInteger(chaveEmpresa);
  const core::db::RowSet linha = core::db::ConsultaDecisiva(
      ctx.Conexao(), "SELECT TNUMERO_SERIE_CERTIFICADO, TSENHA_CERTIFICADO FROM TEMPRESAS WHERE CHAVE = :CHAVE", &p);
  if (linha.IsEmpty()) throw core::TExcecoesWebService("Empresa %d não encontrada.", chaveEmpresa);
  // Serial number first, password second, as in the SELECT; both are texts, so a swapped order
  // would still compile.
  ConfigurarCertificadoNFe(componente, linha.AsText(0, 0), linha.AsText(0, 1));
}

}  // namespace kvt::commerce

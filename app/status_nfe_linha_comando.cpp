#include "app/status_nfe_linha_comando.h"

#include <iostream>
#include <memory>
#include <string>

#include "app/certificados_linha_comando.h"
#include "core/context/request_context.h"
#include "core/db/connection.h"
#include "core/params/parametros.h"
#include "core/security/segredos_selados.h"
#include "core/text/ascii.h"
#include "core/text/listas.h"
#include "nfe/model/codes/estados.h"
#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/services/component/kvt_dfe.h"
#include "nfe/services/messages/status_recibo.h"
#include "nfe/services/soap/dfe_web_service.h"
#include "people/companies/empresa.h"
#include "server/settings/configuracoes.h"

namespace kvt::app {
namespace {

constexpr int kFalha = 1;
constexpr const char* kNamespaceNFe = "http://www.portalfiscal.inf.br/nfe";

// The status request of layout 4.00 and the three fields of its answer
// the operator needs.
class TStatusServicoLinhaComando : public nfe::TDFeWebService {
 public:
  TStatusServicoLinhaComando(nfe::TKVTDFe& componente, std::string uf, nfe::TnfeTipoAmbiente ambiente)
      : TDFeWebService(componente), uf_(std::move(uf)), ambiente_(ambiente) {
    FPHeaderElement.clear();
  }

  nfe::TRetConsStatServ retorno;

 protected:
  std::string NomeClasse() const override { return "TNFeStatusServico"; }
  void DefinirURL() override {
    double versao = 4.00;
    FPDFeOwner.LerServicoDeParams("NFe", uf_, ambiente_, "NfeStatusServico", versao, FPURL, FPServico, FPSoapAction);
    FPVersaoServico = "4.00";
  }
  void DefinirServicoEAction() override {
    if (FPServico.empty()) FPServico = std::string(kNamespaceNFe) + "/wsdl/NFeStatusServico4";
    if (FPSoapAction.empty()) FPSoapAction = FPServico + "/nfeStatusServicoNF";
  }
  void DefinirDadosMsg() override {
    nfe::TConsStatServ pedido;
    pedido.tpAmb = ambiente_;
    pedido.cUF = nfe::SiglaUFParaCodigo(uf_);
    pedido.Versao = FPVersaoServico;
    if (!pedido.GerarXML()) throw nfe::EKVTDFeException(core::JuntarTextos(pedido.Gerador.ListaDeAlertas, "\n"));
    FPDadosMsg = pedido.Gerador.ArquivoFormatoXML;
  }
  bool TratarResposta() override {
    FPRetWS = SepararResposta("nfeResultMsg");
    ExigirResposta();
    retorno.Leitor.SetArquivo(FPRetWS);
    if (!retorno.LerXml()) throw nfe::EKVTDFeException(retorno.MsgErro);
    FPMsg = retorno.xMotivo;
    return retorno.cStat == 107;
  }
  std::string MontarMsgErro(const std::exception&) override {
    return "WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.";
  }

 private:
  std::string uf_;
  nfe::TnfeTipoAmbiente ambiente_;
};

}  // namespace

int StatusNFe(const server::TINIWS& ini, std::ostream& saida) {
  try {
    const std::shared_ptr<core::db::Connection> conexao(AbrirBancoLinhaComando(ini));
    core::RequestContext ctx([conexao] { return conexao; });
    people::TBD_Empresa empresa(ctx);
    std::int64_t chave = conexao->ScalarInteger(empresa.SQLEmpresaPadrao());
    if (chave == 0) chave = conexao->ScalarInteger("SELECT MIN(CHAVE) FROM TEMPRESAS");
    if (chave == 0) throw std::runtime_error("Nenhuma empresa cadastrada.");
    core::Parametros p;
    p.ParamByName("CHAVE").SetInteger(static_cast<std::int32_t>(chave));
    const core::db::RowSet linha = conexao->Query(
        "SELECT E.TNUMERO_SERIE_CERTIFICADO, E.TSENHA_CERTIFICADO, UF.TSIGLA FROM TEMPRESAS E "
        "LEFT JOIN TESTADOS UF ON UF.CHAVE = E.NCHESTADO WHERE E.CHAVE = :CHAVE",
        &p);
    const std::string serie = core::Trim(linha.AsText(0, 0));
    const std::string uf = core::UpperAscii(core::Trim(linha.AsText(0, 2)));
    if (serie.empty()) {
      throw std::runtime_error("A empresa " + std::to_string(chave) + " não tem certificado digital informado.");
    }
    if (nfe::SiglaUFParaCodigo(uf) == 0) {
      throw std::runtime_error("UF inválida: " + uf + " (estado da empresa " + std::to_string(chave) + ")");
    }

    nfe::TKVTDFe componente;
    componente.SetConexao(conexao.get());
    componente.Configuracoes().Certificados().SetSenha(core::AbrirSeSelado(linha.AsText(0, 1)));
    componente.Configuracoes().Certificados().SetNumeroSerie(serie);
    componente.Configuracoes().WebServices().SetUF(uf);
    const nfe::TnfeTipoAmbiente ambiente = ini.BaseTeste ? nfe::taHomologacao : nfe::taProducao;
    componente.Configuracoes().WebServices().SetAmbiente(ambiente);
    TStatusServicoLinhaComando status(componente, uf, ambiente);
    const bool emOperacao = status.Executar();
    saida << "cStat: " << status.retorno.cStat << "\n"
          << "xMotivo: " << status.retorno.xMotivo << "\n"
          << "tMed: " << status.retorno.tMed << std::endl;
    return emOperacao ? 0 : kFalha;
  } catch (const std::exception& e) {
    std::cerr << e.what() << std::endl;
    return kFalha;
  }
}

}  // namespace kvt::app

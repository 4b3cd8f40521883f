/*
 * Asks a state's registry about one taxpayer and keeps the head of the answer in fields, with the
 * full answer in FRetConsCad. FUF steers the whole request: endpoint, cUF header, message and the
 * Mato Grosso wrapping. PrepararServico and EncerrarServico bracket each call, since the body
 * element may be changed for its duration.
 */
#include "nfe/services/calls/consulta_cadastro.h"

#include "core/text/ascii.h"
#include "core/text/format.h"
#include "nfe/model/codes/estados.h"
#include "nfe/services/component/kvt_dfe.h"

namespace kvt::nfe {

TNFeConsultaCadastro::TNFeConsultaCadastro(TKVTDFe& AOwner) : TNFeServicoAvulso(AOwner) {
  TNFeConsultaCadastro::Clear();
}

void TNFeConsultaCadastro::Clear() {
  Perfil(stNFeCadastro, LayNfeCadastro, "ped-cad", "cad");
  Fversao.clear();
  FverAplic.clear();
  FcStat = 0;
  FxMotivo.clear();
  FDhCons = {};
  FcUF = FPConfiguracoesNFe.WebServices().UFCodigo();
  FRetConsCad = std::make_unique<TRetConsCad>();
}

// An empty value clears only this field, so SetIE("") after SetCNPJ leaves the CNPJ in place.
// SetCNPJ and SetCPF work alike.
void TNFeConsultaCadastro::SetIE(const std::string& valor) {
  FIE = valor;
  if (!valor.empty()) {
    FCNPJ.clear();
    FCPF.clear();
  }
}

void TNFeConsultaCadastro::SetCNPJ(const std::string& valor) {
  FCNPJ = valor;
  if (!valor.empty()) {
    FIE.clear();
    FCPF.clear();
  }
}

void TNFeConsultaCadastro::SetCPF(const std::string& valor) {
  FCPF = valor;
  if (!valor.empty()) {
    FIE.clear();
    FCNPJ.clear();
  }
}

bool TNFeConsultaCadastro::EmbrulhoMT() const {
  return FPConfiguracoesNFe.Geral().VersaoDF() >= ve400 && core::EqualsIgnoreAsciiCase(FUF, "MT");
}

void TNFeConsultaCadastro::PrepararServico() {
  // Saved before the change and put back by EncerrarServico; otherwise a later query to another
  // state would still go out under "consultaCadastro".
  FOldBodyElement = FPBodyElement;
  TNFeServicoAvulso::PrepararServico();
  if (EmbrulhoMT()) FPBodyElement = "consultaCadastro";
}

void TNFeConsultaCadastro::EncerrarServico() {
  FPBodyElement = FOldBodyElement;
  TNFeServicoAvulso::EncerrarServico();
}

void TNFeConsultaCadastro::DefinirURL() {
  // The default is stored, so UF() returns the configured state after a call.
  if (FUF.empty()) FUF = FPConfiguracoesNFe.WebServices().UF();
  LerURLDoEstado(core::UpperAscii(FUF));
}

void TNFeConsultaCadastro::DefinirServicoEAction() {
  if (FPConfiguracoesNFe.Geral().VersaoDF() >= ve400) {
    DefinirServico("CadConsultaCadastro4", "/consultaCadastro");
  } else {
    DefinirServico("CadConsultaCadastro2", "");
  }
}

void TNFeConsultaCadastro::DefinirDadosMsg() {
  TConsCad pedido;
  pedido.UF = core::UpperAscii(FUF);
  pedido.IE = FIE;
  pedido.CNPJ = FCNPJ;
  pedido.CPF = FCPF;
  const std::string consulta = Gerar(pedido, "consCad");
  FPDadosMsg = EmbrulhoMT() ? "<nfeDadosMsg>" + consulta + "</nfeDadosMsg>" : consulta;
}

// Uses the state being asked, not FcUF, which holds the configured state or that of the last
// answer.
std::string TNFeConsultaCadastro::MontarCUFSoap() {
  return "<cUF>" + std::to_string(SiglaUFParaCodigo(core::UpperAscii(FUF))) + "</cUF>";
}

bool TNFeConsultaCadastro::TratarResposta() {
  FPRetWS = PrimeiraResposta({"consultaCadastro2Result", "nfeResultMsg"});
  ExigirResposta();
  TRetConsCad& r = *FRetConsCad;
  r.Leitor.SetArquivo(FPRetWS);
  LerResposta(r, r.LerXML());
  Fversao = r.versao;
  FverAplic = r.verAplic;
  FcStat = r.cStat;
  FxMotivo = r.xMotivo;
  FcUF = r.cUF;
  FDhCons = r.dhCons;
  FPMsg = FxMotivo;
  // With another status the fields are filled all the same, so cStat() and xMotivo() tell why it
  // failed.
  return FcStat == 111 || FcStat == 112;
}

std::string TNFeConsultaCadastro::MontarMsgLog() {
  return core::Format(
      "Versão Layout: %s \r\nVersão Aplicativo: %s \r\nStatus Código: %s \r\nStatus Descrição: %s \r\nUF: %s "
      "\r\nConsulta: %s \r\n",
      Fversao, FverAplic, std::to_string(FcStat), FxMotivo, CodigoUFToUF(FcUF), DataHora(FDhCons, true));
}

}  // namespace kvt::nfe

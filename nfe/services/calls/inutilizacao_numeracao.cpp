/*
 * Takes the range a caller has set through signing and sending to the proof kept in memory and, if
 * configured, on disk. DefinirURL has to come first, since its lookup sets the version the
 * request, the schema name and the proof carry. DefinirDadosMsg then writes the request and keeps
 * its ID, from which the file names here are made. TratarResposta copies the answer into the
 * fields and, on success, joins it to the signed request still held in FPDadosMsg.
 */
#include "nfe/services/calls/inutilizacao_numeracao.h"

#include <filesystem>

#include "core/text/format.h"
#include "core/text/listas.h"
#include "core/text/textos.h"
#include "nfe/model/codes/estados.h"
#include "nfe/model/codes/layouts.h"
#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/services/component/kvt_dfe.h"
#include "nfe/services/messages/inutilizacao.h"

namespace kvt::nfe {
namespace {

constexpr int kInutilizado = 102;
constexpr std::size_t kMinimoJustificativa = 15;
constexpr const char* kNamespaceNFe = "http://www.portalfiscal.inf.br/nfe";

}  // namespace

TNFeInutilizacao::TNFeInutilizacao(TKVTDFe& AOwner) : TNFeWebService(AOwner) { TNFeInutilizacao::Clear(); }

// Only the answer side is reset: the range, model, CNPJ, year and justification stay as the caller
// set them.
void TNFeInutilizacao::Clear() {
  Perfil(stNFeInutilizacao, LayNfeInutilizacao, "ped-inu", "inu");
  FverAplic.clear();
  FcStat = 0;
  FxMotivo.clear();
  Fversao.clear();
  FdhRecbto = {};
  FXML_ProcInutNFe.clear();
  // An earlier voiding's protocol and proof must not speak for this one.
  FProtocolo.clear();
  FNomeArquivo.clear();
  // These two hold the configured values until TratarResposta replaces them with the answer's.
  FTpAmb = FPConfiguracoesNFe.WebServices().Ambiente();
  FcUF = FPConfiguracoesNFe.WebServices().UFCodigo();
}

void TNFeInutilizacao::SetJustificativa(const std::string& valor) {
  const std::string texto = core::Trim(valor);
  if (texto.empty()) {
    DispararExcecao("Informar uma Justificativa para Inutilização de numeração da Nota Fiscal Eletronica");
  }
  // Characters, not bytes: an accented letter counts once.
  std::size_t caracteres = 0;
  for (const unsigned char c : texto) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped. "ação" has 6 bytes but
    // counts 4, because the second byte of ç and of ã is left out.
    if ((c & 0xC0) != 0x80) ++caracteres;
  }
  if (caracteres < kMinimoJustificativa) {
    DispararExcecao(
        "A Justificativa para Inutilização de numeração da Nota Fiscal Eletronica deve ter no minimo 15 caracteres");
  }
  FJustificativa = texto;
}

void TNFeInutilizacao::DefinirURL() {
  bool ok = false;
  // The model comes from the range itself, not from the settings' ModeloDF that the base
  // DefinirURL uses.
  const TnfeModeloDF modelo = StrToModeloDF(ok, std::to_string(FModelo));
  if (!ok) throw EKVTNFeException("Modelo Inválido: " + std::to_string(FModelo));
  // The state's own service: voiding has no contingency authoriser.
  const TWebServicesConf& ws = FPConfiguracoesNFe.WebServices();
  // Passing the state as text picks the LerURL overload that does not go through ChaveEstado, so
  // an SVC emission form leaves the address unchanged.
  LerURL(modelo, ws.UF(), ws.Ambiente(), VersaoDFToDbl(FPConfiguracoesNFe.Geral().VersaoDF()));
}

void TNFeInutilizacao::DefinirServicoEAction() {
  const TGeralConfNFe& geral = FPConfiguracoesNFe.Geral();
  // NomesDaBahia looks at the settings' model; here FModelo decides, so the condition is written
  // out.
  const bool bahia = FPConfiguracoesNFe.WebServices().UFCodigo() == 29 && FModelo == 55 && geral.VersaoDF() == ve310 &&
                     geral.FormaEmissao() == teNormal;
  if (geral.VersaoDF() >= ve400) {
    DefinirServico("NFeInutilizacao4", "/nfeInutilizacaoNF");
  } else if (bahia) {
    DefinirServico("NfeInutilizacao", "/NfeInutilizacao");
  } else {
    DefinirServico("NfeInutilizacao2", "");
  }
}

void TNFeInutilizacao::DefinirDadosMsg() {
  const TWebServicesConf& ws = FPConfiguracoesNFe.WebServices();
  TinutNFe pedido;
  CopiarOpcoesGerador(pedido.Gerador.Opcoes);
  pedido.tpAmb = ws.Ambiente();
  pedido.cUF = ws.UFCodigo();
  pedido.ano = FAno;
  pedido.CNPJ = FCNPJ;
  pedido.modelo = FModelo;
  pedido.serie = FSerie;
  pedido.nNFIni = FNumeroInicial;
  pedido.nNFFin = FNumeroFinal;
  pedido.xJust = FJustificativa;
  pedido.Versao = FPVersaoServico;
  const bool semAlertas = pedido.GerarXML();
  // Kept before the alerts are judged, so a request refused for an alert still leaves its ID.
  FID = pedido.ID;
  if (!semAlertas) throw EKVTNFeException(pedido.Gerador.MensagemDosAlertas());
  // Gerar does not fit here: it checks the schema on the unsigned text.
  AssinarDadosMsg(pedido.Gerador.ArquivoFormatoXML, "inutNFe", "infInut",
                  "Falha ao assinar Inutilização Nota Fiscal Eletrônica ");
  // The schema asks for the signature: the request is checked signed.
  ValidarPedido(FPDadosMsg, "inutNFe");
}

// Depends on FID, so the prefix belongs to the current request only once DefinirDadosMsg has run.
std::string TNFeInutilizacao::MontarPrefixoArquivo() { return core::Trim(core::SomenteNumeros(FID, false)); }

std::string TNFeInutilizacao::PastaInutilizacao() {
  TArquivosConfNFe& arquivos = FPConfiguracoesNFe.Arquivos();
  return arquivos.GetPathInu(arquivos.SepararPorCNPJ() ? core::SomenteNumeros(FCNPJ, false) : std::string());
}

void TNFeInutilizacao::GravarEnvio() {
  TNFeWebService::GravarEnvio();
  // This copy follows Geral().Salvar(), while the proof in TratarResposta follows
  // Arquivos().Salvar(); either can be saved without the other.
  if (FPConfiguracoesNFe.Geral().Salvar()) {
    FPDFeOwner.GravarArquivo(MontarPrefixoArquivo() + "-" + FPArqEnv + ".xml", FPDadosMsg, PastaInutilizacao());
  }
}

void TNFeInutilizacao::GravarResposta() {
  TNFeWebService::GravarResposta();
  if (FPConfiguracoesNFe.Geral().Salvar()) {
    FPDFeOwner.GravarArquivo(MontarPrefixoArquivo() + "-" + FPArqResp + ".xml", FPRetWS, PastaInutilizacao());
  }
}

bool TNFeInutilizacao::TratarResposta() {
  FPRetWS = PrimeiraResposta({"nfeInutilizacaoNF2Result", "nfeInutilizacaoNFResult", "nfeResultMsg"});
  ExigirResposta();
  TRetInutNFe r;
  r.Leitor.SetArquivo(FPRetWS);
  LerResposta(r, r.LerXml());
  Fversao = r.versao;
  FTpAmb = r.tpAmb;
  FverAplic = r.verAplic;
  FcStat = r.cStat;
  FxMotivo = r.xMotivo;
  FcUF = r.cUF;
  FdhRecbto = r.dhRecbto;
  FProtocolo = r.nProt;
  FPMsg = FxMotivo;
  // Any other status leaves the proof and its file name as Clear left them, empty, though the
  // answer's fields are already filled.
  if (FcStat != kInutilizado) return false;

  // Only a voided range has a proof: the signed request and the answer as
  // they travelled.
  FXML_ProcInutNFe = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ProcInutNFe versao=\"") + FPVersaoServico +
                     "\" xmlns=\"" + kNamespaceNFe + "\">" + FPDadosMsg + FPRetWS + "</ProcInutNFe>";
  const std::string nome = MontarPrefixoArquivo() + "-procInutNFe.xml";
  const std::string pasta = PastaInutilizacao();
  // The name is set even when nothing is written; when the file is saved, the path GravarArquivo
  // returns takes its place.
  FNomeArquivo = (std::filesystem::path(pasta) / nome).string();
  if (FPConfiguracoesNFe.Arquivos().Salvar()) {
    FNomeArquivo = FPDFeOwner.GravarArquivo(nome, FXML_ProcInutNFe, pasta).string();
  }
  return true;
}

std::string TNFeInutilizacao::MontarMsgLog() {
  return core::Format(
      "Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nStatus Código: %s \r\nStatus Descrição: %s "
      "\r\nUF: %s \r\nRecebimento: %s \r\n",
      Fversao, TipoAmbienteToStr(FTpAmb), FverAplic, std::to_string(FcStat), FxMotivo, CodigoUFToUF(FcUF),
      DataHora(FdhRecbto));
}

}  // namespace kvt::nfe

/*
 * Carries out two national services: one lists the notes addressed to a CNPJ, the other downloads
 * complete notes by key. Both classes fill in steps that the base class declares: the address, the
 * request text and the reading of the reply. Each holds its reply in an owned object that
 * TratarResposta fills and MontarMsgLog prints. Clear replaces that object, so a reference taken
 * from the accessor must not be used after it. The download also writes the notes to disk and
 * keeps their paths.
 */
#include "nfe/services/calls/destinadas_download.h"

#include "core/text/format.h"
#include "nfe/services/component/kvt_dfe.h"

namespace kvt::nfe {

// ---- Notes addressed to a company -------------------------------------------

TNFeConsNFeDest::TNFeConsNFeDest(TKVTDFe& AOwner) : TNFeServicoAvulso(AOwner) { TNFeConsNFeDest::Clear(); }

// Resets the profile and the reply but not the query: CNPJ, indNFe, indEmi and ultNSU keep the
// caller's values.
void TNFeConsNFeDest::Clear() {
  Perfil(stConsNFeDest, LayNFeConsNFeDest, "con-nfe-dest", "nfe-dest");
  FretConsNFeDest = std::make_unique<TRetConsNFeDest>();
}

void TNFeConsNFeDest::DefinirURL() { LerURLDoEstado("AN"); }

void TNFeConsNFeDest::DefinirServicoEAction() { DefinirServico("NfeConsultaDest", "/nfeConsultaNFDest"); }

void TNFeConsNFeDest::DefinirDadosMsg() {
  TConsNFeDest pedido;
  pedido.tpAmb = FPConfiguracoesNFe.WebServices().Ambiente();
  pedido.CNPJ = CNPJ;
  pedido.indNFe = indNFe;
  pedido.indEmi = indEmi;
  pedido.ultNSU = ultNSU;
  FPDadosMsg = Gerar(pedido, "consNFeDest");
}

bool TNFeConsNFeDest::TratarResposta() {
  FPRetWS = PrimeiraResposta({"nfeConsultaNFDestResult", "nfeResultMsg"});
  ExigirResposta();
  TRetConsNFeDest& r = *FretConsNFeDest;
  r.Leitor.SetArquivo(FPRetWS);
  LerResposta(r, r.LerXml());
  FPMsg = r.xMotivo;
  // Both statuses count as success. With another one the parsed reply and FPMsg stay filled, so
  // the caller can still read the reason.
  return r.cStat == 137 || r.cStat == 138;
}

std::string TNFeConsNFeDest::MontarMsgLog() {
  const TRetConsNFeDest& r = *FretConsNFeDest;
  return core::Format(
      "Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nStatus Código: %s \r\nStatus Descrição: %s "
      "\r\nRecebimento: %s \r\nInd. Continuação: %s \r\nÚltimo NSU: %s \r\n",
      r.versao, TipoAmbienteToStr(r.tpAmb), r.verAplic, std::to_string(r.cStat), r.xMotivo, DataHora(r.dhResp),
      IndicadorContinuacaoToStr(r.indCont), r.ultNSU);
}

std::string TNFeConsNFeDest::MontarMsgErro(const std::exception& /*E*/) {
  return "WebService Consulta NF-e Destinadas:\r\n- Inativo ou Inoperante tente novamente.";
}

// ---- Download of authorised notes -------------------------------------------

TNFeDownloadNFe::TNFeDownloadNFe(TKVTDFe& AOwner, TDownloadNFe& ADownload)
    : TNFeServicoAvulso(AOwner), FDownload(ADownload) {
  TNFeDownloadNFe::Clear();
}

void TNFeDownloadNFe::Clear() {
  Perfil(stDownloadNFe, LayNFeDownloadNFe, "ped-down-nfe", "down-nfe");
  FArquivosGravados.clear();
  FretDownloadNFe = std::make_unique<TRetDownloadNFe>();
}

void TNFeDownloadNFe::DefinirURL() { LerURLDoEstado("AN"); }

void TNFeDownloadNFe::DefinirServicoEAction() { DefinirServico("NfeDownloadNF", "/nfeDownloadNF"); }

// Builds the request in a local object: the environment comes from the settings, whatever
// FDownload.tpAmb holds, and the caller's object is left unchanged.
void TNFeDownloadNFe::DefinirDadosMsg() {
  TDownloadNFe pedido;
  pedido.tpAmb = FPConfiguracoesNFe.WebServices().Ambiente();
  pedido.CNPJ = FDownload.CNPJ;
  pedido.Chaves = FDownload.Chaves;
  FPDadosMsg = Gerar(pedido, "downloadNFe");
}

bool TNFeDownloadNFe::TratarResposta() {
  FPRetWS = PrimeiraResposta({"nfeDownloadNFResult", "nfeResultMsg"});
  ExigirResposta();
  TRetDownloadNFe& r = *FretDownloadNFe;
  r.Leitor.SetArquivo(FPRetWS);
  LerResposta(r, r.LerXml());
  FPMsg = r.xMotivo;

  TArquivosConfNFe& arquivos = FPConfiguracoesNFe.Arquivos();
  for (const TRetNFeCollectionItem& nota : r.retNFe) {
    // An item with another status or without its text is passed over silently, while a bad key is
    // logged.
    if (nota.cStat != 140 || nota.procNFe.empty()) continue;
    if (!ChaveComoNomeDeArquivo(nota.chNFe)) {
      RegistrarIgnorado("NF-e baixada", "chave de acesso inválida");
      continue;
    }
    if (!arquivos.Salvar()) continue;
    const core::DateTime data = arquivos.EmissaoPathNFe() ? nota.dhEmi : FPDFeOwner.Agora();
    // The key check has to come before this line: counting from zero, characters 6 to 19 of the
    // 44-digit key, after the state and the year and month, are the issuer's CNPJ, and substr
    // throws on a text shorter than six.
    const std::string pasta = arquivos.GetPathDownload({}, nota.chNFe.substr(6, 14), data);
    FArquivosGravados.push_back(FPDFeOwner.GravarArquivo(nota.chNFe + "-nfe.xml", nota.procNFe, pasta).string());
  }
  // The result follows the status of the reply as a whole, not the files: notes are written even
  // when this returns false.
  return r.cStat == 139;
}

std::string TNFeDownloadNFe::MontarMsgLog() {
  const TRetDownloadNFe& r = *FretDownloadNFe;
  return core::Format(
      "Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nStatus Código: %s \r\nStatus Descrição: %s "
      "\r\nRecebimento: %s \r\n",
      r.versao, TipoAmbienteToStr(r.tpAmb), r.verAplic, std::to_string(r.cStat), r.xMotivo, DataHora(r.dhResp));
}

std::string TNFeDownloadNFe::MontarMsgErro(const std::exception& /*E*/) {
  return "WebService Download de NF-e:\r\n- Inativo ou Inoperante tente novamente.";
}

}  // namespace kvt::nfe

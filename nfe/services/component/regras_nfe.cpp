/*
 * Holds the fixed rules that sort status codes, choose between services, recognise a request's
 * schema and limit the QR version. They depend on their arguments alone, except
 * GerarNomeArqSchema, which has the component locate the file. CstatProcessado and CstatDenegada
 * build on CstatConfirmada, so a code added there also counts as denied unless CstatDenegada
 * excludes it.
 */
#include "nfe/services/component/regras_nfe.h"

#include "core/text/ascii.h"
#include "nfe/services/component/kvt_dfe.h"
#include "nfe/services/endpoints/servicos_web_nfe.h"

namespace kvt::nfe {

bool CstatConfirmada(int cStat) {
  return cStat == 100 || cStat == 110 || cStat == 150 || cStat == 301 || cStat == 302 || cStat == 303;
}

bool CstatProcessado(int cStat) { return CstatConfirmada(cStat); }

bool CstatDenegada(int cStat) { return CstatConfirmada(cStat) && cStat != 100 && cStat != 150; }

bool CstatCancelada(int cStat) { return cStat == 101 || cStat == 151 || cStat == 155; }

bool EhAutorizacao(TnfeVersaoDF AVersao, TnfeModeloDF AModelo, int AUFCodigo) {
  if (AVersao == ve400) return true;
  if (AVersao != ve310) return false;
  return !(AModelo == moNFCe && AUFCodigo == 13);
}

TSchemaNFe IdentificaSchema(std::string_view AXML) {
  // The order matters: the tags are sought anywhere in the text, so a note's tag wins over a
  // cancellation's or an event's.
  if (AXML.find("<infNFe") != std::string_view::npos) return schNfe;
  if (AXML.find("<infCanc") != std::string_view::npos) return schcancNFe;
  if (AXML.find("<infInut") != std::string_view::npos) return schInutNFe;
  if (AXML.find("<infEvento") == std::string_view::npos) return schNfe;
  std::string_view tipo;
  if (const auto de = AXML.find("<tpEvento>"); de != std::string_view::npos) {
    const auto inicio = de + std::string_view("<tpEvento>").size();
    const auto fim = AXML.find("</tpEvento>", inicio);
    if (fim != std::string_view::npos) tipo = core::TrimView(AXML.substr(inicio, fim - inicio));
  }
  if (tipo == "110111") return schEnvEventoCancNFe;
  if (tipo == "210200" || tipo == "210210" || tipo == "210220" || tipo == "210240") return schEnvConfRecebto;
  if (tipo == "110140") return schEnvEPEC;
  // Reached by every other event type, and also when tpEvento is missing or not closed, as tipo is
  // then empty.
  return schEnvCCe;
}

std::string GerarNomeArqSchema(TKVTDFe& componente, TLayOut ALayOut, double VersaoServico) {
  const std::string schema = NomeServicoParaSchemaNFe(LayOutToServico(ALayOut));
  if (schema.empty()) return {};
  std::string arquivo;
  componente.LocalizarArquivoSchema(schema, VersaoServico, arquivo);
  return arquivo;
}

TnfeVersaoQrCode AjustarVersaoQRCode(TnfeVersaoQrCode AVersaoQRCode, TnfeVersaoDF AVersaoXML) {
  if (AVersaoXML != ve400) return veqr000;
  // With layout 4.00 only veqr200 is kept; the rest become veqr100.
  return AVersaoQRCode == veqr200 ? veqr200 : veqr100;
}

}  // namespace kvt::nfe

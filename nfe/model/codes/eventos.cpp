#include "nfe/model/codes/eventos.h"

#include "core/text/ascii.h"
#include "nfe/model/codes/pares.h"

namespace kvt::nfe {
namespace {

// Event codes indexed by the member's ordinal, from the same list as the
// members, so the two cannot differ in length.
constexpr std::string_view kTpEvento[] = {KVT_NFE_TP_EVENTO(KVT_NFE_CODE_TEXT_)};

constexpr CodeEntry kTipoAutor[] = KVT_NFE_CODE_TABLE(KVT_NFE_TIPO_AUTOR);
constexpr CodeEntry kIndicadorEmissor[] = KVT_NFE_CODE_TABLE(KVT_NFE_INDICADOR_EMISSOR);
constexpr CodeEntry kIndicadorNFe[] = KVT_NFE_CODE_TABLE(KVT_NFE_INDICADOR_NFE);
constexpr CodeEntry kIndicadorContinuacao[] = KVT_NFE_CODE_TABLE(KVT_NFE_INDICADOR_CONTINUACAO);
constexpr CodeEntry kSituacaoManifDest[] = KVT_NFE_CODE_TABLE(KVT_NFE_SITUACAO_MANIF_DEST);
constexpr CodeEntry kSituacaoDFe[] = KVT_NFE_CODE_TABLE(KVT_NFE_SITUACAO_DFE);
constexpr CodeEntry kModalCTe[] = KVT_NFE_CODE_TABLE(KVT_NFE_MODAL_CTE);
constexpr CodeEntry kIndOperacao[] = KVT_NFE_CODE_TABLE(KVT_NFE_IND_OPERACAO);

}  // namespace

std::string TpEventoToStr(TnfeTpEvento value) { return IndiceEnumeradoToStr(value, kTpEvento); }

TnfeTpEvento StrToTpEvento(bool& ok, std::string_view text) {
  return static_cast<TnfeTpEvento>(StrToIndiceEnumerado(ok, text, kTpEvento));
}

std::string TpEventoToNome(TnfeTpEvento value) {
  const std::string_view identifier = EnumIdentifier(value);
  if (identifier.size() <= 2) return {};
  std::string name(identifier.substr(2));
  name[0] = core::UpperAscii(name[0]);
  return name;
}

KVT_NFE_DEFINE_PAIR(TipoAutor, TnfeTipoAutor, kTipoAutor)
KVT_NFE_DEFINE_PAIR(IndicadorContinuacao, TnfeIndicadorContinuacao, kIndicadorContinuacao)
KVT_NFE_DEFINE_PAIR(IndOperacao, TnfeIndOperacao, kIndOperacao)

std::string IndicadorEmissorToStr(TnfeIndicadorEmissor value) { return EnumeradoToStr(value, kIndicadorEmissor); }
std::string IndicadorNFeToStr(TnfeIndicadorNFe value) { return EnumeradoToStr(value, kIndicadorNFe); }

TnfeSituacaoManifDest StrToSituacaoManifDest(bool& ok, std::string_view text) {
  return static_cast<TnfeSituacaoManifDest>(StrToEnumerado(ok, text, kSituacaoManifDest));
}
TSituacaoDFe StrToSituacaoDFe(bool& ok, std::string_view text) {
  return static_cast<TSituacaoDFe>(StrToEnumerado(ok, text, kSituacaoDFe));
}
TpcteModal StrToModalCTe(bool& ok, std::string_view text) {
  return static_cast<TpcteModal>(StrToEnumerado(ok, text, kModalCTe));
}

}  // namespace kvt::nfe

/*
 * Converts event types, and the smaller author, indicator, situation and modal codes, between
 * members and the texts of requests and answers. Event types go by ordinal: the code list, the
 * text pairs and the enumeration must all stand in the same order, and a member's number is the
 * index into each. The smaller codes go through {code, member} tables expanded from the lists that
 * declare their enumerations. Reading functions report failure through ok and still return a
 * member, so callers have to look at ok first.
 */
#include "nfe/model/codes/eventos.h"

#include <iterator>

#include "core/text/ascii.h"
#include "nfe/model/codes/pares.h"

namespace kvt::nfe {
namespace {

// Event codes indexed by the member's ordinal, from the same list as the
// members, so the two cannot differ in length.
constexpr std::string_view kTpEvento[] = {KVT_NFE_TP_EVENTO(KVT_NFE_CODE_TEXT_)};

// The texts of each type, in member order: what descEvento carries and
// what is shown.
struct TextosEvento {
  std::string_view desc;
  // An empty text is not shown as it stands: DescricaoTipoEvento replaces it with "Não Definido".
  std::string_view descricao;
};
// Rows are found by position alone, and the member names beside them are not checked by the
// compiler. A member added at the end of KVT_NFE_TP_EVENTO needs its row at the end here. The
// empty pairs are placeholders: removing one would shift the texts of every later type.
constexpr TextosEvento kTextosEvento[] = {
    {"", ""},                                                        // teNaoMapeado
    {"Carta de Correcao", "CARTA DE CORREÇÃO ELETRÔNICA"},           // teCCe
    {"Cancelamento", "CANCELAMENTO DE NF-e"},                        // teCancelamento
    {"Confirmacao da Operacao", "CONFIRMAÇÃO DA OPERAÇÃO"},          // teManifDestConfirmacao
    {"Ciencia da Operacao", "CIÊNCIA DA OPERAÇÃO"},                  // teManifDestCiencia
    {"Desconhecimento da Operacao", "DESCONHECIMENTO DA OPERAÇÃO"},  // teManifDestDesconhecimento
    {"Operacao nao Realizada", "OPERAÇÃO NÃO REALIZADA"},            // teManifDestOperNaoRealizada
    {"Encerramento", "ENCERRAMENTO"},                                // teEncerramento
    {"EPEC", "EPEC"},                                                // teEPEC
    {"Inclusao Condutor", "INCLUSAO CONDUTOR"},                      // teInclusaoCondutor
    {"Registro Multimodal", "REGISTRO MULTIMODAL"},                  // teMultiModal
    {"Registro de Passagem", "REGISTRO DE PASSAGEM"},                // teRegistroPassagem
    {"Registro de Passagem BRId", "REGISTRO DE PASSAGEM BRId"},      // teRegistroPassagemBRId
    {"EPEC", "EPEC"},                                                // teEPECNFe
    {"CT-e Autorizado para NF-e", "CT-e Autorizado para NF-e"},      // teRegistroCTe
    {"Registro de Passagem para NF-e Cancelado",
     "Registro de Passagem para NF-e Cancelado"},                                    // teRegistroPassagemNFeCancelado
    {"Registro de Passagem para NF-e RFID", "Registro de Passagem para NF-e RFID"},  // teRegistroPassagemNFeRFID
    {"CT-e Cancelado", "CT-e Cancelado"},                                            // teCTeCancelado
    {"MDF-e Cancelado", "MDF-e Cancelado"},                                          // teMDFeCancelado
    {"Vistoria SUFRAMA", "Vistoria SUFRAMA"},                                        // teVistoriaSuframa
    {"Pedido de Prorrogacao", "Pedido de Prorrogacao"},                              // tePedProrrog1
    {"Pedido de Prorrogacao", "Pedido de Prorrogacao"},                              // tePedProrrog2
    {"Cancelamento de Pedido de Prorrogacao", "Cancelamento de Pedido de Prorrogacao"},  // teCanPedProrrog1
    {"Cancelamento de Pedido de Prorrogacao", "Cancelamento de Pedido de Prorrogacao"},  // teCanPedProrrog2
    {"Evento Fisco", "Evento Fisco"},                                                    // teEventoFiscoPP1
    {"Evento Fisco", "Evento Fisco"},                                                    // teEventoFiscoPP2
    {"Evento Fisco", "Evento Fisco"},                                                    // teEventoFiscoCPP1
    {"Evento Fisco", "Evento Fisco"},                                                    // teEventoFiscoCPP2
    {"Registro de Passagem NF-e", "REGISTRO DE PASSAGEM NF-e"},                          // teRegistroPassagemNFe
    {"Confirmacao de Internalizacao da Mercadoria na SUFRAMA",
     "Confirmacao de Internalizacao da Mercadoria na SUFRAMA"},  // teConfInternalizacao
    {"CT-e Autorizado", "CT-e Autorizado"},                      // teCTeAutorizado
    {"MDF-e Autorizado", "MDF-e Autorizado"},                    // teMDFeAutorizado
    {"", ""},                                                    // tePrestDesacordo
    {"", ""},                                                    // teGTV
    {"MDF-e Autorizado", "MDF-e Autorizado"},                    // teMDFeAutorizado2
    {"", ""},                                                    // teNaoEmbarque
    {"MDF-e Cancelado", "MDF-e Cancelado"},                      // teMDFeCancelado2
    {"", ""},                                                    // teMDFeAutorizadoComCTe
    {"", ""},                                                    // teRegPasNfeProMDFe
    {"", ""},                                                    // teRegPasNfeProMDFeCte
    {"", ""},                                                    // teRegPasAutMDFeComCte
    {"", ""},                                                    // teCancelamentoMDFeAutComCTe
    {"", ""},                                                    // teAverbacaoExportacao
    {"", ""},                                                    // teAutCteComplementar
    {"", ""},                                                    // teCancCteComplementar
    {"", ""},                                                    // teCTeSubstituicao
    {"", ""},                                                    // teCTeAnulacao
    {"", ""},                                                    // teLiberacaoEPEC
    {"", ""},                                                    // teLiberacaoPrazoCanc
    {"", ""},                                                    // teAutorizadoRedespacho
    {"", ""},                                                    // teautorizadoRedespIntermed
    {"", ""},                                                    // teAutorizadoSubcontratacao
    {"", ""},                                                    // teautorizadoServMultimodal
};
// Compares lengths only. A forgotten row stops the build, but two swapped rows compile and give
// each type the other's texts.
static_assert(std::size(kTextosEvento) == std::size(kTpEvento), "one pair of texts per event type");

// These tables keep list order, so the first row holds member 0, which StrToEnumerado returns for
// an unknown text. Changing the head of a list therefore changes that fallback too.
constexpr CodeEntry kTipoAutor[] = KVT_NFE_CODE_TABLE(KVT_NFE_TIPO_AUTOR);
constexpr CodeEntry kIndicadorEmissor[] = KVT_NFE_CODE_TABLE(KVT_NFE_INDICADOR_EMISSOR);
constexpr CodeEntry kIndicadorNFe[] = KVT_NFE_CODE_TABLE(KVT_NFE_INDICADOR_NFE);
constexpr CodeEntry kIndicadorContinuacao[] = KVT_NFE_CODE_TABLE(KVT_NFE_INDICADOR_CONTINUACAO);
constexpr CodeEntry kSituacaoManifDest[] = KVT_NFE_CODE_TABLE(KVT_NFE_SITUACAO_MANIF_DEST);
constexpr CodeEntry kSituacaoDFe[] = KVT_NFE_CODE_TABLE(KVT_NFE_SITUACAO_DFE);
constexpr CodeEntry kModalCTe[] = KVT_NFE_CODE_TABLE(KVT_NFE_MODAL_CTE);
constexpr CodeEntry kIndOperacao[] = KVT_NFE_CODE_TABLE(KVT_NFE_IND_OPERACAO);

}  // namespace

// The ordinal is the index: teCancelamento is 2, and kTpEvento[2] is "110111". The range check is
// made in IndiceEnumeradoToStr.
std::string TpEventoToStr(TnfeTpEvento value) { return IndiceEnumeradoToStr(value, kTpEvento); }

// The position found is the member: "110110" stands at 1, which is teCCe. The text "-99999" and an
// unknown text both give teNaoMapeado, and only ok, true for the first and false for the second,
// tells them apart.
TnfeTpEvento StrToTpEvento(bool& ok, std::string_view text) {
  return static_cast<TnfeTpEvento>(StrToIndiceEnumerado(ok, text, kTpEvento));
}

// The name is cut from the identifier in the source, so renaming a member also changes the folder
// name of its stored events.
std::string TpEventoToNome(TnfeTpEvento value) {
  const std::string_view identifier = EnumIdentifier(value);
  // Covers an empty identifier, for which substr(2) would throw, and a bare two-letter one, which
  // would leave no first letter to capitalise below.
  if (identifier.size() <= 2) return {};
  std::string name(identifier.substr(2));
  // Needed for teautorizadoRedespIntermed and teautorizadoServMultimodal, whose third letter is
  // small; the other members already have a capital there.
  name[0] = core::UpperAscii(name[0]);
  return name;
}

std::string DescEvento(TnfeTpEvento value) {
  // A negative value becomes a very large size_t, so the single upper bound test rejects values on
  // both sides of the table.
  const auto i = static_cast<std::size_t>(value);
  return i < std::size(kTextosEvento) ? std::string(kTextosEvento[i].desc) : std::string();
}

// A value outside the table and a type with an empty row, such as teGTV, both end as an empty view
// and get the same default text. DescEvento returns an empty string in both cases.
std::string DescricaoTipoEvento(TnfeTpEvento value) {
  const auto i = static_cast<std::size_t>(value);
  const std::string_view texto = i < std::size(kTextosEvento) ? kTextosEvento[i].descricao : std::string_view();
  return texto.empty() ? std::string("Não Definido") : std::string(texto);
}

// The header declares these three in both directions. The five enumerations after them are only
// written or only read, so each has a single function.
KVT_NFE_DEFINE_PAIR(TipoAutor, TnfeTipoAutor, kTipoAutor)
KVT_NFE_DEFINE_PAIR(IndicadorContinuacao, TnfeIndicadorContinuacao, kIndicadorContinuacao)
KVT_NFE_DEFINE_PAIR(IndOperacao, TnfeIndOperacao, kIndOperacao)

std::string IndicadorEmissorToStr(TnfeIndicadorEmissor value) { return EnumeradoToStr(value, kIndicadorEmissor); }
std::string IndicadorNFeToStr(TnfeIndicadorNFe value) { return EnumeradoToStr(value, kIndicadorNFe); }

// An unknown text such as "9" gives smdSemManifestacao with ok false, the same member that "0"
// gives with ok true.
TnfeSituacaoManifDest StrToSituacaoManifDest(bool& ok, std::string_view text) {
  return static_cast<TnfeSituacaoManifDest>(StrToEnumerado(ok, text, kSituacaoManifDest));
}
// An empty or unknown text gives snAutorizado, the first row, with ok false; a caller that ignores
// ok would take the document as authorised.
TSituacaoDFe StrToSituacaoDFe(bool& ok, std::string_view text) {
  return static_cast<TSituacaoDFe>(StrToEnumerado(ok, text, kSituacaoDFe));
}
// "1" matches no row and falls back to mdRodoviario, the very member of "01", so again ok alone
// shows the difference.
TpcteModal StrToModalCTe(bool& ok, std::string_view text) {
  return static_cast<TpcteModal>(StrToEnumerado(ok, text, kModalCTe));
}

}  // namespace kvt::nfe

#pragma once
// Codes of the fields of the tax authorities' requests and answers: event
// type and author, the indicators and situations of the query of NF-e
// addressed to a company and of the distribution service, the CT-e modal of
// distribution summaries, and the operation of the NFC-e CSC administration.

#include <string>
#include <string_view>

#include "nfe/model/codes/enumerado.h"

namespace kvt::nfe {

// tpEvento. The NF-e's own events are the correction letter, the
// cancellation, the four recipient's manifestations and the NF-e EPEC; the
// others belong to the CT-e and MDF-e, which share the code space. The code
// of a member is found by its ordinal; ordinals 1 and 2 are stored.
#define KVT_NFE_TP_EVENTO(X)                                                                              \
  X(teNaoMapeado, "-99999") X(teCCe, "110110") X(teCancelamento, "110111")                              \
  X(teManifDestConfirmacao, "210200") X(teManifDestCiencia, "210210")                                   \
  X(teManifDestDesconhecimento, "210220") X(teManifDestOperNaoRealizada, "210240")                      \
  X(teEncerramento, "110112") X(teEPEC, "110113") X(teInclusaoCondutor, "110114")                       \
  X(teMultiModal, "110160") X(teRegistroPassagem, "310620") X(teRegistroPassagemBRId, "510620")         \
  X(teEPECNFe, "110140") X(teRegistroCTe, "610600") X(teRegistroPassagemNFeCancelado, "610501")         \
  X(teRegistroPassagemNFeRFID, "610550") X(teCTeCancelado, "610601") X(teMDFeCancelado, "610611")       \
  X(teVistoriaSuframa, "990900") X(tePedProrrog1, "111500") X(tePedProrrog2, "111501")                  \
  X(teCanPedProrrog1, "111502") X(teCanPedProrrog2, "111503") X(teEventoFiscoPP1, "411500")             \
  X(teEventoFiscoPP2, "411501") X(teEventoFiscoCPP1, "411502") X(teEventoFiscoCPP2, "411503")           \
  X(teRegistroPassagemNFe, "610500") X(teConfInternalizacao, "990910") X(teCTeAutorizado, "000000")     \
  X(teMDFeAutorizado, "610610") X(tePrestDesacordo, "610110") X(teGTV, "110170")                        \
  X(teMDFeAutorizado2, "310610") X(teNaoEmbarque, "110115") X(teMDFeCancelado2, "310611")               \
  X(teMDFeAutorizadoComCTe, "610614") X(teRegPasNfeProMDFe, "610510") X(teRegPasNfeProMDFeCte, "610514") \
  X(teRegPasAutMDFeComCte, "610554") X(teCancelamentoMDFeAutComCTe, "610615")                           \
  X(teAverbacaoExportacao, "790700") X(teAutCteComplementar, "240130") X(teCancCteComplementar, "240131") \
  X(teCTeSubstituicao, "240140") X(teCTeAnulacao, "240150") X(teLiberacaoEPEC, "240160")                \
  X(teLiberacaoPrazoCanc, "240170") X(teAutorizadoRedespacho, "440130")                                 \
  X(teautorizadoRedespIntermed, "440140") X(teAutorizadoSubcontratacao, "440150")                       \
  X(teautorizadoServMultimodal, "440160")
KVT_NFE_ENUM(TnfeTpEvento, KVT_NFE_TP_EVENTO)
// Six-digit code of the member; empty for a value outside the enumeration.
std::string TpEventoToStr(TnfeTpEvento value);
// Member with that code (ASCII case ignored); an unknown text gives
// teNaoMapeado with ok = false.
TnfeTpEvento StrToTpEvento(bool& ok, std::string_view text);
// The member's name less its "te" prefix, first letter in capitals
// ("CCe", "AutorizadoServMultimodal"): the folder name of its stored events.
// Empty for a value outside the enumeration.
std::string TpEventoToNome(TnfeTpEvento value);
// The accent-free text written into an event's descEvento; empty for the
// types that have none.
std::string DescEvento(TnfeTpEvento value);
// The text shown for the type; "Não Definido" for the types that have none.
std::string DescricaoTipoEvento(TnfeTpEvento value);

// Event tpAutor.
#define KVT_NFE_TIPO_AUTOR(X)                                                                       \
  X(taEmpresaEmitente, "1") X(taEmpresaDestinataria, "2") X(taEmpresa, "3") X(taFisco, "5") X(taRFB, "6") \
  X(taOutros, "9")
KVT_NFE_ENUM(TnfeTipoAutor, KVT_NFE_TIPO_AUTOR)
std::string TipoAutorToStr(TnfeTipoAutor value);
TnfeTipoAutor StrToTipoAutor(bool& ok, std::string_view text);

// indEmi of the query of NF-e addressed to a company (written only).
#define KVT_NFE_INDICADOR_EMISSOR(X) X(ieTodos, "0") X(ieRaizCNPJDiferente, "1")
KVT_NFE_ENUM(TnfeIndicadorEmissor, KVT_NFE_INDICADOR_EMISSOR)
std::string IndicadorEmissorToStr(TnfeIndicadorEmissor value);

// indNFe of the same query (written only).
#define KVT_NFE_INDICADOR_NFE(X) \
  X(inTodas, "0") X(inSemManifestacaoComCiencia, "1") X(inSemManifestacaoSemCiencia, "2")
KVT_NFE_ENUM(TnfeIndicadorNFe, KVT_NFE_INDICADOR_NFE)
std::string IndicadorNFeToStr(TnfeIndicadorNFe value);

// indCont of the query and of its answer.
#define KVT_NFE_INDICADOR_CONTINUACAO(X) X(icNaoPossuiMaisDocumentos, "0") X(icPossuiMaisDocumentos, "1")
KVT_NFE_ENUM(TnfeIndicadorContinuacao, KVT_NFE_INDICADOR_CONTINUACAO)
std::string IndicadorContinuacaoToStr(TnfeIndicadorContinuacao value);
TnfeIndicadorContinuacao StrToIndicadorContinuacao(bool& ok, std::string_view text);

// cSitConf of the query's answer (read only).
#define KVT_NFE_SITUACAO_MANIF_DEST(X)                                                            \
  X(smdSemManifestacao, "0") X(smdConfirmada, "1") X(smdDesconhecida, "2") X(smdOperacaoNaoRealizada, "3") \
  X(smdCiencia, "4")
KVT_NFE_ENUM(TnfeSituacaoManifDest, KVT_NFE_SITUACAO_MANIF_DEST)
TnfeSituacaoManifDest StrToSituacaoManifDest(bool& ok, std::string_view text);

// cSitNFe of the query's and of the distribution service's answers (read only).
#define KVT_NFE_SITUACAO_DFE(X) X(snAutorizado, "1") X(snDenegado, "2") X(snCancelado, "3") X(snEncerrado, "4")
KVT_NFE_ENUM(TSituacaoDFe, KVT_NFE_SITUACAO_DFE)
TSituacaoDFe StrToSituacaoDFe(bool& ok, std::string_view text);

// Modal of CT-e summaries in the distribution answer (read only); the codes
// have two digits, so "1" is unknown.
#define KVT_NFE_MODAL_CTE(X)                                                                          \
  X(mdRodoviario, "01") X(mdAereo, "02") X(mdAquaviario, "03") X(mdFerroviario, "04") X(mdDutoviario, "05") \
  X(mdMultimodal, "06")
KVT_NFE_ENUM(TpcteModal, KVT_NFE_MODAL_CTE)
TpcteModal StrToModalCTe(bool& ok, std::string_view text);

// indOp of the NFC-e CSC administration request.
#define KVT_NFE_IND_OPERACAO(X) X(ioConsultaCSC, "1") X(ioNovoCSC, "2") X(ioRevogaCSC, "3")
KVT_NFE_ENUM(TnfeIndOperacao, KVT_NFE_IND_OPERACAO)
std::string IndOperacaoToStr(TnfeIndOperacao value);
TnfeIndOperacao StrToIndOperacao(bool& ok, std::string_view text);

}  // namespace kvt::nfe

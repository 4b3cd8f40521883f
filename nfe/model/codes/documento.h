/*
 * Declares the coded fields of an NF-e document as X-macro lists, each of which yields an
 * enumeration here and, for nearly all the coded ones, a table in documento.cpp. Reading goes from
 * text through StrToX to a member plus ok; when ok is false, a caller that must not lose the code
 * can keep its text in a CodigoNFe. Writing goes back through XToStr, whose field overload prefers
 * that kept text to the member's code. Members are used without their enumeration's name, so no
 * two lists can share one.
 */
#pragma once
// Codes of the NF-e identification, parties, items (their non-tax fields),
// transport and payment, and the enumerations of the writer, the reader and
// the issuing component that carry no code.
//
// Every XToStr writes the member's code (empty when the member has none) and
// every StrToX reads a code back: ASCII case ignored, nothing trimmed, and an
// unknown text gives the member of the table's first row with ok = false.

#include <string>
#include <string_view>

#include "nfe/model/codes/codigo_nfe.h"
#include "nfe/model/codes/enumerado.h"

namespace kvt::nfe {

// ---- Enumerations without a code --------------------------------------------

// Field kinds of the XML writer and reader.
#define KVT_NFE_TIPO_CAMPO(X)                                                                            \
  X(tcStr) X(tcInt) X(tcDat) X(tcDatHor) X(tcEsp) X(tcDe2) X(tcDe3) X(tcDe4) X(tcDe10) X(tcHor) X(tcDe6) \
  X(tcDatCFe) X(tcHorCFe) X(tcDatVcto) X(tcDatHorCFe) X(tcBoolStr) X(tcStrOrig) X(tcNumStr)
// These rows give X one argument, a member without a code, so the list can declare an enumeration
// but cannot fill a code table as the two-argument lists below do.
KVT_NFE_ENUM(TnfeTipoCampo, KVT_NFE_TIPO_CAMPO)

#define KVT_NFE_FORMATO_GRAVACAO(X) X(fgXML) X(fgTXT)
KVT_NFE_ENUM(TnfeFormatoGravacao, KVT_NFE_FORMATO_GRAVACAO)

// When the writer emits the signature block.
#define KVT_NFE_TAG_ASSINATURA(X) X(taSempre) X(taNunca) X(taSomenteSeAssinada) X(taSomenteParaNaoAssinada)
KVT_NFE_ENUM(TnfeTagAssinatura, KVT_NFE_TAG_ASSINATURA)

// Printing settings of the issuing component.
#define KVT_NFE_DET_FORMATO(X) X(tdetInteger) X(tdetMascara)
KVT_NFE_ENUM(TDetFormato, KVT_NFE_DET_FORMATO)

#define KVT_NFE_POS_RECIBO(X) X(prCabecalho) X(prRodape) X(prEsquerda)
KVT_NFE_ENUM(TPosRecibo, KVT_NFE_POS_RECIBO)

// ISSQN indISSRet.
#define KVT_NFE_IND_ISS_RET(X) X(iirSim) X(iirNao)
KVT_NFE_ENUM(TnfeindISSRet, KVT_NFE_IND_ISS_RET)

// State of the issuing component.
#define KVT_NFE_STATUS_KVTNFE(X)                                                                     \
  X(stIdle) X(stNFeStatusServico) X(stNFeRecepcao) X(stNFeRetRecepcao) X(stNFeConsulta)              \
  X(stNFeCancelamento) X(stNFeInutilizacao) X(stNFeRecibo) X(stNFeCadastro) X(stNFeEmail) X(stNFeCCe) \
  X(stNFeEvento) X(stConsNFeDest) X(stDownloadNFe) X(stAdmCSCNFCe) X(stDistDFeInt) X(stEnvioWebService)
KVT_NFE_ENUM(TStatusKVTNFe, KVT_NFE_STATUS_KVTNFE)

// ---- Identification (ide) ---------------------------------------------------

// indPag. An empty text reads as ipNenhum.
#define KVT_NFE_INDICADOR_PAGAMENTO(X) X(ipVista, "0") X(ipPrazo, "1") X(ipOutras, "2") X(ipNenhum, "")
KVT_NFE_ENUM(TnfeIndicadorPagamento, KVT_NFE_INDICADOR_PAGAMENTO)
std::string IndicadorPagamentoToStr(TnfeIndicadorPagamento value);
// Without this overload a CodigoNFe would still compile as an argument, by converting to its
// member, and the text it kept would be lost in silence. With it, a field that kept "7" writes
// "7", and one without kept text writes its member's code. It has to follow the plain declaration,
// whose address it passes on; the parameter type of TextoDoCodigo picks the enumeration version of
// the two.
KVT_NFE_TOSTR_CODIGO(IndicadorPagamento, TnfeIndicadorPagamento)
TnfeIndicadorPagamento StrToIndicadorPagamento(bool& ok, std::string_view text);

// tpImp.
#define KVT_NFE_TIPO_IMPRESSAO(X)                                                                       \
  X(tiSemGeracao, "0") X(tiRetrato, "1") X(tiPaisagem, "2") X(tiSimplificado, "3") X(tiNFCe, "4") \
  X(tiMsgEletronica, "5")
// Codes run from "0" in member order here, unlike tpEmis below, whose codes start at "1".
KVT_NFE_ENUM(TnfeTipoImpressao, KVT_NFE_TIPO_IMPRESSAO)
std::string TipoImpressaoToStr(TnfeTipoImpressao value);
KVT_NFE_TOSTR_CODIGO(TipoImpressao, TnfeTipoImpressao)
TnfeTipoImpressao StrToTipoImpressao(bool& ok, std::string_view text);

// tpEmis, also digit 35 of the access key. Ordinals stored.
#define KVT_NFE_TIPO_EMISSAO(X)                                                                         \
  X(teNormal, "1") X(teContingencia, "2") X(teSCAN, "3") X(teDPEC, "4") X(teFSDA, "5") X(teSVCAN, "6") \
  X(teSVCRS, "7") X(teSVCSP, "8") X(teOffLine, "9")
// Code and ordinal differ by one: teSVCAN has the code "6" but is at position 5 counting from 0.
// ExtrairTipoEmissaoChave returns the digit, so its 6 has to go through the code and not be cast,
// which would give teSVCRS. Because ordinals are stored, a new member belongs at the end; one put
// in the middle would change what stored values mean.
KVT_NFE_ENUM(TnfeTipoEmissao, KVT_NFE_TIPO_EMISSAO)
std::string TipoEmissaoToStr(TnfeTipoEmissao value);
KVT_NFE_TOSTR_CODIGO(TipoEmissao, TnfeTipoEmissao)
TnfeTipoEmissao StrToTipoEmissao(bool& ok, std::string_view text);

// tpAmb of the document and of every request.
#define KVT_NFE_TIPO_AMBIENTE(X) X(taProducao, "1") X(taHomologacao, "2")
// An unknown text such as "3" gives taProducao, the first row, so a caller that ignores ok would
// take it for production.
KVT_NFE_ENUM(TnfeTipoAmbiente, KVT_NFE_TIPO_AMBIENTE)
std::string TipoAmbienteToStr(TnfeTipoAmbiente value);
KVT_NFE_TOSTR_CODIGO(TipoAmbiente, TnfeTipoAmbiente)
TnfeTipoAmbiente StrToTipoAmbiente(bool& ok, std::string_view text);

// procEmi.
#define KVT_NFE_PROCESSO_EMISSAO(X)                                                             \
  X(peAplicativoContribuinte, "0") X(peAvulsaFisco, "1") X(peAvulsaContribuinte, "2") \
  X(peContribuinteAplicativoFisco, "3")
KVT_NFE_ENUM(TnfeProcessoEmissao, KVT_NFE_PROCESSO_EMISSAO)
std::string ProcessoEmissaoToStr(TnfeProcessoEmissao value);
KVT_NFE_TOSTR_CODIGO(ProcessoEmissao, TnfeProcessoEmissao)
TnfeProcessoEmissao StrToProcessoEmissao(bool& ok, std::string_view text);

// tpNF. Ordinals stored.
#define KVT_NFE_TIPO_NFE(X) X(tnEntrada, "0") X(tnSaida, "1")
// Ordinal and code agree here, 0 with "0" and 1 with "1", but only while the order of the list
// stays as it is.
KVT_NFE_ENUM(TnfeTipoNFe, KVT_NFE_TIPO_NFE)
std::string TipoNFeToStr(TnfeTipoNFe value);
KVT_NFE_TOSTR_CODIGO(TipoNFe, TnfeTipoNFe)
TnfeTipoNFe StrToTipoNFe(bool& ok, std::string_view text);

// finNFe. Ordinals stored.
#define KVT_NFE_FINALIDADE_NFE(X) X(fnNormal, "1") X(fnComplementar, "2") X(fnAjuste, "3") X(fnDevolucao, "4")
// Stored ordinals are one less than the codes: fnDevolucao is stored as 3 and written as "4".
// Reordering the list would change the meaning of stored values.
KVT_NFE_ENUM(TnfeFinalidadeNFe, KVT_NFE_FINALIDADE_NFE)
std::string FinalidadeNFeToStr(TnfeFinalidadeNFe value);
KVT_NFE_TOSTR_CODIGO(FinalidadeNFe, TnfeFinalidadeNFe)
TnfeFinalidadeNFe StrToFinalidadeNFe(bool& ok, std::string_view text);

// idDest.
#define KVT_NFE_DESTINO_OPERACAO(X) X(doInterna, "1") X(doInterestadual, "2") X(doExterior, "3")
// There is no "0" code: "0" reads as doInterna with ok = false.
KVT_NFE_ENUM(TnfeDestinoOperacao, KVT_NFE_DESTINO_OPERACAO)
std::string DestinoOperacaoToStr(TnfeDestinoOperacao value);
KVT_NFE_TOSTR_CODIGO(DestinoOperacao, TnfeDestinoOperacao)
TnfeDestinoOperacao StrToDestinoOperacao(bool& ok, std::string_view text);

// indFinal.
#define KVT_NFE_CONSUMIDOR_FINAL(X) X(cfNao, "0") X(cfConsumidorFinal, "1")
KVT_NFE_ENUM(TnfeConsumidorFinal, KVT_NFE_CONSUMIDOR_FINAL)
std::string ConsumidorFinalToStr(TnfeConsumidorFinal value);
KVT_NFE_TOSTR_CODIGO(ConsumidorFinal, TnfeConsumidorFinal)
TnfeConsumidorFinal StrToConsumidorFinal(bool& ok, std::string_view text);

// indPres.
#define KVT_NFE_PRESENCA_COMPRADOR(X)                                                                     \
  X(pcNao, "0") X(pcPresencial, "1") X(pcInternet, "2") X(pcTeleatendimento, "3") X(pcEntregaDomicilio, "4") \
  X(pcPresencialForaEstabelecimento, "5") X(pcOutros, "9")
// The codes jump from "5" to "9", so pcOutros is at position 6 but writes "9"; neither value can
// be worked out from the other without the table.
KVT_NFE_ENUM(TnfePresencaComprador, KVT_NFE_PRESENCA_COMPRADOR)
std::string PresencaCompradorToStr(TnfePresencaComprador value);
KVT_NFE_TOSTR_CODIGO(PresencaComprador, TnfePresencaComprador)
TnfePresencaComprador StrToPresencaComprador(bool& ok, std::string_view text);

// procRef indProc.
#define KVT_NFE_INDICADOR_PROCESSO(X) \
  X(ipSEFAZ, "0") X(ipJusticaFederal, "1") X(ipJusticaEstadual, "2") X(ipSecexRFB, "3") X(ipOutros, "9")
// The ip prefix is shared with TnfeIndicadorPagamento, and two names differ by one letter:
// ipOutras there writes "2", ipOutros here writes "9".
KVT_NFE_ENUM(TnfeIndicadorProcesso, KVT_NFE_INDICADOR_PROCESSO)
std::string IndicadorProcessoToStr(TnfeIndicadorProcesso value);
KVT_NFE_TOSTR_CODIGO(IndicadorProcesso, TnfeIndicadorProcesso)
TnfeIndicadorProcesso StrToIndicadorProcesso(bool& ok, std::string_view text);

// refECF mod. An empty text reads as ECFModRefVazio.
#define KVT_NFE_ECF_MOD_REF(X) X(ECFModRefVazio, "") X(ECFModRef2B, "2B") X(ECFModRef2C, "2C") X(ECFModRef2D, "2D")
// Case is ignored, so "2b" reads as ECFModRef2B and is written back as "2B"; a leading blank, as
// in " 2B", makes the text unknown.
KVT_NFE_ENUM(TnfeECFModRef, KVT_NFE_ECF_MOD_REF)
std::string ECFModRefToStr(TnfeECFModRef value);
KVT_NFE_TOSTR_CODIGO(ECFModRef, TnfeECFModRef)
TnfeECFModRef StrToECFModRef(bool& ok, std::string_view text);

// ---- Parties ----------------------------------------------------------------

// emit CRT. Ordinals stored. A document without CRT (empty text) reads as
// crtRegimeNormal with ok = true, and so does, with ok = false, any unknown
// text; crtRegimeNormal writes "3".
#define KVT_NFE_CRT(X) X(crtSimplesNacional, "1") X(crtSimplesExcessoReceita, "2") X(crtRegimeNormal, "3")
// This list fixes only the members and their stored ordinals. The conversions use the handwritten
// kCRT, so a new regime must be added in both places. Reading and writing are not symmetric: ""
// becomes crtRegimeNormal, which then goes out as "3".
KVT_NFE_ENUM(TnfeCRT, KVT_NFE_CRT)
std::string CRTToStr(TnfeCRT value);
KVT_NFE_TOSTR_CODIGO(CRT, TnfeCRT)
TnfeCRT StrToCRT(bool& ok, std::string_view text);

// dest indIEDest.
#define KVT_NFE_IND_IE_DEST(X) X(inContribuinte, "1") X(inIsento, "2") X(inNaoContribuinte, "9")
// The third member writes "9", not "3"; a "3" is unknown and reads as inContribuinte with ok =
// false.
KVT_NFE_ENUM(TnfeindIEDest, KVT_NFE_IND_IE_DEST)
std::string indIEDestToStr(TnfeindIEDest value);
KVT_NFE_TOSTR_CODIGO(indIEDest, TnfeindIEDest)
TnfeindIEDest StrToindIEDest(bool& ok, std::string_view text);

// ---- Items ------------------------------------------------------------------

// prod indTot. The table lists "0" first, so an unknown text reads as
// itNaoSomaTotalNFe.
#define KVT_NFE_INDICADOR_TOTAL(X) X(itSomaTotalNFe, "1") X(itNaoSomaTotalNFe, "0")
// Member order and table order differ on purpose of the fallback: a default CodigoNFe starts at
// the first member, itSomaTotalNFe, while unknown text gives itNaoSomaTotalNFe. The table is
// kIndicadorTotal, written by hand, so a change to this list has to be repeated there.
KVT_NFE_ENUM(TnfeIndicadorTotal, KVT_NFE_INDICADOR_TOTAL)
std::string IndicadorTotalToStr(TnfeIndicadorTotal value);
KVT_NFE_TOSTR_CODIGO(IndicadorTotal, TnfeIndicadorTotal)
TnfeIndicadorTotal StrToIndicadorTotal(bool& ok, std::string_view text);

// prod indEscala. An empty text reads as ieNenhum.
#define KVT_NFE_IND_ESCALA(X) X(ieRelevante, "S") X(ieNaoRelevante, "N") X(ieNenhum, "")
// ieNenhum writes an empty text, but it is the last member: a default CodigoNFe holds ieRelevante,
// so a field meant to be absent has to be set to ieNenhum.
KVT_NFE_ENUM(TnfeIndEscala, KVT_NFE_IND_ESCALA)
std::string IndEscalaToStr(TnfeIndEscala value);
KVT_NFE_TOSTR_CODIGO(IndEscala, TnfeIndEscala)
TnfeIndEscala StrToIndEscala(bool& ok, std::string_view text);

// DI tpViaTransp.
#define KVT_NFE_TIPO_VIA_TRANSP(X)                                                                       \
  X(tvMaritima, "1") X(tvFluvial, "2") X(tvLacustre, "3") X(tvAerea, "4") X(tvPostal, "5")              \
  X(tvFerroviaria, "6") X(tvRodoviaria, "7") X(tvConduto, "8") X(tvMeiosProprios, "9")                 \
  X(tvEntradaSaidaFicta, "10") X(tvCourier, "11") X(tvHandcarry, "12")
// Codes have no leading zero, unlike those of tPag: "10" is tvEntradaSaidaFicta, while "01" is
// unknown and gives tvMaritima with ok = false.
KVT_NFE_ENUM(TnfeTipoViaTransp, KVT_NFE_TIPO_VIA_TRANSP)
std::string TipoViaTranspToStr(TnfeTipoViaTransp value);
KVT_NFE_TOSTR_CODIGO(TipoViaTransp, TnfeTipoViaTransp)
TnfeTipoViaTransp StrToTipoViaTransp(bool& ok, std::string_view text);

// DI tpIntermedio.
#define KVT_NFE_TIPO_INTERMEDIO(X) X(tiContaPropria, "1") X(tiContaOrdem, "2") X(tiEncomenda, "3")
KVT_NFE_ENUM(TnfeTipoIntermedio, KVT_NFE_TIPO_INTERMEDIO)
std::string TipoIntermedioToStr(TnfeTipoIntermedio value);
KVT_NFE_TOSTR_CODIGO(TipoIntermedio, TnfeTipoIntermedio)
TnfeTipoIntermedio StrToTipoIntermedio(bool& ok, std::string_view text);

// veicProd tpOp; toOutros is the last member and has the code "0".
#define KVT_NFE_TIPO_OPERACAO(X) \
  X(toVendaConcessionaria, "1") X(toFaturamentoDireto, "2") X(toVendaDireta, "3") X(toOutros, "0")
// Unknown text does not become toOutros: "4" gives the first row, toVendaConcessionaria, with ok =
// false. Only "0" reads as toOutros.
KVT_NFE_ENUM(TnfeTipoOperacao, KVT_NFE_TIPO_OPERACAO)
std::string TipoOperacaoToStr(TnfeTipoOperacao value);
KVT_NFE_TOSTR_CODIGO(TipoOperacao, TnfeTipoOperacao)
TnfeTipoOperacao StrToTipoOperacao(bool& ok, std::string_view text);

// veicProd condVeic.
#define KVT_NFE_CONDICAO_VEICULO(X) X(cvAcabado, "1") X(cvInacabado, "2") X(cvSemiAcabado, "3")
KVT_NFE_ENUM(TnfeCondicaoVeiculo, KVT_NFE_CONDICAO_VEICULO)
std::string CondicaoVeiculoToStr(TnfeCondicaoVeiculo value);
KVT_NFE_TOSTR_CODIGO(CondicaoVeiculo, TnfeCondicaoVeiculo)
TnfeCondicaoVeiculo StrToCondicaoVeiculo(bool& ok, std::string_view text);

// arma tpArma.
#define KVT_NFE_TIPO_ARMA(X) X(taUsoPermitido, "0") X(taUsoRestrito, "1")
// The ta prefix is also used by TnfeTipoAmbiente and TnfeTagAssinatura, so a new member here must
// not repeat a name from either.
KVT_NFE_ENUM(TnfeTipoArma, KVT_NFE_TIPO_ARMA)
std::string TipoArmaToStr(TnfeTipoArma value);
KVT_NFE_TOSTR_CODIGO(TipoArma, TnfeTipoArma)
TnfeTipoArma StrToTipoArma(bool& ok, std::string_view text);

// ---- Transport and payment --------------------------------------------------

// transp modFrete.
#define KVT_NFE_MODALIDADE_FRETE(X)                                                                   \
  X(mfContaEmitente, "0") X(mfContaDestinatario, "1") X(mfContaTerceiros, "2") X(mfProprioRemetente, "3") \
  X(mfProprioDestinatario, "4") X(mfSemFrete, "9")
// mfSemFrete follows "4" in the list but writes "9"; codes "5" to "8" are unknown and read as
// mfContaEmitente with ok = false.
KVT_NFE_ENUM(TnfeModalidadeFrete, KVT_NFE_MODALIDADE_FRETE)
std::string ModalidadeFreteToStr(TnfeModalidadeFrete value);
KVT_NFE_TOSTR_CODIGO(ModalidadeFrete, TnfeModalidadeFrete)
TnfeModalidadeFrete StrToModalidadeFrete(bool& ok, std::string_view text);

// detPag tPag.
#define KVT_NFE_FORMA_PAGAMENTO(X)                                                                          \
  X(fpDinheiro, "01") X(fpCheque, "02") X(fpCartaoCredito, "03") X(fpCartaoDebito, "04")                   \
  X(fpCreditoLoja, "05") X(fpValeAlimentacao, "10") X(fpValeRefeicao, "11") X(fpValePresente, "12")        \
  X(fpValeCombustivel, "13") X(fpDuplicataMercantil, "14") X(fpBoletoBancario, "15") X(fpSemPagamento, "90") \
  X(fpOutro, "99")
// Codes are two-character texts with gaps: fpCreditoLoja is "05" and the next member,
// fpValeAlimentacao, is "10".
KVT_NFE_ENUM(TnfeFormaPagamento, KVT_NFE_FORMA_PAGAMENTO)
std::string FormaPagamentoToStr(TnfeFormaPagamento value);
// Suppose a field holds fpDinheiro with the kept text "16". This overload writes "16", and
// comparing the field with fpDinheiro gives false, yet a switch on the field converts it and still
// sees fpDinheiro. Code that branches on the payment form should look at TextoNaoTabelado first.
KVT_NFE_TOSTR_CODIGO(FormaPagamento, TnfeFormaPagamento)
TnfeFormaPagamento StrToFormaPagamento(bool& ok, std::string_view text);

// card tBand.
#define KVT_NFE_BANDEIRA_CARTAO(X)                                                                         \
  X(bcVisa, "01") X(bcMasterCard, "02") X(bcAmericanExpress, "03") X(bcSorocred, "04") X(bcDinersClub, "05") \
  X(bcElo, "06") X(bcHipercard, "07") X(bcAura, "08") X(bcCabal, "09") X(bcOutros, "99")
// "10" has no row, so it reads as bcVisa with ok = false, not as bcOutros, which only "99" gives.
KVT_NFE_ENUM(TnfeBandeiraCartao, KVT_NFE_BANDEIRA_CARTAO)
std::string BandeiraCartaoToStr(TnfeBandeiraCartao value);
KVT_NFE_TOSTR_CODIGO(BandeiraCartao, TnfeBandeiraCartao)
TnfeBandeiraCartao StrToBandeiraCartao(bool& ok, std::string_view text);

// card tpIntegra. An empty text reads as tiNaoInformado.
#define KVT_NFE_TP_INTEGRA(X) X(tiNaoInformado, "") X(tiPagIntegrado, "1") X(tiPagNaoIntegrado, "2")
// The empty member comes first, so a default field is tiNaoInformado and writes an empty text. An
// unknown "3" gives that member too, with ok = false.
KVT_NFE_ENUM(TtpIntegra, KVT_NFE_TP_INTEGRA)
std::string tpIntegraToStr(TtpIntegra value);
KVT_NFE_TOSTR_CODIGO(tpIntegra, TtpIntegra)
TtpIntegra StrTotpIntegra(bool& ok, std::string_view text);

}  // namespace kvt::nfe

#pragma once
// Codes of the tax groups of an NF-e item and of the service-tax totals:
// origin of the goods, ICMS situations (CST and CSOSN) with the group
// suffixes the writer derives from them, bases of calculation, relief
// reason, IPI/PIS/COFINS situations and the ISSQN codes.
//
// Reading and writing follow the same rules as the document codes: ASCII
// case ignored, nothing trimmed, an unknown text gives the first row's
// member with ok = false, a member without a code writes empty text.

#include <string>
#include <string_view>

#include "nfe/model/codes/codigo_nfe.h"
#include "nfe/model/codes/enumerado.h"

namespace kvt::nfe {

// ICMS orig. Ordinals stored.
#define KVT_NFE_ORIGEM_MERCADORIA(X)                                                                     \
  X(oeNacional, "0") X(oeEstrangeiraImportacaoDireta, "1") X(oeEstrangeiraAdquiridaBrasil, "2")        \
  X(oeNacionalConteudoImportacaoSuperior40, "3") X(oeNacionalProcessosBasicos, "4")                    \
  X(oeNacionalConteudoImportacaoInferiorIgual40, "5") X(oeEstrangeiraImportacaoDiretaSemSimilar, "6")  \
  X(oeEstrangeiraAdquiridaBrasilSemSimilar, "7") X(oeNacionalConteudoImportacaoSuperior70, "8")
KVT_NFE_ENUM(TnfeOrigemMercadoria, KVT_NFE_ORIGEM_MERCADORIA)
std::string OrigemMercadoriaToStr(TnfeOrigemMercadoria value);
KVT_NFE_TOSTR_CODIGO(OrigemMercadoria, TnfeOrigemMercadoria)
TnfeOrigemMercadoria StrToOrigemMercadoria(bool& ok, std::string_view text);

// ICMS CST of the normal regime. Ordinals stored. The members after cst90
// name the special ICMS groups (ICMSPart, ICMSST, ICMS of another state,
// simplified regime); cstVazio stands for no CST. They write the CST of the
// group ("10", "90", "41", "60", "SN") but read only from their own texts
// ("10part", "90part", "41rep", "60rep", "91", "SN"), so a CST read from a
// document is always a plain one. cst45 and cstVazio write empty text and
// cannot be read; an unknown text reads as cst00. The monophasic fuel
// situations (02, 15, 53, 61) came later and follow at the end, so that the
// stored ordinals keep their meaning.
#define KVT_NFE_CST_ICMS(X)                                                                          \
  X(cst00) X(cst10) X(cst20) X(cst30) X(cst40) X(cst41) X(cst45) X(cst50) X(cst51) X(cst60) X(cst70) \
  X(cst80) X(cst81) X(cst90) X(cstPart10) X(cstPart90) X(cstRep41) X(cstVazio) X(cstICMSOutraUF)     \
  X(cstICMSSN) X(cstRep60) X(cst02) X(cst15) X(cst53) X(cst61)
KVT_NFE_ENUM(TnfeCSTIcms, KVT_NFE_CST_ICMS)
std::string CSTIcmsToStr(TnfeCSTIcms value);
TnfeCSTIcms StrToCSTIcms(bool& ok, std::string_view text);
// Text after "N" in the field identifiers of the member's ICMS group ("02"
// for ICMS00, "10a" for ICMSPart, "10b" for ICMSST); empty when none.
std::string CSTIcmsToStrTagPos(TnfeCSTIcms value);

// ICMSSN CSOSN of the simplified regime. Ordinals stored. Each member's
// code is the three digits of its name; csosnVazio writes "0" but is read
// from the empty text only, so "0" itself is not readable.
#define KVT_NFE_CSOSN_ICMS(X)                                                                  \
  X(csosnVazio) X(csosn101) X(csosn102) X(csosn103) X(csosn201) X(csosn202) X(csosn203) X(csosn300) \
  X(csosn400) X(csosn500) X(csosn900)
KVT_NFE_ENUM(TnfeCSOSNIcms, KVT_NFE_CSOSN_ICMS)
std::string CSOSNIcmsToStr(TnfeCSOSNIcms value);
TnfeCSOSNIcms StrToCSOSNIcms(bool& ok, std::string_view text);
// Suffix of the ICMSSN group that carries the member ("102" for 102, 103,
// 300 and 400); empty for csosnVazio.
std::string CSOSNIcmsToStrGrupo(TnfeCSOSNIcms value);
// Text after "N" in that group's field identifiers ("10c" to "10h").
std::string CSOSNIcmsToStrTagPos(TnfeCSOSNIcms value);

// ICMS modBC. Ordinals stored.
#define KVT_NFE_DETERMINACAO_BASE_ICMS(X) \
  X(dbiMargemValorAgregado, "0") X(dbiPauta, "1") X(dbiPrecoTabelado, "2") X(dbiValorOperacao, "3")
KVT_NFE_ENUM(TnfeDeterminacaoBaseIcms, KVT_NFE_DETERMINACAO_BASE_ICMS)
std::string DeterminacaoBaseIcmsToStr(TnfeDeterminacaoBaseIcms value);
KVT_NFE_TOSTR_CODIGO(DeterminacaoBaseIcms, TnfeDeterminacaoBaseIcms)
TnfeDeterminacaoBaseIcms StrToDeterminacaoBaseIcms(bool& ok, std::string_view text);

// ICMS modBCST. Ordinals stored.
#define KVT_NFE_DETERMINACAO_BASE_ICMS_ST(X)                                                            \
  X(dbisPrecoTabelado, "0") X(dbisListaNegativa, "1") X(dbisListaPositiva, "2") X(dbisListaNeutra, "3") \
  X(dbisMargemValorAgregado, "4") X(dbisPauta, "5")
KVT_NFE_ENUM(TnfeDeterminacaoBaseIcmsST, KVT_NFE_DETERMINACAO_BASE_ICMS_ST)
std::string DeterminacaoBaseIcmsSTToStr(TnfeDeterminacaoBaseIcmsST value);
KVT_NFE_TOSTR_CODIGO(DeterminacaoBaseIcmsST, TnfeDeterminacaoBaseIcmsST)
TnfeDeterminacaoBaseIcmsST StrToDeterminacaoBaseIcmsST(bool& ok, std::string_view text);

// ICMS motDesICMS.
#define KVT_NFE_MOTIVO_DESONERACAO_ICMS(X)                                                             \
  X(mdiTaxi, "1") X(mdiDeficienteFisico, "2") X(mdiProdutorAgropecuario, "3")                        \
  X(mdiFrotistaLocadora, "4") X(mdiDiplomaticoConsular, "5") X(mdiAmazoniaLivreComercio, "6")        \
  X(mdiSuframa, "7") X(mdiVendaOrgaosPublicos, "8") X(mdiOutros, "9") X(mdiDeficienteCondutor, "10") \
  X(mdiDeficienteNaoCondutor, "11") X(mdiOrgaoFomento, "12") X(mdiOlimpiadaRio2016, "16")            \
  X(mdiSolicitadoFisco, "90")
KVT_NFE_ENUM(TnfeMotivoDesoneracaoICMS, KVT_NFE_MOTIVO_DESONERACAO_ICMS)
std::string MotivoDesoneracaoICMSToStr(TnfeMotivoDesoneracaoICMS value);
KVT_NFE_TOSTR_CODIGO(MotivoDesoneracaoICMS, TnfeMotivoDesoneracaoICMS)
TnfeMotivoDesoneracaoICMS StrToMotivoDesoneracaoICMS(bool& ok, std::string_view text);

// IPI CST.
#define KVT_NFE_CST_IPI(X)                                                                                 \
  X(ipi00, "00") X(ipi49, "49") X(ipi50, "50") X(ipi99, "99") X(ipi01, "01") X(ipi02, "02") X(ipi03, "03") \
  X(ipi04, "04") X(ipi05, "05") X(ipi51, "51") X(ipi52, "52") X(ipi53, "53") X(ipi54, "54") X(ipi55, "55")
KVT_NFE_ENUM(TnfeCstIpi, KVT_NFE_CST_IPI)
std::string CstIpiToStr(TnfeCstIpi value);
KVT_NFE_TOSTR_CODIGO(CstIpi, TnfeCstIpi)
TnfeCstIpi StrToCstIpi(bool& ok, std::string_view text);

// PIS CST: each member's code is the two digits of its name.
#define KVT_NFE_CST_PIS(X)                                                                                  \
  X(pis01, "01") X(pis02, "02") X(pis03, "03") X(pis04, "04") X(pis05, "05") X(pis06, "06") X(pis07, "07") \
  X(pis08, "08") X(pis09, "09") X(pis49, "49") X(pis50, "50") X(pis51, "51") X(pis52, "52") X(pis53, "53") \
  X(pis54, "54") X(pis55, "55") X(pis56, "56") X(pis60, "60") X(pis61, "61") X(pis62, "62") X(pis63, "63") \
  X(pis64, "64") X(pis65, "65") X(pis66, "66") X(pis67, "67") X(pis70, "70") X(pis71, "71") X(pis72, "72") \
  X(pis73, "73") X(pis74, "74") X(pis75, "75") X(pis98, "98") X(pis99, "99")
KVT_NFE_ENUM(TnfeCstPis, KVT_NFE_CST_PIS)
std::string CstPisToStr(TnfeCstPis value);
KVT_NFE_TOSTR_CODIGO(CstPis, TnfeCstPis)
TnfeCstPis StrToCstPis(bool& ok, std::string_view text);

// COFINS CST: the same codes as PIS.
#define KVT_NFE_CST_COFINS(X)                                                                               \
  X(cof01, "01") X(cof02, "02") X(cof03, "03") X(cof04, "04") X(cof05, "05") X(cof06, "06") X(cof07, "07") \
  X(cof08, "08") X(cof09, "09") X(cof49, "49") X(cof50, "50") X(cof51, "51") X(cof52, "52") X(cof53, "53") \
  X(cof54, "54") X(cof55, "55") X(cof56, "56") X(cof60, "60") X(cof61, "61") X(cof62, "62") X(cof63, "63") \
  X(cof64, "64") X(cof65, "65") X(cof66, "66") X(cof67, "67") X(cof70, "70") X(cof71, "71") X(cof72, "72") \
  X(cof73, "73") X(cof74, "74") X(cof75, "75") X(cof98, "98") X(cof99, "99")
KVT_NFE_ENUM(TnfeCstCofins, KVT_NFE_CST_COFINS)
std::string CstCofinsToStr(TnfeCstCofins value);
KVT_NFE_TOSTR_CODIGO(CstCofins, TnfeCstCofins)
TnfeCstCofins StrToCstCofins(bool& ok, std::string_view text);

// ISSQN cSitTrib of the older layouts. An empty text reads as
// ISSQNcSitTribVazio.
#define KVT_NFE_ISSQN_C_SIT_TRIB(X)                                                                \
  X(ISSQNcSitTribVazio, "") X(ISSQNcSitTribNORMAL, "N") X(ISSQNcSitTribRETIDA, "R")              \
  X(ISSQNcSitTribSUBSTITUTA, "S") X(ISSQNcSitTribISENTA, "I")
KVT_NFE_ENUM(TnfeISSQNcSitTrib, KVT_NFE_ISSQN_C_SIT_TRIB)
std::string ISSQNcSitTribToStr(TnfeISSQNcSitTrib value);
TnfeISSQNcSitTrib StrToISSQNcSitTrib(bool& ok, std::string_view text);

// ISSQN indISS.
#define KVT_NFE_IND_ISS(X)                                                                              \
  X(iiExigivel, "1") X(iiNaoIncidencia, "2") X(iiIsencao, "3") X(iiExportacao, "4") X(iiImunidade, "5") \
  X(iiExigSuspDecisaoJudicial, "6") X(iiExigSuspProcessoAdm, "7")
KVT_NFE_ENUM(TnfeindISS, KVT_NFE_IND_ISS)
std::string indISSToStr(TnfeindISS value);
KVT_NFE_TOSTR_CODIGO(indISS, TnfeindISS)
TnfeindISS StrToindISS(bool& ok, std::string_view text);

// ISSQN indIncentivo.
#define KVT_NFE_IND_INCENTIVO(X) X(iiSim, "1") X(iiNao, "2")
KVT_NFE_ENUM(TnfeindIncentivo, KVT_NFE_IND_INCENTIVO)
std::string indIncentivoToStr(TnfeindIncentivo value);
KVT_NFE_TOSTR_CODIGO(indIncentivo, TnfeindIncentivo)
TnfeindIncentivo StrToindIncentivo(bool& ok, std::string_view text);

// ISSQNtot cRegTrib. RTISSNenhum is the last member but the first row of
// the table, so an unknown text reads as RTISSNenhum.
#define KVT_NFE_REG_TRIB_ISSQN(X)                                                                     \
  X(RTISSMicroempresaMunicipal, "1") X(RTISSEstimativa, "2") X(RTISSSociedadeProfissionais, "3")    \
  X(RTISSCooperativa, "4") X(RTISSMEI, "5") X(RTISSMEEPP, "6") X(RTISSNenhum, "0")
KVT_NFE_ENUM(TnfeRegTribISSQN, KVT_NFE_REG_TRIB_ISSQN)
std::string RegTribISSQNToStr(TnfeRegTribISSQN value);
KVT_NFE_TOSTR_CODIGO(RegTribISSQN, TnfeRegTribISSQN)
TnfeRegTribISSQN StrToRegTribISSQN(bool& ok, std::string_view text);

}  // namespace kvt::nfe

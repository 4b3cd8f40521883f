/*
 * Builds one constant table of code texts and members for each coded field of the document, then
 * generates from it the two conversions the header declares. Most tables expand from the same
 * X-macro list that declares the enumeration, so a code added there reaches both directions; the
 * regime and total-indicator tables are written by hand and have to be changed along with their
 * lists. Row order matters, because the first row answers for unknown text.
 */
#include "nfe/model/codes/documento.h"

#include "nfe/model/codes/pares.h"

namespace kvt::nfe {
namespace {

// The "" row makes an absent indPag a known value: it reads as ipNenhum with ok = true, while "5"
// falls back to the first row, ipVista, with ok = false.
constexpr CodeEntry kIndicadorPagamento[] = KVT_NFE_CODE_TABLE(KVT_NFE_INDICADOR_PAGAMENTO);
constexpr CodeEntry kTipoImpressao[] = KVT_NFE_CODE_TABLE(KVT_NFE_TIPO_IMPRESSAO);
constexpr CodeEntry kTipoEmissao[] = KVT_NFE_CODE_TABLE(KVT_NFE_TIPO_EMISSAO);
constexpr CodeEntry kTipoAmbiente[] = KVT_NFE_CODE_TABLE(KVT_NFE_TIPO_AMBIENTE);
constexpr CodeEntry kProcessoEmissao[] = KVT_NFE_CODE_TABLE(KVT_NFE_PROCESSO_EMISSAO);
constexpr CodeEntry kTipoNFe[] = KVT_NFE_CODE_TABLE(KVT_NFE_TIPO_NFE);
constexpr CodeEntry kFinalidadeNFe[] = KVT_NFE_CODE_TABLE(KVT_NFE_FINALIDADE_NFE);
constexpr CodeEntry kDestinoOperacao[] = KVT_NFE_CODE_TABLE(KVT_NFE_DESTINO_OPERACAO);
constexpr CodeEntry kConsumidorFinal[] = KVT_NFE_CODE_TABLE(KVT_NFE_CONSUMIDOR_FINAL);
constexpr CodeEntry kPresencaComprador[] = KVT_NFE_CODE_TABLE(KVT_NFE_PRESENCA_COMPRADOR);
constexpr CodeEntry kIndicadorProcesso[] = KVT_NFE_CODE_TABLE(KVT_NFE_INDICADOR_PROCESSO);
// Here the empty row comes first, so "" and an unknown "2E" both give ECFModRefVazio; ok alone
// tells them apart.
constexpr CodeEntry kECFModRef[] = KVT_NFE_CODE_TABLE(KVT_NFE_ECF_MOD_REF);
constexpr CodeEntry kindIEDest[] = KVT_NFE_CODE_TABLE(KVT_NFE_IND_IE_DEST);
constexpr CodeEntry kIndEscala[] = KVT_NFE_CODE_TABLE(KVT_NFE_IND_ESCALA);
constexpr CodeEntry kTipoViaTransp[] = KVT_NFE_CODE_TABLE(KVT_NFE_TIPO_VIA_TRANSP);
constexpr CodeEntry kTipoIntermedio[] = KVT_NFE_CODE_TABLE(KVT_NFE_TIPO_INTERMEDIO);
constexpr CodeEntry kTipoOperacao[] = KVT_NFE_CODE_TABLE(KVT_NFE_TIPO_OPERACAO);
constexpr CodeEntry kCondicaoVeiculo[] = KVT_NFE_CODE_TABLE(KVT_NFE_CONDICAO_VEICULO);
constexpr CodeEntry kTipoArma[] = KVT_NFE_CODE_TABLE(KVT_NFE_TIPO_ARMA);
constexpr CodeEntry kModalidadeFrete[] = KVT_NFE_CODE_TABLE(KVT_NFE_MODALIDADE_FRETE);
// Codes are compared as text, so "01" gives fpDinheiro with ok = true and "1" gives the same
// member with ok = false.
constexpr CodeEntry kFormaPagamento[] = KVT_NFE_CODE_TABLE(KVT_NFE_FORMA_PAGAMENTO);
constexpr CodeEntry kBandeiraCartao[] = KVT_NFE_CODE_TABLE(KVT_NFE_BANDEIRA_CARTAO);
constexpr CodeEntry kTpIntegra[] = KVT_NFE_CODE_TABLE(KVT_NFE_TP_INTEGRA);

// The regime table starts with an empty code for the normal regime, so that a
// document without CRT reads as normal regime; the later "3" row makes the
// normal regime write "3".
constexpr CodeEntry kCRT[] = {
    {"", crtRegimeNormal},
    {"1", crtSimplesNacional},
    {"2", crtSimplesExcessoReceita},
    {"3", crtRegimeNormal},
};

// Table order differs from member order: "0" comes first and is therefore
// what an unknown text reads as.
constexpr CodeEntry kIndicadorTotal[] = {
    {"0", itNaoSomaTotalNFe},
    {"1", itSomaTotalNFe},
};

}  // namespace

// Each line ties a name, an enumeration and its table together to define the ToStr and StrTo
// functions. The name is pasted as written, which is why indIEDest and tpIntegra keep their small
// first letter: the results must match indIEDestToStr and StrTotpIntegra in the header. A new
// coded field needs a line here as well as a table above.
KVT_NFE_DEFINE_PAIR(IndicadorPagamento, TnfeIndicadorPagamento, kIndicadorPagamento)
KVT_NFE_DEFINE_PAIR(TipoImpressao, TnfeTipoImpressao, kTipoImpressao)
KVT_NFE_DEFINE_PAIR(TipoEmissao, TnfeTipoEmissao, kTipoEmissao)
KVT_NFE_DEFINE_PAIR(TipoAmbiente, TnfeTipoAmbiente, kTipoAmbiente)
KVT_NFE_DEFINE_PAIR(ProcessoEmissao, TnfeProcessoEmissao, kProcessoEmissao)
KVT_NFE_DEFINE_PAIR(TipoNFe, TnfeTipoNFe, kTipoNFe)
KVT_NFE_DEFINE_PAIR(FinalidadeNFe, TnfeFinalidadeNFe, kFinalidadeNFe)
KVT_NFE_DEFINE_PAIR(DestinoOperacao, TnfeDestinoOperacao, kDestinoOperacao)
KVT_NFE_DEFINE_PAIR(ConsumidorFinal, TnfeConsumidorFinal, kConsumidorFinal)
KVT_NFE_DEFINE_PAIR(PresencaComprador, TnfePresencaComprador, kPresencaComprador)
KVT_NFE_DEFINE_PAIR(IndicadorProcesso, TnfeIndicadorProcesso, kIndicadorProcesso)
KVT_NFE_DEFINE_PAIR(ECFModRef, TnfeECFModRef, kECFModRef)
KVT_NFE_DEFINE_PAIR(CRT, TnfeCRT, kCRT)
KVT_NFE_DEFINE_PAIR(indIEDest, TnfeindIEDest, kindIEDest)
KVT_NFE_DEFINE_PAIR(IndicadorTotal, TnfeIndicadorTotal, kIndicadorTotal)
KVT_NFE_DEFINE_PAIR(IndEscala, TnfeIndEscala, kIndEscala)
KVT_NFE_DEFINE_PAIR(TipoViaTransp, TnfeTipoViaTransp, kTipoViaTransp)
KVT_NFE_DEFINE_PAIR(TipoIntermedio, TnfeTipoIntermedio, kTipoIntermedio)
KVT_NFE_DEFINE_PAIR(TipoOperacao, TnfeTipoOperacao, kTipoOperacao)
KVT_NFE_DEFINE_PAIR(CondicaoVeiculo, TnfeCondicaoVeiculo, kCondicaoVeiculo)
KVT_NFE_DEFINE_PAIR(TipoArma, TnfeTipoArma, kTipoArma)
KVT_NFE_DEFINE_PAIR(ModalidadeFrete, TnfeModalidadeFrete, kModalidadeFrete)
KVT_NFE_DEFINE_PAIR(FormaPagamento, TnfeFormaPagamento, kFormaPagamento)
KVT_NFE_DEFINE_PAIR(BandeiraCartao, TnfeBandeiraCartao, kBandeiraCartao)
KVT_NFE_DEFINE_PAIR(tpIntegra, TtpIntegra, kTpIntegra)

}  // namespace kvt::nfe

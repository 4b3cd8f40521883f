// Every code conversion pair: each member's code reads back as the member
// (in any letter case), and the special lookups of the tables whose rows
// are not one code per member.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>

#include "core/text/ascii.h"
#include "nfe/model/codes/documento.h"
#include "nfe/model/codes/eventos.h"
#include "nfe/model/codes/impostos.h"
#include "nfe/model/codes/layouts.h"

namespace kvt::nfe {
namespace {

// Checks the code conversions by running them over whole enumerations and over tables of literal
// cases. ExpectRoundTrip walks the ordinals of an enumeration, writes each code and reads it back,
// except for members listed as one-way. Those members, the fallbacks for unknown text and the
// empty results are pinned by the tables in the later tests. The reading table is filled by
// LerCodigo, which performs the read while the array is being built, and a loop compares the rows
// afterwards. Nothing is kept between tests, so they can run in any order.
std::string Lower(std::string text) {
  // Only the bytes A to Z are shifted, independent of locale, so the bytes of accented UTF-8
  // letters pass through unchanged. The subtraction promotes to int, hence the cast back to char.
  for (char& c : text) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return text;
}

// Writes every member and reads the code back, also in lower and upper
// case. `one_way` lists the members whose code belongs to another member
// (or to none) by design. A value past the last member writes empty text.
template <typename E>
void ExpectRoundTrip(std::string (*to_str)(E), E (*from_str)(bool&, std::string_view),
                     std::initializer_list<E> one_way = {}) {
  // The template body is shared by dozens of calls, so without this trace a failure would not tell
  // which enumeration it came from.
  SCOPED_TRACE(std::string(EnumTypeName<E>()));
  // Members are reached by ordinal from 0 to EnumCount - 1, so a new member is covered as soon as
  // it is counted, with no change here.
  for (int i = 0; i < EnumCount<E>(); ++i) {
    const auto member = static_cast<E>(i);
    // A one-way member is skipped before its code is written. cstPart10, for example, writes "10",
    // and "10" reads back as cst10, so the comparison below could not hold for it.
    if (std::find(one_way.begin(), one_way.end(), member) != one_way.end()) continue;
    SCOPED_TRACE(std::string(EnumIdentifier(member)));
    const std::string code = to_str(member);
    // A code such as "2B" is read as "2B", "2b" and "2B" again; a purely numeric code gives the
    // same text three times.
    for (const std::string& text : {code, Lower(code), core::UpperAscii(code)}) {
      // The flag is declared anew for each text and starts false, so a true left by the previous
      // read cannot satisfy the check below.
      bool ok = false;
      EXPECT_EQ(from_str(ok, text), member) << '"' << text << '"';
      EXPECT_TRUE(ok);
    }
  }
  EXPECT_EQ(to_str(static_cast<E>(EnumCount<E>())), "");
  // The lower bound is checked too: a negative ordinal must give empty text instead of indexing in
  // front of a table.
  EXPECT_EQ(to_str(static_cast<E>(-1)), "");
}

TEST(CodigosConversao, EveryMemberOfTheDocumentCodesReadsBack) {
  ExpectRoundTrip(IndicadorPagamentoToStr, StrToIndicadorPagamento);
  ExpectRoundTrip(TipoImpressaoToStr, StrToTipoImpressao);
  ExpectRoundTrip(TipoEmissaoToStr, StrToTipoEmissao);
  ExpectRoundTrip(TipoAmbienteToStr, StrToTipoAmbiente);
  ExpectRoundTrip(ProcessoEmissaoToStr, StrToProcessoEmissao);
  ExpectRoundTrip(TipoNFeToStr, StrToTipoNFe);
  ExpectRoundTrip(FinalidadeNFeToStr, StrToFinalidadeNFe);
  ExpectRoundTrip(DestinoOperacaoToStr, StrToDestinoOperacao);
  ExpectRoundTrip(ConsumidorFinalToStr, StrToConsumidorFinal);
  ExpectRoundTrip(PresencaCompradorToStr, StrToPresencaComprador);
  ExpectRoundTrip(IndicadorProcessoToStr, StrToIndicadorProcesso);
  ExpectRoundTrip(ECFModRefToStr, StrToECFModRef);
  ExpectRoundTrip(CRTToStr, StrToCRT);
  ExpectRoundTrip(indIEDestToStr, StrToindIEDest);
  ExpectRoundTrip(IndicadorTotalToStr, StrToIndicadorTotal);
  ExpectRoundTrip(IndEscalaToStr, StrToIndEscala);
  ExpectRoundTrip(TipoViaTranspToStr, StrToTipoViaTransp);
  ExpectRoundTrip(TipoIntermedioToStr, StrToTipoIntermedio);
  ExpectRoundTrip(TipoOperacaoToStr, StrToTipoOperacao);
  ExpectRoundTrip(CondicaoVeiculoToStr, StrToCondicaoVeiculo);
  ExpectRoundTrip(TipoArmaToStr, StrToTipoArma);
  ExpectRoundTrip(ModalidadeFreteToStr, StrToModalidadeFrete);
  ExpectRoundTrip(FormaPagamentoToStr, StrToFormaPagamento);
  ExpectRoundTrip(BandeiraCartaoToStr, StrToBandeiraCartao);
  ExpectRoundTrip(tpIntegraToStr, StrTotpIntegra);
}

TEST(CodigosConversao, EveryMemberOfTheTaxCodesReadsBack) {
  ExpectRoundTrip(OrigemMercadoriaToStr, StrToOrigemMercadoria);
  // cst45 and cstVazio write empty text, which reads as cst00 with a false flag. The others share
  // a code with a plain member: cstPart10 writes "10", cstPart90 and cstICMSOutraUF "90", cstRep41
  // "41" and cstRep60 "60", and those texts read as cst10, cst90, cst41 and cst60.
  ExpectRoundTrip(CSTIcmsToStr, StrToCSTIcms,
                  {cst45, cstVazio, cstPart10, cstPart90, cstRep41, cstICMSOutraUF, cstRep60});
  // csosnVazio writes "0", but "0" is not a row for reading: it falls back to csosnVazio with the
  // flag false, which the round trip would report as a failure.
  ExpectRoundTrip(CSOSNIcmsToStr, StrToCSOSNIcms, {csosnVazio});
  ExpectRoundTrip(DeterminacaoBaseIcmsToStr, StrToDeterminacaoBaseIcms);
  ExpectRoundTrip(DeterminacaoBaseIcmsSTToStr, StrToDeterminacaoBaseIcmsST);
  ExpectRoundTrip(MotivoDesoneracaoICMSToStr, StrToMotivoDesoneracaoICMS);
  ExpectRoundTrip(CstIpiToStr, StrToCstIpi);
  ExpectRoundTrip(CstPisToStr, StrToCstPis);
  ExpectRoundTrip(CstCofinsToStr, StrToCstCofins);
  ExpectRoundTrip(ISSQNcSitTribToStr, StrToISSQNcSitTrib);
  ExpectRoundTrip(indISSToStr, StrToindISS);
  ExpectRoundTrip(indIncentivoToStr, StrToindIncentivo);
  ExpectRoundTrip(RegTribISSQNToStr, StrToRegTribISSQN);
}

TEST(CodigosConversao, EveryMemberOfTheEventAndLayoutCodesReadsBack) {
  // This covers teNaoMapeado too, through its code "-99999". Reading takes the first match, so two
  // events with the same code would make the later one fail here.
  ExpectRoundTrip(TpEventoToStr, StrToTpEvento);
  ExpectRoundTrip(TipoAutorToStr, StrToTipoAutor);
  ExpectRoundTrip(IndicadorContinuacaoToStr, StrToIndicadorContinuacao);
  ExpectRoundTrip(IndOperacaoToStr, StrToIndOperacao);
  ExpectRoundTrip(ModeloDFToStr, StrToModeloDF);
  // The three event layouts share one service name.
  ExpectRoundTrip(LayOutToServico, ServicoToLayOut, {LayNFeCCe, LayNFeEvento});
}

// The one-way routines against the code lists their enumerations are
// declared with.
TEST(CodigosConversao, OneWayRoutinesCoverEveryMember) {
  bool ok = false;
// Expands to two complete statements, each ending in a semicolon, because the list macros place
// their entries one after another without separators. #id puts the member's name in the failure
// message.
#define KVT_TEST_READS_(fn, id, code)   \
  EXPECT_EQ(fn(ok, code), id) << #id; \
  EXPECT_TRUE(ok) << #id;
// The list macros pass only a member and its code, so each of these wrappers supplies the reading
// routine that belongs to its list.
#define KVT_TEST_SITUACAO_MANIF_(id, code) KVT_TEST_READS_(StrToSituacaoManifDest, id, code)
#define KVT_TEST_SITUACAO_DFE_(id, code) KVT_TEST_READS_(StrToSituacaoDFe, id, code)
#define KVT_TEST_MODAL_(id, code) KVT_TEST_READS_(StrToModalCTe, id, code)
  // Each list expands to one pair of checks per entry, so a member added to a list is tested
  // without an edit here.
  KVT_NFE_SITUACAO_MANIF_DEST(KVT_TEST_SITUACAO_MANIF_)
  KVT_NFE_SITUACAO_DFE(KVT_TEST_SITUACAO_DFE_)
  KVT_NFE_MODAL_CTE(KVT_TEST_MODAL_)
#define KVT_TEST_EMISSOR_(id, code) EXPECT_EQ(IndicadorEmissorToStr(id), code) << #id;
#define KVT_TEST_INDICADOR_NFE_(id, code) EXPECT_EQ(IndicadorNFeToStr(id), code) << #id;
  KVT_NFE_INDICADOR_EMISSOR(KVT_TEST_EMISSOR_)
  KVT_NFE_INDICADOR_NFE(KVT_TEST_INDICADOR_NFE_)
}

// A text read by a StrTo routine: the member (as ordinal) and the flag.
struct Leitura {
  const char* caso;
  // Kept as int, because rows from many different enumerations have to fit in one array.
  int membro;
  bool ok;
  int esperado;
  bool ok_esperado;
};

// Runs one read and stores its result beside the expectation. E is deduced from both the routine
// and the expected member, so pairing a routine with a member of another enumeration does not
// compile.
template <typename E>
Leitura LerCodigo(const char* caso, E (*from_str)(bool&, std::string_view), std::string_view text, E esperado,
                  bool ok_esperado) {
  // The flag starts as the opposite of what is expected, so a routine that never writes it fails
  // in both directions: an expected false starts as true, and an expected true starts as false.
  bool ok = !ok_esperado;
  const E membro = from_str(ok, text);
  return {caso, static_cast<int>(membro), ok, static_cast<int>(esperado), ok_esperado};
}

// Reading compares whole texts, not numbers, so "010" is not "10". The fallback for unknown text
// follows the table's row order and need not be ordinal 0: CRT "4" gives crtRegimeNormal, which is
// ordinal 2.
TEST(CodigosConversao, ReadingFollowsEachTablesOwnRows) {
  const Leitura leituras[] = {
      // No trimming: an unknown text reads as the first row's member.
      LerCodigo("tpEmis blank", StrToTipoEmissao, " 1", teNormal, false),
      LerCodigo("tpEmis empty", StrToTipoEmissao, "", teNormal, false),
      LerCodigo("indEscala lower", StrToIndEscala, "s", ieRelevante, true),
      // A document without CRT is normal regime; so is an unknown one.
      LerCodigo("CRT empty", StrToCRT, "", crtRegimeNormal, true),
      LerCodigo("CRT unknown", StrToCRT, "4", crtRegimeNormal, false),
      LerCodigo("indTot unknown", StrToIndicadorTotal, "2", itNaoSomaTotalNFe, false),
      LerCodigo("tpOp 0", StrToTipoOperacao, "0", toOutros, true),
      LerCodigo("tpOp unknown", StrToTipoOperacao, "4", toVendaConcessionaria, false),
      LerCodigo("tpViaTransp 10", StrToTipoViaTransp, "10", tvEntradaSaidaFicta, true),
      LerCodigo("tpViaTransp 010", StrToTipoViaTransp, "010", tvMaritima, false),
      LerCodigo("indPag empty", StrToIndicadorPagamento, "", ipNenhum, true),
      LerCodigo("refECF empty", StrToECFModRef, "", ECFModRefVazio, true),
      LerCodigo("refECF lower", StrToECFModRef, "2b", ECFModRef2B, true),
      LerCodigo("tpIntegra empty", StrTotpIntegra, "", tiNaoInformado, true),
      // CST: the special groups read from their own texts only.
      LerCodigo("CST 90", StrToCSTIcms, "90", cst90, true),
      LerCodigo("CST 91", StrToCSTIcms, "91", cstICMSOutraUF, true),
      LerCodigo("CST 10part", StrToCSTIcms, "10PART", cstPart10, true),
      LerCodigo("CST 90part", StrToCSTIcms, "90part", cstPart90, true),
      LerCodigo("CST 41rep", StrToCSTIcms, "41rep", cstRep41, true),
      LerCodigo("CST 60rep", StrToCSTIcms, "60Rep", cstRep60, true),
      LerCodigo("CST SN", StrToCSTIcms, "sn", cstICMSSN, true),
      LerCodigo("CST 45", StrToCSTIcms, "45", cst00, false),
      LerCodigo("CST empty", StrToCSTIcms, "", cst00, false),
      LerCodigo("CSOSN 0", StrToCSOSNIcms, "0", csosnVazio, false),
      LerCodigo("CSOSN empty", StrToCSOSNIcms, "", csosnVazio, true),
      LerCodigo("cRegTrib 0", StrToRegTribISSQN, "0", RTISSNenhum, true),
      LerCodigo("cRegTrib unknown", StrToRegTribISSQN, "7", RTISSNenhum, false),
      LerCodigo("motDesICMS 13", StrToMotivoDesoneracaoICMS, "13", mdiTaxi, false),
      LerCodigo("cSitTrib empty", StrToISSQNcSitTrib, "", ISSQNcSitTribVazio, true),
      LerCodigo("PIS unknown", StrToCstPis, "10", pis01, false),
      // Events: by code, first match, unknown as teNaoMapeado.
      LerCodigo("tpEvento -99999", StrToTpEvento, "-99999", teNaoMapeado, true),
      LerCodigo("tpEvento 999999", StrToTpEvento, "999999", teNaoMapeado, false),
      LerCodigo("tpEvento 110111", StrToTpEvento, "110111", teCancelamento, true),
      LerCodigo("tpEvento 000000", StrToTpEvento, "000000", teCTeAutorizado, true),
      LerCodigo("tpAutor 4", StrToTipoAutor, "4", taEmpresaEmitente, false),
      LerCodigo("indCont 2", StrToIndicadorContinuacao, "2", icNaoPossuiMaisDocumentos, false),
      LerCodigo("cSitConf 4", StrToSituacaoManifDest, "4", smdCiencia, true),
      LerCodigo("cSitConf 5", StrToSituacaoManifDest, "5", smdSemManifestacao, false),
      LerCodigo("cSitNFe 3", StrToSituacaoDFe, "3", snCancelado, true),
      LerCodigo("cSitNFe 0", StrToSituacaoDFe, "0", snAutorizado, false),
      LerCodigo("modal 06", StrToModalCTe, "06", mdMultimodal, true),
      LerCodigo("modal 1", StrToModalCTe, "1", mdRodoviario, false),
      LerCodigo("indOp 3", StrToIndOperacao, "3", ioRevogaCSC, true),
      LerCodigo("indOp 0", StrToIndOperacao, "0", ioConsultaCSC, false),
      // Layouts and models.
      LerCodigo("service event lower", ServicoToLayOut, "recepcaoevento", LayNFeEventoAN, true),
      LerCodigo("service unknown", ServicoToLayOut, "NfeDownloadNFe", LayNfeRecepcao, false),
      LerCodigo("model 57", StrToModeloDF, "57", moNFe, false),
      LerCodigo("model 65", StrToModeloDF, "65", moNFCe, true),
  };
  for (const Leitura& l : leituras) {
    SCOPED_TRACE(l.caso);
    // Member and flag are both needed, since the fallback can equal a valid answer. For CRT, ""
    // and "4" both give crtRegimeNormal, and only the flag separates them; "-99999" and "999999"
    // do the same with teNaoMapeado.
    EXPECT_EQ(l.membro, l.esperado);
    EXPECT_EQ(l.ok, l.ok_esperado);
  }
}

// Writing can lose the distinction between members: cstPart90 and cstICMSOutraUF both give "90",
// although they are read from "90part" and "91". A written code is therefore not always enough to
// recover the member.
TEST(CodigosConversao, WritingFollowsEachTablesOwnRows) {
  struct Escrita {
    // Owns its text, because the writers used in the round trips return std::string by value and a
    // view of such a temporary would dangle once the row is built. The expected side can be a
    // view, since it refers to a literal.
    std::string obtido;
    std::string_view esperado;
  };
  const Escrita escritas[] = {
      {IndEscalaToStr(ieRelevante), "S"},
      {CRTToStr(crtRegimeNormal), "3"},
      {IndicadorPagamentoToStr(ipNenhum), ""},
      {TipoOperacaoToStr(toOutros), "0"},
      {CSTIcmsToStr(cstICMSOutraUF), "90"},
      {CSTIcmsToStr(cstPart10), "10"},
      {CSTIcmsToStr(cstPart90), "90"},
      {CSTIcmsToStr(cstRep41), "41"},
      {CSTIcmsToStr(cstRep60), "60"},
      {CSTIcmsToStr(cstICMSSN), "SN"},
      {CSTIcmsToStr(cst45), ""},
      {CSTIcmsToStr(cstVazio), ""},
      {CSOSNIcmsToStr(csosnVazio), "0"},
      {RegTribISSQNToStr(RTISSMicroempresaMunicipal), "1"},
      {RegTribISSQNToStr(RTISSNenhum), "0"},
      {TpEventoToStr(teNaoMapeado), "-99999"},
      {TpEventoToStr(teCCe), "110110"},
      {TpEventoToStr(teautorizadoServMultimodal), "440160"},
      {TipoAutorToStr(taFisco), "5"},
      {IndicadorEmissorToStr(ieRaizCNPJDiferente), "1"},
      {IndicadorNFeToStr(inSemManifestacaoSemCiencia), "2"},
      {IndicadorNFeToStr(static_cast<TnfeIndicadorNFe>(3)), ""},
      {LayOutToServico(LayNFeDownloadNFe), "NfeDownloadNF"},
      {LayOutToServico(LayNFeCCe), "RecepcaoEvento"},
      {ModeloDFToStr(moNFCe), "65"},
      {ModeloDFToPrefixo(moNFe), "NFe"},
      {ModeloDFToPrefixo(moNFCe), "NFCe"},
      {VersaoDFToStr(ve310), "3.10"},
      {VersaoDFToStr(ve400), "4.00"},
      {VersaoQrCodeToStr(veqr200), "2"},
  };
  for (std::size_t i = 0; i < std::size(escritas); ++i) {
    // The rows carry no label, so the zero-based row index identifies a failure.
    SCOPED_TRACE(i);
    EXPECT_EQ(escritas[i].obtido, escritas[i].esperado);
  }
}

TEST(CodigosConversao, IcmsGroupIdentifiersFollowTheSituation) {
  struct Caso {
    TnfeCSTIcms cst;
    std::string_view tag_pos;
  };
  // Lists all 25 members in ordinal order, including the four without a position, which must give
  // empty text. Several members can share one position: cst40, cst41 and cst50 all give "06". A
  // new member needs its row added by hand.
  const Caso csts[] = {
      {cst00, "02"}, {cst10, "03"},     {cst20, "04"},     {cst30, "05"},    {cst40, "06"},
      {cst41, "06"}, {cst45, ""},       {cst50, "06"},     {cst51, "07"},    {cst60, "08"},
      {cst70, "09"}, {cst80, "10"},     {cst81, "11"},     {cst90, "12"},    {cstPart10, "10a"},
      {cstPart90, "10a"}, {cstRep41, "10b"}, {cstVazio, ""}, {cstICMSOutraUF, ""}, {cstICMSSN, ""},
      {cstRep60, "10b"}, {cst02, "02a"}, {cst15, "02b"}, {cst53, "07a"}, {cst61, "08a"},
  };
  for (const Caso& caso : csts) EXPECT_EQ(CSTIcmsToStrTagPos(caso.cst), caso.tag_pos) << EnumIdentifier(caso.cst);

  // Group and position go together: 102, 103, 300 and 400 share group "102" at "10d", while 202
  // and 203 share "202" at "10f". Only csosnVazio has neither.
  struct CasoSN {
    TnfeCSOSNIcms csosn;
    std::string_view grupo;
    std::string_view tag_pos;
  };
  const CasoSN csosns[] = {
      {csosnVazio, "", ""},        {csosn101, "101", "10c"}, {csosn102, "102", "10d"}, {csosn103, "102", "10d"},
      {csosn201, "201", "10e"},    {csosn202, "202", "10f"}, {csosn203, "202", "10f"}, {csosn300, "102", "10d"},
      {csosn400, "102", "10d"},    {csosn500, "500", "10g"}, {csosn900, "900", "10h"},
  };
  for (const CasoSN& caso : csosns) {
    SCOPED_TRACE(std::string(EnumIdentifier(caso.csosn)));
    EXPECT_EQ(CSOSNIcmsToStrGrupo(caso.csosn), caso.grupo);
    EXPECT_EQ(CSOSNIcmsToStrTagPos(caso.csosn), caso.tag_pos);
  }
  // With 25 and 11 members, the ordinals 25 and 11 are the first values past the end.
  EXPECT_EQ(CSTIcmsToStrTagPos(static_cast<TnfeCSTIcms>(25)), "");
  EXPECT_EQ(CSOSNIcmsToStrGrupo(static_cast<TnfeCSOSNIcms>(11)), "");
}

// The name is the identifier without "te" and with a capital first letter, so
// teautorizadoRedespIntermed gives "AutorizadoRedespIntermed" while teCCe simply becomes "CCe".
TEST(CodigosConversao, EventFolderNamesDropThePrefix) {
  EXPECT_EQ(TpEventoToNome(teNaoMapeado), "NaoMapeado");
  EXPECT_EQ(TpEventoToNome(teCCe), "CCe");
  EXPECT_EQ(TpEventoToNome(teEPECNFe), "EPECNFe");
  EXPECT_EQ(TpEventoToNome(teautorizadoRedespIntermed), "AutorizadoRedespIntermed");
  EXPECT_EQ(TpEventoToNome(teautorizadoServMultimodal), "AutorizadoServMultimodal");
  // The enumeration has 53 members, ordinals 0 to 52, so 53 is the first value without a name.
  EXPECT_EQ(TpEventoToNome(static_cast<TnfeTpEvento>(53)), "");
}

// Several layouts can lead to one schema, so a schema does not identify its layout:
// LayNfeAutorizacao and LayNfeRecepcao both give schNfe.
TEST(CodigosConversao, LayoutsNameTheirRequestSchema) {
  EXPECT_EQ(LayOutToSchema(LayNfeAutorizacao), schNfe);
  EXPECT_EQ(LayOutToSchema(LayNfeRecepcao), schNfe);
  EXPECT_EQ(LayOutToSchema(LayNFeCCe), schenvEvento);
  EXPECT_EQ(LayOutToSchema(LayNFeEventoAN), schenvEvento);
  EXPECT_EQ(LayOutToSchema(LayNfeRetAutorizacao), schretEnviNFe);
  EXPECT_EQ(LayOutToSchema(LayNFCeEPEC), scheventoEPEC);
  EXPECT_EQ(LayOutToSchema(static_cast<TLayOut>(17)), schErro);

  // The chain the issuing component uses to name the schema of a service.
  bool ok = false;
  // The service text becomes a layout, the layout a schema, and the schema its name without the
  // "sch" prefix. An unknown service would still yield a layout, LayNfeRecepcao, so the flag has
  // to be checked as well as the name.
  EXPECT_EQ(SchemaNFeToStr(LayOutToSchema(ServicoToLayOut(ok, "NfeConsultaProtocolo"))), "consSitNFe");
  EXPECT_TRUE(ok);

  EXPECT_EQ(SchemaNFeToStr(schErro), "Erro");
  EXPECT_EQ(SchemaNFeToStr(schretEnviNFe), "retEnviNFe");
  // schErro is a named member and writes "Erro"; the unidentified value has no name and writes
  // empty text. The two are not interchangeable.
  EXPECT_EQ(SchemaNFeToStr(kSchemaNaoIdentificado), "");
}

// The part before the underscore is the schema name, and "sch" is put in front unless it is
// already there: "resNFe_v1.01.xsd" gives schresNFe. There is no flag, so failure shows only as
// kSchemaNaoIdentificado.
TEST(CodigosConversao, SchemaFileTextsNameTheirSchema) {
  struct Caso {
    std::string_view texto;
    TSchemaNFe schema;
  };
  const Caso casos[] = {
      {"resNFe_v1.01.xsd", schresNFe},
      {"procNFe_v4.00.xsd", schprocNFe},
      {"resEvento_v1.01.xsd", schresEvento},
      {"procEventoNFe_v1.00.xsd", schprocEventoNFe},
      {"schNfe", schNfe},                        // already prefixed
      {"RESNFE_v1.01.xsd", schresNFe},           // names ignore ASCII case
      {"SCHnfe", kSchemaNaoIdentificado},        // the prefix test is exact
      {"", kSchemaNaoIdentificado},
      {"_v1.00.xsd", kSchemaNaoIdentificado},
      {"resCTe_v1.00.xsd", kSchemaNaoIdentificado},
  };
  for (const Caso& caso : casos) {
    EXPECT_EQ(StrToSchemaNFe(caso.texto), caso.schema) << caso.texto;
  }
}

// Each version holds from its own number up to the next: 3.09 is still ve300 and 3.1 is ve310.
// Numbers under 3, even negative ones, give ve200, and those above 4 give ve400, all with a true
// flag.
TEST(CodigosConversao, VersionNumbersMapToTheLayoutBelowThem) {
  struct Caso {
    double numero;
    TnfeVersaoDF versao;
  };
  const Caso casos[] = {
      {1.1, ve200}, {2.0, ve200}, {2.99, ve200}, {3.0, ve300}, {3.09, ve300}, {3.1, ve310},
      {3.99, ve310}, {4.0, ve400}, {4.5, ve400}, {-1, ve200},
  };
  for (const Caso& caso : casos) {
    bool ok = false;
    EXPECT_EQ(DblToVersaoDF(ok, caso.numero), caso.versao) << caso.numero;
    EXPECT_TRUE(ok);
  }
  bool ok = true;
  // NaN compares false with every number, so it belongs to no range and is the one input here that
  // clears the flag. The flag starts true to show that it really is cleared.
  EXPECT_EQ(DblToVersaoDF(ok, std::numeric_limits<double>::quiet_NaN()), ve310);
  EXPECT_FALSE(ok);

  for (int i = 0; i < EnumCount<TnfeVersaoDF>(); ++i) {
    const auto versao = static_cast<TnfeVersaoDF>(i);
    // Version 3.10 sits exactly on a boundary: a double slightly below 3.1 would come back as
    // ve300.
    EXPECT_EQ(DblToVersaoDF(ok, VersaoDFToDbl(versao)), versao);
    // Ties the text to the number: "3.10" must parse to the same double as 3.1. std::stod follows
    // the C locale, so this relies on a point as decimal separator.
    EXPECT_EQ(std::stod(VersaoDFToStr(versao)), VersaoDFToDbl(versao));
  }
  EXPECT_EQ(VersaoDFToDbl(ve310), 3.1);
  EXPECT_EQ(VersaoDFToDbl(static_cast<TnfeVersaoDF>(4)), 0);
  EXPECT_EQ(VersaoQrCodeToDbl(veqr000), 0);
  EXPECT_EQ(VersaoQrCodeToDbl(veqr100), 1.0);
  EXPECT_EQ(VersaoQrCodeToDbl(veqr200), 2.0);
  // Zero is the answer for an unknown value, but also the number of veqr000, so a caller cannot
  // tell the two apart by the result.
  EXPECT_EQ(VersaoQrCodeToDbl(static_cast<TnfeVersaoQrCode>(3)), 0);
}

}  // namespace
}  // namespace kvt::nfe

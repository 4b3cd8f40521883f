/*
 * Converts the layout, schema, document-model and version enumerations to the texts and numbers
 * that stand for them, and most of them back. Code texts go through tables expanded from the
 * header's macro lists, so a member added to a list reaches its table by itself. Schemas work
 * differently: a layout's ordinal indexes an array of request schemas, and schema names come from
 * the enumerators' own identifiers. The functions share only constant tables, so they can be
 * called in any order.
 */
#include "nfe/model/codes/layouts.h"

#include "core/text/ascii.h"
#include "nfe/model/codes/pares.h"

namespace kvt::nfe {
namespace {

constexpr CodeEntry kLayOut[] = KVT_NFE_CODE_TABLE(KVT_NFE_LAYOUT);
constexpr CodeEntry kModeloDF[] = KVT_NFE_CODE_TABLE(KVT_NFE_MODELO_DF);
constexpr CodeEntry kVersaoDF[] = KVT_NFE_CODE_TABLE(KVT_NFE_VERSAO_DF);
constexpr CodeEntry kVersaoQrCode[] = KVT_NFE_CODE_TABLE(KVT_NFE_VERSAO_QR_CODE);

// Request schema per layout, in layout member order.
constexpr TSchemaNFe kSchemaDoLayOut[] = {
    schNfe,          // LayNfeRecepcao
    schconsReciNFe,  // LayNfeRetRecepcao
    schcancNFe,      // LayNfeCancelamento
    schInutNFe,      // LayNfeInutilizacao
    schconsSitNFe,   // LayNfeConsulta
    schconsStatServ, // LayNfeStatusServico
    schconsCad,      // LayNfeCadastro
    schenvEvento,    // LayNFeCCe
    schenvEvento,    // LayNFeEvento
    schenvEvento,    // LayNFeEventoAN
    schconsNFeDest,  // LayNFeConsNFeDest
    schdownloadNFe,  // LayNFeDownloadNFe
    schNfe,          // LayNfeAutorizacao
    schretEnviNFe,   // LayNfeRetAutorizacao
    schadmCscNFCe,   // LayAdministrarCSCNFCe
    schdistDFeInt,   // LayDistDFeInt
    scheventoEPEC,   // LayNFCeEPEC
};
// This catches a missing or surplus row, but not two rows in the wrong order, since lookup is by
// ordinal alone.
static_assert(static_cast<int>(std::size(kSchemaDoLayOut)) == EnumCount<TLayOut>());

constexpr std::string_view kPrefixoSchema = "sch";

}  // namespace

KVT_NFE_DEFINE_PAIR(ModeloDF, TnfeModeloDF, kModeloDF)

std::string VersaoDFToStr(TnfeVersaoDF value) { return EnumeradoToStr(value, kVersaoDF); }
std::string VersaoQrCodeToStr(TnfeVersaoQrCode value) { return EnumeradoToStr(value, kVersaoQrCode); }

std::string LayOutToServico(TLayOut value) { return EnumeradoToStr(value, kLayOut); }

TLayOut ServicoToLayOut(bool& ok, std::string_view text) {
  return static_cast<TLayOut>(StrToEnumerado(ok, text, kLayOut));
}

TSchemaNFe LayOutToSchema(TLayOut value) {
  const auto index = static_cast<std::size_t>(value);
  // A negative value turns into a huge unsigned index, so this one comparison covers both ends of
  // the range.
  return index < std::size(kSchemaDoLayOut) ? kSchemaDoLayOut[index] : schErro;
}

std::string SchemaNFeToStr(TSchemaNFe value) {
  const std::string_view identifier = EnumIdentifier(value);
  // The empty case has to be taken first, because substr with a position past the end throws.
  return identifier.empty() ? std::string() : std::string(identifier.substr(kPrefixoSchema.size()));
}

TSchemaNFe StrToSchemaNFe(std::string_view text) {
  // Without an underscore the whole text is the base, so "resNFe" matches but "resNFe.xsd" does
  // not.
  const std::string_view base = text.substr(0, text.find('_'));
  // The prefix test is exact: a base written "SCH..." still gets the prefix
  // and then names no schema.
  std::string name;
  if (!base.starts_with(kPrefixoSchema)) name = kPrefixoSchema;
  name += base;
  const auto identifiers = EnumIdentifiers<TSchemaNFe>();
  for (std::size_t i = 0; i < identifiers.size(); ++i) {
    if (core::EqualsIgnoreAsciiCase(name, identifiers[i])) return static_cast<TSchemaNFe>(i);
  }
  return kSchemaNaoIdentificado;
}

std::string ModeloDFToPrefixo(TnfeModeloDF value) { return value == moNFCe ? "NFCe" : "NFe"; }

double VersaoDFToDbl(TnfeVersaoDF value) {
  switch (value) {
    case ve200: return 2.0;
    case ve300: return 3.0;
    case ve310: return 3.1;
    case ve400: return 4.0;
  }
  return 0;
}

TnfeVersaoDF DblToVersaoDF(bool& ok, double value) {
  ok = true;
  // The tests must stay in ascending order: 3.05 gives ve300 and 3.1 gives ve310. A 3.1 that
  // passed through float is slightly smaller and falls to ve300.
  if (value < 3.0) return ve200;
  if (value < 3.1) return ve300;
  if (value < 4.0) return ve310;
  if (value >= 4.0) return ve400;
  ok = false;  // only NaN gets here
  return ve310;
}

double VersaoQrCodeToDbl(TnfeVersaoQrCode value) {
  switch (value) {
    case veqr000: return 0;
    case veqr100: return 1.0;
    case veqr200: return 2.0;
  }
  return 0;
}

}  // namespace kvt::nfe

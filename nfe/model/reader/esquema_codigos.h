#pragma once
// Private to the reader: the codes the layout accepts in each coded
// element, as the schema of layout 4.00 (and, for the elements it dropped,
// the older layouts) writes their facets. A code the project's tables do
// not name yet is read when its facet accepts it; the tests hold every
// facet here against the schema files themselves.

#include <string_view>

namespace kvt::nfe::leitura::esquema {

// ide
inline constexpr std::string_view kIndPagIde = "0|1|2";  // layouts before 4.00
inline constexpr std::string_view kTpNF = "0|1";
inline constexpr std::string_view kIdDest = "1|2|3";
inline constexpr std::string_view kTpImp = "0|1|2|3|4|5";
inline constexpr std::string_view kTpEmis = "1|2|3|4|5|6|7|9";
inline constexpr std::string_view kTpAmb = "1|2";
inline constexpr std::string_view kFinNFe = "1|2|3|4";
inline constexpr std::string_view kIndFinal = "0|1";
inline constexpr std::string_view kIndPres = "0|1|2|3|4|5|9";
inline constexpr std::string_view kIndIntermed = "0|1";
inline constexpr std::string_view kProcEmi = "0|1|2|3";
inline constexpr std::string_view kModECF = "2B|2C|2D";

// Parties
inline constexpr std::string_view kCRT = "1|2|3|4";
inline constexpr std::string_view kIndIEDest = "1|2|9";

// Items
inline constexpr std::string_view kIndEscala = "S|N";
inline constexpr std::string_view kIndTot = "0|1";
inline constexpr std::string_view kTpViaTransp = "1|2|3|4|5|6|7|8|9|10|11|12|13";
inline constexpr std::string_view kTpIntermedio = "1|2|3";
inline constexpr std::string_view kTpOp = "0|1|2|3";
inline constexpr std::string_view kCondVeic = "1|2|3";
inline constexpr std::string_view kTpArma = "0|1";

// Taxes
inline constexpr std::string_view kOrig = "0|1|2|3|4|5|6|7|8";
inline constexpr std::string_view kModBC = "0|1|2|3";
inline constexpr std::string_view kModBCST = "0|1|2|3|4|5|6";
// Every ICMS group's list together; each group accepts a part of it.
inline constexpr std::string_view kMotDesICMS = "1|3|4|5|6|7|8|9|10|11|12|16|90";
inline constexpr std::string_view kMotDesICMSST = "3|9|12";
inline constexpr std::string_view kMotRedAdRem = "1|9";
inline constexpr std::string_view kIndicadorSimNao = "0|1";
inline constexpr std::string_view kTpAto = "08|10|12|14|15";
inline constexpr std::string_view kCstIpi = "00|49|50|99|01|02|03|04|05|51|52|53|54|55";
inline constexpr std::string_view kCstPisCofins =
    "01|02|03|04|05|06|07|08|09|49|50|51|52|53|54|55|56|60|61|62|63|64|65|66|67|70|71|72|73|74|75|98|99";
inline constexpr std::string_view kIndISS = "1|2|3|4|5|6|7";
inline constexpr std::string_view kIndIncentivo = "1|2";
inline constexpr std::string_view kCRegTrib = "1|2|3|4|5|6";

// Transport, payment, additional information
inline constexpr std::string_view kModFrete = "0|1|2|3|4|9";
inline constexpr std::string_view kIndPagDetPag = "0|1";
inline constexpr std::string_view kTPag = "[0-9]{2}";
inline constexpr std::string_view kTpIntegra = "1|2";
inline constexpr std::string_view kTBand = "[0-9]{2}";
inline constexpr std::string_view kIndProc = "0|1|2|3|4|9";

}  // namespace kvt::nfe::leitura::esquema

#pragma once
// What ties a document and a web-service call to the published NF-e
// layouts: the service (by its name in the service-URL table) and the
// request schema of each kind of request, the document model (NF-e 55,
// NFC-e 65), the layout version and the version of the NFC-e QR code.

#include <string>
#include <string_view>

#include "nfe/model/codes/enumerado.h"

namespace kvt::nfe {

// Kinds of request, each with the name of the service that answers it. The
// names are compared with the service-URL table as they stand (the download
// service ends in "NF"). The three event layouts share one service, so
// reading "RecepcaoEvento" gives the last of them, LayNFeEventoAN.
#define KVT_NFE_LAYOUT(X)                                                                          \
  X(LayNfeRecepcao, "NfeRecepcao") X(LayNfeRetRecepcao, "NfeRetRecepcao")                         \
  X(LayNfeCancelamento, "NfeCancelamento") X(LayNfeInutilizacao, "NfeInutilizacao")               \
  X(LayNfeConsulta, "NfeConsultaProtocolo") X(LayNfeStatusServico, "NfeStatusServico")            \
  X(LayNfeCadastro, "NfeConsultaCadastro") X(LayNFeCCe, "RecepcaoEvento")                          \
  X(LayNFeEvento, "RecepcaoEvento") X(LayNFeEventoAN, "RecepcaoEvento")                            \
  X(LayNFeConsNFeDest, "NfeConsultaDest") X(LayNFeDownloadNFe, "NfeDownloadNF")                    \
  X(LayNfeAutorizacao, "NfeAutorizacao") X(LayNfeRetAutorizacao, "NfeRetAutorizacao")              \
  X(LayAdministrarCSCNFCe, "AdministrarCSCNFCe") X(LayDistDFeInt, "NFeDistribuicaoDFe")            \
  X(LayNFCeEPEC, "EventoEPEC")
KVT_NFE_ENUM(TLayOut, KVT_NFE_LAYOUT)
std::string LayOutToServico(TLayOut value);
// An unknown name gives LayNfeRecepcao with ok = false.
TLayOut ServicoToLayOut(bool& ok, std::string_view text);

// Schemas. A member's text is its identifier less the "sch" prefix, so the
// identifiers are part of the interface.
#define KVT_NFE_SCHEMA_NFE(X)                                                                        \
  X(schErro) X(schNfe) X(schcancNFe) X(schInutNFe) X(schEnvCCe) X(schEnvEventoCancNFe)              \
  X(schEnvConfRecebto) X(schEnvEPEC) X(schresNFe) X(schresEvento) X(schprocNFe) X(schprocEventoNFe) \
  X(schconsReciNFe) X(schconsSitNFe) X(schconsStatServ) X(schconsCad) X(schenvEvento)              \
  X(schconsNFeDest) X(schdownloadNFe) X(schretEnviNFe) X(schadmCscNFCe) X(schdistDFeInt)           \
  X(scheventoEPEC)
KVT_NFE_ENUM(TSchemaNFe, KVT_NFE_SCHEMA_NFE)

// What StrToSchemaNFe gives for a text that names no schema: no member
// compares equal to it.
inline constexpr TSchemaNFe kSchemaNaoIdentificado = static_cast<TSchemaNFe>(-1);

// Request schema of a layout; schErro for a value outside the enumeration.
TSchemaNFe LayOutToSchema(TLayOut value);
// "Nfe", "consSitNFe", "Erro"...; empty for a value outside the enumeration.
std::string SchemaNFeToStr(TSchemaNFe value);
// The schema of a schema file text such as "resNFe_v1.01.xsd": the part
// before the first "_", prefixed with "sch" unless it already starts with
// exactly those three lower-case letters, matched against the identifiers
// ignoring ASCII case. kSchemaNaoIdentificado when nothing matches.
TSchemaNFe StrToSchemaNFe(std::string_view text);

// Document model.
#define KVT_NFE_MODELO_DF(X) X(moNFe, "55") X(moNFCe, "65")
KVT_NFE_ENUM(TnfeModeloDF, KVT_NFE_MODELO_DF)
std::string ModeloDFToStr(TnfeModeloDF value);
// An unknown text gives moNFe with ok = false.
TnfeModeloDF StrToModeloDF(bool& ok, std::string_view text);
// Prefix of the service-URL table section: "NFCe" for moNFCe, "NFe" otherwise.
std::string ModeloDFToPrefixo(TnfeModeloDF value);

// Layout version of the document.
#define KVT_NFE_VERSAO_DF(X) X(ve200, "2.00") X(ve300, "3.00") X(ve310, "3.10") X(ve400, "4.00")
KVT_NFE_ENUM(TnfeVersaoDF, KVT_NFE_VERSAO_DF)
std::string VersaoDFToStr(TnfeVersaoDF value);
// 2.0, 3.0, 3.1 or 4.0; 0 for a value outside the enumeration.
double VersaoDFToDbl(TnfeVersaoDF value);
// Below 3: ve200; below 3.1: ve300; below 4: ve310; else ve400. Only a
// value that is not a number fails (ok = false, ve310).
TnfeVersaoDF DblToVersaoDF(bool& ok, double value);

// Version of the NFC-e QR code.
#define KVT_NFE_VERSAO_QR_CODE(X) X(veqr000, "0") X(veqr100, "1") X(veqr200, "2")
KVT_NFE_ENUM(TnfeVersaoQrCode, KVT_NFE_VERSAO_QR_CODE)
std::string VersaoQrCodeToStr(TnfeVersaoQrCode value);
// 0, 1.0 or 2.0; 0 for a value outside the enumeration.
double VersaoQrCodeToDbl(TnfeVersaoQrCode value);

}  // namespace kvt::nfe

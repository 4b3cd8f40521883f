/*
 * Builds the consumer-facing texts of an NFC-e: the QR code, the consultation address and the
 * contingency form's key. GetURLQRCode checks the access key and the security code, settles the QR
 * version, reads the base address for it, and then writes the parameters in one of two forms,
 * separated by bars for veqr200 or as name=value pairs otherwise. In both forms the hash covers
 * the parameters exactly as they stand in the address, so nothing in them may change once
 * HashQRCode has run. GerarChaveContingencia works from the note alone, joining fixed-width fields
 * and closing them with a check digit.
 */
#include "nfe/services/component/qrcode_nfce.h"

#include <openssl/crypto.h>

#include <cstdio>

#include "core/text/ascii.h"
#include "core/text/textos.h"
#include "nfe/model/codes/chave_acesso.h"
#include "nfe/model/codes/estados.h"
#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/model/text/data_hora.h"
#include "nfe/model/text/fuso_horario.h"
#include "nfe/services/component/kvt_dfe.h"
#include "nfe/services/component/regras_nfe.h"
#include "nfe/services/ssl/hash_dfe.h"
#include "nfe/services/ssl/hexadecimal.h"

namespace kvt::nfe {
namespace {

constexpr std::string_view kModeloNFCe = "NFCe";

// The configured version counts only for layout 4.00; with another layout AjustarVersaoQRCode
// answers veqr000 whatever the configuration holds.
TnfeVersaoQrCode VersaoQRCodeDoLayout(TKVTDFe& componente, double Versao) {
  bool ok = false;
  const TnfeVersaoDF versaoDF = DblToVersaoDF(ok, Versao);
  return AjustarVersaoQRCode(componente.Configuracoes().Geral().VersaoQRCode(), versaoDF);
}

// Decimal values in the QR code always use "." whatever the machine says.
std::string ValorQRCode(core::Currency valor) {
  static const core::RegionalFormat kPonto{'.', ',', "dd/mm/yyyy", "hh:nn:ss"};
  return valor.ToText(2, false, kPonto);
}

std::string Minusculas(std::string texto) {
  for (char& c : texto) {
    // Only A to Z are shifted, so digits and bytes outside ASCII pass unchanged and the locale
    // plays no part.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return texto;
}

// Three states print the hexadecimal texts of the QR code in lower case.
bool HexaMinusculo(int CUF) { return CUF == 35 || CUF == 41 || CUF == 50; }

// The SHA-1 of the parameters followed by the security code. The buffer
// that held the code in clear is wiped before it is released.
std::string HashQRCode(const std::string& parametros, const TSenhaProtegida& csc) {
  std::string dados = parametros;
  dados.append(csc.Valor());
  std::string hash;
  try {
    hash = CalcHash(dados, dgstSHA1, outHexa);
  } catch (...) {
    // A failing CalcHash would otherwise release the buffer with the code still in it, so this
    // path wipes it too before passing the exception on.
    OPENSSL_cleanse(dados.data(), dados.size());
    throw;
  }
  // OPENSSL_cleanse rather than memset, because a compiler may drop a plain write to memory that
  // is about to be released.
  OPENSSL_cleanse(dados.data(), dados.size());
  return hash;
}

// Pads to a width of two, so 5 gives "05" and 31 stays "31". The contingency key relies on that
// width to keep its later digits in place.
std::string DoisDigitos(int valor) {
  char texto[8];
  std::snprintf(texto, sizeof texto, "%02d", valor);
  return texto;
}

}  // namespace

std::string GetURLConsultaNFCe(TKVTDFe& componente, int CUF, TnfeTipoAmbiente TipoAmbiente, double Versao) {
  const TnfeVersaoQrCode versaoQR = VersaoQRCodeDoLayout(componente, Versao);
  return componente.LerURLDeParams(kModeloNFCe, CodigoUFParaSigla(CUF), TipoAmbiente, "URL-ConsultaNFCe",
                                   VersaoQrCodeToDbl(versaoQR));
}

std::string GetURLQRCode(TKVTDFe& componente, int CUF, TnfeTipoAmbiente TipoAmbiente, const std::string& AChaveNFe,
                         const std::string& Destinatario, const core::DateTime& DataHoraEmissao,
                         core::Currency ValorTotalNF, core::Currency ValorTotalICMS, const std::string& DigestValue,
                         double Versao) {
  // The key decides the QR code's form (the emission type in it) and is
  // what the consumer looks up: an invalid one makes no QR code.
  if (!ValidarChaveAcesso(core::SomenteNumeros(AChaveNFe, false))) {
    throw EKVTNFeException("Chave \"" + AChaveNFe + "\" inválida: o QR Code da NFC-e não é gerado.");
  }
  const TGeralConfNFe& geral = componente.Configuracoes().Geral();
  // Without the state's own code a QR code would not be accepted by the
  // consumer's lookup: never make one up.
  if (geral.CSC().Vazia() || core::Trim(geral.IdCSC()).empty()) {
    componente.GerarException("CSC e IdCSC devem ser informados para NFC-e");
  }

  const TnfeVersaoQrCode versaoQR = VersaoQRCodeDoLayout(componente, Versao);
  const std::string uf = CodigoUFParaSigla(CUF);
  const std::string urlBase =
      componente.LerURLDeParams(kModeloNFCe, uf, TipoAmbiente, "URL-QRCode", VersaoQrCodeToDbl(versaoQR));

  const std::string chave = core::SomenteNumeros(AChaveNFe, false);
  // Trimmed here so that a recipient of blanks counts as absent and cDest is left out below.
  const std::string destinatario = core::Trim(Destinatario);
  const std::string emissao =
      DataHoraParaTextoISO(DataHoraEmissao) +
      ObterFusoHorarioUF(componente.Configuracoes().WebServices().TimeZoneConf(), uf, DataHoraEmissao);
  std::string emissaoHexa = Hexadecimal(emissao);
  std::string digestHexa = Hexadecimal(DigestValue);
  // The case must be settled before hashing, since the hash is taken over these very letters. The
  // hash itself keeps the case CalcHash gives it.
  if (HexaMinusculo(CUF)) {
    emissaoHexa = Minusculas(std::move(emissaoHexa));
    digestHexa = Minusculas(std::move(digestHexa));
  }

  const std::string idCSCTexto = core::SomenteNumeros(geral.IdCSC(), false);
  // The number form drops leading zeros: "000001" becomes 1, printed as "1" in the veqr200 form
  // and padded back to six digits in the other. An identifier without digits counts as 0, and one
  // too large for an int makes std::stoi throw.
  const int idCSC = idCSCTexto.empty() ? 0 : std::stoi(idCSCTexto);
  const std::string vNF = ValorQRCode(ValorTotalNF);
  const std::string ambiente = TipoAmbienteToStr(TipoAmbiente);

  if (versaoQR == veqr200) {
    std::string parametros = chave + "|2|" + ambiente + "|";
    // Only emission type 9 adds the day, the total and the digest; other keys go straight from the
    // environment to the identifier. Recipient and ICMS total have no place in this form.
    if (ExtrairTipoEmissaoChave(chave) == 9) {
      parametros += DoisDigitos(DataHoraEmissao.Date().day) + "|" + vNF + "|" + digestHexa + "|";
    }
    parametros += std::to_string(idCSC);
    const std::string hash = HashQRCode(parametros, geral.CSC());
    // The table's address may already carry "?p=", and adding it again would break the parameter.
    const bool temP = urlBase.find("?p=") != std::string::npos;
    return urlBase + (temP ? "" : "?p=") + parametros + "|" + hash;
  }

  // This form serves veqr000 and veqr100 alike, and both announce nVersao=100.
  std::string parametros = "chNFe=" + chave + "&nVersao=100&tpAmb=" + ambiente;
  if (!destinatario.empty()) parametros += "&cDest=" + destinatario;
  parametros += "&dhEmi=" + emissaoHexa + "&vNF=" + vNF + "&vICMS=" + ValorQRCode(ValorTotalICMS) +
                "&digVal=" + digestHexa + "&cIdToken=";
  char identificador[16];
  std::snprintf(identificador, sizeof identificador, "%06d", idCSC);
  parametros += identificador;
  const std::string hash = HashQRCode(parametros, geral.CSC());
  // An address that already has a query is continued with "&"; a second "?" would not start a new
  // parameter.
  const bool temInterrogacao = urlBase.find('?') != std::string::npos;
  return urlBase + (temInterrogacao ? "&" : "?") + parametros + "&cHashQRCode=" + hash;
}

// Modulus 11 with weights running 2 to 9 from the right, so the 35th digit weighs 2. The weights
// are matched from the left, which puts them in the right place only for a body of exactly 35
// characters; anything beyond that is ignored.
int CalcularDigitoChaveContingencia(std::string_view corpo) {
  static constexpr std::string_view kPesos = "43298765432987654329876543298765432";
  int soma = 0;
  for (std::size_t i = 0; i < corpo.size() && i < kPesos.size(); ++i) {
    const char c = corpo[i];
    const int digito = (c >= '0' && c <= '9') ? c - '0' : 0;
    soma += digito * (kPesos[i] - '0');
  }
  const int resto = soma % 11;
  // Remainders 0 and 1 would give 11 and 10, which do not fit one digit, so both become 0. A
  // remainder of 3 gives 8.
  return resto < 2 ? 0 : 11 - resto;
}

std::string GerarChaveContingencia(const TNFe& FNFe) {
  const bool exterior = FNFe.Dest.EnderDest.UF == "EX";

  std::string chave;
  if (exterior) {
    chave = "99";
  } else {
    // The state is that of the other end of an outgoing note, its recipient; for an incoming note
    // it is taken from the issuer's address.
    const int cMun = FNFe.Ide.tpNF == tnSaida ? FNFe.Dest.EnderDest.cMun : FNFe.Emit.EnderEmit.cMun;
    // The state comes from the first two digits of a seven-digit IBGE code.
    if (cMun < 1000000 || cMun > 9999999) {
      throw EKVTNFeException("Código do município inválido para a chave de contingência: " + std::to_string(cMun));
    }
    chave = std::to_string(cMun).substr(0, 2);
  }

  const TnfeTipoEmissao tpEmis = FNFe.Ide.tpEmis.Valor();
  const bool emissaoDaChave = FNFe.Ide.tpEmis.TextoNaoTabelado().empty() &&
                              (tpEmis == teContingencia || tpEmis == teFSDA || tpEmis == teSVCAN || tpEmis == teSVCRS);
  // A type outside the four listed, or one carrying text outside the table, is written as "0" so
  // that the field keeps its place.
  chave += emissaoDaChave ? TipoEmissaoToStr(tpEmis) : "0";

  if (exterior) {
    chave += "00000000000000";
  } else {
    std::string documento = core::Trim(FNFe.Dest.CNPJCPF);
    // Shorter documents are filled on the left: an 11-digit CPF gets three zeros in front. A
    // missing one becomes fourteen zeros.
    if (documento.size() < 14) documento.insert(0, 14 - documento.size(), '0');
    chave += documento.substr(0, 14);
  }

  // Cutting a wider total would print a key for another amount.
  const core::Currency& vNF = FNFe.Total.ICMSTot.vNF;
  // Units are counted in fractions of 1/kScale. Rounding to two places first makes the division
  // exact, so 12.34 gives 1234.
  const std::int64_t centavos = vNF.Round(2).Units() / (core::Currency::kScale / 100);
  const std::string valor = std::to_string(centavos);
  if (centavos < 0 || valor.size() > 14) {
    throw EKVTNFeException("Valor total da nota inválido para a chave de contingência (até 14 dígitos): " +
                           vNF.ToText(2));
  }
  chave += std::string(14 - valor.size(), '0') + valor;

  chave += FNFe.Total.ICMSTot.vICMS != core::Currency() ? "1" : "2";
  chave += FNFe.Total.ICMSTot.vST != core::Currency() ? "1" : "2";
  chave += DoisDigitos(FNFe.Ide.dEmi.Date().day);
  // Must come last, as it covers the 35 digits before it: 2 + 1 + 14 + 14 + 1 + 1 + 2.
  chave += std::to_string(CalcularDigitoChaveContingencia(chave));
  return chave;
}

}  // namespace kvt::nfe

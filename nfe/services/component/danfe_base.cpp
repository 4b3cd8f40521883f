/*
 * Formats what a printed note shows and keeps the link between a printer and its component.
 * Quantities and unit values go through either a mask or a fixed number of decimals, with
 * separators that do not depend on the server's regional settings. The item helpers build on those
 * two formatters, and the references line builds on the label and document helpers. The PDF folder
 * is worked out on each call from the stored path and, when asked, from the linked component's
 * first note. The print operations here only throw, so a real printer must override those it
 * offers.
 */
#include "nfe/services/component/danfe_base.h"

#include <cmath>

#include "core/text/ascii.h"
#include "core/text/textos.h"
#include "core/types/regional.h"
#include "nfe/model/codes/estados.h"
#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/model/fiscal/montar_chave.h"
#include "nfe/services/component/kvt_dfe.h"

namespace kvt::nfe {
namespace {

// ClassName is virtual, so the message names the derived printer that lacks the operation, not
// this base.
[[noreturn]] void NaoImplementado(const char* operacao, const TKVTNFeDANFEClass& danfe) {
  throw EKVTNFeException(std::string(operacao) + " não implementado em: " + danfe.ClassName());
}

// The printed form's separators, fixed: a DANFE reads the same on every
// server.
const core::RegionalFormat& FormatoImpresso() {
  static const core::RegionalFormat formato{',', '.', "dd/mm/yyyy", "hh:nn:ss"};
  return formato;
}

std::string ComBarra(std::string pasta) {
  if (pasta.empty() || pasta.back() != '/') pasta += '/';
  return pasta;
}

// The test is exact: 3.0 counts as whole, while 2.9999999 has a fraction and is printed with
// decimals.
bool TemFracao(double valor) { return valor != std::trunc(valor); }

// The integer form of the settings: thousands groups and exactly `casas`
// decimals; a whole number (0 decimals) is written without groups.
std::string FormatarCasas(double valor, int casas) { return FormatoImpresso().FormatFixed(valor, casas, casas > 0); }

// The label is written when its kind first appears, and a repeated kind adds only its parentheses:
// two NFe keys give "NFe Ref.:(k1), (k2)".
void AdicionarReferencia(std::string& texto, const std::string& rotulo, const std::string& dados) {
  if (texto.empty()) {
    texto = rotulo;
  } else if (texto.find(rotulo) != std::string::npos) {
    texto += ", ";
  } else {
    texto += ", " + rotulo;
  }
  texto += "(" + dados + ")";
}

// The document model sits in digits 21 and 22 of an access key, after the state (2), year and
// month (4) and CNPJ (14), hence offset 20. A text too short to hold it, or another model, gets
// the NFe label.
std::string RotuloChave(const std::string& chave) {
  const std::string digitos = core::SomenteNumeros(chave, false);
  const std::string modelo = digitos.size() >= 22 ? digitos.substr(20, 2) : std::string();
  if (modelo == "59") return "CFe-SAT Ref.:";
  if (modelo == "65") return "NFCe Ref.:";
  return "NFe Ref.:";
}

}  // namespace

// The mask is cut into a literal prefix, a numeric part and a literal suffix. The numeric part
// sets the grouping and the least and greatest number of digits; the value is written with the
// greatest number of decimals and then trimmed or padded. Under ",0.00", 1234.5 becomes
// "1.234,50".
std::string FormatarPorMascara(double valor, std::string_view mascara) {
  // Only the first section counts (the others are for negatives and zero
  // in some masks; the printed values here are never negative).
  mascara = mascara.substr(0, mascara.find(';'));
  const std::size_t primeiro = mascara.find_first_of("0#.,");
  // A mask with no digit, point or comma mark is plain text: it is returned as it stands, without
  // the value.
  if (primeiro == std::string_view::npos) return std::string(mascara);
  const std::size_t ultimo = mascara.find_last_of("0#.,");
  const std::string_view prefixo = mascara.substr(0, primeiro);
  const std::string_view sufixo = mascara.substr(ultimo + 1);
  const std::string_view numero = mascara.substr(primeiro, ultimo - primeiro + 1);

  const std::size_t ponto = numero.find('.');
  const std::string_view inteira = numero.substr(0, ponto);
  const std::string_view fracao = ponto == std::string_view::npos ? std::string_view() : numero.substr(ponto + 1);
  // One comma before the decimal point is enough to ask for groups, wherever it stands, so ",0"
  // and "#,##0" group alike.
  const bool milhares = inteira.find(',') != std::string_view::npos;
  int minimoInteiros = 0;
  for (const char c : inteira) minimoInteiros += c == '0' ? 1 : 0;
  int minimoDecimais = 0, maximoDecimais = 0;
  for (const char c : fracao) {
    minimoDecimais += c == '0' ? 1 : 0;
    maximoDecimais += c == '0' || c == '#' ? 1 : 0;
  }

  std::string texto = FormatoImpresso().FormatFixed(valor, maximoDecimais, milhares);
  const char separador = FormatoImpresso().decimalSeparator;
  // Optional decimals exist only when the mask has a "#" after the point, so the text has at least
  // one decimal here and the search finds the separator. Under "0.0##", 2.5 is first "2,500";
  // zeros are cut until the one required decimal remains, giving "2,5".
  if (maximoDecimais > minimoDecimais) {
    const std::size_t virgula = texto.find(separador);
    std::size_t fim = texto.size();
    while (fim > virgula + 1 + static_cast<std::size_t>(minimoDecimais) && texto[fim - 1] == '0') --fim;
    // With no required decimal the cut can reach the separator itself, which then goes too: 3
    // under "0.##" gives "3", not "3,".
    if (fim == virgula + 1) fim = virgula;
    texto.resize(fim);
  }
  // The sign is set aside so that the zero test and the padding below see only digits and
  // separators.
  const bool negativo = !texto.empty() && texto.front() == '-';
  if (negativo) texto.erase(0, 1);
  std::size_t digitosInteiros = texto.find(separador);
  if (digitosInteiros == std::string::npos) digitosInteiros = texto.size();
  // Without a "0" before the point, a lone integer zero is not written: 0.5 under "#.00" gives
  // ",50".
  if (minimoInteiros == 0 && texto.compare(0, digitosInteiros, "0") == 0) {
    texto.erase(0, 1);
  } else {
    std::size_t contagem = 0;
    // Group separators are not counted as digits, or a grouped number would seem longer than it
    // is. With "0000", 42 has two digits and gets two zeros: "0042".
    for (std::size_t i = 0; i < digitosInteiros; ++i) contagem += texto[i] != FormatoImpresso().thousandSeparator;
    if (contagem < static_cast<std::size_t>(minimoInteiros)) {
      texto.insert(0, static_cast<std::size_t>(minimoInteiros) - contagem, '0');
    }
  }
  // The sign returns only when a digit other than zero is left, so -0.004 under "0.00" prints
  // "0,00" and not "-0,00".
  if (negativo && texto.find_first_of("123456789") != std::string::npos) texto.insert(0, 1, '-');
  return std::string(prefixo) + texto + std::string(sufixo);
}

// The choice is by digit count after punctuation is removed, so a document already formatted gives
// the same result. A CPF of ten digits, "1234567890", is padded to "012.345.678-90".
std::string FormatarCNPJouCPF(std::string_view documento) {
  std::string digitos = core::SomenteNumeros(documento, false);
  if (digitos.size() == 14) {
    return digitos.substr(0, 2) + "." + digitos.substr(2, 3) + "." + digitos.substr(5, 3) + "/" + digitos.substr(8, 4) +
           "-" + digitos.substr(12, 2);
  }
  // A CPF kept as a number loses its leading zeros.
  if (digitos.size() < 11) digitos.insert(0, 11 - digitos.size(), '0');
  // 12, 13 or more than 14 digits fit neither form and come back without punctuation.
  if (digitos.size() > 11) return digitos;
  return digitos.substr(0, 3) + "." + digitos.substr(3, 3) + "." + digitos.substr(6, 3) + "-" + digitos.substr(9, 2);
}

TKVTNFeDANFEClass::TKVTNFeDANFEClass(std::filesystem::path pastaBase) : pastaBase_(std::move(pastaBase)) {}

TKVTNFeDANFEClass::~TKVTNFeDANFEClass() {
  try {
    // Without this the component would keep a pointer to a destroyed printer.
    SetKVTNFe(nullptr);
  } catch (...) {
    // Unlinking only clears pointers; a component's failure there must not
    // escape a destructor.
  }
}

void TKVTNFeDANFEClass::SetKVTNFe(TKVTDFe* componente) {
  if (componente == kvtNFe_) return;
  TKVTDFe* const anterior = kvtNFe_;
  // The new value must be stored before the component is called: its setter calls back here, and
  // the equality test above is what ends the recursion.
  kvtNFe_ = componente;
  if (componente != nullptr) {
    // The component's own setter calls back here and stops at the same
    // value. A component that takes no DANFE refuses; the old link stays.
    try {
      componente->SetDANFE(this);
    } catch (...) {
      kvtNFe_ = anterior;
      throw;
    }
  }
  // The previous component is released last, so a refusal above leaves the old pair untouched. The
  // comparison spares a component that has already been given another printer.
  if (anterior != nullptr && anterior->DANFE() == this) anterior->SetDANFE(nullptr);
}

std::string TKVTNFeDANFEClass::PathPDF() const {
  std::string pasta = core::Trim(pathPDF_);
  if (pasta.empty()) pasta = (pastaBase_ / "pdf").string();
  // Sub-folders need a linked component with at least one note, since the issuer and the date come
  // from that note; otherwise the plain folder is returned.
  if (UsarSeparadorPathPDF && kvtNFe_ != nullptr) {
    if (const TNFe* nota = kvtNFe_->PrimeiraNotaFiscal(); nota != nullptr) {
      TArquivosConfNFe& arquivos = kvtNFe_->Configuracoes().Arquivos();
      std::string literal;
      if (arquivos.AdicionarLiteral()) {
        if (nota->Ide.modelo == 55) literal = "NFe";
        if (nota->Ide.modelo == 65) literal = "NFCe";
        // Model 0 means the note has no model set yet, so the component's own model name is used.
        // A model other than these three leaves the literal empty.
        if (nota->Ide.modelo == 0) literal = kvtNFe_->GetNomeModeloDFe();
      }
      // The folder follows the emission date or the component's clock, as the settings say, so the
      // same note can yield another folder on a later day when the clock is used.
      const core::DateTime data = arquivos.EmissaoPathNFe() ? nota->Ide.dEmi : kvtNFe_->Agora();
      pasta = arquivos.GetPath(pasta, literal, nota->Emit.CNPJCPF, data, {});
    }
  }
  return ComBarra(std::move(pasta));
}

void TKVTNFeDANFEClass::SetPathPDF(const std::string& valor) {
  // A blank path is stored as empty, which PathPDF reads as a request for the default "pdf"
  // folder.
  pathPDF_ = core::Trim(valor).empty() ? std::string() : ComBarra(valor);
}

void TKVTNFeDANFEClass::ImprimirDANFE(const TNFe*) { NaoImplementado("Imprimir", *this); }
void TKVTNFeDANFEClass::ImprimirDANFECancelado(const TNFe*) { NaoImplementado("ImprimirCancelado", *this); }
void TKVTNFeDANFEClass::ImprimirDANFEResumido(const TNFe*) { NaoImplementado("ImprimirResumido", *this); }
void TKVTNFeDANFEClass::ImprimirDANFEPDF(const TNFe*) { NaoImplementado("ImprimirDANFEPDF", *this); }
void TKVTNFeDANFEClass::ImprimirDANFEResumidoPDF(const TNFe*) { NaoImplementado("ImprimirDANFEResumidoPDF", *this); }
void TKVTNFeDANFEClass::ImprimirEVENTO(const TNFe*) { NaoImplementado("ImprimirEVENTO", *this); }
void TKVTNFeDANFEClass::ImprimirEVENTOPDF(const TNFe*) { NaoImplementado("ImprimirEVENTOPDF", *this); }
void TKVTNFeDANFEClass::ImprimirINUTILIZACAO(const TNFe*) { NaoImplementado("ImprimirINUTILIZACAO", *this); }
void TKVTNFeDANFEClass::ImprimirINUTILIZACAOPDF(const TNFe*) { NaoImplementado("ImprimirINUTILIZACAOPDF", *this); }

// The short form applies only to a whole value with decimals not forced. Otherwise the mask or the
// decimal count decides: with two decimals, 3 gives "3,00" and 1500 gives "1.500,00"; with none,
// 1500 gives "1500".
std::string TKVTNFeDANFEClass::FormatQuantidade(double dValor, bool dForcarDecimais) const {
  if (!TemFracao(dValor) && !dForcarDecimais) return FormatoImpresso().FormatFloat(dValor);
  if (casasDecimais_.Formato == tdetMascara) return FormatarPorMascara(dValor, casasDecimais_.Mask_qCom);
  return FormatarCasas(dValor, casasDecimais_._qCom());
}

std::string TKVTNFeDANFEClass::FormatValorUnitario(double dValor) const {
  if (casasDecimais_.Formato == tdetMascara) return FormatarPorMascara(dValor, casasDecimais_.Mask_vUnCom);
  return FormatarCasas(dValor, casasDecimais_._vUnCom());
}

std::string TKVTNFeDANFEClass::ManterCodigo(const std::string& scEAN, const std::string& scProd) const {
  const std::string ean = core::Trim(scEAN);
  const std::string eanMaiusculo = core::UpperAscii(ean);
  // The "SEM GTIN" mark is compared in upper case, so "Sem Gtin" also counts as having no barcode
  // and the product code is shown.
  if (UsaCodigoEanImpressao && !eanMaiusculo.empty() && eanMaiusculo != "SEM GTIN") return ean;
  return core::Trim(scProd);
}

std::string TKVTNFeDANFEClass::ManterNomeImpresso(const std::string& sXNome, const std::string& sXFant) const {
  return ImprimeNomeFantasia && !sXFant.empty() ? sXFant : sXNome;
}

// The commercial unit is on the first line and the taxable one on the second, the same layout as
// in ManterQuantidades and ManterValoresUnitarios, so the columns of an item line up. Keep the
// three in step when changing the line break.
std::string TKVTNFeDANFEClass::ManterUnidades(const std::string& sUCom, const std::string& sUTrib) const {
  std::string texto = core::Trim(sUCom);
  const std::string tributavel = core::Trim(sUTrib);
  if (!tributavel.empty()) texto += "\r\n" + tributavel;
  return texto;
}

std::string TKVTNFeDANFEClass::ManterQuantidades(double dQCom, double dQTrib) const {
  // Decimals are forced so that both lines look alike: 12 and 12.5 give "12,00" and "12,50" with
  // the default settings.
  std::string texto = FormatQuantidade(dQCom, true);
  if (dQTrib > 0) texto += "\r\n" + FormatQuantidade(dQTrib, true);
  return texto;
}

std::string TKVTNFeDANFEClass::ManterValoresUnitarios(double dVCom, double dVTrib) const {
  std::string texto = FormatValorUnitario(dVCom);
  if (dVTrib > 0) texto += "\r\n" + FormatValorUnitario(dVTrib);
  return texto;
}

std::string TKVTNFeDANFEClass::ManterDocreferenciados(const TNFe& aNFE, bool bImprimirDadosDocReferenciados,
                                                      const std::string& sQuebraLinha) const {
  if (!bImprimirDadosDocReferenciados || aNFE.Ide.NFref.empty()) return {};
  std::string texto;
  // The tests are independent, so one item may add several references. Each kind has its own sign
  // of presence: a key, an ECF model, a CNPJ or a number above zero.
  for (const TNFrefCollectionItem& ref : aNFE.Ide.NFref) {
    if (!ref.refNFe.empty()) AdicionarReferencia(texto, RotuloChave(ref.refNFe), AgruparDigitosChave(ref.refNFe));
    if (!ref.refCTe.empty()) AdicionarReferencia(texto, "CTe Ref.:", AgruparDigitosChave(ref.refCTe));
    if (!(ref.RefECF.modelo == ECFModRefVazio)) {
      AdicionarReferencia(
          texto, "ECF Ref.:",
          "modelo: " + ECFModRefToStr(ref.RefECF.modelo) + " ECF: " + ref.RefECF.nECF + " COO: " + ref.RefECF.nCOO);
    }
    if (!ref.RefNF.CNPJ.empty()) {
      AdicionarReferencia(texto, "NF Ref.:",
                          "série: " + std::to_string(ref.RefNF.serie) + " número: " + std::to_string(ref.RefNF.nNF) +
                              " emit: " + FormatarCNPJouCPF(ref.RefNF.CNPJ) +
                              " modelo: " + std::to_string(ref.RefNF.modelo));
    }
    if (ref.RefNFP.nNF > 0) {
      AdicionarReferencia(texto, "NFP Ref.:",
                          "série: " + std::to_string(ref.RefNFP.serie) + " número: " + std::to_string(ref.RefNFP.nNF) +
                              " modelo: " + ref.RefNFP.modelo + " emit: " + FormatarCNPJouCPF(ref.RefNFP.CNPJCPF) +
                              " IE: " + ref.RefNFP.IE + " UF: " + CodigoUFParaSigla(ref.RefNFP.cUF));
    }
  }
  // The line break closes the whole text once; references are separated by commas only.
  return texto + sQuebraLinha;
}

}  // namespace kvt::nfe

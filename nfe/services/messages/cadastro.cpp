/*
 * Writes the register query and reads its answer. The request opens its root, fills one infCons
 * group with a single identifier and closes. The reader first takes the query's echo and the
 * status from infCons, then walks the infCad groups, adding one item to InfCad for each. Both work
 * through the writer or reader inherited from their base class.
 */
#include "nfe/services/messages/cadastro.h"

#include "core/text/ascii.h"

namespace kvt::nfe {
namespace {

std::string ComZeros(std::string texto, std::size_t tamanho) {
  texto = core::Trim(texto);
  // Puts back leading zeros: "123456789" with a size of 11 becomes "00123456789". An empty text
  // stays empty, so an absent number does not turn into a row of zeros, and a longer one is not
  // cut.
  if (!texto.empty() && texto.size() < tamanho) texto.insert(0, tamanho - texto.size(), '0');
  return texto;
}

}  // namespace

bool TConsCad::GerarXML() {
  AbrirRaiz("ConsCad", Versao);
  Gerador.wGrupo("infCons");
  Gerador.wCampo(tcStr, "GP04", "xServ", 8, 8, 1, "CONS-CAD", "Descrição do serviço");
  Gerador.wCampo(tcStr, "GP05", "UF", 2, 2, 1, UF, "Sigla da UF");
  // The chain writes the first identifier that is filled and ignores the rest; with all three
  // empty the group carries none.
  if (!IE.empty()) {
    Gerador.wCampo(tcStr, "GP06", "IE", 2, 14, 1, IE, "Inscrição Estadual");
  } else if (!CNPJ.empty()) {
    Gerador.wCampoCNPJCPF("GP07", "GP08", CNPJ);
  } else if (!CPF.empty()) {
    Gerador.wCampoCNPJCPF("GP07", "GP08", CPF);
  }
  Gerador.wGrupo("/infCons");
  return FecharRaiz("ConsCad");
}

bool TRetConsCad::LerXML() {
  return LerProtegido([this](leitura::Leitura& l) {
    // The outer root is optional and only supplies the version; without infCons the read fails.
    if (resposta::Raiz(l, "retConsCad")) versao = resposta::Versao(l);
    if (!resposta::Raiz(l, "infCons")) return false;
    // The echo stands before the first entry; a name the echo lacks must
    // not be taken from an entry.
    TLeitor& leitor = l.Leitor();
    const auto eco = [&leitor](std::string_view tag) { return leitor.rCampo(tcStr, tag, "infCad").AsText(); };
    // These echo reads must come before the loop, which moves the reader into the entries.
    CNPJ = ComZeros(eco("CNPJ"), 14);
    CPF = ComZeros(eco("CPF"), 11);
    verAplic = l.Texto("verAplic");
    cStat = l.Inteiro("cStat");
    xMotivo = l.Texto("xMotivo");
    UF = eco("UF");
    IE = eco("IE");
    dhCons = l.DataHora("dhCons", dhConsFuso);
    cUF = l.Inteiro("cUF");

    bool algum = false;
    // Entries are numbered from 1, and the loop ends at the first number not found.
    for (int i = 1; l.Item(2, "infCad", i); ++i) {
      algum = true;
      TInfCadCollectionItem& item = InfCad.emplace_back();
      // The object's own CNPJ and CPF are overwritten on each pass and then copied to the item.
      CNPJ = ComZeros(l.Texto("CNPJ"), 14);
      CPF = ComZeros(l.Texto("CPF"), 11);
      item.CNPJ = CNPJ;
      item.CPF = CPF;
      item.IE = l.Texto("IE");
      item.UF = l.Texto("UF");
      item.cSit = l.Inteiro("cSit");
      item.indCredNFe = l.Inteiro("indCredNFe");
      item.indCredCTe = l.Inteiro("indCredCTe");
      item.xNome = l.Texto("xNome");
      item.xFant = l.Texto("xFant");
      item.xRegApur = l.Texto("xRegApur");
      item.CNAE = l.Inteiro("CNAE");
      item.dIniAtiv = l.Data("dIniAtiv");
      item.dUltSit = l.Data("dUltSit");
      item.dBaixa = l.Data("dBaixa");
      item.IEUnica = l.Texto("IEUnica");
      item.IEAtual = l.Texto("IEAtual");
      // The address lies in the entry's own group, found at any depth.
      item.xLgr = l.Texto("xLgr");
      item.nro = l.Texto("nro");
      item.xCpl = l.Texto("xCpl");
      item.xBairro = l.Texto("xBairro");
      item.cMun = l.Inteiro("cMun");
      item.xMun = l.Texto("xMun");
      item.CEP = l.Inteiro("CEP");
    }
    // An answer without entries adds one blank item, so callers can look at an item after a
    // successful read.
    if (!algum) InfCad.emplace_back();
    return true;
  });
}

}  // namespace kvt::nfe

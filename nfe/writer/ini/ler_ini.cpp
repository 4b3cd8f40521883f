// Reading a note's INI text: the frame, identification, parties and places.
#include "core/text/ascii.h"
#include "nfe/model/codes/conversao.h"
#include "nfe/model/ini/erro_texto_nfe.h"
#include "nfe/writer/ini/leitura_ini.h"
#include "nfe/writer/ini/nomes_ini.h"

namespace kvt::nfe {
namespace ini {
namespace {

// Turns the INI text of a note into a TNFe. LerIni parses the text, rejects unknown names, then
// passes one LeituraIni through the header, item and footer readers, which fill the same note.
// That reader holds the current section, so every key lookup depends on the last Secao or SecaoOu
// call. The header readers here select their own sections, except LerEndereco, which reads
// whichever section its caller chose. Lists are probed entry by entry until a reader answers
// false.
void LerIdentificacao(LeituraIni& l, TNFe& nfe, const PadroesNFeIni& padroes) {
  l.Secao("infNFe");
  nfe.infNFe.SetVersao(l.Real({"versao"}, padroes.versao));
  TIde& ide = nfe.Ide;
  l.SecaoOu("Identificacao", "ide");
  ide.cNF = l.Inteiro({"cNF", "Codigo"});
  ide.natOp = l.Texto({"natOp", "NaturezaOperacao"});
  l.Codigo({"indPag", "FormaPag"}, StrToIndicadorPagamento, ide.indPag);
  // The check that follows also covers the caller's default: with no mod in the text,
  // padroes.modelo itself has to be 55 or 65.
  ide.modelo = l.Inteiro({"mod", "Modelo"}, padroes.modelo);
  // The text describes an NF-e or an NFC-e; another model's document would
  // be written under this layout as if it were one.
  if (ide.modelo != 55 && ide.modelo != 65) l.RecusarValor({"mod", "Modelo"}, "modelo desconhecido (55 NF-e, 65 NFC-e)");
  ide.serie = l.Inteiro({"Serie"}, 1);
  ide.nNF = l.Inteiro({"nNF", "Numero"});
  ide.dEmi = l.Data({"dhEmi", "dEmi", "Emissao"});
  ide.dEmiFuso = l.Texto({"dEmiFuso"});
  ide.dSaiEnt = l.Data({"dhSaiEnt", "dSaiEnt", "Saida"});
  ide.dSaiEntFuso = l.Texto({"dSaiEntFuso"});
  ide.hSaiEnt = l.Hora({"hSaiEnt"});
  // Codigo leaves the field alone when no name is present, so the default must be assigned first.
  // Without tpNF or Tipo the note stays tnSaida; assigning after the call would overwrite what the
  // text says. The same order holds for tpImp, tpEmis and tpAmb below.
  ide.tpNF = tnSaida;
  l.Codigo({"tpNF", "Tipo"}, StrToTipoNFe, ide.tpNF);
  l.Codigo({"idDest"}, StrToDestinoOperacao, ide.idDest);
  ide.tpImp = tiRetrato;
  l.Codigo({"tpImp"}, StrToTipoImpressao, ide.tpImp);
  ide.tpEmis = padroes.tpEmis;
  l.Codigo({"tpEmis"}, StrToTipoEmissao, ide.tpEmis);
  ide.tpAmb = padroes.tpAmb;
  l.Codigo({"tpAmb"}, StrToTipoAmbiente, ide.tpAmb);
  l.Codigo({"finNFe", "Finalidade"}, StrToFinalidadeNFe, ide.finNFe);
  l.Codigo({"indFinal"}, StrToConsumidorFinal, ide.indFinal);
  l.Codigo({"indPres"}, StrToPresencaComprador, ide.indPres);
  l.Codigo({"procEmi"}, StrToProcessoEmissao, ide.procEmi);
  ide.verProc = l.Texto({"verProc"}, "KVTNFe");
  ide.dhCont = l.Data({"dhCont"});
  ide.dhContFuso = l.Texto({"dhContFuso"});
  ide.xJust = l.Texto({"xJust"});
}

// The kind a reference section names, or by the first key it has; empty
// when it names none, which ends the list.
std::string TipoDaReferencia(const LeituraIni& l) {
  // Upper-casing lets "nfe" and "NFE" in Tipo select the same branch in LerReferencia.
  std::string tipo = core::UpperAscii(l.Texto({"Tipo"}));
  if (!tipo.empty()) return tipo;
  if (l.Presente("refNFe")) return "NFE";
  if (l.Presente("refCTe")) return "CTE";
  if (l.Presente("nECF")) return "ECF";
  // IE is tested before CNPJ because an NFP reference may carry both. With IE and CNPJ present and
  // no Tipo, the answer is NFP; the reverse order would give NF and lose the IE.
  if (l.Presente("IE")) return "NFP";
  if (l.Presente("CNPJ")) return "NF";
  return {};
}

bool LerReferencia(LeituraIni& l, TIde& ide, int n) {
  l.Secao(Numerada("NFref", n));
  const std::string tipo = TipoDaReferencia(l);
  if (tipo.empty()) return false;
  // The entry is appended only once the kind is known, so the probe that ends the list leaves no
  // blank reference behind.
  TNFrefCollectionItem& ref = ide.NFref.emplace_back();
  if (tipo == "NFE") {
    ref.refNFe = l.Texto({"refNFe"});
  } else if (tipo == "NF") {
    // Values are matched to members by position, so this order has to follow the declaration of
    // the type. The model is a number here but text in RefNFP.
    ref.RefNF = {l.Inteiro({"cUF"}),           l.Texto({"AAMM"}),    l.Texto({"CNPJ"}),
                 l.Inteiro({"mod", "Modelo"}), l.Inteiro({"Serie"}), l.Inteiro({"nNF"})};
  } else if (tipo == "NFP") {
    ref.RefNFP = {l.Inteiro({"cUF"}), l.Texto({"AAMM"}),          l.Texto({"CNPJCPF", "CPF", "CNPJ"}),
                  l.Texto({"IE"}),    l.Texto({"mod", "Modelo"}), l.Inteiro({"Serie"}),
                  l.Inteiro({"nNF"})};
  } else if (tipo == "CTE") {
    ref.refCTe = l.Texto({"refCTe"});
  } else if (tipo == "ECF") {
    l.Codigo({"mod", "ModECF"}, StrToECFModRef, ref.RefECF.modelo);
    ref.RefECF.nECF = l.Texto({"nECF"});
    ref.RefECF.nCOO = l.Texto({"nCOO"});
  }
  return true;
}

// Reads from the section already in use, so the caller must have selected the party's section
// first.
void LerEndereco(const LeituraIni& l, TenderEmit& endereco) {
  endereco.xLgr = l.Texto({"xLgr", "Logradouro"});
  // The number and the complement are assigned only when a key exists, which keeps the model's
  // initial value otherwise. The other fields are overwritten with empty text, zero or the default
  // given.
  if (l.Presente("nro") || l.Presente("Numero")) endereco.nro = l.Texto({"nro", "Numero"});
  if (l.Presente("xCpl") || l.Presente("Complemento")) endereco.xCpl = l.Texto({"xCpl", "Complemento"});
  endereco.xBairro = l.Texto({"xBairro", "Bairro"});
  endereco.cMun = l.Inteiro({"cMun", "CidadeCod"});
  endereco.xMun = l.Texto({"xMun", "Cidade"});
  endereco.UF = l.Texto({"UF"});
  endereco.CEP = l.Inteiro({"CEP"});
  // The two country defaults apply separately, so a foreign address has to state both the code and
  // the name.
  endereco.cPais = l.Inteiro({"cPais", "PaisCod"}, 1058);
  endereco.xPais = l.Texto({"xPais", "Pais"}, "BRASIL");
  endereco.fone = l.Texto({"Fone"});
}

// The state and the municipality of the event: from the identification
// when it states them, else from the emitter's address.
void LerEmitente(LeituraIni& l, TNFe& nfe) {
  // The reference list has moved the reader to other sections, so the identification is selected
  // again. Both codes are taken before switching to the emitter, where the same names are looked
  // up as a fallback.
  l.SecaoOu("Identificacao", "ide");
  // -1 marks a code that was not given, so that a stated 0 still counts as given in the tests
  // below.
  const int cUF = l.Inteiro({"cUF"}, -1);
  const int cMunFG = l.Inteiro({"cMunFG"}, -1);
  TEmit& emit = nfe.Emit;
  l.SecaoOu("Emitente", "emit");
  emit.CNPJCPF = l.Texto({"CNPJCPF", "CNPJ"});
  emit.xNome = l.Texto({"xNome", "Razao"});
  emit.xFant = l.Texto({"xFant", "Fantasia"});
  emit.IE = l.Texto({"IE"});
  emit.IEST = l.Texto({"IEST"});
  emit.IM = l.Texto({"IM"});
  emit.CNAE = l.Texto({"CNAE"});
  l.Codigo({"CRT"}, StrToCRT, emit.CRT);
  LerEndereco(l, emit.EnderEmit);
  // Needs the address already read, since its UF is the last resort. The order is cUF of the
  // identification, cUF of the emitter, then the code UFToCodigoUF gives for the address.
  nfe.Ide.cUF = cUF >= 0 ? cUF : l.Inteiro({"cUF"}, UFToCodigoUF(emit.EnderEmit.UF));
  // When the identification has no cMunFG, the emitter's keys decide: cMunFG=100 with
  // CidadeCod=200 gives 200, the later alias. With neither, the address's cMun is used.
  nfe.Ide.cMunFG = cMunFG >= 0 ? cMunFG : l.Inteiro({"cMunFG", "CidadeCod"}, emit.EnderEmit.cMun);
}

void LerAvulsa(LeituraIni& l, TAvulsa& avulsa) {
  l.Secao("Avulsa");
  // The CNPJ decides whether the group exists; without it the model's group keeps its initial
  // state.
  if (l.Texto({"CNPJ"}).empty()) return;
  avulsa.CNPJ = l.Texto({"CNPJ"});
  avulsa.xOrgao = l.Texto({"xOrgao"});
  avulsa.matr = l.Texto({"matr"});
  avulsa.xAgente = l.Texto({"xAgente"});
  avulsa.fone = l.Texto({"fone"});
  avulsa.UF = l.Texto({"UF"});
  avulsa.nDAR = l.Texto({"nDAR"});
  avulsa.dEmi = l.Data({"dEmi"});
  avulsa.vDAR = l.Moeda({"vDAR"});
  avulsa.repEmi = l.Texto({"repEmi"});
  avulsa.dPag = l.Data({"dPag"});
}

// There is no test for an absent recipient: with neither section present the texts become empty,
// the codes keep their initial values and the address still receives the country defaults.
void LerDestinatario(LeituraIni& l, TDest& dest) {
  l.SecaoOu("Destinatario", "dest");
  dest.idEstrangeiro = l.Texto({"idEstrangeiro"});
  dest.CNPJCPF = l.Texto({"CPF", "CNPJCPF", "CNPJ"});
  dest.xNome = l.Texto({"xNome", "NomeRazao"});
  l.Codigo({"indIEDest"}, StrToindIEDest, dest.indIEDest);
  dest.IE = l.Texto({"IE"});
  dest.ISUF = l.Texto({"ISUF"});
  dest.IM = l.Texto({"IM"});
  dest.Email = l.Texto({"Email"});
  LerEndereco(l, dest.EnderDest);
}

// Serves both the pickup and the delivery place, so a key added here applies to both. A section
// without a document number leaves the place untouched.
void LerLocal(LeituraIni& l, const std::string& secao, TRetirada& local) {
  l.Secao(secao);
  const std::string documento = l.Texto({"CNPJCPF", "CPF", "CNPJ"});
  if (documento.empty()) return;
  local.CNPJCPF = documento;
  local.xLgr = l.Texto({"xLgr"});
  local.nro = l.Texto({"nro"});
  local.xCpl = l.Texto({"xCpl"});
  local.xBairro = l.Texto({"xBairro"});
  local.cMun = l.Inteiro({"cMun"});
  local.xMun = l.Texto({"xMun"});
  local.UF = l.Texto({"UF"});
}

// Keeps ASCII digits only: "123.456.789-09" becomes "12345678909", and text without digits becomes
// empty.
std::string Digitos(std::string_view texto) {
  std::string digitos;
  for (const char c : texto) {
    if (c >= '0' && c <= '9') digitos += c;
  }
  return digitos;
}

// The document is stored without punctuation. A value with no digit at all ends the list just as a
// missing section does.
bool LerAutorizado(LeituraIni& l, TautXMLCollection& autorizados, int n) {
  l.Secao(Numerada("autXML", n));
  const std::string documento = Digitos(l.Texto({"CNPJCPF", "CPF", "CNPJ"}));
  if (documento.empty()) return false;
  autorizados.push_back({documento});
  return true;
}

}  // namespace

void LerCabecalho(LeituraIni& l, TNFe& nfe, const PadroesNFeIni& padroes) {
  LerIdentificacao(l, nfe, padroes);
  // Counting starts at 1 and stops at the first number that yields no entry. With references 1, 2
  // and 4, the probe of 3 ends the list and 4 is left for RecusarNumeradasNaoLidas.
  LerLista(l, kMaximoEntradasIni, [&](int n) { return LerReferencia(l, nfe.Ide, n); });
  LerEmitente(l, nfe);
  LerAvulsa(l, nfe.Avulsa);
  LerDestinatario(l, nfe.Dest);
  LerLocal(l, "Retirada", nfe.Retirada);
  LerLocal(l, "Entrega", nfe.Entrega);
  LerLista(l, kMaximoEntradasIni, [&](int n) { return LerAutorizado(l, nfe.autXML, n); });
}

}  // namespace ini

TNFe LerIni(std::string_view texto, const PadroesNFeIni& padroes) {
  const TIniMemoria memoria = TIniMemoria::Analisar(texto);
  // Nothing to read is no note: its defaults would pass for one.
  if (memoria.Secoes().empty()) throw ErroTextoNFe(0, "", "", "", "texto INI vazio: nenhuma seção da NF-e");
  // Runs before any reading, because the readers treat a key they do not find as absent and would
  // quietly use its default in place of a misspelt one.
  ini::RecusarNomesDesconhecidos(memoria);
  // The reader keeps a reference to memoria and pointers into its sections, so memoria must
  // outlive it.
  ini::LeituraIni l(memoria);
  TNFe nfe;
  ini::LerCabecalho(l, nfe, padroes);
  ini::LerItens(l, nfe);
  ini::LerRodape(l, nfe);
  // Has to follow all three readers: before them, sections still waiting to be read would count as
  // never reached.
  l.RecusarNumeradasNaoLidas();
  return nfe;
}

}  // namespace kvt::nfe

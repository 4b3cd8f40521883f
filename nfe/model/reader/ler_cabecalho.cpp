// The groups before the items: identification with its referenced
// documents, emitter, stand-alone issuer, recipient, pick-up and delivery
// places, and the parties allowed to download the note. infNFe is level 2.

#include "nfe/model/codes/documento.h"
#include "nfe/model/reader/esquema_codigos.h"
#include "nfe/model/reader/leitura.h"

namespace kvt::nfe::leitura {
namespace {

// Expects the NFref element to be current. The three keys are read before the first level 5
// search, since a search moves the current group even when it finds nothing.
void LerReferencia(Leitura& l, TNFrefCollectionItem& ref) {
  ref.refNFe = l.Texto("refNFe");
  ref.refNFeSig = l.Texto("refNFeSig");
  ref.refCTe = l.Texto("refCTe");
  if (l.Grupo(5, "refNF")) {
    ref.RefNF.cUF = l.Inteiro("cUF");
    ref.RefNF.AAMM = l.Texto("AAMM");
    ref.RefNF.CNPJ = l.Texto("CNPJ");
    ref.RefNF.modelo = l.Inteiro("mod");
    ref.RefNF.serie = l.Inteiro("serie");
    ref.RefNF.nNF = l.Inteiro("nNF");
  }
  // Sought again under the same NFref at level 4, so it does not matter whether refNF was found.
  if (l.Grupo(5, "refNFP")) {
    ref.RefNFP.cUF = l.Inteiro("cUF");
    ref.RefNFP.AAMM = l.Texto("AAMM");
    ref.RefNFP.CNPJCPF = l.CNPJCPF();
    ref.RefNFP.IE = l.Texto("IE");
    // Kept as the number's text, as the rest of the system has always held it.
    if (!l.Texto("mod").empty()) ref.RefNFP.modelo = std::to_string(l.Inteiro("mod"));
    ref.RefNFP.serie = l.Inteiro("serie");
    ref.RefNFP.nNF = l.Inteiro("nNF");
  }
  // Only a coupon reference has a coupon model: the mod of a paper note
  // ("01") is not one.
  if (l.Grupo(5, "refECF")) {
    // A code the table lacks is kept as text if it is 2B, 2C or 2D; another one stops the reading.
    l.Codigo("mod", StrToECFModRef, ref.RefECF.modelo, esquema::kModECF);
    ref.RefECF.nECF = l.Texto("nECF");
    ref.RefECF.nCOO = l.Texto("nCOO");
  }
}

void LerIde(Leitura& l, TIde& ide) {
  // The choice of tags below depends on the layout version, so the version of the note must be set
  // before this runs.
  l.GrupoObrigatorio(3, "ide");
  ide.cUF = l.Inteiro("cUF");
  // An absent cNF also gives 0 here, and so ends as -2 like a written 00000000.
  ide.cNF = l.Inteiro("cNF");
  // The key builder draws a new code for 0 and keeps 00000000 for -2: a
  // note read back must keep its key.
  if (ide.cNF == 0) ide.cNF = -2;
  ide.natOp = l.Texto("natOp");
  l.Codigo("indPag", StrToIndicadorPagamento, ide.indPag, esquema::kIndPagIde);
  ide.modelo = l.Inteiro("mod");
  ide.serie = l.Inteiro("serie");
  ide.nNF = l.Inteiro("nNF");
  if (l.DesdeVersao3()) {
    // From 3.00 on, one tag carries date, time and offset. The older layouts give dates without an
    // offset and the time of exit in a tag of its own, so that branch leaves the offset fields
    // alone.
    ide.dEmi = l.DataHora("dhEmi", ide.dEmiFuso);
    ide.dSaiEnt = l.DataHora("dhSaiEnt", ide.dSaiEntFuso);
  } else {
    ide.dEmi = l.Data("dEmi");
    ide.dSaiEnt = l.Data("dSaiEnt");
    ide.hSaiEnt = l.Hora("hSaiEnt");
  }
  l.Codigo("tpNF", StrToTipoNFe, ide.tpNF, esquema::kTpNF);
  if (l.DesdeVersao3()) l.Codigo("idDest", StrToDestinoOperacao, ide.idDest, esquema::kIdDest);
  ide.cMunFG = l.Inteiro("cMunFG");
  l.Codigo("tpImp", StrToTipoImpressao, ide.tpImp, esquema::kTpImp);
  l.Codigo("tpEmis", StrToTipoEmissao, ide.tpEmis, esquema::kTpEmis);
  ide.cDV = l.Inteiro("cDV");
  l.Codigo("tpAmb", StrToTipoAmbiente, ide.tpAmb, esquema::kTpAmb);
  l.Codigo("finNFe", StrToFinalidadeNFe, ide.finNFe, esquema::kFinNFe);
  if (l.DesdeVersao3()) {
    l.Codigo("indFinal", StrToConsumidorFinal, ide.indFinal, esquema::kIndFinal);
    l.Codigo("indPres", StrToPresencaComprador, ide.indPres, esquema::kIndPres);
    // Kept as text so that an absent tag, which is empty, stays distinct from a written "0".
    ide.indIntermed = l.TextoCodificado("indIntermed", esquema::kIndIntermed);
  }
  l.Codigo("procEmi", StrToProcessoEmissao, ide.procEmi, esquema::kProcEmi);
  ide.verProc = l.Texto("verProc");
  ide.dhCont = l.DataHora("dhCont", ide.dhContFuso);
  ide.xJust = l.Texto("xJust");

  // Reading into a note that already holds references must replace them, not add to them.
  ide.NFref.clear();
  // Counts from 1 until an element is missing: with two references, the search for the third ends
  // the loop. It leaves that missing element as the current group, so the fields of ide itself
  // have to be read before this.
  for (int i = 1; l.Item(4, "NFref", i); ++i) LerReferencia(l, ide.NFref.emplace_back());
}

// Emitter and recipient addresses: a country left out is Brazil.
void LerEndereco(Leitura& l, TenderEmit& endereco) {
  // Reads whatever group is current, which lets the emitter and the recipient share it; the caller
  // opens the address group first.
  endereco.xLgr = l.Texto("xLgr");
  endereco.nro = l.Texto("nro");
  endereco.xCpl = l.Texto("xCpl");
  endereco.xBairro = l.Texto("xBairro");
  endereco.cMun = l.Inteiro("cMun");
  endereco.xMun = l.Texto("xMun");
  endereco.UF = l.Texto("UF");
  // As a number it loses its leading zeros: "01310100" is held as 1310100.
  endereco.CEP = l.Inteiro("CEP");
  endereco.cPais = l.Inteiro("cPais");
  // Inteiro gives 0 for an absent tag, so 0 is the sign that the country was left out. The name
  // below has its own default.
  if (endereco.cPais == 0) endereco.cPais = 1058;
  endereco.xPais = l.Texto("xPais");
  if (endereco.xPais.empty()) endereco.xPais = "BRASIL";
  endereco.fone = l.Texto("fone");
}

void LerEmit(Leitura& l, TEmit& emit) {
  l.GrupoObrigatorio(3, "emit");
  emit.CNPJCPF = l.CNPJCPF();
  emit.xNome = l.Texto("xNome");
  emit.xFant = l.Texto("xFant");
  emit.IE = l.Texto("IE");
  emit.IEST = l.Texto("IEST");
  emit.IM = l.Texto("IM");
  emit.CNAE = l.Texto("CNAE");
  l.Codigo("CRT", StrToCRT, emit.CRT, esquema::kCRT);
  // Opened last, because from here on the tags are looked for in the address and no longer in
  // emit.
  if (l.Grupo(4, "enderEmit")) LerEndereco(l, emit.EnderEmit);
}

void LerAvulsa(Leitura& l, TAvulsa& avulsa) {
  // An optional group: when it is absent the fields keep what they had.
  if (!l.Grupo(3, "avulsa")) return;
  avulsa.CNPJ = l.Texto("CNPJ");
  avulsa.xOrgao = l.Texto("xOrgao");
  avulsa.matr = l.Texto("matr");
  avulsa.xAgente = l.Texto("xAgente");
  avulsa.fone = l.Texto("fone");
  avulsa.UF = l.Texto("UF");
  avulsa.nDAR = l.Texto("nDAR");
  avulsa.dEmi = l.Data("dEmi");
  avulsa.vDAR = l.Moeda("vDAR");
  avulsa.repEmi = l.Texto("repEmi");
  avulsa.dPag = l.Data("dPag");
}

void LerDest(Leitura& l, TDest& dest) {
  if (!l.Grupo(3, "dest")) {
    // A note without a recipient (an NFC-e to an unnamed consumer).
    dest.indIEDest = inNaoContribuinte;
    return;
  }
  dest.CNPJCPF = l.CNPJCPF();
  if (l.DesdeVersao3()) dest.idEstrangeiro = l.Texto("idEstrangeiro");
  dest.xNome = l.Texto("xNome");
  // Like idEstrangeiro and IM, read only from 3.00 on; for an older layout the field keeps its
  // earlier value.
  if (l.DesdeVersao3()) l.Codigo("indIEDest", StrToindIEDest, dest.indIEDest, esquema::kIndIEDest);
  dest.IE = l.Texto("IE");
  dest.ISUF = l.Texto("ISUF");
  if (l.DesdeVersao3()) dest.IM = l.Texto("IM");
  dest.Email = l.Texto("email");
  if (l.Grupo(4, "enderDest")) LerEndereco(l, dest.EnderDest);
}

// One reader for pick-up and delivery, told apart by `tag`. Unlike LerEndereco it fills in no
// country: an absent cPais stays 0 and an absent xPais stays empty.
void LerLocal(Leitura& l, std::string_view tag, TRetirada& local) {
  if (!l.Grupo(3, tag)) return;
  local.CNPJCPF = l.CNPJCPF();
  local.xNome = l.Texto("xNome");
  local.xLgr = l.Texto("xLgr");
  local.nro = l.Texto("nro");
  local.xCpl = l.Texto("xCpl");
  local.xBairro = l.Texto("xBairro");
  local.cMun = l.Inteiro("cMun");
  local.xMun = l.Texto("xMun");
  local.UF = l.Texto("UF");
  local.CEP = l.Inteiro("CEP");
  local.cPais = l.Inteiro("cPais");
  local.xPais = l.Texto("xPais");
  local.fone = l.Texto("fone");
  local.email = l.Texto("email");
  local.IE = l.Texto("IE");
}

}  // namespace

void LerCabecalho(Leitura& l, TNFe& nfe) {
  // The level 3 searches below need infNFe already open at level 2. The identification must be
  // read before the items, because LerImpostos takes the direction of the note from Ide.tpNF.
  LerIde(l, nfe.Ide);
  LerEmit(l, nfe.Emit);
  LerAvulsa(l, nfe.Avulsa);
  LerDest(l, nfe.Dest);
  LerLocal(l, "retirada", nfe.Retirada);
  LerLocal(l, "entrega", nfe.Entrega);
  nfe.autXML.clear();
  // Each autXML element yields one entry, holding its CNPJ or, when that is empty, its CPF.
  for (int i = 1; l.Item(3, "autXML", i); ++i) nfe.autXML.push_back({l.CNPJCPF()});
}

}  // namespace kvt::nfe::leitura

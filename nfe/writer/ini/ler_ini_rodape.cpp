// Reading a note's INI text: totals, transport, billing, payment,
// additional information, export, purchase, sugar cane, protocol and the
// NFC-e supplement.
#include "nfe/model/codes/conversao.h"
#include "nfe/writer/ini/leitura_ini.h"
#include "nfe/writer/ini/nomes_ini.h"

namespace kvt::nfe::ini {
namespace {

// Fills the ICMS totals from [Total] alone. The section is selected first because the reads after
// it name only keys, so they act on whatever section l was last set to. Where two names are given,
// both fill the same field.
void LerTotal(LeituraIni& l, TICMSTot& t) {
  l.Secao("Total");
  t.vBC = l.Moeda({"vBC", "BaseICMS"});
  t.vICMS = l.Moeda({"vICMS", "ValorICMS"});
  t.vICMSDeson = l.Moeda({"vICMSDeson"});
  t.vFCP = l.Moeda({"vFCP", "ValorFCP"});
  t.vBCST = l.Moeda({"vBCST", "BaseICMSSubstituicao"});
  t.vST = l.Moeda({"vST", "ValorICMSSubstituicao"});
  t.vFCPST = l.Moeda({"vFCPST", "ValorFCPST"});
  t.vFCPSTRet = l.Moeda({"vFCPSTRet", "ValorFCPSTRet"});
  t.vProd = l.Moeda({"vProd", "ValorProduto"});
  t.vFrete = l.Moeda({"vFrete", "ValorFrete"});
  t.vSeg = l.Moeda({"vSeg", "ValorSeguro"});
  t.vDesc = l.Moeda({"vDesc", "ValorDesconto"});
  t.vII = l.Moeda({"vII", "ValorII"});
  t.vIPI = l.Moeda({"vIPI", "ValorIPI"});
  t.vIPIDevol = l.Moeda({"vIPIDevol", "ValorIPIDevol"});
  t.vPIS = l.Moeda({"vPIS", "ValorPIS"});
  t.vCOFINS = l.Moeda({"vCOFINS", "ValorCOFINS"});
  t.vOutro = l.Moeda({"vOutro", "ValorOutrasDespesas"});
  t.vNF = l.Moeda({"vNF", "ValorNota"});
  t.vTotTrib = l.Moeda({"vTotTrib"});
  t.vFCPUFDest = l.Moeda({"vFCPUFDest"});
  t.vICMSUFDest = l.Moeda({"vICMSUFDest"});
  t.vICMSUFRemet = l.Moeda({"vICMSUFRemet"});
}

// The service totals take the older names from [Total] and the tags from
// [ISSQNtot], which win.
void LerServicosERetencoes(LeituraIni& l, TTotal& total) {
  TISSQNtot& iss = total.ISSQNtot;
  // First pass, over the older names. What it stores is handed back as the fallback of the second
  // pass: ValorServicos=100 stays when [ISSQNtot] has no vServ, and gives way to vServ=120 when it
  // has. These reads pass no fallback, so running them second would lose the values of [ISSQNtot].
  l.Secao("Total");
  iss.vServ = l.Moeda({"ValorServicos"});
  iss.vBC = l.Moeda({"ValorBaseISS"});
  iss.vISS = l.Moeda({"ValorISSQN"});
  iss.vPIS = l.Moeda({"ValorPISISS"});
  iss.vCOFINS = l.Moeda({"ValorCONFINSISS"});
  l.Secao("ISSQNtot");
  iss.vServ = l.Moeda({"vServ"}, iss.vServ);
  iss.vBC = l.Moeda({"vBC"}, iss.vBC);
  iss.vISS = l.Moeda({"vISS"}, iss.vISS);
  iss.vPIS = l.Moeda({"vPIS"}, iss.vPIS);
  iss.vCOFINS = l.Moeda({"vCOFINS"}, iss.vCOFINS);
  iss.dCompet = l.Data({"dCompet"});
  iss.vDeducao = l.Moeda({"vDeducao"});
  iss.vOutro = l.Moeda({"vOutro"});
  iss.vDescIncond = l.Moeda({"vDescIncond"});
  iss.vDescCond = l.Moeda({"vDescCond"});
  iss.vISSRet = l.Moeda({"vISSRet"});
  l.Codigo({"cRegTrib"}, StrToRegTribISSQN, iss.cRegTrib);
  l.Secao("retTrib");
  // Filled by position, so the order of the reads has to follow the order of the fields in
  // retTrib.
  total.retTrib = {l.Moeda({"vRetPIS"}), l.Moeda({"vRetCOFINS"}), l.Moeda({"vRetCSLL"}), l.Moeda({"vBCIRRF"}),
                   l.Moeda({"vIRRF"}),   l.Moeda({"vBCRetPrev"}), l.Moeda({"vRetPrev"})};
}

// Appends one volume and reads it from the section the caller has selected: LerTransporte has
// already chosen it and checked its quantity. The volume's own keys must be read before the seals,
// because the seal loop moves l to other sections.
void LerVolume(LeituraIni& l, TTransp& t, int n) {
  TVolCollectionItem& vol = t.Vol.emplace_back();
  vol.qVol = l.Inteiro({"qVol", "Quantidade"});
  vol.esp = l.Texto({"esp", "Especie"});
  vol.marca = l.Texto({"Marca"});
  vol.nVol = l.Texto({"nVol", "Numeracao"});
  vol.pesoL = l.Moeda({"pesoL", "PesoLiquido"});
  vol.pesoB = l.Moeda({"pesoB", "PesoBruto"});
  LerLista(l, kMaximoEntradasIni, [&](int m) {
    // A seal carries the volume's number and its own: seal 2 of volume 1 is lacres001002 or
    // Lacre001002. The first one without nLacre ends the list.
    l.SecaoOu(Numerada("lacres", n, m), Numerada("Lacre", n, m));
    if (!l.Preenchida({"nLacre"})) return false;
    vol.Lacres.push_back({l.Texto({"nLacre"})});
    return true;
  });
}

void LerTransporte(LeituraIni& l, TTransp& t) {
  l.SecaoOu("Transportador", "transp");
  l.Codigo({"modFrete", "FretePorConta"}, StrToModalidadeFrete, t.modFrete);
  // This group and the two after it are filled by position from the same section. They have to
  // stay ahead of the lists below, which select sections of their own.
  t.Transporta = {l.Texto({"CNPJCPF"}),
                  l.Texto({"xNome", "NomeRazao"}),
                  l.Texto({"IE"}),
                  l.Texto({"xEnder", "Endereco"}),
                  l.Texto({"xMun", "Cidade"}),
                  l.Texto({"UF"})};
  t.retTransp = {l.Moeda({"vServ", "ValorServico"}),
                 l.Moeda({"vBCRet", "ValorBase"}),
                 l.Moeda({"pICMSRet", "Aliquota"}),
                 l.Moeda({"vICMSRet", "Valor"}),
                 l.Texto({"CFOP"}),
                 l.Inteiro({"cMunFG", "CidadeCod"})};
  t.veicTransp = {l.Texto({"Placa"}), l.Texto({"UFPlaca"}), l.Texto({"RNTC"})};
  t.vagao = l.Texto({"vagao"});
  t.balsa = l.Texto({"balsa"});
  LerLista(l, kMaximoEntradasIni, [&](int n) {
    l.Secao(Numerada("Reboque", n));
    // The first trailer without a plate ends the list, so with Reboque001 and Reboque003 only the
    // first is read.
    if (!l.Preenchida({"placa"})) return false;
    t.Reboque.push_back({l.Texto({"placa"}), l.Texto({"UF"}), l.Texto({"RNTC"})});
    return true;
  });
  LerLista(l, kMaximoEntradasIni, [&](int n) {
    l.SecaoOu(Numerada("Volume", n), Numerada("vol", n));
    // Read as text with "FIM" as the fallback, so a missing key, an empty one and a literal FIM
    // all end the list before LerVolume appends anything. LerVolume reads the same key again, as
    // an integer.
    const std::string quantidade = l.Texto({"qVol", "Quantidade"}, "FIM");
    if (quantidade == "FIM" || quantidade.empty()) return false;
    LerVolume(l, t, n);
    return true;
  });
}

void LerCobranca(LeituraIni& l, TCobr& cobr) {
  l.SecaoOu("Fatura", "fat");
  cobr.Fat = {l.Texto({"nFat", "Numero"}), l.Moeda({"vOrig", "ValorOriginal"}), l.Moeda({"vDesc", "ValorDesconto"}),
              l.Moeda({"vLiq", "ValorLiquido"})};
  LerLista(l, kMaximoEntradasIni, [&](int n) {
    l.SecaoOu(Numerada("Duplicata", n), Numerada("dup", n));
    // Ends the list in the same three cases as the volumes. The number is kept as text, so an
    // instalment "001" keeps its zeros.
    const std::string numero = l.Texto({"nDup", "Numero"}, "FIM");
    if (numero == "FIM" || numero.empty()) return false;
    cobr.Dup.push_back({numero, l.Data({"dVenc", "DataVencimento"}), l.Moeda({"vDup", "Valor"})});
    return true;
  });
}

bool LerPagamento(LeituraIni& l, TpagCollection& pag, int n) {
  l.Secao(Numerada("pag", n));
  // Tested before Add, so the section that ends the list leaves no blank payment in pag.
  if (!l.Preenchida({"tPag"})) return false;
  TpagCollectionItem& p = pag.Add();
  l.Codigo({"tPag"}, StrToFormaPagamento, p.tPag);
  p.vPag = l.Moeda({"vPag"});
  // Set before the code is read, as the value for a section that gives no indPag; tBand below
  // works the same way with bcOutros.
  p.indPag = ipVista;
  l.Codigo({"indPag"}, StrToIndicadorPagamento, p.indPag);
  l.Codigo({"tpIntegra"}, StrTotpIntegra, p.tpIntegra);
  p.CNPJ = l.Texto({"CNPJ"});
  p.tBand = bcOutros;
  l.Codigo({"tBand"}, StrToBandeiraCartao, p.tBand);
  p.cAut = l.Texto({"cAut"});
  // The change belongs to the whole collection, not to one payment, and any pag section may carry
  // it. Without the test for the key, a pag002 lacking vTroco would overwrite the amount read from
  // pag001. If several sections have it, the last one counts.
  if (l.Presente("vTroco")) pag.vTroco = l.Moeda({"vTroco"});
  return true;
}

void LerObservacoes(LeituraIni& l, const std::string& nome, const std::string& outro, TobsContCollection& lista) {
  LerLista(l, kMaximoEntradasIni, [&](int n) {
    // An empty second name means the list has only one. Numbering it anyway would look for a
    // section called just "001".
    if (outro.empty()) {
      l.Secao(Numerada(nome, n));
    } else {
      l.SecaoOu(Numerada(nome, n), Numerada(outro, n));
    }
    const std::string campo = l.Texto({"xCampo", "Campo"}, "FIM");
    if (campo == "FIM" || campo.empty()) return false;
    lista.push_back({campo, l.Texto({"xTexto", "Texto"})});
    return true;
  });
}

void LerInformacoesAdicionais(LeituraIni& l, TInfAdic& inf) {
  // The two texts are read before the lists, since LerObservacoes leaves l on the last numbered
  // section it tried.
  l.SecaoOu("DadosAdicionais", "infAdic");
  inf.infAdFisco = l.Texto({"infAdFisco", "Fisco"});
  inf.infCpl = l.Texto({"infCpl", "Complemento"});
  LerObservacoes(l, "obsCont", "InfAdic", inf.obsCont);
  LerObservacoes(l, "obsFisco", "", inf.obsFisco);
  LerLista(l, kMaximoEntradasIni, [&](int n) {
    l.Secao(Numerada("procRef", n));
    if (!l.Preenchida({"nProc"})) return false;
    TprocRefCollectionItem& proc = inf.procRef.emplace_back();
    proc.nProc = l.Texto({"nProc"});
    l.Codigo({"indProc"}, StrToIndicadorProcesso, proc.indProc);
    return true;
  });
}

void LerExportaECompra(LeituraIni& l, TNFe& nfe) {
  l.Secao("exporta");
  // Either of the two UF keys opens the group. With neither, nfe.exporta keeps what it held, even
  // if the section has one of the place names.
  if (l.Presente("UFSaidaPais") || l.Presente("UFembarq")) {
    nfe.exporta = {l.Texto({"UFembarq"}), l.Texto({"xLocEmbarq"}), l.Texto({"UFSaidaPais"}), l.Texto({"xLocExporta"}),
                   l.Texto({"xLocDespacho"})};
  }
  l.Secao("compra");
  // Here the keys must be filled, not just there, and one of the three is enough.
  if (l.Preenchida({"xNEmp"}) || l.Preenchida({"xPed"}) || l.Preenchida({"xCont"})) {
    nfe.compra = {l.Texto({"xNEmp"}), l.Texto({"xPed"}), l.Texto({"xCont"})};
  }
}

void LerCana(LeituraIni& l, TCana& cana) {
  // The harvest's single values come first, while l is still on [cana]; the daily supplies and the
  // deductions then move it to forDia001, deduc001 and so on.
  l.Secao("cana");
  cana.safra = l.Texto({"safra"});
  cana.ref = l.Texto({"ref"});
  cana.qTotMes = l.Real({"qTotMes"});
  cana.qTotAnt = l.Real({"qTotAnt"});
  cana.qTotGer = l.Real({"qTotGer"});
  cana.vFor = l.Moeda({"vFor"});
  cana.vTotDed = l.Moeda({"vTotDed"});
  cana.vLiqFor = l.Moeda({"vLiqFor"});
  LerLista(l, kMaximoEntradasIni, [&](int n) {
    l.Secao(Numerada("forDia", n));
    if (!l.Preenchida({"dia"})) return false;
    cana.fordia.push_back({l.Inteiro({"dia"}), l.Real({"qtde"})});
    return true;
  });
  LerLista(l, kMaximoEntradasIni, [&](int n) {
    l.Secao(Numerada("deduc", n));
    if (!l.Preenchida({"xDed"})) return false;
    cana.deduc.push_back({l.Texto({"xDed"}), l.Moeda({"vDed"})});
    return true;
  });
}

void LerProtocoloESuplemento(LeituraIni& l, TNFe& nfe) {
  TProcNFe& proc = nfe.procNFe;
  l.Secao("procNFe");
  l.Codigo({"tpAmb"}, StrToTipoAmbiente, proc.tpAmb);
  proc.verAplic = l.Texto({"verAplic"});
  proc.chNFe = l.Texto({"chNFe"});
  proc.dhRecbto = l.Data({"dhRecbto"});
  proc.dhRecbtoFuso = l.Texto({"dhRecbtoFuso"});
  // More than a value to keep: TNFeW::GerarXml takes a non-empty nProt as the mark of an
  // authorised note and wraps the document in nfeProc together with its protocol.
  proc.nProt = l.Texto({"nProt"});
  proc.digVal = l.Texto({"digVal"});
  proc.cStat = l.Inteiro({"cStat"});
  proc.xMotivo = l.Texto({"xMotivo"});
  l.Secao("infNFeSupl");
  nfe.infNFeSupl = {l.Texto({"qrCode"}), l.Texto({"urlChave"})};
}

}  // namespace

// Fills the closing groups of nfe from one shared reader. Each function called here selects its
// own section before reading, so none depends on where the one before left l; a new one must do
// the same. LerPagamento is the body of a list and runs once per numbered section, up to
// kMaximoEntradasIni times.
void LerRodape(LeituraIni& l, TNFe& nfe) {
  LerTotal(l, nfe.Total.ICMSTot);
  LerServicosERetencoes(l, nfe.Total);
  LerTransporte(l, nfe.Transp);
  LerCobranca(l, nfe.Cobr);
  LerLista(l, kMaximoEntradasIni, [&](int n) { return LerPagamento(l, nfe.pag, n); });
  LerInformacoesAdicionais(l, nfe.InfAdic);
  LerExportaECompra(l, nfe);
  LerCana(l, nfe.cana);
  LerProtocoloESuplemento(l, nfe);
}

}  // namespace kvt::nfe::ini

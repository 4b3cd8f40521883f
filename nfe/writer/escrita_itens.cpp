// The items of the note: det with its product group prod and the
// product's import, export and batch details.

#include "nfe/model/codes/chave_acesso.h"
#include "nfe/model/codes/estados.h"
#include "nfe/model/fiscal/validar_numeros.h"
#include "nfe/model/validators/validators.h"
#include "nfe/writer/escrita.h"

namespace kvt::nfe::escrita {
namespace {

// Writes the items of the note, each as a det group holding the product, its taxes and the closing
// remarks. GerarDet walks the collection and calls GerarProd, then GerarImposto; GerarProd in turn
// places the smaller groups between its own fields, so moving a call moves its group in the
// output. Repeated groups share one pattern: write every entry, then compare the count with the
// layout's limit. Helpers for newer groups return at once when the version is too old, which lets
// GerarProd call them without asking.
constexpr std::string_view kProdutoHomologacao = "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
// Compared letter by letter with the model's text; a match is accepted without being checked as a
// barcode.
constexpr std::string_view kSemGtin = "SEM GTIN";

// A barcode field: written as the model holds it, checked when it is a
// code. From 4.00 a product without barcode must say "SEM GTIN"; the
// writer does not invent it, it says what is missing.
void CampoGTIN(Contexto& e, std::string_view id, std::string_view tag, const std::string& codigo,
               std::string_view descricao) {
  // The minimum length of 0 lets the tag go out with no content, as the layouts before 4.00 use it
  // for a product without barcode.
  e.g.wCampo(tcStr, id, tag, 0, 14, 1, codigo, descricao);
  if (codigo.empty()) {
    if (e.Desde(4.0)) e.g.wAlerta(id, tag, descricao, kNenhumValor);
    return;
  }
  if (codigo == kSemGtin) return;
  // Called for every code that gets here, good or bad: no branch tests the result, so the
  // validator's message alone carries it.
  e.g.wAlerta(id, tag, descricao, MensagemValidacaoGTIN(codigo));
}

void GerarNVE(Contexto& e, const TProd& prod) {
  for (const TNVECollectionItem& nve : prod.NVE) {
    e.g.gtNivelCampo("I05a");
    e.g.wCampo(tcStr, "I05a", "NVE", 6, 6, 0, nve.NVE, "Nomenclatura de Valor Aduaneiro e Estatística");
    if (!ValidarNVE(nve.NVE)) e.g.wAlerta("I05a", "NVE", "Nomenclatura de Valor Aduaneiro e Estatística", kConteudoInvalido);
  }
  // Up to 8 codes per product; the entries past that are written as well and then reported.
  e.AlertaOcorrencias(prod.NVE.size(), 8, "I05a", "NVE", "Numero do item");
}

void GerarCEST(Contexto& e, const TProd& prod) {
  TGerador& g = e.g;
  // The model may hold the code with dots: 28.038.00 becomes 2803800, the seven digits the field
  // takes.
  const std::string cest = Digitos(prod.CEST);
  if (!e.Desde(4.0)) {
    g.wCampo(tcStr, "I05w", "CEST", 7, 7, 0, cest, "Código Identificador da Substitução Tributária");
    return;
  }
  // From 4.00 the scale indicator and the maker's CNPJ go out only along with a CEST. cBenef,
  // below, does not depend on it.
  if (!cest.empty()) {
    g.wCampo(tcStr, "I05c", "CEST", 7, 7, 1, cest, "Código Identificador da Substitução Tributária");
    g.wCampo(tcStr, "I05d", "indEscala", 1, 1, 0, IndEscalaToStr(prod.indEscala), "Indicador de Escala de Produção");
    g.wCampo(tcStr, "I05e", "CNPJFab", 14, 14, 0, prod.CNPJFab, "CNPJ do Fabricante da Mercadoria");
  }
  g.wCampo(tcStr, "I05f", "cBenef", 8, 10, 0, prod.cBenef, "Código de Benefício Fiscal na UF aplicado ao item");
}

void GerarGCred(Contexto& e, const TProd& prod) {
  if (!e.Desde(4.0)) return;
  TGerador& g = e.g;
  for (const TgCredCollectionItem& credito : prod.gCred) {
    g.wGrupo("gCred", "I05g");
    g.wCampo(tcStr, "I05h", "cCredPresumido", 8, 10, 1, credito.cCredPresumido,
             "Código de Benefício Fiscal de Crédito Presumido");
    g.wCampo(tcDe4, "I05i", "pCredPresumido", 1, 7, 1, credito.pCredPresumido, "Percentual do Crédito Presumido");
    g.wCampo(tcDe2, "I05j", "vCredPresumido", 1, 15, 1, credito.vCredPresumido, "Valor do Crédito Presumido");
    g.wGrupo("/gCred");
  }
  // The limit is 4 per product. Versions before 4.00 have already returned, so entries in an older
  // note are neither written nor counted.
  e.AlertaOcorrencias(prod.gCred.size(), 4, "I05g", "gCred", "Grupo de crédito presumido");
}

void AlertarDrawback(Contexto& e, std::string_view id, const std::string& nDraw) {
  // The number is optional, so a blank one raises nothing. The check is given today's date from
  // the context, which means the same number may be judged differently on another day.
  if (Preenchido(nDraw) && !ValidarNumeroDrawback(nDraw, e.hoje)) {
    e.g.wAlerta(id, "nDraw", "Número do Drawback", kConteudoInvalido);
  }
}

void GerarAdi(Contexto& e, const TAdiCollection& adicoes) {
  TGerador& g = e.g;
  for (const TAdiCollectionItem& adi : adicoes) {
    g.wGrupo("adi", "I25");
    // The layout made the addition's number optional (declarations of the
    // newer kind have none); 0 stands for none.
    g.wCampo(tcInt, "I26", "nAdicao", 1, 3, 0, adi.nAdicao, "Numero da Adição");
    g.wCampo(tcInt, "I27", "nSeqAdic", 1, 3, 1, adi.nSeqAdi, "Numero seqüencial do item dentro da adição");
    g.wCampo(tcStr, "I28", "cFabricante", 1, 60, 1, adi.cFabricante, "Fabricante");
    g.wCampo(tcDe2, "I29", "vDescDI", 0, 15, 0, adi.vDescDI, "Valor do desconto do item da DI – adição");
    g.wCampo(tcStr, "I29a", "nDraw", 9, 11, 0, adi.nDraw, "Número do Drawback");
    AlertarDrawback(e, "I29a", adi.nDraw);
    g.wGrupo("/adi");
  }
  // Counted for one import declaration at a time, since GerarDI calls this once for each; the
  // limit of 100 is not for the product as a whole.
  e.AlertaOcorrencias(adicoes.size(), 100, "I25", "adi", "Numero do item");
}

void GerarDI(Contexto& e, const TProd& prod) {
  TGerador& g = e.g;
  for (const TDICollectionItem& di : prod.DI) {
    g.wGrupo("DI", "I18");
    g.wCampo(tcStr, "I19", "nDI", 1, 15, 1, di.nDi, "Numero do Documento de Importação DI/DSI/DA");
    // Two ways of writing the number are accepted, and the alert is raised when it fits neither.
    // Both checks take today's date from the context.
    if (!ValidarNumeroDI(di.nDi, e.hoje) && !ValidarNumeroDIComDigito(di.nDi, e.hoje)) {
      g.wAlerta("I19", "nDI", "Numero do Documento de Importação DI/DSI/DA", kConteudoInvalido);
    }
    g.wCampo(tcDat, "I20", "dDI", 10, 10, 1, Data(di.dDi), "Data de registro da DI/DSI/DA");
    g.wCampo(tcStr, "I21", "xLocDesemb", 1, 60, 1, di.xLocDesemb, "Local de Desembaraço");
    g.wCampo(tcStr, "I22", "UFDesemb", 2, 2, 1, di.UFDesemb, "Sigla da UF onde ocorreu o Desembaraço Aduaneiro");
    if (!ValidarUF(di.UFDesemb)) {
      g.wAlerta("I22", "UFDesemb", "Sigla da UF onde ocorreu o Desembaraço Aduaneiro", kConteudoInvalido);
    }
    g.wCampo(tcDat, "I23", "dDesemb", 10, 10, 1, Data(di.dDesemb), "Data do Desembaraço Aduaneiro");
    if (e.Desde(3.0)) {
      g.wCampo(tcStr, "I23a", "tpViaTransp", 2, 2, 1, TipoViaTranspToStr(di.tpViaTransp),
               "Via de Transporte Internacional");
      // The freight surcharge belongs to sea transport: for tvMaritima the field is required and
      // goes out as such, for other routes it is optional.
      g.wCampo(tcDe2, "I23b", "vAFRMM", 0, 15, di.tpViaTransp == tvMaritima ? 1 : 0, di.vAFRMM, "Valor da AFRMM");
      g.wCampo(tcStr, "I23c", "tpIntermedio", 1, 1, 1, TipoIntermedioToStr(di.tpIntermedio), "Forma de Importação");
      g.wCampo(tcStr, "I23d", "CNPJ", 14, 14, 0, di.CNPJ, "CNPJ(MF)");
      g.wCampo(tcStr, "I23e", "UFTerceiro", 2, 2, 0, di.UFTerceiro, "Sigla da UF");
      // The third party's state is optional, so an empty one passes; UFDesemb above is checked
      // even when empty.
      if (!di.UFTerceiro.empty() && !ValidarUF(di.UFTerceiro)) {
        g.wAlerta("I23e", "UFTerceiro", "Sigla da UF", kConteudoInvalido);
      }
    }
    g.wCampo(tcStr, "I24", "cExportador", 1, 60, 1, di.cExportador, "Código do exportador");
    GerarAdi(e, di.adi);
    g.wGrupo("/DI");
  }
  e.AlertaOcorrencias(prod.DI.size(), 100, "I18", "DI", "Numero do item");
}

void GerarDetExport(Contexto& e, const TProd& prod) {
  TGerador& g = e.g;
  for (const TdetExportCollectionItem& exp : prod.detExport) {
    g.wGrupo("detExport", "I50");
    g.wCampo(tcStr, "I51", "nDraw", 9, 11, 0, exp.nDraw, "Número do Drawback");
    AlertarDrawback(e, "I51", exp.nDraw);
    // Either the registration number or the key opens the indirect export group. Once it is open
    // both are written as required and both are checked, so filling one of them is not the end of
    // it.
    if (!exp.nRE.empty() || !exp.chNFe.empty()) {
      g.wGrupo("exportInd", "I52");
      g.wCampo(tcStr, "I53", "nRE", 12, 12, 1, exp.nRE, "Número do Registro de Exportação");
      if (!ValidarNumeroRegistroExportacao(exp.nRE, e.hoje)) {
        g.wAlerta("I53", "nRE", "Número do Registro de Exportação", kConteudoInvalido);
      }
      g.wCampo(tcEsp, "I54", "chNFe", 44, 44, 1, Digitos(exp.chNFe), "Chave de acesso das NF-e referenciadas");
      if (!ValidarChaveAcesso(exp.chNFe)) {
        g.wAlerta("I54", "chNFe", "Chave de acesso das NF-e referenciadas", kConteudoInvalido);
      }
      g.wCampo(tcDe4, "I55", "qExport", 0, 15, 1, exp.qExport, "Qtde Exportada");
      g.wGrupo("/exportInd");
    }
    g.wGrupo("/detExport");
  }
  e.AlertaOcorrencias(prod.detExport.size(), 500, "I50", "detExport", "Numero do item");
}

void GerarRastro(Contexto& e, const TProd& prod) {
  if (!e.Desde(4.0)) return;
  TGerador& g = e.g;
  for (const TrastroCollectionItem& r : prod.rastro) {
    g.wGrupo("rastro", "I80");
    g.wCampo(tcStr, "I81", "nLote", 1, 20, 1, r.nLote, "Número do Lote do medicamento");
    g.wCampo(tcDe3, "I82", "qLote", 0, 11, 1, r.qLote, "Quantidade de produto no Lote do medicamento");
    g.wCampo(tcDat, "I83", "dFab", 10, 10, 1, Data(r.dFab), "Data de fabricação");
    g.wCampo(tcDat, "I84", "dVal", 10, 10, 1, Data(r.dVal), "Data de validade");
    g.wCampo(tcStr, "I85", "cAgreg", 1, 20, 0, r.cAgreg, "Código de Agregação");
    g.wGrupo("/rastro");
  }
  e.AlertaOcorrencias(prod.rastro.size(), 500, "I80", "rastro", "Numero do item");
}

void GerarInfProdNFF(Contexto& e, const TinfProdNFF& nff) {
  // cProdFisco decides for the group: without it a filled cOperNFF is not written.
  if (!e.Desde(4.0) || !Preenchido(nff.cProdFisco)) return;
  TGerador& g = e.g;
  g.wGrupo("infProdNFF", "I86");
  g.wCampo(tcStr, "I87", "cProdFisco", 14, 14, 1, nff.cProdFisco, "Código Fiscal do Produto");
  g.wCampo(tcStr, "I88", "cOperNFF", 1, 5, 1, nff.cOperNFF, "Código da operação selecionada na NFF");
  g.wGrupo("/infProdNFF");
}

void GerarInfProdEmb(Contexto& e, const TinfProdEmb& emb) {
  // The packaging name is the switch here; volume and unit alone do not open the group.
  if (!e.Desde(4.0) || !Preenchido(emb.xEmb)) return;
  TGerador& g = e.g;
  g.wGrupo("infProdEmb", "I89");
  g.wCampo(tcStr, "I90", "xEmb", 1, 8, 1, emb.xEmb, "Embalagem do produto");
  g.wCampo(tcDe3, "I91", "qVolEmb", 0, 11, 1, emb.qVolEmb, "Volume do produto na embalagem");
  g.wCampo(tcStr, "I92", "uEmb", 1, 8, 1, emb.uEmb, "Unidade de medida da embalagem");
  g.wGrupo("/infProdEmb");
}

// The two constants hold what differs between the taxpayer's and the tax office's remarks, such as
// tag, ids and description, so GerarObservacao can write both.
constexpr CamposObservacao kObsContItem{"obsCont", "VA02", "VA03", "VA04", "Observações de interesse do contribuite",
                                        false};
constexpr CamposObservacao kObsFiscoItem{"obsFisco", "VA05", "VA06", "VA07", "Observações de interesse do fisco",
                                         true};

void GerarObsItem(Contexto& e, const TobsItem& obs) {
  // A remark counts as present when its name or its text is filled, so a half-filled one still
  // reaches GerarObservacao.
  const bool comCont = Preenchido(obs.obsCont.xCampo) || Preenchido(obs.obsCont.xTexto);
  const bool comFisco = Preenchido(obs.obsFisco.xCampo) || Preenchido(obs.obsFisco.xTexto);
  // Tested before the group is opened, so an item without remarks leaves no empty obsItem behind.
  if (!e.Desde(4.0) || (!comCont && !comFisco)) return;
  e.g.wGrupo("obsItem", "VA01");
  if (comCont) GerarObservacao(e, kObsContItem, obs.obsCont);
  if (comFisco) GerarObservacao(e, kObsFiscoItem, obs.obsFisco);
  e.g.wGrupo("/obsItem");
}

void GerarProd(Contexto& e, const TProd& prod) {
  TGerador& g = e.g;
  const bool desde2 = e.Desde(2.0);
  // In the test environment the first item of a model 65 note must carry the fixed text as its
  // description. "First" goes by the number in the model, not by position: item 2 keeps its own
  // xProd. The replacement is made in the output and the model stays as it was.
  const bool homologacao = prod.nItem == 1 && e.Homologacao() && e.nfe.Ide.modelo == 65;
  g.wGrupo("prod", "I01");
  g.wCampo(tcStr, "I02", "cProd", 1, 60, 1, prod.cProd, "Código do produto ou serviço");
  CampoGTIN(e, "I03", "cEAN", prod.cEAN, "Código de Barra do Item");
  if (e.Desde(4.0)) g.wCampo(tcStr, "I03a", "cBarra", 3, 30, 0, prod.cBarra, "Código de barras diferente do GTIN");
  g.wCampo(tcStr, "I04", "xProd", 1, 120, 1, homologacao ? std::string(kProdutoHomologacao) : prod.xProd,
           "Descrição do Produto ou Serviço");
  // The NCM became required with 2.00; before that it is an optional field.
  g.wCampo(tcStr, "I05", "NCM", 2, 8, desde2 ? 1 : 0, prod.NCM, "Código NCM");
  GerarNVE(e, prod);
  GerarCEST(e, prod);
  GerarGCred(e, prod);
  g.wCampo(tcStr, "I06", "EXTIPI", 2, 3, 0, prod.EXTIPI, "EX_TIPI");
  g.wCampo(tcEsp, "I08", "CFOP", 4, 4, 1, Digitos(prod.CFOP), "CFOP");
  g.wCampo(tcStr, "I09", "uCom", 1, 6, 1, prod.uCom, "Unidade Comercial");
  g.wCampo(tcDe4, "I10", "qCom", 0, 15, 1, prod.qCom, "Quantidade Comercial");
  // Unit prices take the type with ten decimals from 2.00 and the one with four before it. vUnTrib
  // below follows the same rule, while quantities keep four throughout.
  g.wCampo(desde2 ? tcDe10 : tcDe4, "I10a", "vUnCom", 0, 21, 1, prod.vUnCom, "Valor Unitário de Comercialização");
  g.wCampo(tcDe2, "I11", "vProd", 0, 15, 1, prod.vProd, "Valor Total Bruto dos Produtos ou Serviços");
  CampoGTIN(e, "I12", "cEANTrib", prod.cEANTrib, "Código de Barra do Item Tributação");
  if (e.Desde(4.0)) {
    g.wCampo(tcStr, "I12a", "cBarraTrib", 3, 30, 0, prod.cBarraTrib, "Código de barras da unidade tributável");
  }
  g.wCampo(tcStr, "I13", "uTrib", 1, 6, 1, prod.uTrib, "Unidade Tributável");
  g.wCampo(tcDe4, "I14", "qTrib", 0, 15, 1, prod.qTrib, "Quantidade Tributável");
  g.wCampo(desde2 ? tcDe10 : tcDe4, "I14a", "vUnTrib", 0, 21, 1, prod.vUnTrib, "Valor unitário de Tributação");
  g.wCampo(tcDe2, "I15", "vFrete", 0, 15, 0, prod.vFrete, "Valor Total do Frete");
  g.wCampo(tcDe2, "I16", "vSeg", 0, 15, 0, prod.vSeg, "Valor Total do Seguro");
  g.wCampo(tcDe2, "I17", "vDesc", 0, 15, 0, prod.vDesc, "Valor do desconto");
  g.wCampo(tcDe2, "I17a", "vOutro", 0, 15, 0, prod.vOutro, "Outras Despesas Acessórias");
  if (desde2) {
    g.wCampo(tcStr, "I17b", "indTot", 1, 1, 1, IndicadorTotalToStr(prod.IndTot), "Indicador de soma no total da NFe");
  }
  GerarDI(e, prod);
  GerarDetExport(e, prod);
  g.wCampo(tcStr, "I30", "xPed", 1, 15, 0, prod.xPed, "Pedido");
  // Digits alone are kept, so separators in the order item do not count towards the six
  // characters.
  g.wCampo(tcStr, "I31", "nItemPed", 6, 6, 0, Digitos(prod.nItemPed), "Item do Pedido de Compra da DI – adição");
  g.wCampo(tcStr, "I70", "nFCI", 36, 36, 0, prod.nFCI, "Número de Controle da FCI");
  GerarRastro(e, prod);
  GerarInfProdNFF(e, prod.infProdNFF);
  GerarInfProdEmb(e, prod.infProdEmb);
  // The groups for particular kinds of product come after the batch and packaging groups and
  // before nRECOPI, which closes the product.
  GerarProdutosEspecificos(e, prod);
  g.gtNivelCampo("LB");
  g.wCampo(tcStr, "L109", "nRECOPI", 20, 20, 0, prod.nRECOPI, "Número do RECOPI");
  // An optional number: blank is accepted, and a filled one has to pass the check.
  if (Preenchido(prod.nRECOPI) && !ValidarNumeroRECOPI(prod.nRECOPI)) {
    g.wAlerta("L109", "nRECOPI", "Número do RECOPI", kConteudoInvalido);
  }
  g.wGrupo("/prod");
}

}  // namespace

void GerarDet(Contexto& e) {
  TGerador& g = e.g;
  const TDetCollection& itens = e.nfe.Det;
  // Runs by index because the position is needed to check the item's number.
  for (std::size_t i = 0; i < itens.size(); ++i) {
    const TDetCollectionItem& item = itens[i];
    g.wGrupo("det", "H01", true, {{"nItem", std::to_string(item.Prod.nItem)}});
    // The authority refuses items that are not numbered 1 to n in order;
    // the writer keeps the model's numbers and says so.
    if (item.Prod.nItem != static_cast<int>(i + 1)) {
      // For items numbered 1 and 3 the second is at position 2, so the alert ends in [3], and
      // nItem="3" stays in the output.
      g.wAlerta("H02", "nItem", "Numero do item", std::string(kConteudoInvalido) + " [" +
                                                      std::to_string(item.Prod.nItem) + "]");
    }
    GerarProd(e, item.Prod);
    GerarImposto(e, item);
    // GerarImpostoDevol makes no test of its own; without this one every item would carry a
    // returned-goods group.
    if (Positivo(item.pDevol)) GerarImpostoDevol(e, item);
    g.wCampo(tcStr, "V01", "infAdProd", 1, 500, 0, item.infAdProd, "Informações adicionais do Produto");
    GerarObsItem(e, item.obsItem);
    g.wGrupo("/det");
  }
  // The limit of 990 items is checked after all of them are written, so a longer note comes out
  // whole along with the alert.
  e.AlertaOcorrencias(itens.size(), 990, "H02", "nItem", "Numero do item");
}

}  // namespace kvt::nfe::escrita

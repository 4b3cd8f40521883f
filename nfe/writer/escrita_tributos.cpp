// The imposto group of an item and its taxes besides ICMS: IPI, II, PIS,
// COFINS and their substitution groups, ISSQN, the destination state's
// share ICMSUFDest, and the returned-goods group impostoDevol.

#include <cstdlib>

#include "nfe/model/codes/validacoes.h"
#include "nfe/writer/escrita.h"

namespace kvt::nfe::escrita {
namespace {

using core::Currency;

// Differs from Positivo for negative amounts: -1.00 counts as a value here.
bool NaoZero(Currency v) { return v != Currency(); }

// The CSTs that take the IPITrib group; every other one takes IPINT. IPISeraGerado and GerarIPI
// both rely on this list, so the choice to write the group and the choice of its form stay in
// step.
bool IPITributado(TnfeCstIpi cst) { return cst == ipi00 || cst == ipi49 || cst == ipi50 || cst == ipi99; }

// PIS and COFINS share their rules; the CST ordinals of both follow the
// same codes, so one description of the CSTs serves both.
enum class FormaPIS { Aliquota, Quantidade, NaoTributado, Outras };

// Picks the group variant from the two-digit CST text: "01" gives Aliquota, "03" Quantidade, "06"
// NaoTributado, "49" Outras. Text that is not a number makes atoi return 0 and so ends in Outras
// as well. The copy into std::string supplies the terminating null that atoi needs and a
// string_view does not promise.
FormaPIS FormaPorCodigo(std::string_view codigo) {
  const int n = std::atoi(std::string(codigo).c_str());
  if (n == 1 || n == 2) return FormaPIS::Aliquota;
  if (n == 3) return FormaPIS::Quantidade;
  if (n >= 4 && n <= 9) return FormaPIS::NaoTributado;
  return FormaPIS::Outras;
}

// CSTs whose group is written even with every amount zero.
bool EscritoSemValores(std::string_view codigo) {
  // Codes 4 to 9 are the ones FormaPorCodigo maps to NaoTributado, whose group carries no amounts
  // anyway. 49 and 99 fall under Outras, but other codes of that form, such as 50, still need a
  // value.
  const int n = std::atoi(std::string(codigo).c_str());
  return (n >= 4 && n <= 9) || n == 49 || n == 99;
}

// The fields of one PIS or COFINS group.
struct CamposContribuicao {
  // The four sufixo fields hold the ids of the variant groups, such as Q02 for PISAliq. The name
  // endings themselves, "Aliq", "Qtde", "NT" and "Outr", are literals in GerarContribuicao.
  std::string_view grupo, idGrupo, sufixoAliq, sufixoQtde, sufixoNT, sufixoOutr;
  std::string_view idCST, idvBC, idAliq, tagAliq, descAliq, idqBC, idvAliq, idValor, tagValor, descValor;
  std::string_view descOutr, mensagemMista;
};

// Filled by position, and all fields have the same type, so a swapped pair would still compile.
// Check each entry against the order of the struct when changing one.
constexpr CamposContribuicao kPIS{"PIS", "Q01", "Q02", "Q03", "Q04", "Q05", "Q06", "Q07", "Q08", "pPIS",
                                  "Alíquota do PIS (em percentual)", "Q10", "Q11", "Q09", "vPIS", "Valor do PIS",
                                  "Grupo PIS outras operações",
                                  "As TAG <vBC> e <pPIS> não podem ser informadas em conjunto com as TAG <qBCProd> "
                                  "e <vAliqProd>"};
// The ids do not run parallel to those of PIS: the amount is S11, after the quantity fields S09
// and S10, whereas in PIS the amount is Q09, before Q10 and Q11.
constexpr CamposContribuicao kCOFINS{"COFINS", "S01", "S02", "S03", "S04", "S05", "S06", "S07", "S08", "pCOFINS",
                                     "Alíquota da COFINS (em percentual)", "S09", "S10", "S11", "vCOFINS",
                                     "Valor do COFINS", "Grupo PIS outras operações",
                                     "As TAG <vBC> e <pCOFINS> não podem ser informadas em conjunto com as TAG "
                                     "<qBCProd> e <vAliqProd>"};

// Common shape into which GerarPIS and GerarCOFINS copy their model records. They fill it by
// position, with the amount third among the five Currency fields, ahead of the quantity pair.
struct ValoresContribuicao {
  std::string cst;
  Currency vBC, aliquota, valor, qBCProd, vAliqProd;
};

// Writes the outer group and exactly one variant inside it, chosen by the CST. The amounts decide
// only whether the group is written at all and which base goes into Outr.
void GerarContribuicao(Contexto& e, const CamposContribuicao& c, const ValoresContribuicao& v) {
  const bool algumValor = NaoZero(v.vBC) || NaoZero(v.aliquota) || NaoZero(v.valor) || NaoZero(v.qBCProd) ||
                          NaoZero(v.vAliqProd);
  // Model 55 always gets the group. For other models an all-zero record is skipped unless its CST
  // is exempt from that: with zeros, "01" writes nothing while "06" writes PISNT. Negative amounts
  // count as values here.
  if (e.nfe.Ide.modelo != 55 && !algumValor && !EscritoSemValores(v.cst)) return;
  TGerador& g = e.g;
  // These small functions each write one field, so that the variants below read as a list of their
  // fields. The comma operator runs them strictly from left to right, which fixes the order of the
  // tags.
  const auto cst = [&] { g.wCampo(tcStr, c.idCST, "CST", 2, 2, 1, v.cst, "Código da situação tributária "); };
  const auto vBC = [&] { g.wCampo(tcDe2, c.idvBC, "vBC", 1, 15, 1, v.vBC, "Valor da BC do ICMS"); };
  const auto aliq = [&] { e.Taxa(c.idAliq, c.tagAliq, 1, v.aliquota, c.descAliq); };
  const auto qBC = [&] { g.wCampo(tcDe4, c.idqBC, "qBCProd", 1, 16, 1, v.qBCProd, "BC da CIDE"); };
  const auto vAliq = [&] {
    g.wCampo(tcDe4, c.idvAliq, "vAliqProd", 1, 15, 1, v.vAliqProd, "Valor da alíquota (em reais)");
  };
  const auto valor = [&] { g.wCampo(tcDe2, c.idValor, c.tagValor, 1, 15, 1, v.valor, c.descValor); };

  const std::string grupo(c.grupo);
  g.wGrupo(grupo, c.idGrupo);
  switch (FormaPorCodigo(v.cst)) {
    case FormaPIS::Aliquota:
      g.wGrupo(grupo + "Aliq", c.sufixoAliq);
      cst(), vBC(), aliq(), valor();
      g.wGrupo("/" + grupo + "Aliq");
      break;
    case FormaPIS::Quantidade:
      g.wGrupo(grupo + "Qtde", c.sufixoQtde);
      cst(), qBC(), vAliq(), valor();
      g.wGrupo("/" + grupo + "Qtde");
      break;
    case FormaPIS::NaoTributado:
      g.wGrupo(grupo + "NT", c.sufixoNT);
      cst();
      g.wGrupo("/" + grupo + "NT");
      break;
    case FormaPIS::Outras: {
      // The sum is positive as soon as one of the two is, if neither is negative: quantity 10 with
      // rate 0 already selects the quantity form.
      const bool porQuantidade = Positivo(v.qBCProd + v.vAliqProd);
      // A mix is reported but still written, and the quantity form wins. With vBC 100, rate 1.65,
      // quantity 10 and 0.50 per unit, the group holds qBCProd and vAliqProd, while vBC and the
      // percentage are left out.
      if (Positivo(v.vBC + v.aliquota) && porQuantidade) {
        g.wAlerta(c.sufixoOutr, grupo + "Outr", c.descOutr, c.mensagemMista);
      }
      g.wGrupo(grupo + "Outr", c.sufixoOutr);
      cst();
      if (porQuantidade) {
        qBC(), vAliq();
      } else {
        // Also the form for a record with no base at all, so a CST of 99 with zeros yields vBC and
        // the rate as zero.
        vBC(), aliq();
      }
      valor();
      g.wGrupo("/" + grupo + "Outr");
      break;
    }
  }
  g.wGrupo("/" + grupo);
}

// The substitution groups PISST and COFINSST: a percentage form, a
// quantity form, or (wrongly) both.
struct CamposST {
  // As in CamposContribuicao, all members are views filled by position. There is a single group
  // id, since both forms are written under the same group name and no CST is involved.
  std::string_view grupo, id, idvBC, idAliq, tagAliq, descAliq, idqBC, idvAliq, idValor, tagValor, descValor;
  std::string_view descGrupo, mensagemMista;
};

// Borrows its message from kPIS, which must therefore stay constexpr and be defined above this
// line.
constexpr CamposST kPISST{"PISST", "R01", "R02", "R03", "pPIS", "Alíquota do PIS (em percentual)", "R04", "R05",
                          "R06", "vPIS", "Valor do PIS", "Grupo PIS outras operações", kPIS.mensagemMista};
constexpr CamposST kCOFINSST{"COFINSST", "T01", "T02", "T03", "pCOFINS", "Alíquota da COFINS (em percentual)",
                             "T04", "T05", "T06", "vCOFINS", "Valor do COFINS",
                             "Grupo de COFINS Substituição Tributária", kCOFINS.mensagemMista};

// The amount is the last argument here, while in ValoresContribuicao it precedes the quantity
// pair. All five are Currency, so the compiler will not notice a swap.
void GerarSubstituicao(Contexto& e, const CamposST& c, Currency vBC, Currency aliquota, Currency qBCProd,
                       Currency vAliqProd, Currency valor) {
  // Nothing filled in means no group and no alert; this is the usual way out for an item without
  // substitution.
  if (!Positivo(vBC) && !Positivo(aliquota) && !Positivo(qBCProd) && !Positivo(vAliqProd) && !Positivo(valor)) {
    return;
  }
  TGerador& g = e.g;
  const bool porPercentual = Positivo(vBC + aliquota);
  const bool porQuantidade = Positivo(qBCProd + vAliqProd);
  if (porPercentual && porQuantidade) g.wAlerta(c.id, c.grupo, c.descGrupo, c.mensagemMista);
  // Reached when only the amount is positive, for example vPIS 3.00 with no base and no rate. The
  // alert names the group in brackets because the tag, vPIS or vCOFINS, also occurs in the regular
  // group.
  if (!porPercentual && !porQuantidade) {
    // An amount without its base goes nowhere in the layout: say so
    // rather than drop it silently.
    g.wAlerta(c.idValor, c.tagValor, c.descValor, std::string(kConteudoInvalido) + " [" + std::string(c.grupo) + "]");
    return;
  }
  // Two independent tests, not an if and else: when both forms are filled, two groups of the same
  // name are written, each with the full amount. GerarContribuicao settles the same conflict by
  // writing the quantity form only.
  if (porPercentual) {
    g.wGrupo(c.grupo, c.id);
    g.wCampo(tcDe2, c.idvBC, "vBC", 1, 15, 1, vBC, "Valor da BC do ICMS");
    e.Taxa(c.idAliq, c.tagAliq, 1, aliquota, c.descAliq);
    g.wCampo(tcDe2, c.idValor, c.tagValor, 1, 15, 1, valor, c.descValor);
    g.wGrupo("/" + std::string(c.grupo));
  }
  if (porQuantidade) {
    g.wGrupo(c.grupo, c.id);
    g.wCampo(tcDe4, c.idqBC, "qBCProd", 1, 16, 1, qBCProd, "BC da CIDE");
    g.wCampo(tcDe4, c.idvAliq, "vAliqProd", 1, 15, 1, vAliqProd, "Valor da alíquota (em reais)");
    g.wCampo(tcDe2, c.idValor, c.tagValor, 1, 15, 1, valor, c.descValor);
    g.wGrupo("/" + std::string(c.grupo));
  }
}

}  // namespace

bool ItemDeServico(const TImposto& imposto, double versao) {
  return imposto.ISSQN.cSitTrib != ISSQNcSitTribVazio || (versao > 3.0 + 1e-9 && !imposto.ISSQN.cListServ.empty());
}

// Decides for GerarIPI whether the group exists. The model must be 55, and a CST outside the taxed
// ones also needs the option GerarTagIPIparaNaoTributado.
bool IPISeraGerado(const TNFe& nfe, const nfeNFeW::TGeradorOpcoes& opcoes, const TIPI& ipi) {
  if (nfe.Ide.modelo != 55) return false;
  if (!opcoes.GerarTagIPIparaNaoTributado() && !IPITributado(ipi.CST)) return false;
  // ipi00 counts as taxed and so passes the test above; this one recognises a record that nobody
  // filled in. All seven conditions must hold, so ipi00 with zero amounts but a cEnq of "999" is
  // not empty and is written.
  const bool vazio = ipi.cEnq.empty() && ipi.CST == ipi00 && !NaoZero(ipi.vBC) && !NaoZero(ipi.qUnid) &&
                     !NaoZero(ipi.vUnid) && !NaoZero(ipi.pIPI) && !NaoZero(ipi.vIPI);
  return !vazio;
}

// An item is taxed either as a service, with ISSQN, or as goods, with ICMS and II; IPI can appear
// in both. PIS, COFINS and their substitution groups follow in either case. Each function writes
// straight to the same generator, so the order of the calls is the order of the groups.
void GerarImposto(Contexto& e, const TDetCollectionItem& item) {
  const TImposto& imp = item.Imposto;
  TGerador& g = e.g;
  g.wGrupo("imposto", "M01");
  g.wCampo(tcDe2, "M02", "vTotTrib", 1, 15, 0, imp.vTotTrib, "Valor Aproximado Total de Tributos");
  if (ItemDeServico(imp, e.versao)) {
    // Before layout 3.00 a service item carries no IPI, whatever its record holds.
    if (e.Desde(3.0)) GerarIPI(e, item);
    GerarISSQN(e, imp.ISSQN);
  } else {
    GerarICMS(e, imp.ICMS);
    GerarIPI(e, item);
    GerarII(e, item);
  }
  GerarPIS(e, imp.PIS);
  GerarPISST(e, imp.PISST);
  GerarCOFINS(e, imp.COFINS);
  GerarCOFINSST(e, imp.COFINSST);
  // The share percentage alone decides. GerarICMSUFDest has no test of its own, so without this
  // condition every item would get the group.
  if (Positivo(imp.ICMSUFDest.pICMSInterPart)) GerarICMSUFDest(e, imp.ICMSUFDest);
  g.wGrupo("/imposto");
}

void GerarIPI(Contexto& e, const TDetCollectionItem& item) {
  const TIPI& ipi = item.Imposto.IPI;
  if (!IPISeraGerado(e.nfe, e.opcoes, ipi)) return;
  TGerador& g = e.g;
  g.wGrupo("IPI", "O01");
  // clEnq is dropped from layout 4.00 on, even when the model still holds a value.
  if (!e.Desde(4.0)) {
    g.wCampo(tcStr, "O02", "clEnq", 1, 5, 0, ipi.clEnq, "Classe de enquadramento do IPI para Cigarros e Bebidas");
  }
  g.wCampo(tcStr, "O03", "CNPJProd", 14, 14, 0, ipi.CNPJProd,
           "CNPJ do produtor da mercadoria, quando diferente do emitente");
  g.wCampo(tcStr, "O04", "cSelo", 1, 60, 0, ipi.cSelo, "Código do selo");
  g.wCampo(tcInt, "O05", "qSelo", 1, 12, 0, ipi.qSelo, "Quantidade de selo de controle");
  // PrepararModelo has put "999" into an empty cEnq; the text says the
  // same even for a model written without it.
  g.wCampo(tcStr, "O06", "cEnq", 3, 3, 1, ipi.cEnq.empty() ? std::string("999") : ipi.cEnq,
           "Código de Enquadramento Legal do IPI");
  const auto cst = [&] {
    g.wCampo(tcStr, "O09", "CST", 2, 2, 1, CstIpiToStr(ipi.CST), "Código da situação tributária ");
  };
  // IPINT carries the CST and nothing else; amounts present in the record are not written.
  if (!IPITributado(ipi.CST)) {
    g.wGrupo("IPINT", "O08");
    cst();
    g.wGrupo("/IPINT");
  } else {
    // Same rule as in the Outr form of PIS: one positive member of the pair selects the unit form,
    // and a mix is alerted and then written by unit. With vBC 200, qUnid 100 and vUnid 0.50, the
    // group gets O11, O12 and O14, and vBC is left out.
    const bool porUnidade = Positivo(ipi.qUnid + ipi.vUnid);
    if (Positivo(ipi.vBC + ipi.pIPI) && porUnidade) {
      g.wAlerta("O07", "IPITrib", "IPI Tributável",
                "As TAG <vBC> e <pIPI> não podem ser informadas em conjunto com as TAG <qUnid> e <vUnid>");
    }
    g.wGrupo("IPITrib", "O07");
    cst();
    if (porUnidade) {
      g.wCampo(tcDe4, "O11", "qUnid", 1, 16, 1, ipi.qUnid,
               "Quantidade total na unidade padrão para tributação (somente para os produtos tributados por "
               "unidade)");
      g.wCampo(tcDe4, "O12", "vUnid", 1, 15, 1, ipi.vUnid, "Valor por Unidade Tributável");
    } else {
      g.wCampo(tcDe2, "O10", "vBC", 1, 15, 1, ipi.vBC, "Valor da BC do ICMS");
      e.Taxa("O13", "pIPI", 1, ipi.pIPI, "Alíquota do IPI");
    }
    g.wCampo(tcDe2, "O14", "vIPI", 1, 15, 1, ipi.vIPI, "Valor do Imposto sobre Produtos Industrializados");
    g.wGrupo("/IPITrib");
  }
  g.wGrupo("/IPI");
}

void GerarII(Contexto& e, const TDetCollectionItem& item) {
  const TII& ii = item.Imposto.II;
  // A CFOP beginning with 3 marks an entry from abroad and forces the group: "3102" with no
  // amounts still gives II with four zero fields. An empty CFOP is simply false here. Blanks are
  // not trimmed first, so the 3 must be the very first character.
  const bool importacao = item.Prod.CFOP.starts_with('3');
  if (!Positivo(ii.vBc) && !Positivo(ii.vDespAdu) && !Positivo(ii.vII) && !Positivo(ii.vIOF) && !importacao) return;
  TGerador& g = e.g;
  g.wGrupo("II", "P01");
  g.wCampo(tcDe2, "P02", "vBC", 1, 15, 1, ii.vBc, "Valor da BC do ICMS");
  g.wCampo(tcDe2, "P03", "vDespAdu", 1, 15, 1, ii.vDespAdu, "Valor das despesas aduaneiras");
  g.wCampo(tcDe2, "P04", "vII", 1, 15, 1, ii.vII, "Valor do Imposto de Importação");
  g.wCampo(tcDe2, "P05", "vIOF", 1, 15, 1, ii.vIOF, "Valor do Imposto sobre operações Financeiras");
  g.wGrupo("/II");
}

void GerarPIS(Contexto& e, const TPIS& pis) {
  // The CST goes over as text because the choice of variant is made on the printed code, not on
  // the enum.
  GerarContribuicao(e, kPIS, {CstPisToStr(pis.CST), pis.vBC, pis.pPIS, pis.vPIS, pis.qBCProd, pis.vAliqProd});
}

void GerarCOFINS(Contexto& e, const TCOFINS& cofins) {
  GerarContribuicao(e, kCOFINS,
                    {CstCofinsToStr(cofins.CST), cofins.vBC, cofins.pCOFINS, cofins.vCOFINS, cofins.qBCProd,
                     cofins.vAliqProd});
}

void GerarPISST(Contexto& e, const TPISST& st) {
  // The model spells these members vBc and pPis; in GerarCOFINSST the same positions are vBC and
  // pCOFINS.
  GerarSubstituicao(e, kPISST, st.vBc, st.pPis, st.qBCProd, st.vAliqProd, st.vPIS);
}

void GerarCOFINSST(Contexto& e, const TCOFINSST& st) {
  GerarSubstituicao(e, kCOFINSST, st.vBC, st.pCOFINS, st.qBCProd, st.vAliqProd, st.vCOFINS);
}

void GerarISSQN(Contexto& e, const TISSQN& iss) {
  // A municipality or a list code is enough without any amount, so a service item with zero tax
  // still gets its group.
  if (!Positivo(iss.vBC) && !Positivo(iss.vAliq) && !Positivo(iss.vISSQN) && iss.cMunFG <= 0 &&
      iss.cListServ.empty()) {
    return;
  }
  TGerador& g = e.g;
  g.wGrupo("ISSQN", "U01");
  g.wCampo(tcDe2, "U02", "vBC", 1, 15, 1, iss.vBC, "Valor da Base de Cálculo do ISSQN");
  e.Taxa("U03", "vAliq", 1, iss.vAliq, "Alíquota");
  g.wCampo(tcDe2, "U04", "vISSQN", 1, 15, 1, iss.vISSQN, "Valor do Imposto sobre Serviço de Qualquer Natureza");
  g.wCampo(tcInt, "U05", "cMunFG", 7, 7, 1, iss.cMunFG, "Código do Município FG");
  // The check follows the field, so an unknown code is both written and alerted. It runs for 0
  // too, which happens when another field opened the group.
  if (!ValidarCodigoMunicipio(iss.cMunFG)) g.wAlerta("U05", "cMunFG", "Código do Município FG", kConteudoInvalido);

  // From 3.10 the code carries its dot ("14.01"); the check takes the
  // digits around it.
  std::string codigo = iss.cListServ;
  // The third character is taken to be the dot and skipped: "14.01" becomes "14" plus "01", so
  // "1401". The size test is needed because substr throws when its start lies beyond the end, as
  // it would for a code of one or two characters.
  if (e.Desde(3.1)) {
    g.wCampo(tcStr, "U06", "cListServ", 5, 5, 1, iss.cListServ, "Lista Prestação de Serviços");
    codigo = iss.cListServ.substr(0, 2) + (iss.cListServ.size() > 3 ? iss.cListServ.substr(3, 2) : std::string());
  } else {
    g.wCampo(tcStr, "U06", "cListServ", 3, 4, 1, iss.cListServ, "Lista Prestação de Serviços");
  }
  if (e.opcoes.ValidarListaServicos() && !iss.cListServ.empty()) {
    char* fim = nullptr;
    // Base 10 is given explicitly so that a leading zero does not mean octal: "0107" is read as
    // 107.
    const long numero = std::strtol(codigo.c_str(), &fim, 10);
    // The number counts only if strtol consumed the whole text. "14a1" stops at the letter, so 0
    // is passed to the check in its place.
    const int valor = (fim != nullptr && *fim == '\0' && !codigo.empty()) ? static_cast<int>(numero) : 0;
    if (!CodigoListaServicoValido(valor)) {
      g.wAlerta("U06", "cListServ", "Lista Prestação de Serviços", kConteudoInvalido);
    }
  }
  // Applies from 2.00 up to but not including 3.00. Its id U07 returns for vDeducao from 3.10 on,
  // and since the two ranges do not overlap, a note never carries both.
  if (e.Desde(2.0) && !e.Desde(3.0)) {
    g.wCampo(tcStr, "U07", "cSitTrib", 1, 1, 1, ISSQNcSitTribToStr(iss.cSitTrib), "Código de Tributação do ISSQN");
  }
  if (e.Desde(3.1)) {
    g.wCampo(tcDe2, "U07", "vDeducao", 1, 15, 0, iss.vDeducao, "Valor da Dedução");
    g.wCampo(tcDe2, "U08", "vOutro", 1, 15, 0, iss.vOutro, "Valor Outras Deduções");
    g.wCampo(tcDe2, "U09", "vDescIncond", 1, 15, 0, iss.vDescIncond, "Valor Desconto Incondicionado");
    g.wCampo(tcDe2, "U10", "vDescCond", 1, 15, 0, iss.vDescCond, "Valor Desconto Condicionado");
    g.wCampo(tcDe2, "U12", "vISSRet", 1, 15, 0, iss.vISSRet, "Valor Retenção ISS");
    g.wCampo(tcStr, "U13", "indISS", 1, 1, 1, indISSToStr(iss.indISS), "Indicador da Exigibilidade do ISS");
    g.wCampo(tcStr, "U14", "cServico", 1, 20, 0, iss.cServico, "Código do Serviço");
    g.wCampo(tcInt, "U15", "cMun", 1, 7, 0, iss.cMun, "Código do Município");
    g.wCampo(tcInt, "U16", "cPais", 1, 4, 0, iss.cPais, "Código do País");
    g.wCampo(tcStr, "U17", "nProcesso", 1, 30, 0, iss.nProcesso, "Número do Processo");
    g.wCampo(tcStr, "U18", "indIncentivo", 1, 1, 1, indIncentivoToStr(iss.indIncentivo),
             "Indicador de Incentivo Fiscal");
  }
  g.wGrupo("/ISSQN");
}

// Writes without testing the amounts, so the caller has to decide whether the item is a return.
// Both values come from the item itself, not from its Imposto record.
void GerarImpostoDevol(Contexto& e, const TDetCollectionItem& item) {
  TGerador& g = e.g;
  g.wGrupo("impostoDevol", "U50");
  g.wCampo(tcDe2, "U51", "pDevol", 1, 5, 1, item.pDevol, "Percentual da Mercadoria Devolvida");
  // Shares its tag name with the group of GerarIPI but is separate from it: id U60, inside
  // impostoDevol, with the returned amount as its only field.
  g.wGrupo("IPI", "U60");
  g.wCampo(tcDe2, "U61", "vIPIDevol", 1, 15, 1, item.vIPIDevol, "Valor do IPI Devolvido");
  g.wGrupo("/IPI");
  g.wGrupo("/impostoDevol");
}

void GerarICMSUFDest(Contexto& e, const TICMSUFDest& uf) {
  TGerador& g = e.g;
  g.wGrupo("ICMSUFDest", "NA01");
  g.wCampo(tcDe2, "NA03", "vBCUFDest", 1, 15, 1, uf.vBCUFDest, "Valor da BC do ICMS na UF do destinatário");
  // The separate base for the poverty fund exists from layout 4.00; earlier layouts go straight
  // from vBCUFDest to the rates.
  if (e.Desde(4.0)) {
    g.wCampo(tcDe2, "NA04", "vBCFCPUFDest", 1, 15, 1, uf.vBCFCPUFDest, "Valor da BC do ICMS na UF do destinatário");
  }
  e.Taxa("NA05", "pFCPUFDest", 1, uf.pFCPUFDest, "Alíquota do ICMS realtivo ao Fundo de Combate à Pobreza");
  e.Taxa("NA07", "pICMSUFDest", 1, uf.pICMSUFDest, "Alíquota interna da UF do destinatário");
  // The only percentage here that does not pass through Taxa, so a change to how Taxa formats
  // rates will not reach it.
  g.wCampo(tcDe2, "NA09", "pICMSInter", 1, 5, 1, uf.pICMSInter, "Alíquota interestadual das UF envolvidas");
  e.Taxa("NA11", "pICMSInterPart", 1, uf.pICMSInterPart, "Percentual provisório de partilha entre os Estados");
  g.wCampo(tcDe2, "NA13", "vFCPUFDest", 1, 15, 1, uf.vFCPUFDest, "Valor do ICMS realtivo ao Fundo de Combate à Pobreza");
  g.wCampo(tcDe2, "NA15", "vICMSUFDest", 1, 15, 1, uf.vICMSUFDest, "Valor do ICMS de partilha para a UF do destinatário");
  g.wCampo(tcDe2, "NA17", "vICMSUFRemet", 1, 15, 1, uf.vICMSUFRemet,
           "Valor do ICMS de partilha para a UF do remetente");
  g.wGrupo("/ICMSUFDest");
}

}  // namespace kvt::nfe::escrita

// PIS and COFINS of an item, and their substitution groups PISST and
// COFINSST. Both contributions share their rules, so one writer serves
// both, driven by a table of their ids and tags.

#include <cstdlib>

#include "nfe/writer/escrita.h"

namespace kvt::nfe::escrita {
namespace {

using core::Currency;

// A negative amount counts as a value here, whereas Positivo would refuse it. GerarContribuicao
// therefore keeps a group whose only amount is below zero.
bool NaoZero(Currency v) { return v != Currency(); }

// PIS and COFINS share their rules; the CST ordinals of both follow the
// same codes, so one description of the CSTs serves both.
enum class FormaPIS { Aliquota, Quantidade, NaoTributado, Outras };

FormaPIS FormaPorCodigo(std::string_view codigo) {
  // The code is read as a number, so "01" gives 1 and "49" gives 49. An empty or non-numeric code
  // gives 0 and ends in Outras. The copy is needed because atoi wants a terminated string, which a
  // view does not promise.
  const int n = std::atoi(std::string(codigo).c_str());
  if (n == 1 || n == 2) return FormaPIS::Aliquota;
  if (n == 3) return FormaPIS::Quantidade;
  if (n >= 4 && n <= 9) return FormaPIS::NaoTributado;
  return FormaPIS::Outras;
}

// CSTs whose group is written even with every amount zero.
bool EscritoSemValores(std::string_view codigo) {
  // These are the codes of NaoTributado plus 49 and 99. With every amount zero in model 65, "07"
  // and "49" are still written, while "01" and "50" are dropped.
  const int n = std::atoi(std::string(codigo).c_str());
  return (n >= 4 && n <= 9) || n == 49 || n == 99;
}

// The fields of one PIS or COFINS group.
struct CamposContribuicao {
  // The four sufixo fields hold the ids of the inner groups, such as "Q02", and not the endings of
  // their names. GerarContribuicao adds "Aliq", "Qtde", "NT" and "Outr" to grupo itself.
  std::string_view grupo, idGrupo, sufixoAliq, sufixoQtde, sufixoNT, sufixoOutr;
  std::string_view idCST, idvBC, idAliq, tagAliq, descAliq, idqBC, idvAliq, idValor, tagValor, descValor;
  std::string_view descOutr, mensagemMista;
};

// The table is filled by position and every member is a string_view, so a swapped pair still
// compiles. The ids do not follow the order of writing: for PIS the amount is Q09 and the quantity
// pair Q10 and Q11.
constexpr CamposContribuicao kPIS{"PIS", "Q01", "Q02", "Q03", "Q04", "Q05", "Q06", "Q07", "Q08", "pPIS",
                                  "Alíquota do PIS (em percentual)", "Q10", "Q11", "Q09", "vPIS", "Valor do PIS",
                                  "Grupo PIS outras operações",
                                  "As TAG <vBC> e <pPIS> não podem ser informadas em conjunto com as TAG <qBCProd> "
                                  "e <vAliqProd>"};
// Same positions as kPIS, but here the quantity pair is S09 and S10 and the amount S11.
constexpr CamposContribuicao kCOFINS{"COFINS", "S01", "S02", "S03", "S04", "S05", "S06", "S07", "S08", "pCOFINS",
                                     "Alíquota da COFINS (em percentual)", "S09", "S10", "S11", "vCOFINS",
                                     "Valor do COFINS", "Grupo PIS outras operações",
                                     "As TAG <vBC> e <pCOFINS> não podem ser informadas em conjunto com as TAG "
                                     "<qBCProd> e <vAliqProd>"};

// Common form of TPIS and TCOFINS, which name their rate and amount differently. The five amounts
// share one type and are filled by position, so their order here must match the lists in GerarPIS
// and GerarCOFINS.
struct ValoresContribuicao {
  std::string cst;
  Currency vBC, aliquota, valor, qBCProd, vAliqProd;
};

void GerarContribuicao(Contexto& e, const CamposContribuicao& c, const ValoresContribuicao& v) {
  const bool algumValor = NaoZero(v.vBC) || NaoZero(v.aliquota) || NaoZero(v.valor) || NaoZero(v.qBCProd) ||
                          NaoZero(v.vAliqProd);
  // Model 55 writes the group in every case. Other models leave it out when all five amounts are
  // zero, unless the CST is one that EscritoSemValores names.
  if (e.nfe.Ide.modelo != 55 && !algumValor && !EscritoSemValores(v.cst)) return;
  TGerador& g = e.g;
  // These lambdas write nothing until they are called. The switch below calls them in the order of
  // each form, so field order is changed there and not here.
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
      cst();
      vBC();
      aliq();
      valor();
      g.wGrupo("/" + grupo + "Aliq");
      break;
    case FormaPIS::Quantidade:
      g.wGrupo(grupo + "Qtde", c.sufixoQtde);
      cst();
      qBC();
      vAliq();
      valor();
      g.wGrupo("/" + grupo + "Qtde");
      break;
    case FormaPIS::NaoTributado:
      g.wGrupo(grupo + "NT", c.sufixoNT);
      cst();
      g.wGrupo("/" + grupo + "NT");
      break;
    case FormaPIS::Outras: {
      // One positive part is enough to choose the quantity form: qBCProd 10 with vAliqProd 0 sums
      // to 10. If the percentage pair is positive as well, the alert is raised and only the
      // quantity fields go out. With neither pair positive, vBC and the rate are written as they
      // stand.
      const bool porQuantidade = Positivo(v.qBCProd + v.vAliqProd);
      if (Positivo(v.vBC + v.aliquota) && porQuantidade) {
        g.wAlerta(c.sufixoOutr, grupo + "Outr", c.descOutr, c.mensagemMista);
      }
      g.wGrupo(grupo + "Outr", c.sufixoOutr);
      cst();
      if (porQuantidade) {
        qBC();
        vAliq();
      } else {
        vBC();
        aliq();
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
  // As in CamposContribuicao, the views are filled by position, and they refer to string literals
  // that live as long as the program.
  std::string_view grupo, id, idvBC, idAliq, tagAliq, descAliq, idqBC, idvAliq, idValor, tagValor, descValor;
  std::string_view descGrupo, mensagemMista;
  std::string_view idIndSoma, tagIndSoma;
};

// Takes its mixed-form message from kPIS, which therefore has to be defined above it.
constexpr CamposST kPISST{"PISST", "R01", "R02", "R03", "pPIS", "Alíquota do PIS (em percentual)", "R04", "R05",
                          "R06", "vPIS", "Valor do PIS", "Grupo PIS outras operações", kPIS.mensagemMista,
                          "R07", "indSomaPISST"};
constexpr CamposST kCOFINSST{"COFINSST", "T01", "T02", "T03", "pCOFINS", "Alíquota da COFINS (em percentual)",
                             "T04", "T05", "T06", "vCOFINS", "Valor do COFINS",
                             "Grupo de COFINS Substituição Tributária", kCOFINS.mensagemMista, "T07",
                             "indSomaCOFINSST"};

// The amount closes each form, with whether it adds to the note's total.
void FecharSubstituicao(Contexto& e, const CamposST& c, Currency valor, const std::string& indSoma) {
  TGerador& g = e.g;
  g.wCampo(tcDe2, c.idValor, c.tagValor, 1, 15, 1, valor, c.descValor);
  // The total indicator is written only from 4.0 and stays optional there; in older layouts the
  // value passed in is ignored.
  if (e.Desde(4.0)) {
    g.wCampo(tcStr, c.idIndSoma, c.tagIndSoma, 1, 1, 0, indSoma, "Indica se o valor compõe o total da NF-e");
  }
  // Closes a group that this function did not open. GerarSubstituicao must open c.grupo before
  // each call.
  g.wGrupo("/" + std::string(c.grupo));
}

void GerarSubstituicao(Contexto& e, const CamposST& c, Currency vBC, Currency aliquota, Currency qBCProd,
                       Currency vAliqProd, Currency valor, const std::string& indSoma) {
  // Only positive amounts count here, unlike the NaoZero test for the ordinary contribution. A
  // group with nothing but zeros is left out for any model.
  if (!Positivo(vBC) && !Positivo(aliquota) && !Positivo(qBCProd) && !Positivo(vAliqProd) && !Positivo(valor)) {
    return;
  }
  TGerador& g = e.g;
  const bool porPercentual = Positivo(vBC + aliquota);
  const bool porQuantidade = Positivo(qBCProd + vAliqProd);
  if (porPercentual && porQuantidade) g.wAlerta(c.id, c.grupo, c.descGrupo, c.mensagemMista);
  // With non-negative input this is reached only when valor alone is positive, for example vPIS
  // 5.00 with base, rate and quantities all 0.
  if (!porPercentual && !porQuantidade) {
    // An amount without its base goes nowhere in the layout: say so
    // rather than drop it silently.
    g.wAlerta(c.idValor, c.tagValor, c.descValor, std::string(kConteudoInvalido) + " [" + std::string(c.grupo) + "]");
    return;
  }
  // The two forms are tested independently and not as alternatives. Mixed input, already alerted
  // above, writes the group twice, each time closed with the same valor.
  if (porPercentual) {
    g.wGrupo(c.grupo, c.id);
    g.wCampo(tcDe2, c.idvBC, "vBC", 1, 15, 1, vBC, "Valor da BC do ICMS");
    e.Taxa(c.idAliq, c.tagAliq, 1, aliquota, c.descAliq);
    FecharSubstituicao(e, c, valor, indSoma);
  }
  if (porQuantidade) {
    g.wGrupo(c.grupo, c.id);
    g.wCampo(tcDe4, c.idqBC, "qBCProd", 1, 16, 1, qBCProd, "BC da CIDE");
    g.wCampo(tcDe4, c.idvAliq, "vAliqProd", 1, 15, 1, vAliqProd, "Valor da alíquota (em reais)");
    FecharSubstituicao(e, c, valor, indSoma);
  }
}

}  // namespace

void GerarPIS(Contexto& e, const TPIS& pis) {
  // The order inside the braces is that of ValoresContribuicao: CST, base, rate, amount, then the
  // quantity pair.
  GerarContribuicao(e, kPIS, {CstPisToStr(pis.CST), pis.vBC, pis.pPIS, pis.vPIS, pis.qBCProd, pis.vAliqProd});
}

void GerarCOFINS(Contexto& e, const TCOFINS& cofins) {
  GerarContribuicao(e, kCOFINS,
                    {CstCofinsToStr(cofins.CST), cofins.vBC, cofins.pCOFINS, cofins.vCOFINS, cofins.qBCProd,
                     cofins.vAliqProd});
}

void GerarPISST(Contexto& e, const TPISST& st) {
  // The amount comes after the quantity pair here, unlike in GerarPIS. All five are amounts of one
  // type, so a swap would not be caught by the compiler.
  GerarSubstituicao(e, kPISST, st.vBc, st.pPis, st.qBCProd, st.vAliqProd, st.vPIS, st.indSomaPISST);
}

void GerarCOFINSST(Contexto& e, const TCOFINSST& st) {
  GerarSubstituicao(e, kCOFINSST, st.vBC, st.pCOFINS, st.qBCProd, st.vAliqProd, st.vCOFINS, st.indSomaCOFINSST);
}

}  // namespace kvt::nfe::escrita

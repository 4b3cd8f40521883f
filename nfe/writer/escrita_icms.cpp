// The ICMS group of an item. Which inner group is written, and with
// which fields, depends on the emitter's regime and the item's CST or
// CSOSN; the fields and the blocks several groups share are tables, and
// each inner group is the short list of blocks it is made of.

#include <array>

#include "nfe/writer/escrita.h"

namespace kvt::nfe::escrita {
namespace {

using core::Currency;

// Chooses the format in Grupo::Escrever: an amount has two decimals, a rate follows the layout, a
// quantity has four decimals in every layout.
enum class Tipo { Valor, Taxa, Quantidade };

// The amount fields of ICMS, one row per tag.
struct Campo {
  std::string_view tag;
  std::string_view id;
  Tipo tipo;
  // A pointer to member, so that one constant row can read its amount from whichever item is being
  // written.
  Currency TICMS::*valor;
  std::string_view descricao;
};

// The name is used twice, as the XML tag and as the member of TICMS, so the member must be spelled
// exactly like the tag. KVT_CAMPO(vBC, "N15", Valor, ...) becomes a constant vBC holding "vBC",
// "N15", Tipo::Valor and &TICMS::vBC. The order of the rows has no effect on the document; the
// order of the calls in the inner groups has.
#define KVT_CAMPO(nome, id, tipo, descricao) \
  inline constexpr Campo nome { #nome, id, Tipo::tipo, &TICMS::nome, descricao }
KVT_CAMPO(pRedBC, "N14", Taxa, "Percentual da Redução de BC");
KVT_CAMPO(vBC, "N15", Valor, "Valor da BC do ICMS");
KVT_CAMPO(pICMS, "N16", Taxa, "Alíquota do imposto");
KVT_CAMPO(vICMSOp, "N16a", Valor, "Valor do ICMS");
KVT_CAMPO(pDif, "N16b", Taxa, "Alíquota do imposto");
KVT_CAMPO(vICMSDif, "N16c", Valor, "Valor do ICMS");
KVT_CAMPO(vICMS, "N17", Valor, "Valor do ICMS");
KVT_CAMPO(vBCFCP, "N17a", Valor, "Valor da Base de Cálculo do FCP");
KVT_CAMPO(pFCP, "N17b", Taxa, "Percentual do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
KVT_CAMPO(vFCP, "N17c", Valor, "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
KVT_CAMPO(pMVAST, "N19", Taxa, "Percentual da margem de valor Adicionado do ICMS ST");
KVT_CAMPO(pRedBCST, "N20", Taxa, "Percentual da Redução de BC do ICMS ST");
KVT_CAMPO(vBCST, "N21", Valor, "Valor da BC do ICMS ST");
KVT_CAMPO(pICMSST, "N22", Taxa, "Alíquota do imposto do ICMS ST");
KVT_CAMPO(vICMSST, "N23", Valor, "Valor do ICMS Substituição Tributaria");
KVT_CAMPO(vBCFCPST, "N23a", Valor, "Valor da Base de Cálculo do FCP por Substituição Tributária");
KVT_CAMPO(pFCPST, "N23b", Taxa, "Percentual do FCP retido por Substituição Tributária");
KVT_CAMPO(vFCPST, "N23d", Valor, "Valor do FCP retido por Substituição Tributária");
KVT_CAMPO(pBCOp, "N25", Taxa, "Percentual da BC operação própria");
KVT_CAMPO(vBCSTRet, "N26", Valor, "Valor da BC do ICMS ST Retido");
KVT_CAMPO(pST, "N26.1", Taxa, "Alíquota suportada pelo Consumidor Final");
KVT_CAMPO(vICMSSTRet, "N27", Valor, "Valor do ICMS Substituição Tributaria Retido");
KVT_CAMPO(vBCFCPSTRet, "N27a", Valor, "Valor da Base de Cálculo do FCP por Substituição Tributária");
KVT_CAMPO(pFCPSTRet, "N27b", Taxa, "Percentual do FCP retido anteriormente por Substituição Tributária");
KVT_CAMPO(vFCPSTRet, "N27d", Valor, "Valor do FCP retido por Substituição Tributária");
// N27a is the usual id; for CST 40, 41 and 50 BlocoDesoneracao replaces it with N13a.
KVT_CAMPO(vICMSDeson, "N27a", Valor, "Valor do ICMS Desoneração");
KVT_CAMPO(pCredSN, "N29", Taxa, "Alíquota aplicável de cálculo do crédito (Simples Nacional).");
KVT_CAMPO(vCredICMSSN, "N30", Valor,
          "Valor crédito do ICMS que pode ser aproveitado nos termos do art. 23 da LC 123 (Simples Nacional)");
KVT_CAMPO(vBCSTDest, "N31", Valor, "BC do ICMS ST da UF de destino");
KVT_CAMPO(vICMSSTDest, "N32", Valor, "BC do ICMS ST da UF de destino");
KVT_CAMPO(pRedBCEfet, "N34", Taxa, "Percentual de redução da base de cálculo efetiva");
KVT_CAMPO(vBCEfet, "N35", Valor, "Valor da base de cálculo efetiva");
KVT_CAMPO(pICMSEfet, "N36", Taxa, "Alíquota do ICMS efetiva");
KVT_CAMPO(vICMSEfet, "N37", Valor, "Valor do ICMS efetivo");
KVT_CAMPO(vICMSSTDeson, "N33a", Valor, "Valor do ICMS-ST desonerado");
KVT_CAMPO(pFCPDif, "N17d", Taxa, "Percentual do diferimento do ICMS relativo ao FCP");
KVT_CAMPO(vFCPDif, "N17e", Valor, "Valor do ICMS relativo ao FCP diferido");
KVT_CAMPO(vFCPEfet, "N17f", Valor, "Valor efetivo do ICMS relativo ao FCP");
KVT_CAMPO(vICMSSubstituto, "N26b", Valor, "Valor do ICMS próprio do Substituto");
KVT_CAMPO(qBCMono, "N37a", Quantidade, "Quantidade tributada");
KVT_CAMPO(adRemICMS, "N37b", Taxa, "Alíquota ad rem do imposto");
KVT_CAMPO(vICMSMono, "N37c", Valor, "Valor do ICMS próprio");
KVT_CAMPO(qBCMonoReten, "N37d", Quantidade, "Quantidade tributada sujeita a retenção");
KVT_CAMPO(adRemICMSReten, "N37e", Taxa, "Alíquota ad rem do imposto com retenção");
KVT_CAMPO(vICMSMonoReten, "N37f", Valor, "Valor do ICMS com retenção");
KVT_CAMPO(vICMSMonoOp, "N37i", Valor, "Valor do ICMS da operação");
KVT_CAMPO(vICMSMonoDif, "N37j", Valor, "Valor do ICMS diferido");
KVT_CAMPO(qBCMonoDif, "N37k", Quantidade, "Quantidade tributada diferida");
KVT_CAMPO(adRemICMSDif, "N37l", Taxa, "Alíquota ad rem do imposto diferido");
KVT_CAMPO(qBCMonoRet, "N37m", Quantidade, "Quantidade tributada retida anteriormente");
KVT_CAMPO(adRemICMSRet, "N37n", Taxa, "Alíquota ad rem do imposto retido anteriormente");
KVT_CAMPO(vICMSMonoRet, "N37o", Valor, "Valor do ICMS retido anteriormente");
#undef KVT_CAMPO

// Writes the fields of one inner group.
class Grupo {
 public:
  // Keeps references to the context and to the item's ICMS, so it must not outlive the call that
  // builds it.
  Grupo(Contexto& e, const TICMS& icms) : e_(e), icms_(icms) {}

  Currency Valor(const Campo& c) const { return icms_.*c.valor; }
  // Strictly above zero: zero and negative amounts count as absent when a block decides whether to
  // appear.
  bool Positivo(const Campo& c) const { return Valor(c) > Currency(); }
  template <typename... C>
  bool AlgumPositivo(const C&... campos) const { return (Positivo(campos) || ...); }
  const TICMS& icms() const { return icms_; }
  // Constant, yet the callers can still write through it: g is a reference member, and constness
  // does not reach the generator behind it.
  const Contexto& contexto() const { return e_; }

  // An empty id or description keeps the one of the row. The overrides serve a field that stands
  // under another id in some group, as vICMSDeson does under N13a.
  void Escrever(const Campo& c, int ocorrencias = 1, std::string_view id = {}, std::string_view descricao = {}) {
    const std::string_view i = id.empty() ? c.id : id;
    const std::string_view d = descricao.empty() ? c.descricao : descricao;
    if (c.tipo == Tipo::Taxa) {
      e_.Taxa(i, c.tag, ocorrencias, Valor(c), d);
    } else if (c.tipo == Tipo::Quantidade) {
      e_.g.wCampo(tcDe4, i, c.tag, 1, 15, ocorrencias, Valor(c), d);
    } else {
      e_.g.wCampo(tcDe2, i, c.tag, 1, 15, ocorrencias, Valor(c), d);
    }
  }
  // The comma fold runs from left to right, so the arguments must be listed in the order the
  // elements take in the XML. The type of the first argument selects the overload:
  // Escrever(pRedBC, 0) writes one optional field, Escrever(0, vBC, pICMS) a run of them.
  template <typename... C>
  void Escrever(int ocorrencias, const C&... campos) { (Escrever(campos, ocorrencias), ...); }

  void Codigo(std::string_view id, std::string_view tag, int max, int ocorrencias, const std::string& codigo,
              std::string_view descricao) {
    e_.g.wCampo(tcStr, id, tag, 1, max, ocorrencias, codigo, descricao);
  }
  void modBC(int ocorrencias = 1) {
    Codigo("N13", "modBC", 1, ocorrencias, DeterminacaoBaseIcmsToStr(icms_.modBC),
           "Modalidade de determinação da BC do ICMS");
  }
  // The caller sets the length: two positions beside vICMSDeson, one in the older form of ICMS40.
  void motDesICMS(std::string_view id, int max, int ocorrencias = 1) {
    Codigo(id, "motDesICMS", max, ocorrencias, MotivoDesoneracaoICMSToStr(icms_.motDesICMS),
           "Motivo da desoneração do ICMS");
  }

  // The blocks several groups share.
  void BlocoFCP(int ocorrencias = 1) {
    // One positive amount brings in all three fields. With pFCP 2.00 and the other two zero, the
    // base and the value are still passed, as required fields unless the caller asks for 0
    // occurrences.
    if (!e_.Desde(4.0) || !AlgumPositivo(vBCFCP, pFCP, vFCP)) return;
    // The shared-operation group has no own FCP in the layout.
    if (icms_.CST == cstPart10 || icms_.CST == cstPart90) {
      e_.g.wAlerta(vBCFCP.id, vBCFCP.tag, vBCFCP.descricao, kConteudoInvalido);
    }
    Escrever(ocorrencias, vBCFCP, pFCP, vFCP);
  }
  void BlocoFCPST(int ocorrencias = 1) {
    if (e_.Desde(4.0) && AlgumPositivo(vBCFCPST, pFCPST, vFCPST)) Escrever(ocorrencias, vBCFCPST, pFCPST, vFCPST);
  }
  // Has no condition of its own: the modality, base, rate and value are required as soon as it is
  // called. Groups where ST is optional, CST 90 and CSOSN 900, must test the amounts first.
  void BlocoST() {
    Codigo("N18", "modBCST", 1, 1, DeterminacaoBaseIcmsSTToStr(icms_.modBCST),
           "Modalidade de determinação da BC do ICMS ST");
    Escrever(pMVAST, 0);
    Escrever(pRedBCST, 0);
    Escrever(1, vBCST, pICMSST, vICMSST);
  }
  void BlocoDesoneracao(std::string_view idValor = "N27a", std::string_view idMotivo = "N28") {
    // The value decides; a reason without a value is not written.
    if (!Positivo(vICMSDeson)) return;
    Escrever(vICMSDeson, 1, idValor);
    motDesICMS(idMotivo, 2);
    if (e_.Desde(4.0)) {
      Codigo("N28b", "indDeduzDeson", 1, 0, icms_.indDeduzDeson, "Indica se o valor do ICMS desonerado é deduzido");
    }
  }
  void BlocoDesoneracaoST() {
    // As in BlocoDesoneracao, a reason alone is not enough, but here the whole pair starts with
    // layout 4.00.
    if (!e_.Desde(4.0) || !Positivo(vICMSSTDeson)) return;
    Escrever(vICMSSTDeson);
    Codigo("N33b", "motDesICMSST", 2, 1, MotivoDesoneracaoICMSToStr(icms_.motDesICMSST),
           "Motivo da desoneração do ICMS-ST");
  }
  // The fields of 4.00 stand between the two older ones, which is why the base and the value are
  // written apart. When both of these are zero, pST and vICMSSubstituto are left out too, even if
  // filled.
  void BlocoRetido() {
    if (!AlgumPositivo(vBCSTRet, vICMSSTRet)) return;
    Escrever(vBCSTRet);
    if (e_.Desde(4.0)) {
      Escrever(pST);
      Escrever(vICMSSubstituto, 0);
    }
    Escrever(vICMSSTRet);
  }
  void BlocoFCPSTRetido() {
    if (e_.Desde(4.0) && AlgumPositivo(vBCFCPSTRet, pFCPSTRet, vFCPSTRet)) {
      Escrever(1, vBCFCPSTRet, pFCPSTRet, vFCPSTRet);
    }
  }
  void BlocoEfetivo() {
    // A positive amount in one of the four makes all of them required, including a reduction of
    // zero.
    if (e_.Desde(4.0) && AlgumPositivo(pRedBCEfet, vBCEfet, pICMSEfet, vICMSEfet)) {
      Escrever(1, pRedBCEfet, vBCEfet, pICMSEfet, vICMSEfet);
    }
  }
  bool OperacaoPropria(TnfeCSTIcms membroPartilha) const {
    // Three signs, each sufficient: a state in UFST, a pBCOp other than zero, or the CST itself. A
    // cst10 item with UFST "SP" therefore counts, and Cst10 then offers it pRedBC as well.
    return !icms_.UFST.empty() || icms_.pBCOp != Currency() || icms_.CST == membroPartilha;
  }
  void BlocoOperacaoPropria(TnfeCSTIcms membroPartilha) {
    if (!OperacaoPropria(membroPartilha)) return;
    // Only the shared-operation group has these fields; in ICMS10 or
    // ICMS90 the document would be refused.
    if (icms_.CST != membroPartilha) {
      // The alert does not stop the writing: both fields follow whatever the CST.
      e_.g.wAlerta("N24", "UFST", "UF para qual é devido o ICMS ST", kConteudoInvalido);
    }
    Escrever(pBCOp);
    e_.g.wCampo(tcStr, "N24", "UFST", 2, 2, 1, icms_.UFST, "UF para qual é devido o ICMS ST");
  }
  void ProprioCompleto() {
    modBC();
    Escrever(1, vBC, pICMS, vICMS);
  }
  // Puts the reduction before the base, the order of CST 20 and 70. CST 10, 90 and CSOSN 900 have
  // it after the base and so spell out their fields instead of calling this.
  void ProprioComReducao() {
    modBC();
    Escrever(1, pRedBC, vBC, pICMS, vICMS);
  }

 private:
  Contexto& e_;
  const TICMS& icms_;
};

// ---- Inner groups by CST ----------------------------------------------------

void Cst00(Grupo& g) {
  g.ProprioCompleto();
  // This group has the FCP rate and value but no base, so BlocoFCP cannot serve; a positive vBCFCP
  // alone writes nothing.
  if (g.contexto().Desde(4.0) && g.AlgumPositivo(pFCP, vFCP)) g.Escrever(1, pFCP, vFCP);
}

// Serves cst10 and cstPart10, which open different groups but share the order of the fields.
void Cst10(Grupo& g) {
  g.modBC();
  g.Escrever(vBC);
  if (g.OperacaoPropria(cstPart10)) g.Escrever(pRedBC, 0);
  g.Escrever(1, pICMS, vICMS);
  g.BlocoFCP();
  g.BlocoST();
  g.BlocoFCPST();
  // Kept from cstPart10, whose group takes the UFST and pBCOp fields at this point instead.
  if (g.icms().CST == cst10) g.BlocoDesoneracaoST();
  g.BlocoOperacaoPropria(cstPart10);
}

void Cst20(Grupo& g) {
  g.ProprioComReducao();
  g.BlocoFCP();
  if (g.contexto().Desde(3.1)) g.BlocoDesoneracao();
}

// No own ICMS here, just the ST part and the relief.
void Cst30(Grupo& g) {
  g.BlocoST();
  g.BlocoFCPST();
  if (g.contexto().Desde(3.1)) g.BlocoDesoneracao();
}

// Shared by CST 40, 41 and 50. From 3.10 the relief has a value field of its own; earlier layouts
// put the amount in vICMS, with a reason of one position beside it. An item without an amount
// keeps just its origin and CST.
void Cst40(Grupo& g) {
  if (g.contexto().Desde(3.1)) {
    g.BlocoDesoneracao("N13a", "N13b");
    return;
  }
  g.Escrever(vICMS, 0);
  if (g.Positivo(vICMS)) g.motDesICMS("N28", 1, 0);
}

void Cst51(Grupo& g) {
  // Every field of the deferral group is optional; the modality of the
  // base (whose first code is "0") only means something beside an amount.
  if (g.AlgumPositivo(pRedBC, vBC, pICMS, vICMSOp, pDif, vICMSDif, vICMS)) g.modBC(0);
  g.Escrever(pRedBC, 0);
  if (g.contexto().Desde(4.0)) {
    g.Codigo("N14a", "cBenefRBC", 10, 0, g.icms().cBenefRBC, "Código de Benefício Fiscal na UF aplicado ao item");
  }
  g.Escrever(0, vBC, pICMS, vICMSOp, pDif, vICMSDif);
  // With a rate or a deferral percentage the final value must be stated even when it is zero:
  // pICMS 18 with pDif 100 defers everything, and vICMS is still required. With both at zero the
  // field is optional.
  const bool comAliquota = g.Valor(pICMS) != Currency() || g.Valor(pDif) != Currency();
  g.Escrever(vICMS, comAliquota ? 1 : 0);
  g.BlocoFCP();
  // The deferred share of FCP; the first two go together.
  if (g.contexto().Desde(4.0) && g.AlgumPositivo(pFCPDif, vFCPDif, vFCPEfet)) {
    g.Escrever(1, pFCPDif, vFCPDif);
    g.Escrever(vFCPEfet, 0);
  }
}

void Cst60(Grupo& g) {
  // An unset version counts as 2.00, so this branch is for a layout explicitly older than that.
  if (!g.contexto().Desde(2.0)) {
    g.Escrever(1, vBCST, vICMSST);
    return;
  }
  // The three blocks decide for themselves, so an item with no retained or effective amounts ends
  // up with origin and CST alone.
  g.BlocoRetido();
  g.BlocoFCPSTRetido();
  g.BlocoEfetivo();
}

void Cst70(Grupo& g) {
  g.ProprioComReducao();
  g.BlocoFCP();
  g.BlocoST();
  g.BlocoFCPST();
  if (g.contexto().Desde(3.0)) g.BlocoDesoneracao();
  g.BlocoDesoneracaoST();
}

// Own ICMS and ST are each optional in this group, judged by base and value: a rate alone opens
// neither. Serves cst90 and cstPart90, and the relief blocks are kept to the first.
void Cst90(Grupo& g) {
  if (g.AlgumPositivo(vBC, vICMS)) {
    g.modBC();
    g.Escrever(vBC);
    g.Escrever(pRedBC, 0);
    g.Escrever(1, pICMS, vICMS);
  }
  // Once a positive amount opens the block, 0 occurrences leaves its zero fields optional, unlike
  // in the groups that require all three.
  g.BlocoFCP(0);
  if (g.AlgumPositivo(vBCST, vICMSST)) g.BlocoST();
  g.BlocoFCPST(0);
  if (g.icms().CST == cst90 && g.contexto().Desde(3.1)) g.BlocoDesoneracao();
  if (g.icms().CST == cst90) g.BlocoDesoneracaoST();
  g.BlocoOperacaoPropria(cstPart90);
}

void CstRepasse(Grupo& g) {
  // The empty id keeps N26 from the table; just the description is replaced.
  g.Escrever(vBCSTRet, 1, {}, "BC do ICMS ST retido");
  g.Escrever(vICMSSTRet);
  // Before 4.00 the transfer of CST 60 travels in ICMS60, which has no
  // place for the destination's values: alerted, never written there.
  if (SufixoGrupoICMS(g.icms().CST, g.contexto().versao) != "ST") {
    if (g.AlgumPositivo(vBCSTDest, vICMSSTDest)) {
      g.contexto().g.wAlerta(vBCSTDest.id, vBCSTDest.tag, vBCSTDest.descricao, kConteudoInvalido);
    }
    return;
  }
  g.Escrever(1, vBCSTDest, vICMSSTDest);
}

// The monophasic fuel groups, by quantity and ad rem rate.
void Cst02(Grupo& g) {
  // The quantity may be left out, the rate and the value may not. Cst15 starts with these same
  // fields.
  g.Escrever(qBCMono, 0);
  g.Escrever(1, adRemICMS, vICMSMono);
}

void Cst15(Grupo& g) {
  Cst02(g);
  g.Escrever(qBCMonoReten, 0);
  g.Escrever(1, adRemICMSReten, vICMSMonoReten);
  // The reduction of the rate and its reason go together; the percentage
  // has two decimals only.
  if (g.icms().pRedAdRem > Currency() || !g.icms().motRedAdRem.empty()) {
    g.contexto().g.wCampo(tcDe2, "N37g", "pRedAdRem", 1, 5, 1, g.icms().pRedAdRem,
                          "Percentual de redução do valor da alíquota ad rem");
    g.Codigo("N37h", "motRedAdRem", 1, 1, g.icms().motRedAdRem, "Motivo da redução do ad rem");
  }
}

void Cst53(Grupo& g) {
  // Every field is optional, so the list serves only to fix the order. pDif is the row CST 51 uses
  // too, and keeps its id N16b here.
  g.Escrever(0, qBCMono, adRemICMS, vICMSMonoOp, pDif, vICMSMonoDif, vICMSMono, qBCMonoDif, adRemICMSDif);
}

void Cst61(Grupo& g) {
  g.Escrever(qBCMonoRet, 0);
  g.Escrever(1, adRemICMSRet, vICMSMonoRet);
}

// For situations with nothing to add after the origin and the code, whether the layout has a group
// for them, as with CSOSN 102, or not, as with CST 80.
void Nada(Grupo&) {}

// Which inner group a CST is written in. `proprio` is false for the
// situations the layout has no group for: they are still written, in a
// second ICMS group, but the document will be refused.
struct GrupoCST {
  TnfeCSTIcms cst;
  // Writes what follows the origin and the CST, inside a group already open; it must not open or
  // close the group itself.
  void (*campos)(Grupo&);
  bool proprio;
};

// The last row doubles as the answer for a CST not found, so it has to stay one with Nada and
// false. New rows go above it.
constexpr std::array kGruposCST{
    GrupoCST{cst00, Cst00, true},         GrupoCST{cst10, Cst10, true},
    GrupoCST{cst20, Cst20, true},         GrupoCST{cst30, Cst30, true},
    GrupoCST{cst40, Cst40, true},         GrupoCST{cst41, Cst40, true},
    GrupoCST{cst50, Cst40, true},         GrupoCST{cst51, Cst51, true},
    GrupoCST{cst60, Cst60, true},         GrupoCST{cst70, Cst70, true},
    GrupoCST{cst80, Nada, false},         GrupoCST{cst81, Nada, false},
    GrupoCST{cst90, Cst90, true},         GrupoCST{cstPart10, Cst10, true},
    GrupoCST{cstPart90, Cst90, true},     GrupoCST{cstRep41, CstRepasse, true},
    GrupoCST{cstRep60, CstRepasse, true}, GrupoCST{cst45, Nada, false},
    GrupoCST{cstVazio, Nada, false},      GrupoCST{cstICMSOutraUF, Nada, false},
    GrupoCST{cst02, Cst02, true},         GrupoCST{cst15, Cst15, true},
    GrupoCST{cst53, Cst53, true},         GrupoCST{cst61, Cst61, true},
    GrupoCST{cstICMSSN, Nada, false},
};
// Checks the number of rows, not their contents: a CST added to the enumeration needs its row
// here, its suffix in SufixoGrupoICMS and a new count.
static_assert(kGruposCST.size() == 25, "every CST has its row");

const GrupoCST& LinhaCST(TnfeCSTIcms cst) {
  for (const GrupoCST& linha : kGruposCST) {
    if (linha.cst == cst) return linha;
  }
  // The fallback writes no amounts and leads to the alert in GerarPorCST.
  return kGruposCST.back();
}

// ---- Inner groups by CSOSN --------------------------------------------------

void Csosn101(Grupo& g) { g.Escrever(1, pCredSN, vCredICMSSN); }

// The fields of CSOSN 202 followed by the credit, with the zero fields of FCP-ST optional.
void Csosn201(Grupo& g) {
  g.BlocoST();
  g.BlocoFCPST(0);
  g.Escrever(1, pCredSN, vCredICMSSN);
}

void Csosn202(Grupo& g) {
  g.BlocoST();
  g.BlocoFCPST();
}

// The same blocks as CST 60 from layout 2.00 on.
void Csosn500(Grupo& g) {
  g.BlocoRetido();
  g.BlocoFCPSTRetido();
  g.BlocoEfetivo();
}

// Three independent parts, own ICMS, ST and credit. The credit is judged by its rate: a
// vCredICMSSN without pCredSN is not written, while a positive rate makes both required.
void Csosn900(Grupo& g) {
  if (g.AlgumPositivo(vBC, vICMS)) {
    g.modBC();
    g.Escrever(vBC);
    g.Escrever(pRedBC, 0);
    g.Escrever(1, pICMS, vICMS);
  }
  if (g.AlgumPositivo(vBCST, vICMSST)) g.BlocoST();
  g.BlocoFCPST();
  if (g.Positivo(pCredSN)) g.Escrever(1, pCredSN, vCredICMSSN);
}

struct GrupoCSOSN {
  TnfeCSOSNIcms csosn;
  void (*campos)(Grupo&);
  bool proprio;
};

// As with the CST table, the last row answers for a code not found and must remain the one that
// alerts. 102, 103, 300 and 400 have a group in the layout but no amounts, hence Nada with true.
constexpr std::array kGruposCSOSN{
    GrupoCSOSN{csosn101, Csosn101, true}, GrupoCSOSN{csosn102, Nada, true},     GrupoCSOSN{csosn103, Nada, true},
    GrupoCSOSN{csosn300, Nada, true},     GrupoCSOSN{csosn400, Nada, true},     GrupoCSOSN{csosn201, Csosn201, true},
    GrupoCSOSN{csosn202, Csosn202, true}, GrupoCSOSN{csosn203, Csosn202, true}, GrupoCSOSN{csosn500, Csosn500, true},
    GrupoCSOSN{csosn900, Csosn900, true}, GrupoCSOSN{csosnVazio, Nada, false},
};
static_assert(kGruposCSOSN.size() == 11, "every CSOSN has its row");

const GrupoCSOSN& LinhaCSOSN(TnfeCSOSNIcms csosn) {
  for (const GrupoCSOSN& linha : kGruposCSOSN) {
    if (linha.csosn == csosn) return linha;
  }
  return kGruposCSOSN.back();
}

// ---- The group -------------------------------------------------------------

void Origem(Contexto& e, const TICMS& icms) {
  e.g.wCampo(tcStr, "N11", "orig", 1, 1, 1, OrigemMercadoriaToStr(icms.orig), "Origem da mercadoria");
}

void GerarPorCST(Contexto& e, const TICMS& icms) {
  // The row gives the fields and SufixoGrupoICMS the name, and both must agree on the CST. The
  // order is fixed: open the group, origin, CST, alert if the layout has no such group, amounts,
  // close.
  const GrupoCST& linha = LinhaCST(icms.CST);
  // cst41 opens ICMS40 and cstPart10 opens ICMSPart. A CST without a suffix, such as cst45, gives
  // plain "ICMS", which nests a second group of that name in the outer one.
  const std::string nome = "ICMS" + SufixoGrupoICMS(icms.CST, e.versao);
  e.g.wGrupo(nome, "N" + CSTIcmsToStrTagPos(icms.CST));
  Origem(e, icms);
  e.g.wCampo(tcStr, "N12", "CST", 2, 2, 1, CSTIcmsToStr(icms.CST), "Código da situação tributária ");
  if (!linha.proprio) {
    // The group name goes in the text because the code alone does not show where the item was
    // written; cst80 ends with "[ICMS80]".
    e.g.wAlerta("N12", "CST", "Código da situação tributária ", std::string(kConteudoInvalido) + " [" + nome + "]");
  }
  Grupo grupo(e, icms);
  linha.campos(grupo);
  e.g.wGrupo("/" + nome);
}

void GerarPorCSOSN(Contexto& e, const TICMS& icms) {
  const GrupoCSOSN& linha = LinhaCSOSN(icms.CSOSN);
  const std::string nome = "ICMSSN" + CSOSNIcmsToStrGrupo(icms.CSOSN);
  e.g.wGrupo(nome, "N" + CSOSNIcmsToStrTagPos(icms.CSOSN));
  Origem(e, icms);
  e.g.wCampo(tcStr, "N12a", "CSOSN", 3, 3, 1, CSOSNIcmsToStr(icms.CSOSN),
             "Código de Situação da Operação – Simples Nacional");
  if (!linha.proprio) {
    e.g.wAlerta("N12a", "CSOSN", "Código de Situação da Operação – Simples Nacional",
                std::string(kConteudoInvalido) + " [" + nome + "]");
  }
  // None of the CSOSN writers reads icms.CST, so a CST left in the model does not change this
  // path.
  Grupo grupo(e, icms);
  linha.campos(grupo);
  e.g.wGrupo("/" + nome);
}

}  // namespace

std::string SufixoGrupoICMS(TnfeCSTIcms cst, double versao) {
  switch (cst) {
    case cst00: return "00";
    case cst02: return "02";
    case cst15: return "15";
    case cst53: return "53";
    case cst61: return "61";
    case cst10: return "10";
    case cst20: return "20";
    case cst30: return "30";
    // These three share one group and are told apart by the CST field inside it.
    case cst40:
    case cst41:
    case cst50: return "40";
    case cst51: return "51";
    case cst60: return "60";
    case cst70: return "70";
    case cst80: return "80";
    case cst81: return "81";
    case cst90: return "90";
    case cstPart10:
    case cstPart90: return "Part";
    case cstRep41: return "ST";
    // The same tolerance as Contexto::Desde, repeated because just the version is passed here: a
    // 4.00 held as 3.9999999999 still gives "ST". If the two ever differed, the group name and its
    // fields could follow different layouts.
    case cstRep60: return versao + 1e-9 >= 4.0 ? "ST" : "60";
    // Reached by cst45, cstVazio, cstICMSOutraUF and cstICMSSN, whose rows in kGruposCST are
    // marked as having no group.
    default: return "";
  }
}

void GerarICMS(Contexto& e, const TICMS& icms) {
  e.g.wGrupo("ICMS", "N01");
  // The Simples Nacional regime and the individual micro-entrepreneur
  // (CRT 4, a code later than the regime table) both state CSOSN.
  const std::string regime = CRTToStr(e.nfe.Emit.CRT);
  // The emitter's regime alone chooses the path, whichever of CST and CSOSN the item has filled.
  // Under the Simples Nacional an item with no CSOSN still goes to GerarPorCSOSN and is alerted
  // there.
  if (regime == CRTToStr(crtSimplesNacional) || regime == "4") {
    GerarPorCSOSN(e, icms);
  } else {
    GerarPorCST(e, icms);
  }
  e.g.wGrupo("/ICMS");
}

}  // namespace kvt::nfe::escrita

// The totals of the note: ICMSTot, ISSQNtot and retTrib. The writer copies
// the model's totals; it does not add up the items.

#include "nfe/writer/escrita.h"

namespace kvt::nfe::escrita {
namespace {

using core::Currency;

// One row of the table that drives GerarICMSTot: what to write, where to read it and when. The
// strings are views, so a row has to be built from text that lives as long as the table, as the
// literals below do.
struct CampoTotal {
  std::string_view id, tag;
  // Pointer to a member of TICMSTot, not to a value: the table stays constant, and GerarICMSTot
  // applies it to the totals of the note being written.
  Currency TICMSTot::*valor;
  // Handed unchanged to wCampo: 1 in the rows for vBC or vProd, 0 in those for vFCPUFDest or
  // vTotTrib.
  int ocorrencias;
  double desde;  // layout version from which it is written
  std::string_view descricao;
};

// The loop in GerarICMSTot writes the rows from top to bottom, so their order is the order of the
// tags in the group. A new total belongs at its place in the layout, not at the end. A row with
// desde 0 has no lower version limit.
constexpr CampoTotal kICMSTot[] = {
    {"W03", "vBC", &TICMSTot::vBC, 1, 0, "Valor da BC do ICMS"},
    {"W04", "vICMS", &TICMSTot::vICMS, 1, 0, "Valor do ICMS"},
    {"W04a", "vICMSDeson", &TICMSTot::vICMSDeson, 1, 3.1, "Valor do ICMS Desoneração"},
    {"W04c", "vFCPUFDest", &TICMSTot::vFCPUFDest, 0, 3.1, "Valor do ICMS"},
    {"W04e", "vICMSUFDest", &TICMSTot::vICMSUFDest, 0, 3.1, "Valor do ICMS"},
    {"W04g", "vICMSUFRemet", &TICMSTot::vICMSUFRemet, 0, 3.1, "Valor do ICMS"},
    {"W04h", "vFCP", &TICMSTot::vFCP, 1, 4.0, "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)"},
    {"W05", "vBCST", &TICMSTot::vBCST, 1, 0, "Valor da BC do ICMS ST"},
    {"W06", "vST", &TICMSTot::vST, 1, 0, "Valor TOTAL Icms substituição Tributária"},
    {"W06a", "vFCPST", &TICMSTot::vFCPST, 1, 4.0, "Valor do FCP retido por Substituição Tributária"},
    {"W06b", "vFCPSTRet", &TICMSTot::vFCPSTRet, 1, 4.0, "Valor do FCP retido por Substituição Tributária"},
    {"W06c", "qBCMono", &TICMSTot::qBCMono, 0, 4.0, "Quantidade tributada do ICMS monofásico próprio"},
    {"W06d", "vICMSMono", &TICMSTot::vICMSMono, 0, 4.0, "Valor do ICMS monofásico próprio"},
    {"W06e", "qBCMonoReten", &TICMSTot::qBCMonoReten, 0, 4.0,
     "Quantidade tributada do ICMS monofásico sujeito a retenção"},
    {"W06f", "vICMSMonoReten", &TICMSTot::vICMSMonoReten, 0, 4.0, "Valor do ICMS monofásico sujeito a retenção"},
    {"W06g", "qBCMonoRet", &TICMSTot::qBCMonoRet, 0, 4.0,
     "Quantidade tributada do ICMS monofásico retido anteriormente"},
    {"W06h", "vICMSMonoRet", &TICMSTot::vICMSMonoRet, 0, 4.0, "Valor do ICMS monofásico retido anteriormente"},
    {"W07", "vProd", &TICMSTot::vProd, 1, 0, "Valor Total Bruto dos Produtos ou Serviços"},
    {"W08", "vFrete", &TICMSTot::vFrete, 1, 0, "Valor Total do Frete"},
    {"W09", "vSeg", &TICMSTot::vSeg, 1, 0, "Valor Total do Seguro"},
    {"W10", "vDesc", &TICMSTot::vDesc, 1, 0, "Valor do desconto"},
    {"W11", "vII", &TICMSTot::vII, 1, 0, "Valor do Imposto de Importação"},
    {"W12", "vIPI", &TICMSTot::vIPI, 1, 0, "Valor do Imposto sobre Produtos Industrializados"},
    {"W12a", "vIPIDevol", &TICMSTot::vIPIDevol, 1, 4.0, "Valor do IPI Devolvido"},
    {"W13", "vPIS", &TICMSTot::vPIS, 1, 0, "Valor do PIS"},
    {"W14", "vCOFINS", &TICMSTot::vCOFINS, 1, 0, "Valor do COFINS"},
    {"W15", "vOutro", &TICMSTot::vOutro, 1, 0, "Outras Despesas Acessórias"},
    {"W16", "vNF", &TICMSTot::vNF, 1, 0, "Valor Total do DF-e"},
    {"W16a", "vTotTrib", &TICMSTot::vTotTrib, 0, 0, "Valor Aproximado Total de Tributos"},
};

// No amount is tested before the group is opened, so ICMSTot is written even for a note whose
// totals are all zero. GerarISSQNtot and GerarRetTrib, by contrast, can leave their groups out.
void GerarICMSTot(Contexto& e) {
  const TICMSTot& tot = e.nfe.Total.ICMSTot;
  e.g.wGrupo("ICMSTot", "W02");
  for (const CampoTotal& c : kICMSTot) {
    // Rows newer than the layout are passed over. Under layout 3.10, vICMSDeson (3.1) is written
    // while vFCP and vIPIDevol (4.0) are not.
    if (e.Desde(c.desde)) e.g.wCampo(tcDe2, c.id, c.tag, 1, 15, c.ocorrencias, tot.*c.valor, c.descricao);
  }
  e.g.wGrupo("/ICMSTot");
}

void GerarISSQNtot(Contexto& e) {
  const TISSQNtot& t = e.nfe.Total.ISSQNtot;
  // Five amounts decide whether the group exists. The deductions, discounts and retained ISS
  // further down do not take part, so they are written only when one of these five is positive.
  // The return comes before the group is opened, which keeps opening and closing calls paired.
  if (!Positivo(t.vServ) && !Positivo(t.vBC) && !Positivo(t.vISS) && !Positivo(t.vPIS) && !Positivo(t.vCOFINS)) {
    return;
  }
  TGerador& g = e.g;
  g.wGrupo("ISSQNtot", "W17");
  g.wCampo(tcDe2, "W18", "vServ", 1, 15, 0, t.vServ,
           "Valor total dos Serviços sob não incidência ou não Tributados pelo ICMS  / Valor do Serviço");
  g.wCampo(tcDe2, "W19", "vBC", 1, 15, 0, t.vBC, "Valor da BC do ICMS");
  g.wCampo(tcDe2, "W20", "vISS", 1, 15, 0, t.vISS, "Valor do Imposto sobre Serviço");
  g.wCampo(tcDe2, "W21", "vPIS", 1, 15, 0, t.vPIS, "Valor do PIS");
  g.wCampo(tcDe2, "W22", "vCOFINS", 1, 15, 0, t.vCOFINS, "Valor do COFINS");
  // Layouts before 3.10 end the group at vCOFINS.
  if (e.Desde(3.1)) {
    // The one field of this group passed with 1 occurrence; the amounts around it are passed with
    // 0.
    g.wCampo(tcDat, "W22a", "dCompet", 10, 10, 1, Data(t.dCompet), "Data da Prestação do Serviço");
    g.wCampo(tcDe2, "W22b", "vDeducao", 1, 15, 0, t.vDeducao, "Valor da Dedução");
    g.wCampo(tcDe2, "W22c", "vOutro", 1, 15, 0, t.vOutro, "Valor Outras Deduções");
    g.wCampo(tcDe2, "W22d", "vDescIncond", 1, 15, 0, t.vDescIncond, "Valor Desconto Incondicionado");
    g.wCampo(tcDe2, "W22e", "vDescCond", 1, 15, 0, t.vDescCond, "Valor Desconto Condicionado");
    g.wCampo(tcDe2, "W22f", "vISSRet", 1, 15, 0, t.vISSRet, "Valor Retenção ISS");
    // RTISSNenhum stands for no special regime and has no tag, so it is tested here rather than
    // converted to text.
    if (t.cRegTrib != RTISSNenhum) {
      g.wCampo(tcStr, "W22g", "cRegTrib", 1, 1, 0, RegTribISSQNToStr(t.cRegTrib),
               "Código do Regime Especial de Tributação");
    }
  }
  g.wGrupo("/ISSQNtot");
}

// Unlike CampoTotal, a row has no occurrence count and no starting version: GerarRetTrib passes 0
// for each row and writes them under every layout.
struct CampoRetencao {
  std::string_view id, tag;
  Currency TretTrib::*valor;
  std::string_view descricao;
};

// Serves twice in GerarRetTrib, to decide whether the group is needed and to write it, so a row
// added here takes part in both.
constexpr CampoRetencao kRetTrib[] = {
    {"W24", "vRetPIS", &TretTrib::vRetPIS, "Valor Retido do PIS"},
    {"W25", "vRetCOFINS", &TretTrib::vRetCOFINS, "Valor Retido do COFINS"},
    {"W26", "vRetCSLL", &TretTrib::vRetCSLL, "Valor Retido da CONTRIBUIÇÃO SOCIAL SOBRE O LUCRO LÍQUIDO"},
    {"W27", "vBCIRRF", &TretTrib::vBCIRRF, "Base de Cálculo do IRRF"},
    {"W28", "vIRRF", &TretTrib::vIRRF, "Valor do Imposto de Renda Retido na Fonte"},
    {"W29", "vBCRetPrev", &TretTrib::vBCRetPrev, "Base de Cálculo da Retenção da Previdência Social"},
    {"W30", "vRetPrev", &TretTrib::vRetPrev, "Valor da Retenção da Previdência Social"},
};

void GerarRetTrib(Contexto& e) {
  const TretTrib& r = e.nfe.Total.retTrib;
  bool algum = false;
  // A first pass over the rows, because the group must not be opened before it is known to have
  // content. With only vIRRF at 15.00, algum becomes true and the second loop then hands all seven
  // rows to wCampo, the zero ones included.
  for (const CampoRetencao& c : kRetTrib) algum = algum || Positivo(r.*c.valor);
  if (!algum) return;
  e.g.wGrupo("retTrib", "W23");
  for (const CampoRetencao& c : kRetTrib) e.g.wCampo(tcDe2, c.id, c.tag, 1, 15, 0, r.*c.valor, c.descricao);
  e.g.wGrupo("/retTrib");
}

}  // namespace

// ICMSTot comes first and is always present; the other two functions may return without writing.
// Each closes what it opens, so the closing call here ends total itself.
void GerarTotal(Contexto& e) {
  e.g.wGrupo("total", "W01");
  GerarICMSTot(e);
  GerarISSQNtot(e);
  GerarRetTrib(e);
  e.g.wGrupo("/total");
}

}  // namespace kvt::nfe::escrita

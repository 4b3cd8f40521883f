// After the document's own rules: the items, the note's totals recomputed
// from them, and the payments.

#include "core/money/currency.h"
#include "nfe/services/rules/regras_itens.h"
#include "nfe/services/rules/regras_negocio.h"

namespace kvt::nfe {

namespace {

using core::Currency;
using Ctx = ContextoRegras;

// A rule on what the items add up to.
struct RegraTotal {
  EscopoRegra Escopo;
  std::string_view Mensagem;
  // Answers true when the note breaks the rule. A plain function pointer keeps the table
  // constexpr: captureless lambdas and the instances of Difere both convert to it.
  bool (*Quebrada)(const Ctx&, const ApuracaoItens&);
};

// A total of the note that differs from the items' sum; both are fixed
// point, so the comparison is exact.
template <Currency ApuracaoItens::*Soma, Currency TICMSTot::*Total>
bool Difere(const Ctx& c, const ApuracaoItens& a) {
  // The two members are template arguments, so each pair yields a function of its own with the
  // exact signature Quebrada needs.
  return a.*Soma != c.NFe.Total.ICMSTot.*Total;
}

// What the note's total should be from its items.
Currency TotalEsperado(const ApuracaoItens& a) {
  // A vehicle billed directly by its maker carries neither the ST nor the
  // FCP-ST and returned IPI in the note's total.
  if (a.FaturamentoDireto) {
    return a.vProd + a.vFrete + a.vSeg + a.vOutro + a.vII + a.vIPI + a.vServ - a.vDesc - a.vICMSDeson;
  }
  // With vProd 100, vFrete 10, vST 5, vDesc 3, vICMSDeson 2 and the rest zero this gives 110; a
  // directly billed vehicle with the same values gives 105, as its vST is left out.
  return a.vST + a.vProd + a.vFrete + a.vSeg + a.vOutro + a.vII + a.vIPI + a.vServ + a.vFCPST + a.vIPIDevol - a.vDesc -
         a.vICMSDeson;
}

using A = ApuracaoItens;
using T = TICMSTot;

// Row order is the order of the sentences in the error text. 772 compares no total, but it needs
// CombustivelOutraUF, which is known only after the items have been walked.
constexpr RegraTotal kRegrasTotais[] = {
    {EscopoRegra::Todos, "772-Rejeição: Operação Interestadual e UF de destino igual à UF do emitente",
     [](const Ctx& c, const A& a) {
       const TNFe& n = c.NFe;
       // All the conditions must hold: an interstate operation with both addresses in one state
       // still passes when fuel is consumed elsewhere or when recipient and emitter have the same
       // CNPJCPF.
       return !a.CombustivelOutraUF && n.Ide.idDest == doInterestadual && n.Dest.EnderDest.UF == n.Emit.EnderEmit.UF &&
              n.Dest.CNPJCPF != n.Emit.CNPJCPF;
     }},
    {EscopoRegra::Todos, "531-Rejeição: Total da BC ICMS difere do somatório dos itens", Difere<&A::vBC, &T::vBC>},
    {EscopoRegra::Todos, "532-Rejeição: Total do ICMS difere do somatório dos itens", Difere<&A::vICMS, &T::vICMS>},
    {EscopoRegra::Todos, "795-Rejeição: Total do ICMS desonerado difere do somatório dos itens",
     Difere<&A::vICMSDeson, &T::vICMSDeson>},
    {EscopoRegra::Todos, "533-Rejeição: Total da BC ICMS-ST difere do somatório dos itens",
     Difere<&A::vBCST, &T::vBCST>},
    {EscopoRegra::Todos, "534-Rejeição: Total do ICMS-ST difere do somatório dos itens", Difere<&A::vST, &T::vST>},
    {EscopoRegra::Todos, "564-Rejeição: Total do Produto / Serviço difere do somatório dos itens",
     Difere<&A::vProd, &T::vProd>},
    {EscopoRegra::Todos, "535-Rejeição: Total do Frete difere do somatório dos itens", Difere<&A::vFrete, &T::vFrete>},
    {EscopoRegra::Todos, "536-Rejeição: Total do Seguro difere do somatório dos itens", Difere<&A::vSeg, &T::vSeg>},
    {EscopoRegra::Todos, "537-Rejeição: Total do Desconto difere do somatório dos itens", Difere<&A::vDesc, &T::vDesc>},
    {EscopoRegra::Todos, "601-Rejeição: Total do II difere do somatório dos itens", Difere<&A::vII, &T::vII>},
    {EscopoRegra::Todos, "538-Rejeição: Total do IPI difere do somatório dos itens", Difere<&A::vIPI, &T::vIPI>},
    {EscopoRegra::Todos, "602-Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ICMS",
     Difere<&A::vPIS, &T::vPIS>},
    {EscopoRegra::Todos, "603-Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ICMS",
     Difere<&A::vCOFINS, &T::vCOFINS>},
    {EscopoRegra::Todos, "604-Rejeição: Total do vOutro difere do somatório dos itens", Difere<&A::vOutro, &T::vOutro>},
    {EscopoRegra::Todos, "861-Rejeição: Total do FCP difere do somatório dos itens", Difere<&A::vFCP, &T::vFCP>},
    {EscopoRegra::NFe, "862-Rejeição: Total do FCP ST difere do somatório dos itens", Difere<&A::vFCPST, &T::vFCPST>},
    {EscopoRegra::NFe,
     "859-Rejeição: Total do FCP retido anteriormente por Substituição Tributária difere do somatório dos itens",
     Difere<&A::vFCPSTRet, &T::vFCPSTRet>},
    {EscopoRegra::NFe, "863-Rejeição: Total do IPI devolvido difere do somatório dos itens",
     Difere<&A::vIPIDevol, &T::vIPIDevol>},
    {EscopoRegra::Todos, "610-Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF.",
     [](const Ctx& c, const A& a) {
       // An import's total carries taxes the items do not show.
       if (a.Importacao) return false;
       const Currency vNF = c.NFe.Total.ICMSTot.vNF;
       const Currency esperado = TotalEsperado(a);
       // Two totals are accepted, with the relieved ICMS deducted or not: for an expected 110 with
       // vICMSDeson 2, both 110 and 112 pass and 111 breaks. When vICMSDeson is zero the two are
       // the same value.
       return vNF != esperado && vNF != esperado + a.vICMSDeson;
     }},
    {EscopoRegra::Todos, "685-Rejeição: Total do Valor Aproximado dos Tributos difere do somatório dos itens",
     Difere<&A::vTotTrib, &T::vTotTrib>},
};

Currency SomaPagamentos(const TNFe& nfe) {
  // Counts on a new Currency being zero, as the vTroco tests below do; a note without payments
  // therefore sums to zero.
  Currency soma;
  for (const TpagCollectionItem& pag : nfe.pag.Items) soma += pag.vPag;
  return soma;
}

// A sale or its complement: the purposes whose payments must add up.
bool PagamentoDeVenda(const Ctx& c) {
  // Version 4 divides the payment rows: 767 covers earlier layouts by plain equality, and the rows
  // that call this function cover 4 and later, where change is taken into account.
  return c.Versao >= 4 && (c.NFe.Ide.finNFe == fnNormal || c.NFe.Ide.finNFe == fnComplementar);
}

// For a sale of 100 in version 4, payments of 120 without change break 866, with change of 20 they
// pass, and with change of 15 they break 869, since 120 - 15 = 105. Payments of 90 break 865, in
// an NFC-e only.
constexpr Regra kRegrasPagamentos[] = {
    {EscopoRegra::NFCe, "767-Rejeição: NFC-e com somatório dos pagamentos diferente do total da Nota Fiscal",
     [](const Ctx& c) { return c.Versao < 4 && SomaPagamentos(c.NFe) != c.NFe.Total.ICMSTot.vNF; }},
    {EscopoRegra::NFCe, "899-Rejeição: Informado incorretamente o campo meio de pagamento",
     [](const Ctx& c) {
       if (!PagamentoDeVenda(c)) return false;
       for (const TpagCollectionItem& pag : c.NFe.pag.Items) {
         // The first such payment settles it, so the sentence appears once however many there are.
         if (pag.tPag == fpSemPagamento) return true;
       }
       return false;
     }},
    {EscopoRegra::NFCe, "865-Rejeição: Total dos pagamentos menor que o total da nota",
     [](const Ctx& c) { return PagamentoDeVenda(c) && SomaPagamentos(c.NFe) < c.NFe.Total.ICMSTot.vNF; }},
    {EscopoRegra::Todos,
     "866-Rejeição: Ausência de troco quando o valor dos pagamentos informados for maior que o total da nota",
     [](const Ctx& c) {
       return PagamentoDeVenda(c) && c.NFe.pag.vTroco == Currency() && SomaPagamentos(c.NFe) > c.NFe.Total.ICMSTot.vNF;
     }},
    {EscopoRegra::Todos, "869-Rejeição: Valor do troco incorreto",
     [](const Ctx& c) {
       return PagamentoDeVenda(c) && c.NFe.pag.vTroco > Currency() &&
              c.NFe.Total.ICMSTot.vNF != SomaPagamentos(c.NFe) - c.NFe.pag.vTroco;
     }},
};

// A return pays nothing: every payment but "no payment" breaks, each once.
constexpr std::string_view kPagamentoNaDevolucao =
    "871-Rejeição: O campo Meio de Pagamento deve ser preenchido com a opção Sem Pagamento";

}  // namespace

void ValidarRegrasItensTotaisPagamentos(const ContextoRegras& contexto, ErrosRegras& erros) {
  // Must come first: it appends the items' sentences ahead of those of the totals, and yields the
  // sums that the rows below compare.
  const ApuracaoItens apuracao = ValidarRegrasItens(contexto, erros);

  for (const RegraTotal& regra : kRegrasTotais) {
    if (RegraAplicaAoModelo(regra.Escopo, contexto.Modelo) && regra.Quebrada(contexto, apuracao)) {
      erros.Adicionar(regra.Mensagem);
    }
  }

  // An adjustment moves no money: no payment rule applies to it.
  if (contexto.NFe.Ide.finNFe == fnAjuste) return;
  AplicarRegras(kRegrasPagamentos, contexto, erros);
  // PagamentoDeVenda is false for a return, so the version 4 rows above stay silent and this check
  // takes their place.
  if (contexto.Versao >= 4 && contexto.NFe.Ide.finNFe == fnDevolucao) {
    for (const TpagCollectionItem& pag : contexto.NFe.pag.Items) {
      // Two payments of another kind give the sentence twice; a return with an empty payment list
      // gives none.
      if (pag.tPag != fpSemPagamento) erros.Adicionar(kPagamentoNaDevolucao);
    }
  }
}

}  // namespace kvt::nfe

#include "nfe/services/rules/regras_itens.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/text/ascii.h"
#include "nfe/model/codes/validacoes.h"
#include "nfe/model/validators/validators.h"

namespace kvt::nfe {

namespace {

using core::Currency;
using core::TrimView;
using Ctx = ContextoRegras;
using Det = TDetCollectionItem;

// The products of 128 bits keep the ICMS check exact for any amount.
__extension__ typedef __int128 Largo;

constexpr int kGLP = 210203001;  // the fuel code of liquefied petroleum gas
constexpr std::string_view kSemGTIN = "SEM GTIN";
// The operations an NFC-e may carry, as the authority lists them; the first
// entry is a placeholder that no CFOP matches.
constexpr std::string_view kCFOPsNFCe = "XXXX,5101,5102,5103,5104,5115,5401,5403,5405,5653,5656,5667,5933";

// What an item rule looks at: the item once, or each of its batches or of
// its medicines in their order.
enum class ElementoItem { Item, Rastro, Med };

// A barcode field, judged once for all the rules that read it.
struct CodigoBarras {
  bool Vazio = true;           // nothing but blanks
  bool Ausente = true;         // blank, or the declaration of no barcode (trimmed)
  bool Informado = false;      // given as a barcode: not blank, not the declaration as written
  bool Valido = false;         // a GTIN with its check digit
  bool PrefixoValido = false;  // and a prefix GS1 allocated
};

// An item as its rules see it.
struct Item {
  const Det& d;
  CodigoBarras cEAN;
  CodigoBarras cEANTrib;
};

struct RegraItem {
  EscopoRegra Escopo;
  bool SoLayout4;  // only notes of layout 4.00 on
  ElementoItem Elemento;
  bool NaPosicao;  // the message ends in "[nItem:" and takes the item's position
  std::string_view Mensagem;
  // `elemento` is the batch's or medicine's index; unused for the item.
  bool (*Quebrada)(const Ctx&, const Item&, std::size_t elemento);
};

CodigoBarras JulgarCodigo(std::string_view gtin) {
  CodigoBarras codigo;
  const std::string_view aparado = TrimView(gtin);
  codigo.Vazio = aparado.empty();
  codigo.Ausente = codigo.Vazio || aparado == kSemGTIN;
  codigo.Informado = !codigo.Vazio && gtin != kSemGTIN;
  if (codigo.Informado) {
    // A good prefix needs a valid code: most codes are judged once.
    codigo.PrefixoValido = ValidarPrefixoGTIN(gtin);
    codigo.Valido = codigo.PrefixoValido || ValidarGTIN(gtin);
  }
  return codigo;
}

// Equality of two short codes compared in place, without a library call.
bool MesmoTexto(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// Whether the digits of `cfop` are one of the list's codes (no digits are none).
bool CFOPPermitidoNFCe(std::string_view cfop) {
  std::array<char, 4> digitos{};
  std::size_t n = 0;
  for (const char c : cfop) {
    if (c < '0' || c > '9') continue;
    if (n == digitos.size()) return false;  // longer than any code of the list
    digitos[n++] = c;
  }
  if (n == 0) return false;
  const std::string_view codigo(digitos.data(), n);
  std::string_view resto = kCFOPsNFCe;
  while (!resto.empty()) {
    const std::size_t virgula = resto.find(',');
    if (resto.substr(0, virgula) == codigo) return true;
    if (virgula == std::string_view::npos) break;
    resto.remove_prefix(virgula + 1);
  }
  return false;
}

// The ICMS of a taxed situation against base × rate / 100, the product
// rounded half away from zero to nine decimals; more than a cent apart
// breaks. Computed exactly in ten-thousandths, whatever the amounts.
bool ICMSDifereDeBaseVezesAliquota(const TICMS& icms) {
  // Units of 10^-4 times units of 10^-4, over 100: the exact product in
  // 10^-10, rounded half away from zero to 10^-9. Amounts below 2^31 units
  // stay in 64 bits; larger ones take 128.
  const auto emNoveCasas = []<typename N>(N base, N aliquota) {
    const N produto = base * aliquota;
    N nove = produto / 10;
    const N resto = produto % 10;
    if (resto >= 5) ++nove;
    if (resto <= -5) --nove;
    return static_cast<Largo>(nove);
  };
  const std::int64_t base = icms.vBC.Units();
  const std::int64_t aliquota = icms.pICMS.Units();
  constexpr std::int64_t kLimite = std::int64_t{1} << 31;
  const Largo calculado = (base > -kLimite && base < kLimite && aliquota > -kLimite && aliquota < kLimite)
                              ? emNoveCasas(base, aliquota)
                              : emNoveCasas(static_cast<Largo>(base), static_cast<Largo>(aliquota));
  Largo diferenca = static_cast<Largo>(icms.vICMS.Units()) * 100000 - calculado;
  if (diferenca < 0) diferenca = -diferenca;
  return diferenca > 10000000;  // one cent in 10^-9
}

bool ValorPositivo(Currency valor) { return valor > Currency(); }

// The rows of every item, in the order the authority lists them; the
// rows of one list (batches, medicines) that follow each other run per
// element, all of them for the first element, then for the next.
constexpr RegraItem kRegrasItem[] = {
    {EscopoRegra::Todos, false, ElementoItem::Item, false, "777-Rejeição: Obrigatória a informação do NCM completo",
     [](const Ctx&, const Item& i, std::size_t) {
       const std::string_view ncm = TrimView(i.d.Prod.NCM);
       return ncm != "00" && ncm.size() < 8;
     }},

    // NFC-e.
    {EscopoRegra::NFCe, false, ElementoItem::Item, false, "725-Rejeição: NFC-e com CFOP inválido",
     [](const Ctx&, const Item& i, std::size_t) { return !CFOPPermitidoNFCe(i.d.Prod.CFOP); }},
    {EscopoRegra::NFCe, false, ElementoItem::Item, false,
     "774-Rejeição: NFC-e com indicador de item não participante do total",
     [](const Ctx&, const Item& i, std::size_t) { return i.d.Prod.IndTot == itNaoSomaTotalNFe; }},
    {EscopoRegra::NFCe, false, ElementoItem::Item, false, "736-Rejeição: NFC-e com grupo de Veículos novos",
     [](const Ctx&, const Item& i, std::size_t) { return !i.d.Prod.veicProd.chassi.empty(); }},
    {EscopoRegra::NFCe, false, ElementoItem::Item, false, "737-Rejeição: NFC-e com grupo de Medicamentos",
     [](const Ctx&, const Item& i, std::size_t) { return !i.d.Prod.med.empty(); }},
    {EscopoRegra::NFCe, false, ElementoItem::Item, false, "738-Rejeição: NFC-e com grupo de Armamentos",
     [](const Ctx&, const Item& i, std::size_t) { return !i.d.Prod.arma.empty(); }},
    {EscopoRegra::NFCe, false, ElementoItem::Item, false, "348-Rejeição: NFC-e com grupo RECOPI",
     [](const Ctx&, const Item& i, std::size_t) { return !i.d.Prod.nRECOPI.empty(); }},
    {EscopoRegra::NFCe, false, ElementoItem::Item, false, "766-Rejeição: NFC-e com CST 50-Suspensão",
     [](const Ctx&, const Item& i, std::size_t) { return i.d.Imposto.ICMS.CST == cst50; }},
    {EscopoRegra::NFCe, false, ElementoItem::Item, false, "740-Rejeição: NFC-e com CST 51-Diferimento",
     [](const Ctx&, const Item& i, std::size_t) { return i.d.Imposto.ICMS.CST == cst51; }},
    {EscopoRegra::NFCe, false, ElementoItem::Item, false, "741-Rejeição: NFC-e com Partilha de ICMS entre UF",
     [](const Ctx&, const Item& i, std::size_t) {
       return i.d.Imposto.ICMS.CST == cstPart10 || i.d.Imposto.ICMS.CST == cstPart90;
     }},
    {EscopoRegra::NFCe, false, ElementoItem::Item, false, "742-Rejeição: NFC-e com grupo do IPI",
     [](const Ctx&, const Item& i, std::size_t) {
       const TIPI& ipi = i.d.Imposto.IPI;
       const Currency zero;
       return !ipi.cEnq.empty() || ipi.vBC != zero || ipi.qUnid != zero || ipi.vUnid != zero || ipi.pIPI != zero ||
              ipi.vIPI != zero;
     }},
    {EscopoRegra::NFCe, false, ElementoItem::Item, false, "743-Rejeição: NFC-e com grupo do II",
     [](const Ctx&, const Item& i, std::size_t) {
       const TII& ii = i.d.Imposto.II;
       return ValorPositivo(ii.vBc) || ValorPositivo(ii.vDespAdu) || ValorPositivo(ii.vII) || ValorPositivo(ii.vIOF) ||
              i.d.Prod.CFOP.starts_with('3');
     }},
    {EscopoRegra::NFCe, false, ElementoItem::Item, false, "746-Rejeição: NFC-e com grupo do PIS-ST",
     [](const Ctx&, const Item& i, std::size_t) {
       const TPISST& st = i.d.Imposto.PISST;
       return ValorPositivo(st.vBc) || ValorPositivo(st.pPis) || ValorPositivo(st.qBCProd) ||
              ValorPositivo(st.vAliqProd) || ValorPositivo(st.vPIS);
     }},
    {EscopoRegra::NFCe, false, ElementoItem::Item, false, "749-Rejeição: NFC-e com grupo da COFINS-ST",
     [](const Ctx&, const Item& i, std::size_t) {
       const TCOFINSST& st = i.d.Imposto.COFINSST;
       return ValorPositivo(st.vBC) || ValorPositivo(st.pCOFINS) || ValorPositivo(st.qBCProd) ||
              ValorPositivo(st.vAliqProd) || ValorPositivo(st.vCOFINS);
     }},

    // NF-e of layout 4.00 on.
    {EscopoRegra::NFe, true, ElementoItem::Item, true,
     "856-Rejeição: Campo valor de partida não preenchido para produto GLP [nItem:",
     [](const Ctx&, const Item& i, std::size_t) {
       return i.d.Prod.comb.cProdANP == kGLP && i.d.Prod.comb.vPart <= Currency();
     }},

    // Every model.
    {EscopoRegra::Todos, false, ElementoItem::Item, false,
     "528-Rejeição: Valor do ICMS difere do produto BC e Alíquota",
     [](const Ctx& c, const Item& i, std::size_t) {
       const TnfeCSTIcms cst = i.d.Imposto.ICMS.CST;
       return (cst == cst00 || cst == cst10 || cst == cst20 || cst == cst70) && c.NFe.Ide.finNFe == fnNormal &&
              ICMSDifereDeBaseVezesAliquota(i.d.Imposto.ICMS);
     }},
    {EscopoRegra::Todos, false, ElementoItem::Item, false,
     "625-Rejeição: Inscrição SUFRAMA deve ser informada na venda com isenção para ZFM",
     [](const Ctx& c, const Item& i, std::size_t) {
       return i.d.Imposto.ICMS.motDesICMS == mdiSuframa && c.NFe.Dest.ISUF.empty();
     }},
    {EscopoRegra::Todos, false, ElementoItem::Item, false,
     "530-Rejeição: Operação com tributação de ISSQN sem informar a Inscrição Municipal",
     [](const Ctx& c, const Item& i, std::size_t) {
       const TISSQN& iss = i.d.Imposto.ISSQN;
       return c.NFe.Emit.IM.empty() && (ValorPositivo(iss.vBC) || ValorPositivo(iss.vAliq) ||
                                        ValorPositivo(iss.vISSQN) || iss.cMunFG > 0 || !iss.cListServ.empty());
     }},
    {EscopoRegra::Todos, false, ElementoItem::Item, false,
     "287-Rejeição: Código Município do FG - ISSQN: dígito inválido",
     [](const Ctx&, const Item& i, std::size_t) {
       return i.d.Imposto.ISSQN.cMunFG > 0 && !ValidarCodigoMunicipio(i.d.Imposto.ISSQN.cMunFG);
     }},

    // Every model of layout 4.00 on.
    {EscopoRegra::Todos, true, ElementoItem::Item, true, "611-Rejeição: GTIN (cEAN) inválido [nItem:",
     [](const Ctx&, const Item& i, std::size_t) { return i.cEAN.Informado && !i.cEAN.Valido; }},
    {EscopoRegra::Todos, true, ElementoItem::Item, true, "882-Rejeição: GTIN (cEAN) com prefixo inválido [nItem:",
     [](const Ctx&, const Item& i, std::size_t) { return i.cEAN.Informado && !i.cEAN.PrefixoValido; }},
    {EscopoRegra::Todos, true, ElementoItem::Item, true,
     "885-Rejeição: GTIN informado, mas não informado o GTIN da unidade tributável [nItem:",
     [](const Ctx&, const Item& i, std::size_t) { return i.cEAN.Informado && i.cEANTrib.Ausente; }},
    {EscopoRegra::Todos, true, ElementoItem::Item, true,
     "612-Rejeição: GTIN da unidade tributável (cEANTrib) inválido [nItem:",
     [](const Ctx&, const Item& i, std::size_t) { return i.cEANTrib.Informado && !i.cEANTrib.Valido; }},
    {EscopoRegra::Todos, true, ElementoItem::Item, true,
     "884-Rejeição: GTIN da unidade tributável (cEANTrib) com prefixo inválido [nItem:",
     [](const Ctx&, const Item& i, std::size_t) { return i.cEANTrib.Informado && !i.cEANTrib.PrefixoValido; }},
    {EscopoRegra::Todos, true, ElementoItem::Item, true,
     "886-Rejeição: GTIN da unidade tributável informado, mas não informado o GTIN [nItem:",
     [](const Ctx&, const Item& i, std::size_t) { return i.cEANTrib.Informado && i.cEAN.Ausente; }},
    {EscopoRegra::Todos, true, ElementoItem::Item, true,
     "889-Rejeição: Obrigatória a informação do GTIN para o produto [nItem:",
     [](const Ctx&, const Item& i, std::size_t) { return i.cEAN.Vazio; }},
    {EscopoRegra::Todos, true, ElementoItem::Item, true,
     "879-Rejeição: Informado item Produzido em Escala NÃO Relevante e não informado CNPJ do Fabricante [nItem:",
     [](const Ctx&, const Item& i, std::size_t) {
       return i.d.Prod.indEscala == ieNaoRelevante && i.d.Prod.CNPJFab.empty();
     }},
    {EscopoRegra::Todos, true, ElementoItem::Item, false, "489-Rejeição: CNPJFab informado inválido (DV ou zeros)",
     [](const Ctx&, const Item& i, std::size_t) {
       return !i.d.Prod.CNPJFab.empty() && !ValidarCNPJ(i.d.Prod.CNPJFab);
     }},
    {EscopoRegra::Todos, true, ElementoItem::Item, true,
     "854-Rejeição: Unidade Tributável (tag:uTrib) incompatível com produto informado [nItem:",
     [](const Ctx&, const Item& i, std::size_t) {
       return i.d.Prod.comb.cProdANP == kGLP && !core::EqualsIgnoreAsciiCase(i.d.Prod.uTrib, "KG");
     }},
    {EscopoRegra::Todos, true, ElementoItem::Rastro, true,
     "877-Rejeição: Data de fabricação maior que a data de processamento [nItem:",
     [](const Ctx& c, const Item& i, std::size_t e) { return i.d.Prod.rastro[e].dFab > c.NFe.Ide.dEmi; }},
    {EscopoRegra::Todos, true, ElementoItem::Rastro, true,
     "870-Rejeição: Data de validade incompatível com data de fabricação [nItem:",
     [](const Ctx&, const Item& i, std::size_t e) { return i.d.Prod.rastro[e].dFab > i.d.Prod.rastro[e].dVal; }},
    {EscopoRegra::Todos, true, ElementoItem::Med, true,
     "873-Rejeição: Operação com medicamentos e não informado os campos de rastreabilidade [nItem:",
     [](const Ctx&, const Item& i, std::size_t e) {
       return !i.d.Prod.med[e].cProdANVISA.empty() && i.d.Prod.rastro.empty();
     }},
    {EscopoRegra::Todos, true, ElementoItem::Item, true,
     "461-Rejeição: Informado campos de percentual de GLP e/ou GLGNn e/ou GLGNi para produto diferente de GLP "
     "[nItem:",
     [](const Ctx&, const Item& i, std::size_t) {
       const TComb& comb = i.d.Prod.comb;
       return comb.cProdANP != kGLP &&
              (ValorPositivo(comb.pGLP) || ValorPositivo(comb.pGNn) || ValorPositivo(comb.pGNi));
     }},
    {EscopoRegra::Todos, true, ElementoItem::Item, true,
     "855-Rejeição: Somatório percentuais de GLP derivado do petróleo, GLGNn e GLGNi diferente de 100 [nItem:",
     [](const Ctx&, const Item& i, std::size_t) {
       const TComb& comb = i.d.Prod.comb;
       return comb.cProdANP == kGLP && comb.pGLP + comb.pGNn + comb.pGNi != Currency::FromInteger(100);
     }},
};

constexpr std::size_t kTotalRegrasItem = std::size(kRegrasItem);

// How many elements a row looks at in `item`.
std::size_t Elementos(ElementoItem elemento, const Det& item) {
  switch (elemento) {
    case ElementoItem::Item: return 1;
    case ElementoItem::Rastro: return item.Prod.rastro.size();
    case ElementoItem::Med: return item.Prod.med.size();
  }
  return 0;
}

void Quebrou(const RegraItem& regra, int posicao, ErrosRegras& erros) {
  if (regra.NaPosicao) {
    erros.AdicionarNaPosicao(regra.Mensagem, posicao);
  } else {
    erros.Adicionar(regra.Mensagem);
  }
}

// The rows that apply to this note, chosen once for all its items, in runs
// of rows that look at the same list.
struct RegrasDaNota {
  struct Trecho {
    ElementoItem Elemento;
    std::size_t Inicio;
    std::size_t Fim;
  };
  std::array<RegraItem, kTotalRegrasItem> regras{};
  std::size_t total = 0;
  std::array<Trecho, kTotalRegrasItem> trechos{};
  std::size_t totalTrechos = 0;
};

RegrasDaNota EscolherRegras(const Ctx& contexto) {
  RegrasDaNota escolhidas;
  for (const RegraItem& regra : kRegrasItem) {
    if (!RegraAplicaAoModelo(regra.Escopo, contexto.Modelo)) continue;
    if (regra.SoLayout4 && contexto.Versao < 4) continue;
    if (escolhidas.totalTrechos == 0 || escolhidas.trechos[escolhidas.totalTrechos - 1].Elemento != regra.Elemento) {
      escolhidas.trechos[escolhidas.totalTrechos++] = {regra.Elemento, escolhidas.total, escolhidas.total};
    }
    escolhidas.regras[escolhidas.total++] = regra;
    escolhidas.trechos[escolhidas.totalTrechos - 1].Fim = escolhidas.total;
  }
  return escolhidas;
}

void AplicarRegrasItem(const RegrasDaNota& escolhidas, const Ctx& contexto, const Item& item, int posicao,
                       ErrosRegras& erros) {
  for (std::size_t t = 0; t < escolhidas.totalTrechos; ++t) {
    const RegrasDaNota::Trecho& trecho = escolhidas.trechos[t];
    // The item's own rows once; the rows of a list for each of its elements.
    const std::size_t elementos = Elementos(trecho.Elemento, item.d);
    for (std::size_t e = 0; e < elementos; ++e) {
      for (std::size_t r = trecho.Inicio; r < trecho.Fim; ++r) {
        const RegraItem& regra = escolhidas.regras[r];
        if (regra.Quebrada(contexto, item, e)) Quebrou(regra, posicao, erros);
      }
    }
  }
}

// soma + valor without a call per amount: the sums of a large note add
// thousands of them. An overflow is left to Currency, which raises it.
void Acumular(Currency& soma, Currency valor) {
  std::int64_t resultado = 0;
  if (__builtin_add_overflow(soma.Units(), valor.Units(), &resultado)) {
    soma += valor;
  } else {
    soma = Currency::FromUnits(resultado);
  }
}

void Somar(const Ctx& contexto, const Det& item, ApuracaoItens& a) {
  const TProd& p = item.Prod;
  const TImposto& imp = item.Imposto;
  Acumular(a.vTotTrib, imp.vTotTrib);
  Acumular(a.vBC, imp.ICMS.vBC);
  Acumular(a.vICMS, imp.ICMS.vICMS);
  Acumular(a.vICMSDeson, imp.ICMS.vICMSDeson);
  Acumular(a.vBCST, imp.ICMS.vBCST);
  Acumular(a.vST, imp.ICMS.vICMSST);
  // A service item (NCM "00") is no product, except in an adjustment.
  if (std::string_view(p.NCM) != "00" || contexto.NFe.Ide.finNFe == fnAjuste) Acumular(a.vProd, p.vProd);
  Acumular(a.vFrete, p.vFrete);
  Acumular(a.vSeg, p.vSeg);
  Acumular(a.vDesc, p.vDesc);
  Acumular(a.vII, imp.II.vII);
  Acumular(a.vIPI, imp.IPI.vIPI);
  Acumular(a.vPIS, imp.PIS.vPIS);
  Acumular(a.vCOFINS, imp.COFINS.vCOFINS);
  Acumular(a.vOutro, p.vOutro);
  Acumular(a.vServ, imp.ISSQN.vBC);
  Acumular(a.vFCP, imp.ICMS.vFCP);
  Acumular(a.vFCPST, imp.ICMS.vFCPST);
  Acumular(a.vFCPSTRet, imp.ICMS.vFCPSTRet);
  Acumular(a.vIPIDevol, item.vIPIDevol);
}

void MarcarSinais(const Ctx& contexto, const Det& item, ApuracaoItens& a) {
  const TProd& p = item.Prod;
  if (p.veicProd.tpOP == toFaturamentoDireto) a.FaturamentoDireto = true;
  if (p.CFOP.starts_with('3')) a.Importacao = true;
  if (!a.CombustivelOutraUF && contexto.Versao >= 4 && !p.comb.UFcons.empty() &&
      p.comb.UFcons != contexto.NFe.Emit.EnderEmit.UF) {
    a.CombustivelOutraUF = true;
  }
}

}  // namespace

ApuracaoItens ValidarRegrasItens(const ContextoRegras& contexto, ErrosRegras& erros) {
  const RegrasDaNota escolhidas = EscolherRegras(contexto);
  ApuracaoItens apuracao;
  int posicao = 0;
  // Only the rules of layout 4.00 on read the barcodes.
  const bool julgarCodigos = contexto.Versao >= 4;
  for (const Det& item : contexto.NFe.Det) {
    Item analise{item, {}, {}};
    if (julgarCodigos) {
      analise.cEAN = JulgarCodigo(item.Prod.cEAN);
      // Most products carry the same barcode for both units.
      analise.cEANTrib =
          MesmoTexto(item.Prod.cEANTrib, item.Prod.cEAN) ? analise.cEAN : JulgarCodigo(item.Prod.cEANTrib);
    }
    AplicarRegrasItem(escolhidas, contexto, analise, posicao, erros);
    if (item.Prod.IndTot == itSomaTotalNFe) Somar(contexto, item, apuracao);
    MarcarSinais(contexto, item, apuracao);
    ++posicao;
  }
  return apuracao;
}

}  // namespace kvt::nfe

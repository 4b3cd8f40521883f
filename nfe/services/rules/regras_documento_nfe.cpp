// The document-level rules of the NF-e (model 55): dates of leaving or
// entry, referenced notes, the recipient and the destination, the payment
// group, and the invoice with its duplicates.

#include <string>

#include "core/text/textos.h"
#include "nfe/model/codes/estados.h"
#include "nfe/model/codes/validacoes.h"
#include "nfe/model/validators/validators.h"
#include "nfe/services/rules/regras_documento.h"

namespace kvt::nfe::regras {
namespace {

using C = const ContextoRegras&;

// The limit holds on both sides of c.L: 504 applies it to a date ahead, 505 to a date behind. Both
// comparisons are strict, so a difference of exactly 30 passes. Rule 505 first skips a date left
// at its default value.
constexpr double kDiasPrazo = 30;
// The message of rule 509 spells out this same number, so the two have to change together.
constexpr int kMunicipioExterior = 9999999;

// Gates 254 and 255 directly, and 269 and 678 through UmaReferencia.
bool Complementar(C c) { return c.NFe.Ide.finNFe == fnComplementar; }
// Rules 269 and 678 call this before NFref.front(), which is undefined on an empty list. The other
// counts have their own rules: no reference is 254, more than one is 255.
bool UmaReferencia(C c) { return Complementar(c) && c.NFe.Ide.NFref.size() == 1; }
// Joins what the consumer note tests apart in 756 and 757: any vehicle field, or at least one
// trailer, is enough.
bool VeiculoOuReboque(C c) {
  const TveicTransp& v = c.NFe.Transp.veicTransp;
  return Preenchido(v.placa) || Preenchido(v.UF) || Preenchido(v.RNTC) || !c.NFe.Transp.Reboque.empty();
}
// Strips the punctuation so that rule 237 can tell the kind of document by its number of digits.
std::string DigitosDestinatario(C c) { return core::SomenteNumeros(c.NFe.Dest.CNPJCPF, false); }

// Rows return true when the rule is broken. Limits of layout version sit inside the tests
// themselves: 768 holds below 4, while 769, 864 and 868 hold from 4 on, so the payment group turns
// from forbidden to required at that version.
constexpr Regra kRegrasNFe[] = {
    {EscopoRegra::NFe, "504-Rejeição: Data de Entrada/Saída posterior ao permitido",
     [](C c) { return c.NFe.Ide.dSaiEnt - c.L > kDiasPrazo; }},
    {EscopoRegra::NFe, "505-Rejeição: Data de Entrada/Saída anterior ao permitido",
     [](C c) { return c.NFe.Ide.dSaiEnt != core::DateTime() && c.L - c.NFe.Ide.dSaiEnt > kDiasPrazo; }},
    {EscopoRegra::NFe, "506-Rejeição: Data de Saída menor que a Data de Emissão",
     [](C c) { return c.NFe.Ide.dSaiEnt != core::DateTime() && c.NFe.Ide.dSaiEnt < c.NFe.Ide.dEmi; }},
    {EscopoRegra::NFe, "710-Rejeição: NF-e com formato de DANFE inválido",
     [](C c) {
       // The mirror of 709 in the consumer note's table: the formats accepted there are the ones
       // refused here.
       return UmDe(c.NFe.Ide.tpImp, {tiNFCe, tiMsgEletronica});
     }},
    {EscopoRegra::NFe, "711-Rejeição: NF-e com contingência off-line",
     [](C c) { return c.NFe.Ide.tpEmis == teOffLine; }},
    {EscopoRegra::NFe, "254-Rejeição: NF-e complementar não possui NF referenciada",
     [](C c) { return Complementar(c) && c.NFe.Ide.NFref.empty(); }},
    {EscopoRegra::NFe, "255-Rejeição: NF-e complementar possui mais de uma NF referenciada",
     [](C c) { return Complementar(c) && c.NFe.Ide.NFref.size() > 1; }},
    {EscopoRegra::NFe, "269-Rejeição: CNPJ Emitente da NF Complementar difere do CNPJ da NF Referenciada",
     [](C c) {
       if (!UmaReferencia(c)) return false;
       const TNFrefCollectionItem& ref = c.NFe.Ide.NFref.front();
       const std::string& emitente = c.NFe.Emit.CNPJCPF;
       // Each kind of reference is compared only when its document is filled, so a reference that
       // fills neither passes. The comparison is of plain text, which needs both sides written in
       // the same format.
       return (!ref.RefNF.CNPJ.empty() && ref.RefNF.CNPJ != emitente) ||
              (!ref.RefNFP.CNPJCPF.empty() && ref.RefNFP.CNPJCPF != emitente);
     }},
    {EscopoRegra::NFe, "678-Rejeição: NF referenciada com UF diferente da NF-e complementar",
     [](C c) {
       if (!UmaReferencia(c)) return false;
       const TNFrefCollectionItem& ref = c.NFe.Ide.NFref.front();
       // References hold the state as a number while the issuer's address holds its abbreviation,
       // so the abbreviation is converted before comparing.
       const int uf = SiglaUFParaCodigo(c.NFe.Emit.EnderEmit.UF);
       // A note number above zero marks which kind of reference is filled; without that test the
       // unused one, with its state code unset, would break the rule. For an issuer in SP (35), a
       // reference with nNF 120 and cUF 31 breaks.
       return (ref.RefNF.nNF > 0 && ref.RefNF.cUF != uf) || (ref.RefNFP.nNF > 0 && ref.RefNFP.cUF != uf);
     }},
    {EscopoRegra::NFe, "321-Rejeição: NF-e devolução não possui NF referenciada",
     [](C c) { return c.NFe.Ide.finNFe == fnDevolucao && c.NFe.Ide.NFref.empty(); }},
    {EscopoRegra::NFe, "794-Rejeição: NF-e com indicativo de NFC-e com entrega a domicílio",
     [](C c) { return c.NFe.Ide.indPres == pcEntregaDomicilio; }},
    {EscopoRegra::NFe, "237-Rejeição: CPF do destinatário inválido",
     [](C c) {
       const std::string digitos = DigitosDestinatario(c);
       // Fewer than 12 digits is judged as a CPF, which has 11; a CNPJ with 14 digits is left out
       // of this rule. No digits at all also passes here, and 721 asks for the document in
       // interstate operations.
       return !digitos.empty() && digitos.size() < 12 && !ValidarCPF(c.NFe.Dest.CNPJCPF);
     }},
    {EscopoRegra::NFe, "721-Rejeição: Operação interestadual deve informar CNPJ ou CPF",
     [](C c) { return c.NFe.Ide.idDest == doInterestadual && !Preenchido(c.NFe.Dest.CNPJCPF); }},
    {EscopoRegra::NFe, "723-Rejeição: Operação interna com idEstrangeiro informado deve ser para consumidor final",
     [](C c) {
       // All three conditions must meet: the same foreign identification passes when the operation
       // is not internal or the buyer is a final consumer.
       return c.NFe.Ide.idDest == doInterna && Preenchido(c.NFe.Dest.idEstrangeiro) &&
              !(c.NFe.Ide.indFinal == cfConsumidorFinal);
     }},
    {EscopoRegra::NFe, "724-Rejeição: NF-e sem o nome do destinatário",
     [](C c) { return !Preenchido(c.NFe.Dest.xNome); }},
    {EscopoRegra::NFe, "726-Rejeição: NF-e sem a informação de endereço do destinatário",
     [](C c) { return !Preenchido(c.NFe.Dest.EnderDest.xLgr); }},
    // A recipient abroad must carry the code of abroad; one in Brazil a
    // valid municipality.
    {EscopoRegra::NFe,
     "509-Rejeição: Informado código de município diferente de \"9999999\" para operação com o exterior",
     [](C c) {
       const TenderDest& e = c.NFe.Dest.EnderDest;
       // The branch is chosen by the state of the address, not by idDest; rules 727 and 771 tie
       // those two together. An empty state takes the second branch, so its municipality must be
       // valid.
       return e.UF == "EX" ? e.cMun != kMunicipioExterior : !ValidarCodigoMunicipio(e.cMun);
     }},
    {EscopoRegra::NFe, "727-Rejeição: Operação com Exterior e UF diferente de EX",
     [](C c) { return c.NFe.Ide.idDest == doExterior && c.NFe.Dest.EnderDest.UF != "EX"; }},
    {EscopoRegra::NFe, "771-Rejeição: Operação Interestadual e UF de destino com EX",
     [](C c) { return c.NFe.Ide.idDest == doInterestadual && c.NFe.Dest.EnderDest.UF == "EX"; }},
    {EscopoRegra::NFe, "773-Rejeição: Operação Interna e UF de destino difere da UF do emitente - não presencial",
     [](C c) {
       // A buyer from another state may be served in person within the issuer's state. With an
       // issuer in SP and a recipient in RJ, an internal operation passes only when indPres is
       // pcPresencial.
       return c.NFe.Ide.idDest == doInterna && c.NFe.Dest.EnderDest.UF != c.NFe.Emit.EnderEmit.UF &&
              !(c.NFe.Ide.indPres == pcPresencial);
     }},
    {EscopoRegra::NFe, "790-Rejeição: Operação com Exterior para destinatário Contribuinte de ICMS",
     [](C c) { return c.NFe.Ide.idDest == doExterior && !(c.NFe.Dest.indIEDest == inNaoContribuinte); }},
    {EscopoRegra::NFe, "768-Rejeição: NF-e não deve possuir o grupo de Formas de Pagamento",
     [](C c) { return c.Versao < 4 && c.NFe.pag.Count() > 0; }},
    {EscopoRegra::NFe, "769-Rejeição: NF-e deve possuir o grupo de Formas de Pagamento",
     [](C c) { return c.Versao >= 4 && c.NFe.pag.Count() == 0; }},
    {EscopoRegra::NFe,
     "864-Rejeição: NF-e com indicativo de Operação presencial, fora do estabelecimento e não informada NF "
     "referenciada",
     [](C c) {
       return c.Versao >= 4 && c.NFe.Ide.indPres == pcPresencialForaEstabelecimento && c.NFe.Ide.NFref.empty();
     }},
    {EscopoRegra::NFe, "868-Rejeição: Grupos Veiculo Transporte e Reboque não devem ser informados",
     [](C c) { return c.Versao >= 4 && c.NFe.Ide.idDest == doInterestadual && VeiculoOuReboque(c); }},
};

// The invoice (Fat) against itself and the note's total. Money is
// compared exactly, in the model's fixed point.
constexpr Regra kRegrasFatura[] = {
    {EscopoRegra::NFe, "895-Rejeição: Valor do Desconto da Fatura maior que Valor Original da Fatura",
     [](C c) { return c.NFe.Cobr.Fat.vOrig < c.NFe.Cobr.Fat.vDesc; }},
    {EscopoRegra::NFe, "896-Rejeição: Valor Liquido da Fatura difere do Valor Original menos o Valor do Desconto",
     [](C c) {
       const TFat& fat = c.NFe.Cobr.Fat;
       // With an original value of 100.00 and a discount of 10.00, the net must be 90.00; 89.99
       // breaks. An invoice left blank passes, since zero equals zero minus zero.
       return fat.vLiq != fat.vOrig - fat.vDesc;
     }},
    {EscopoRegra::NFe, "897-Rejeição: Valor da Fatura maior que Valor Total da NF-e",
     [](C c) {
       const TFat& fat = c.NFe.Cobr.Fat;
       const core::Currency vNF = c.NFe.Total.ICMSTot.vNF;
       // The original value is held to the note's total even when the discount brings the net
       // within it: for a total of 100.00, an invoice of 110.00 less 10.00 breaks on the second
       // half.
       return (Positivo(fat.vLiq) && vNF < fat.vLiq) || vNF < fat.vOrig;
     }},
};

// Each duplicate in turn: its number, and its due date against the issue
// date and against the duplicate before it (the first against the issue).
constexpr RegraPorElemento kRegrasDuplicata[] = {
    {"857-Rejeição: Número da parcela inválido ou não informado",
     [](C c, std::size_t i) { return c.NFe.Cobr.Dup[i].nDup.empty(); }},
    {"894-Rejeição: Data de vencimento da parcela não informada ou menor que Data de Emissão",
     [](C c, std::size_t i) { return c.NFe.Ide.dEmi.DatePart() > c.NFe.Cobr.Dup[i].dVenc; }},
    {"867-Rejeição: Data de vencimento da parcela não informada ou menor que a Data de vencimento da parcela "
     "anterior",
     [](C c, std::size_t i) {
       // The first duplicate has none before it, so the issue date stands in and index i - 1 is
       // not read. DatePart drops the time of day: without it, a note issued at 15:30 would refuse
       // a due date of that same day. Equal dates pass.
       const core::DateTime anterior = i == 0 ? c.NFe.Ide.dEmi.DatePart() : c.NFe.Cobr.Dup[i - 1].dVenc;
       return anterior > c.NFe.Cobr.Dup[i].dVenc;
     }},
};

// A table of its own lets the sum be checked once, after the rules that run for each duplicate.
constexpr Regra kRegrasParcelas[] = {
    {EscopoRegra::NFe, "872-Rejeição: Soma do valor das parcelas difere do Valor Líquido da Fatura",
     [](C c) {
       const TCobr& cobr = c.NFe.Cobr;
       // Without duplicates the sum would be zero and fall below the value of any filled invoice,
       // so an invoice with no instalments is left alone.
       if (cobr.Dup.empty()) return false;
       core::Currency soma;
       for (const TDupCollectionItem& dup : cobr.Dup) soma += dup.vDup;
       // The sum is exact, so rounding has to be absorbed by one of the instalments: for a net of
       // 100.00, three of 33.33 give 99.99 and break, while 33.34 and two of 33.33 pass.
       return (Positivo(cobr.Fat.vLiq) && soma < cobr.Fat.vLiq) || soma < cobr.Fat.vOrig - cobr.Fat.vDesc;
     }},
};

}  // namespace

// Runs in two stages: the general rules for any layout and purpose, then the invoice rules behind
// the early return. A rule that must also reach returns or older layouts belongs in kRegrasNFe.
void ValidarRegrasDocumentoNFe(const ContextoRegras& contexto, ErrosRegras& erros) {
  AplicarRegras(kRegrasNFe, contexto, erros);
  // The invoice is checked from layout 4.00 on, for a sale or its complement.
  if (contexto.Versao < 4 || !UmDe(contexto.NFe.Ide.finNFe, {fnNormal, fnComplementar})) return;
  AplicarRegras(kRegrasFatura, contexto, erros);
  // The size passed here bounds the index the rules use on Dup, so it has to come from that same
  // list. With no duplicates there is nothing to run.
  AplicarPorElemento(kRegrasDuplicata, contexto.NFe.Cobr.Dup.size(), contexto, erros);
  AplicarRegras(kRegrasParcelas, contexto, erros);
}

}  // namespace kvt::nfe::regras

// The document-level rules of the consumer note (model 65): what a
// counter sale cannot carry (freight, billing, purchase data...) and how
// it must be issued.

#include <array>
#include <string_view>

#include "nfe/services/rules/regras_documento.h"

namespace kvt::nfe::regras {
namespace {

using C = const ContextoRegras&;

// States that refuse off-line contingency, and those that refuse home
// delivery of a consumer note. Kept as data: the authorities change them.
constexpr std::array<std::string_view, 1> kUFsSemContingenciaOffLine = {"SP"};
// The array size is written out, so adding a state means raising the count as well as the list.
constexpr std::array<std::string_view, 1> kUFsSemEntregaDomicilio = {"XX"};

// Home delivery switches rules both ways: it brings 785, 786 and 787 into play and lifts 753 and
// 754, which otherwise forbid freight and carrier data. Changing this test moves all five at once.
bool EntregaDomicilio(C c) { return c.NFe.Ide.indPres == pcEntregaDomicilio; }

// Each row pairs a scope and a message with a test that returns true when the note breaks the
// rule, so conditions describe the forbidden state. The lambdas capture nothing and read all they
// need from the context.
constexpr Regra kRegrasNFCe[] = {
    {EscopoRegra::NFCe, "704-Rejeição: NFC-e com Data-Hora de emissão atrasada",
     [](C c) {
       // The tolerance is 600 seconds, ten minutes, behind c.L: with c.L at 14:20, an emission at
       // 14:15 passes and one at 14:05 breaks. Only the listed emission types are held to it; an
       // off-line note (teOffLine) may arrive later, since it is issued before it can be sent.
       return c.NFe.Ide.dEmi < c.L - 600 * core::DateTime::kSecond &&
              UmDe(c.NFe.Ide.tpEmis, {teNormal, teSCAN, teSVCAN, teSVCRS});
     }},
    {EscopoRegra::NFCe, "705-Rejeição: NFC-e com data de entrada/saída",
     [](C c) { return c.NFe.Ide.dSaiEnt != core::DateTime(); }},
    {EscopoRegra::NFCe, "706-Rejeição: NFC-e para operação de entrada",
     [](C c) { return c.NFe.Ide.tpNF == tnEntrada; }},
    {EscopoRegra::NFCe, "707-NFC-e para operação interestadual ou com o exterior",
     [](C c) { return !(c.NFe.Ide.idDest == doInterna); }},
    {EscopoRegra::NFCe, "709-Rejeição: NFC-e com formato de DANFE inválido",
     [](C c) {
       // Rule 710 of the NF-e tests the same two formats without the negation, so a format added
       // here has to be added there too, or both models would refuse it or both accept it.
       return !UmDe(c.NFe.Ide.tpImp, {tiNFCe, tiMsgEletronica});
     }},
    {EscopoRegra::NFCe, "712-Rejeição: NF-e com contingência off-line",
     [](C c) {
       // The state looked up is the issuer's, not the recipient's. Off-line emission from a state
       // outside the list passes.
       return c.NFe.Ide.tpEmis == teOffLine && UFNaLista(c.NFe.Emit.EnderEmit.UF, kUFsSemContingenciaOffLine);
     }},
    {EscopoRegra::NFCe, "782-Rejeição: NFC-e não é autorizada pelo SCAN",
     [](C c) { return c.NFe.Ide.tpEmis == teSCAN; }},
    {EscopoRegra::NFCe, "783-Rejeição: NFC-e não é autorizada pela SVC",
     [](C c) {
       // These two types also stand in the list of 704, so a late note issued through them meets
       // the conditions of both rules.
       return UmDe(c.NFe.Ide.tpEmis, {teSVCAN, teSVCRS});
     }},
    {EscopoRegra::NFCe, "715-Rejeição: Rejeição: NFC-e com finalidade inválida",
     [](C c) { return !(c.NFe.Ide.finNFe == fnNormal); }},
    {EscopoRegra::NFCe, "716-Rejeição: NFC-e em operação não destinada a consumidor final",
     [](C c) { return c.NFe.Ide.indFinal == cfNao; }},
    {EscopoRegra::NFCe, "717-Rejeição: NFC-e em operação não presencial",
     [](C c) {
       // Being a list of what is accepted, this refuses a presence code added to the model later
       // until it is named here. Home delivery passes at this point and is then held to 785, 786
       // and 787.
       return !UmDe(c.NFe.Ide.indPres, {pcPresencial, pcEntregaDomicilio});
     }},
    {EscopoRegra::NFCe, "785-Rejeição: NFC-e com entrega a domicílio não permitida pela UF",
     [](C c) { return EntregaDomicilio(c) && UFNaLista(c.NFe.Emit.EnderEmit.UF, kUFsSemEntregaDomicilio); }},
    {EscopoRegra::NFCe, "708-Rejeição: NFC-e não pode referenciar documento fiscal",
     [](C c) { return !c.NFe.Ide.NFref.empty(); }},
    {EscopoRegra::NFCe, "718-Rejeição: NFC-e não deve informar IE de Substituto Tributário",
     [](C c) { return Preenchido(c.NFe.Emit.IEST); }},
    {EscopoRegra::NFCe, "787-Rejeição: NFC-e de entrega a domicílio sem a identificação do destinatário",
     [](C c) {
       // One street is enough, in the delivery group or in the recipient's address: a blank
       // Entrega.xLgr with a filled EnderDest.xLgr passes. Only when both are blank does the
       // delivery have no destination.
       return EntregaDomicilio(c) && !Preenchido(c.NFe.Entrega.xLgr) && !Preenchido(c.NFe.Dest.EnderDest.xLgr);
     }},
    {EscopoRegra::NFCe, "789-Rejeição: NFC-e para destinatário contribuinte de ICMS",
     [](C c) { return !(c.NFe.Dest.indIEDest == inNaoContribuinte); }},
    {EscopoRegra::NFCe, "729-Rejeição: NFC-e com informação da IE do destinatário",
     [](C c) { return Preenchido(c.NFe.Dest.IE); }},
    {EscopoRegra::NFCe, "730-Rejeição: NFC-e com Inscrição Suframa", [](C c) { return Preenchido(c.NFe.Dest.ISUF); }},
    {EscopoRegra::NFCe, "753-Rejeição: NFC-e com Frete",
     [](C c) { return !(c.NFe.Transp.modFrete == mfSemFrete) && !EntregaDomicilio(c); }},
    {EscopoRegra::NFCe, "754-Rejeição: NFC-e com dados do Transportador",
     [](C c) {
       const TTransporta& t = c.NFe.Transp.Transporta;
       // A single filled field is enough to break the rule, even a lone UF. Home delivery is
       // exempt because 786 demands the carrier there; without the exemption no delivery note
       // could satisfy both rules.
       return !EntregaDomicilio(c) && (Preenchido(t.CNPJCPF) || Preenchido(t.xNome) || Preenchido(t.IE) ||
                                       Preenchido(t.xEnder) || Preenchido(t.xMun) || Preenchido(t.UF));
     }},
    {EscopoRegra::NFCe, "786-Rejeição: NFC-e de entrega a domicílio sem dados do Transportador",
     [](C c) {
       const TTransporta& t = c.NFe.Transp.Transporta;
       // Both the document and the name are required, so a carrier with a CNPJ but a blank name
       // still breaks. The address fields that 754 looks at are not demanded here.
       return EntregaDomicilio(c) && (!Preenchido(t.CNPJCPF) || !Preenchido(t.xNome));
     }},
    {EscopoRegra::NFCe, "755-Rejeição: NFC-e com dados de Retenção do ICMS no Transporte",
     [](C c) {
       const TretTransp& r = c.NFe.Transp.retTransp;
       // The group counts as present as soon as one of its fields carries something. Unlike 753
       // and 754, this rule has no exemption for home delivery.
       return Positivo(r.vServ) || Positivo(r.vBCRet) || Positivo(r.pICMSRet) || Positivo(r.vICMSRet) ||
              Preenchido(r.CFOP) || r.cMunFG > 0;
     }},
    {EscopoRegra::NFCe, "756-Rejeição: NFC-e com dados do veículo de Transporte",
     [](C c) {
       const TveicTransp& v = c.NFe.Transp.veicTransp;
       // Home delivery gives no exemption here either: the carrier may be named, but the vehicle
       // may not. Trailers are a separate list, tested by 757.
       return Preenchido(v.placa) || Preenchido(v.UF) || Preenchido(v.RNTC);
     }},
    {EscopoRegra::NFCe, "757-Rejeição: NFC-e com dados de Reboque do veículo de Transporte",
     [](C c) { return !c.NFe.Transp.Reboque.empty(); }},
    {EscopoRegra::NFCe, "758-Rejeição: NFC-e com dados do Vagão de Transporte",
     [](C c) { return Preenchido(c.NFe.Transp.vagao); }},
    {EscopoRegra::NFCe, "759-Rejeição: NFC-e com dados da Balsa de Transporte",
     [](C c) { return Preenchido(c.NFe.Transp.balsa); }},
    {EscopoRegra::NFCe, "760-Rejeição: NFC-e com dados de cobrança (Fatura, Duplicata)",
     [](C c) {
       const TCobr& cobr = c.NFe.Cobr;
       // The invoice and its duplicates are tested together, so a note with an empty Fat but one
       // entry in Dup still breaks.
       return Preenchido(cobr.Fat.nFat) || Positivo(cobr.Fat.vOrig) || Positivo(cobr.Fat.vDesc) ||
              Positivo(cobr.Fat.vLiq) || !cobr.Dup.empty();
     }},
    {EscopoRegra::NFCe, "769-Rejeição: NFC-e deve possuir o grupo de Formas de Pagamento",
     [](C c) { return c.NFe.pag.Count() == 0; }},
    {EscopoRegra::NFCe, "762-Rejeição: NFC-e com dados de compras (Empenho, Pedido, Contrato)",
     [](C c) {
       const TCompra& compra = c.NFe.compra;
       // Any one of the three references is enough to break the rule.
       return Preenchido(compra.xNEmp) || Preenchido(compra.xPed) || Preenchido(compra.xCont);
     }},
    {EscopoRegra::NFCe, "763-Rejeição: NFC-e com dados de aquisição de Cana",
     [](C c) {
       const TCana& cana = c.NFe.cana;
       // The two lists count by having entries, whatever those entries hold, while the harvest and
       // the reference count by their text.
       return Preenchido(cana.safra) || Preenchido(cana.ref) || !cana.fordia.empty() || !cana.deduc.empty();
     }},
};

}  // namespace

// Nothing is returned: broken rules are reported through erros, and the context is only read.
void ValidarRegrasDocumentoNFCe(const ContextoRegras& contexto, ErrosRegras& erros) {
  AplicarRegras(kRegrasNFCe, contexto, erros);
}

}  // namespace kvt::nfe::regras

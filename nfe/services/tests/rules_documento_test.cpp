/*
 * Checks the business rules for fiscal notes by starting from a note that breaks none, applying a
 * case's change and comparing the whole error text with one built here. A case row goes through
 * Verificar, which makes fresh settings and a fresh note, applies the changes, composes the access
 * key again unless told not to, and runs ValidarRegrasdeNegocios at a fixed clock. TextoEsperado
 * turns the row's rule codes into the expected line through the message table, so codes must be
 * keys of that table and stand in the order the rules report them. Cases share constants but no
 * mutable state, so they can be reordered or run alone.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/money/currency.h"
#include "core/types/date_time.h"
#include "nfe/services/rules/chave_acesso_nota.h"
#include "nfe/services/rules/regras_negocio.h"
#include "nfe/services/settings/configuracoes_nfe.h"
#include "testing/nfe/nota_regras.h"
#include "testing/nfe/nota_regras_documento.h"

namespace kvt::nfe {
namespace {

using core::Currency;
using core::DateTime;
using teste::ComporChaveAcesso;
using teste::NotaSemQuebras;

// The clock of every run: a Tuesday afternoon, L five minutes later.
const DateTime kAgora = DateTime::FromDate(2026, 12, 15) + 14.5 * DateTime::kHour;
// Dates count in days, so a plain number added or subtracted is days and kSecond or kHour is a
// fraction of one. Here now is 14:30 on 15 December 2026 and L is 14:35. Most limits below are
// tried at L or a number of days from it, so moving either constant moves those boundaries
// together.
const DateTime kL = kAgora + 300 * DateTime::kSecond;

// The authority's texts, written out here on their own so that a changed
// byte in the rules shows. Codes with two texts carry a letter.
const std::map<std::string, std::string> kMensagens = {
    {"701", "701-Rejeição: Versão inválida"},
    {"502",
     "502-Rejeição: Erro na Chave de Acesso - Campo Id não corresponde à concatenação dos campos correspondentes"},
    {"226", "226-Rejeição: Código da UF do Emitente diverge da UF autorizadora"},
    {"503", "503-Rejeição: Série utilizada fora da faixa permitida no SCAN (900-999)"},
    {"703", "703-Rejeição: Data-Hora de Emissão posterior ao horário de recebimento"},
    {"228", "228-Rejeição: Data de Emissão muito atrasada"},
    {"253", "253-Rejeição: Digito Verificador da chave de acesso composta inválida"},
    {"270", "270-Rejeição: Código Município do Fato Gerador: dígito inválido"},
    {"271", "271-Rejeição: Código Município do Fato Gerador: difere da UF do emitente"},
    {"570", "570-Rejeição: Tipo de Emissão 3, 6 ou 7 só é válido nas contingências SCAN/SVC"},
    {"571", "571-Rejeição: Tipo de Emissão informado diferente de 3 para contingência SCAN"},
    {"713", "713-Rejeição: Tipo de Emissão diferente de 6 ou 7 para contingência da SVC acessada"},
    {"252",
     "252-Rejeição: Ambiente informado diverge do Ambiente de recebimento (Tipo do ambiente da NF-e difere do "
     "ambiente do Web Service)"},
    {"266", "266-Rejeição: Série utilizada fora da faixa permitida no Web Service (0-889)"},
    {"451", "451-Rejeição: Processo de emissão informado inválido"},
    {"370", "370-Rejeição: Nota Fiscal Avulsa com tipo de emissão inválido"},
    {"556", "556-Justificativa de entrada em contingência não deve ser informada para tipo de emissão normal"},
    {"557", "557-A Justificativa de entrada em contingência deve ser informada"},
    {"558", "558-Rejeição: Data de entrada em contingência posterior a data de recebimento"},
    {"559c", "559-Rejeição: Data de entrada em contingência muito atrasada"},
    {"207", "207-Rejeição: CNPJ do emitente inválido"},
    {"272", "272-Rejeição: Código Município do Emitente: dígito inválido"},
    {"273", "273-Rejeição: Código Município do Emitente: difere da UF do emitente"},
    {"229", "229-Rejeição: IE do emitente não informada"},
    {"209", "209-Rejeição: IE do emitente inválida "},
    {"208", "208-Rejeição: CNPJ do destinatário inválido"},
    {"513", "513-Rejeição: Código Município do Local de Retirada deve ser 9999999 para UF retirada = \"EX\""},
    {"276", "276-Rejeição: Código Município do Local de Retirada: dígito inválido"},
    {"277", "277-Rejeição: Código Município do Local de Retirada: difere da UF do Local de Retirada"},
    {"515", "515-Rejeição: Código Município do Local de Entrega deve ser 9999999 para UF entrega = \"EX\""},
    {"278", "278-Rejeição: Código Município do Local de Entrega: dígito inválido"},
    {"279", "279-Rejeição: Código Município do Local de Entrega: difere da UF do Local de Entrega"},
    {"542", "542-Rejeição: CNPJ do Transportador inválido"},
    {"543", "543-Rejeição: CPF do Transportador inválido"},
    {"559t", "559-Rejeição: UF do Transportador não informada"},
    {"544", "544-Rejeição: IE do Transportador inválida"},
    // NFC-e
    {"704", "704-Rejeição: NFC-e com Data-Hora de emissão atrasada"},
    {"705", "705-Rejeição: NFC-e com data de entrada/saída"},
    {"706", "706-Rejeição: NFC-e para operação de entrada"},
    {"707", "707-NFC-e para operação interestadual ou com o exterior"},
    {"709", "709-Rejeição: NFC-e com formato de DANFE inválido"},
    {"712", "712-Rejeição: NF-e com contingência off-line"},
    {"782", "782-Rejeição: NFC-e não é autorizada pelo SCAN"},
    {"783", "783-Rejeição: NFC-e não é autorizada pela SVC"},
    {"715", "715-Rejeição: Rejeição: NFC-e com finalidade inválida"},
    {"716", "716-Rejeição: NFC-e em operação não destinada a consumidor final"},
    {"717", "717-Rejeição: NFC-e em operação não presencial"},
    {"785", "785-Rejeição: NFC-e com entrega a domicílio não permitida pela UF"},
    {"708", "708-Rejeição: NFC-e não pode referenciar documento fiscal"},
    {"718", "718-Rejeição: NFC-e não deve informar IE de Substituto Tributário"},
    {"787", "787-Rejeição: NFC-e de entrega a domicílio sem a identificação do destinatário"},
    {"789", "789-Rejeição: NFC-e para destinatário contribuinte de ICMS"},
    {"729", "729-Rejeição: NFC-e com informação da IE do destinatário"},
    {"730", "730-Rejeição: NFC-e com Inscrição Suframa"},
    {"753", "753-Rejeição: NFC-e com Frete"},
    {"754", "754-Rejeição: NFC-e com dados do Transportador"},
    {"786", "786-Rejeição: NFC-e de entrega a domicílio sem dados do Transportador"},
    {"755", "755-Rejeição: NFC-e com dados de Retenção do ICMS no Transporte"},
    {"756", "756-Rejeição: NFC-e com dados do veículo de Transporte"},
    {"757", "757-Rejeição: NFC-e com dados de Reboque do veículo de Transporte"},
    {"758", "758-Rejeição: NFC-e com dados do Vagão de Transporte"},
    {"759", "759-Rejeição: NFC-e com dados da Balsa de Transporte"},
    {"760", "760-Rejeição: NFC-e com dados de cobrança (Fatura, Duplicata)"},
    {"769c", "769-Rejeição: NFC-e deve possuir o grupo de Formas de Pagamento"},
    {"762", "762-Rejeição: NFC-e com dados de compras (Empenho, Pedido, Contrato)"},
    {"763", "763-Rejeição: NFC-e com dados de aquisição de Cana"},
    // NF-e
    {"504", "504-Rejeição: Data de Entrada/Saída posterior ao permitido"},
    {"505", "505-Rejeição: Data de Entrada/Saída anterior ao permitido"},
    {"506", "506-Rejeição: Data de Saída menor que a Data de Emissão"},
    {"710", "710-Rejeição: NF-e com formato de DANFE inválido"},
    {"711", "711-Rejeição: NF-e com contingência off-line"},
    {"254", "254-Rejeição: NF-e complementar não possui NF referenciada"},
    {"255", "255-Rejeição: NF-e complementar possui mais de uma NF referenciada"},
    {"269", "269-Rejeição: CNPJ Emitente da NF Complementar difere do CNPJ da NF Referenciada"},
    {"678", "678-Rejeição: NF referenciada com UF diferente da NF-e complementar"},
    {"321", "321-Rejeição: NF-e devolução não possui NF referenciada"},
    {"794", "794-Rejeição: NF-e com indicativo de NFC-e com entrega a domicílio"},
    {"237", "237-Rejeição: CPF do destinatário inválido"},
    {"721", "721-Rejeição: Operação interestadual deve informar CNPJ ou CPF"},
    {"723", "723-Rejeição: Operação interna com idEstrangeiro informado deve ser para consumidor final"},
    {"724", "724-Rejeição: NF-e sem o nome do destinatário"},
    {"726", "726-Rejeição: NF-e sem a informação de endereço do destinatário"},
    {"509", "509-Rejeição: Informado código de município diferente de \"9999999\" para operação com o exterior"},
    {"727", "727-Rejeição: Operação com Exterior e UF diferente de EX"},
    {"771", "771-Rejeição: Operação Interestadual e UF de destino com EX"},
    {"773", "773-Rejeição: Operação Interna e UF de destino difere da UF do emitente - não presencial"},
    {"790", "790-Rejeição: Operação com Exterior para destinatário Contribuinte de ICMS"},
    {"768", "768-Rejeição: NF-e não deve possuir o grupo de Formas de Pagamento"},
    {"769n", "769-Rejeição: NF-e deve possuir o grupo de Formas de Pagamento"},
    {"864",
     "864-Rejeição: NF-e com indicativo de Operação presencial, fora do estabelecimento e não informada NF "
     "referenciada"},
    {"868", "868-Rejeição: Grupos Veiculo Transporte e Reboque não devem ser informados"},
    {"895", "895-Rejeição: Valor do Desconto da Fatura maior que Valor Original da Fatura"},
    {"896", "896-Rejeição: Valor Liquido da Fatura difere do Valor Original menos o Valor do Desconto"},
    {"897", "897-Rejeição: Valor da Fatura maior que Valor Total da NF-e"},
    {"857", "857-Rejeição: Número da parcela inválido ou não informado"},
    {"894", "894-Rejeição: Data de vencimento da parcela não informada ou menor que Data de Emissão"},
    {"867",
     "867-Rejeição: Data de vencimento da parcela não informada ou menor que a Data de vencimento da parcela "
     "anterior"},
    {"872", "872-Rejeição: Soma do valor das parcelas difere do Valor Líquido da Fatura"},
    // Downloaders
    {"325", "325-Rejeição: CPF autorizado para download inválido"},
    {"323", "323-Rejeição: CNPJ autorizado para download inválido"},
};

// A rule's text as the sentence the error text gives it: its trailing
// space dropped, a full stop closing it unless it has its own.
std::string Frase(const std::string& codigo) {
  // The lookup uses at(), which throws for a code outside the table, so a mistyped code fails the
  // case instead of comparing against an empty sentence.
  std::string mensagem = kMensagens.at(codigo);
  while (mensagem.ends_with(' ')) mensagem.pop_back();
  // The message of 209 ends in a space in the table; it loses that space and gets a full stop,
  // giving "209-Rejeição: IE do emitente inválida." in the expected line.
  return mensagem.ends_with('.') ? mensagem : mensagem + ".";
}

// The whole error text a run must give for these rules of note 123: one
// line, one sentence per rule.
std::string TextoEsperado(const std::vector<std::string>& codigos) {
  // A case that breaks nothing expects an empty string, without the heading.
  if (codigos.empty()) return {};
  // The number 123 is fixed in the text, so it has to match the number NotaSemQuebras gives its
  // note. A case that changed nNF could not use this helper.
  std::string texto = "Erro(s) nas Regras de negócios da nota 123:";
  // The separating space goes in front of every sentence, so the heading is followed by one space
  // and nothing trails the last sentence.
  for (const std::string& codigo : codigos) texto += " " + Frase(codigo);
  return texto;
}

// Settings as the tests' component has them unless a case changes them.
struct Configuracoes {
  // São Paulo, homologation and normal emission agree with the unbroken note, so a case that
  // touches the note alone meets no break caused by the settings. Cases about a mismatch with the
  // service change these values instead of the note.
  Configuracoes() {
    conf.WebServices().SetUF("SP");
    conf.WebServices().SetAmbiente(taHomologacao);
    conf.Geral().SetFormaEmissao(teNormal);
  }
  // Owned by value and built anew for every case, so a setting changed by one row cannot reach the
  // next.
  TConfiguracoesNFe conf;
};

// Valid under the usual modulo 11 scheme: the first nine digits weighted 10 down to 2 sum to 295,
// which gives check digit 2; the first ten weighted 11 down to 2 sum to 347, which gives 5. The
// number therefore ends in 25.
const std::string kCPFValido = "52998224725";
// The same number with its last check digit raised from 5 to 6, so that nothing but the digit
// check can reject it.
const std::string kCPFInvalido = "52998224726";
// The base 112223330001 calls for check digits 81, so 82 has the right length and fails in the
// second digit.
const std::string kCNPJInvalido = "11222333000182";
// For this number the last digit comes from the eleven before it: their weighted sum is 125, and
// 125 modulo 11 is 4.
const std::string kIEValidaSP = "110.042.490.114";
// Ends in 5 where the digits before it call for 4. Its length and its dots are those of the valid
// number, which leaves the check digit as the difference.
const std::string kIEInvalidaSP = "110.042.490.115";
// A municipality code opens with two digits for the state, here 35, and closes with a check digit.
// Weighting the first six digits by 1 and 2 in turn and adding the digits of the products gives
// 12, and 8 completes it to 20.
constexpr int kMunicipioSP = 3550308;
// Keeps the state prefix 35 and spoils the check digit, so it triggers the digit rules and not the
// ones about a different state.
constexpr int kMunicipioSPDigitoErrado = 3550309;
// The opposite of the code above: its check digit is right (the sum is 23, and 7 completes it to
// 30) but its prefix is 33, so it breaks the state rules alone.
constexpr int kMunicipioRJ = 3304557;

// The base of the whole suite: the other cases count on a note with no breaks of its own, so if
// this test fails, failures elsewhere may come from the starting note rather than from the rule
// they name.
TEST(RegrasDocumento, TheNoteWithoutBreaksPassesForBothModels) {
  for (int modelo : {55, 65}) {
    Configuracoes c;
    const TNFe nfe = NotaSemQuebras(modelo, kAgora);
    // The key is checked apart from the rules as well, which tells a badly composed key from a
    // broken rule when the note stops passing.
    EXPECT_TRUE(ConferirChaveAcesso(nfe)) << modelo;
    EXPECT_EQ(ValidarRegrasdeNegocios(nfe, c.conf, kAgora), "") << modelo;
  }
}

// The expected text is written out in full rather than built by TextoEsperado, so the heading, the
// separators and the full stops are checked independently of the helper that the tables rely on.
TEST(RegrasDocumento, OneLineNamesTheNoteAndGivesEachBrokenRuleAsASentence) {
  Configuracoes c;
  TNFe nfe = NotaSemQuebras(55, kAgora);
  // ASSERT stops the test here if the number differs. Otherwise the comparison below, and the
  // table cases that carry the same 123, would fail without showing why.
  ASSERT_EQ(nfe.Ide.nNF, 123);
  nfe.Emit.IE = "";
  nfe.Dest.xNome = "";
  EXPECT_EQ(ValidarRegrasdeNegocios(nfe, c.conf, kAgora),
            "Erro(s) nas Regras de negócios da nota 123: 229-Rejeição: IE do emitente não informada. "
            "724-Rejeição: NF-e sem o nome do destinatário.");
}

// Each field the key is made of, changed after the key was composed.
TEST(ChaveAcessoNota, EveryPartOfTheKeyIsComparedButNotTheCheckDigit) {
  // A row holds a change and whether the key should still match the note afterwards. Unlike in the
  // rule tables, the key is never composed again after the change, because the mismatch is what is
  // being tested.
  struct CasoChave {
    std::string nome;
    std::function<void(TNFe&)> mudar;
    bool confere;
  };
  // The two check digit rows expect a match because that digit is left to another rule, 253.
  // Taking off 365 days moves the year, while 31 days is enough to leave any month. Series 1001
  // catches a comparison that keeps the last three digits and sees 001, and number -123 catches
  // one that ignores the sign. The shortened and empty keys must give false rather than fail on
  // reading past their end.
  const CasoChave casos[] = {
      {"unchanged", [](TNFe&) {}, true},
      {"check digit", [](TNFe& n) { n.infNFe.ID.back() = n.infNFe.ID.back() == '0' ? '1' : '0'; }, true},
      {"check digit missing", [](TNFe& n) { n.infNFe.ID.pop_back(); }, true},
      {"state", [](TNFe& n) { n.Ide.cUF = 33; }, false},
      {"year", [](TNFe& n) { n.Ide.dEmi = n.Ide.dEmi - 365; }, false},
      {"month", [](TNFe& n) { n.Ide.dEmi = n.Ide.dEmi - 31; }, false},
      {"emitter", [](TNFe& n) { n.Emit.CNPJCPF = "11444777000161"; }, false},
      {"model", [](TNFe& n) { n.Ide.modelo = 65; }, false},
      {"series", [](TNFe& n) { n.Ide.serie = 2; }, false},
      {"series too long for its place", [](TNFe& n) { n.Ide.serie = 1001; }, false},
      {"number", [](TNFe& n) { n.Ide.nNF = 124; }, false},
      {"negative number", [](TNFe& n) { n.Ide.nNF = -123; }, false},
      {"emission type", [](TNFe& n) { n.Ide.tpEmis = teContingencia; }, false},
      {"numeric code", [](TNFe& n) { n.Ide.cNF = 12345679; }, false},
      {"key cut short", [](TNFe& n) { n.infNFe.ID.resize(30); }, false},
      {"no key", [](TNFe& n) { n.infNFe.ID.clear(); }, false},
  };
  // The note is made again for every row, so the changes do not add up; the row's name goes into
  // the failure message.
  for (const CasoChave& caso : casos) {
    TNFe nfe = NotaSemQuebras(55, kAgora);
    caso.mudar(nfe);
    EXPECT_EQ(ConferirChaveAcesso(nfe), caso.confere) << caso.nome;
  }
  // A CPF issuer's key carries "000" and the CPF in the CNPJ's place.
  TNFe cpf = NotaSemQuebras(55, kAgora);
  cpf.Emit.CNPJCPF = kCPFValido;
  // The key composed by NotaSemQuebras still holds the CNPJ it was made from. Without this call
  // the comparison would fail for that reason, as the "emitter" row does.
  ComporChaveAcesso(cpf);
  EXPECT_TRUE(ConferirChaveAcesso(cpf));
}

// A return, which pays nothing.
void Devolucao(TNFe& n) {
  // Setting the purpose is not enough to keep a case to one break: the payment entries are also
  // marked as no payment. The group itself stays in place, since an NF-e in layout 4.00 without it
  // gives 769. A case that wants a valid return must still add a referenced note, or it gets 321.
  n.Ide.finNFe = fnDevolucao;
  for (TpagCollectionItem& pag : n.pag.Items) pag.tPag = fpSemPagamento;
}

// An interstate sale, to a recipient in another state.
void Interestadual(TNFe& n) {
  // Destination, state and municipality move together so that the address stays consistent:
  // 3304557 has the prefix of RJ. Cases using this then report what they add themselves, such as
  // 721 for a blank document, or 707 when the note is a consumer note.
  n.Ide.idDest = doInterestadual;
  n.Dest.EnderDest.UF = "RJ";
  n.Dest.EnderDest.cMun = 3304557;
}

// One change of the note (and, for some, of the settings) and every line
// it must give, in order.
struct CasoDocumento {
  // Shown when the comparison fails; the name is what identifies the row, since all rows of a
  // table go through the same EXPECT.
  std::string nome;
  // 55 is an NF-e and 65 an NFC-e. It chooses the starting note, and through it the group of rules
  // that runs besides the common ones.
  int modelo;
  // Must hold a callable, since Verificar calls it without testing it; a row that changes the
  // settings alone passes an empty lambda.
  std::function<void(TNFe&)> mudar;
  // Keys of kMensagens, in reporting order. Keys such as "559c" and "559t" tell apart two texts
  // that carry the same number. An empty list means that the note must pass.
  std::vector<std::string> quebras;
  // Optional, and skipped when null. Rows are filled by position, so one that sets recomporChave
  // to false has to write nullptr here first.
  std::function<void(TConfiguracoesNFe&)> configurar = nullptr;
  // The key is composed again after the change, unless the case is about it.
  bool recomporChave = true;
};

// Runs the rows one after another. EXPECT is used rather than ASSERT, so a failing row does not
// hide the result of those after it.
void Verificar(const std::vector<CasoDocumento>& casos) {
  for (const CasoDocumento& caso : casos) {
    Configuracoes c;
    // The default nullptr makes an empty function, and calling one would throw, hence the test.
    if (caso.configurar) caso.configurar(c.conf);
    TNFe nfe = NotaSemQuebras(caso.modelo, kAgora);
    caso.mudar(nfe);
    // This has to come after the change. A case that sets series 900, for instance, would
    // otherwise also report 502, because the old key would still hold the former series.
    if (caso.recomporChave) ComporChaveAcesso(nfe);
    // The whole text is compared, so an extra break, a missing one or a different order fails the
    // row, not just the absence of the expected rule.
    EXPECT_EQ(ValidarRegrasdeNegocios(nfe, c.conf, kAgora), TextoEsperado(caso.quebras)) << caso.nome;
  }
}

// Gives a carrier that passes: a valid CNPJ and a name. The name matters for home deliveries of
// consumer notes, which report 786 without it. No registration is set, so no state is needed.
void Transportador(TNFe& n) {
  n.Transp.Transporta.CNPJCPF = "11444777000161";
  n.Transp.Transporta.xNome = "TRANSPORTES LTDA";
}

// Rules applied to NF-e and NFC-e alike. Limits are tried on both sides: issue at L passes and one
// second later gives 703; 30 days before L passes and 31 gives 228. Series 890 breaks 266 alone,
// while 900 also falls in the SCAN range and gives 503 first. The SCAN and SVC rows change the
// settings, because those rules compare the note's emission type with the one configured.
TEST(RegrasDocumento, EveryModelRules) {
  Verificar({
      {"version below 3.10", 65, [](TNFe& n) { n.infNFe.SetVersao(3.0); }, {"701"}},
      {"key of another numeric code",
       55,
       [](TNFe& n) {
         // The key is composed for the next numeric code and the code is then put back. The key is
         // thus well formed, with a correct check digit for its own contents, and the row gives
         // 502 without 253. Composing it again would erase the mismatch, hence the false.
         n.Ide.cNF += 1;
         ComporChaveAcesso(n);
         n.Ide.cNF -= 1;
       },
       {"502"},
       nullptr,
       false},
      {"issue moved to the month before its key's",
       55,
       [](TNFe& n) { n.Ide.dEmi = kAgora - 20; },
       {"502"},
       nullptr,
       false},
      {"key without the NFe prefix still checks",
       55,
       [](TNFe& n) { n.infNFe.ID = n.infNFe.ID.substr(3); },
       {},
       nullptr,
       false},
      {"emitter outside the receiving state",
       55,
       [](TNFe&) {},
       {"226"},
       [](TConfiguracoesNFe& conf) { conf.WebServices().SetUF("RJ"); }},
      {"series of the SCAN range", 55, [](TNFe& n) { n.Ide.serie = 900; }, {"503", "266"}},
      {"issued after L", 55, [](TNFe& n) { n.Ide.dEmi = kL + DateTime::kSecond; }, {"703"}},
      {"issued at L", 55, [](TNFe& n) { n.Ide.dEmi = kL; }, {}},
      {"issued 30 days before L", 55, [](TNFe& n) { n.Ide.dEmi = kL - 30; }, {}},
      {"issued 31 days before L", 55, [](TNFe& n) { n.Ide.dEmi = kL - 31; }, {"228"}},
      {"wrong check digit",
       55,
       [](TNFe& n) { n.infNFe.ID.back() = n.infNFe.ID.back() == '9' ? '0' : n.infNFe.ID.back() + 1; },
       {"253"},
       nullptr,
       false},
      {"municipality of the event with a wrong digit",
       55,
       [](TNFe& n) { n.Ide.cMunFG = kMunicipioSPDigitoErrado; },
       {"270"}},
      {"municipality of the event in another state", 55, [](TNFe& n) { n.Ide.cMunFG = kMunicipioRJ; }, {"271"}},
      {"SCAN emission outside contingency", 55, [](TNFe& n) { n.Ide.tpEmis = teSCAN; }, {"570"}},
      {"normal emission in SCAN contingency",
       55,
       [](TNFe&) {},
       {"571"},
       [](TConfiguracoesNFe& conf) { conf.Geral().SetFormaEmissao(teSCAN); }},
      {"normal emission in SVC contingency",
       55,
       [](TNFe&) {},
       {"713"},
       [](TConfiguracoesNFe& conf) { conf.Geral().SetFormaEmissao(teSVCRS); }},
      {"SVC emission in SVC contingency",
       55,
       [](TNFe& n) { n.Ide.tpEmis = teSVCAN; },
       {},
       [](TConfiguracoesNFe& conf) { conf.Geral().SetFormaEmissao(teSVCAN); }},
      {"production note sent to homologation", 55, [](TNFe& n) { n.Ide.tpAmb = taProducao; }, {"252"}},
      {"series of the stand-alone range", 55, [](TNFe& n) { n.Ide.serie = 890; }, {"266"}},
      {"stand-alone note in its range",
       55,
       [](TNFe& n) {
         // Series 895 gives 266 on an ordinary note, as the 890 row does, but is accepted once the
         // issuing process is a stand-alone one. Both fields must change together: the process
         // without the series gives 451.
         n.Ide.procEmi = peAvulsaFisco;
         n.Ide.serie = 895;
       },
       {}},
      {"stand-alone note outside its range", 55, [](TNFe& n) { n.Ide.procEmi = peAvulsaContribuinte; }, {"451"}},
      {"stand-alone note in contingency",
       55,
       [](TNFe& n) {
         // Series 899 keeps 451 quiet and the reason keeps 557 quiet, which leaves the emission
         // type as the one thing wrong. The entry time stays unset and is not reported as late.
         n.Ide.procEmi = peAvulsaFisco;
         n.Ide.serie = 899;
         n.Ide.tpEmis = teFSDA;
         n.Ide.xJust = "FALHA NA COMUNICACAO COM A SEFAZ";
       },
       {"370"}},
      {"reason for contingency in a normal emission",
       55,
       [](TNFe& n) { n.Ide.xJust = "FALHA NA COMUNICACAO COM A SEFAZ"; },
       {"556"}},
      {"contingency entry in a normal emission", 55, [](TNFe& n) { n.Ide.dhCont = kAgora - DateTime::kHour; }, {"556"}},
      {"contingency without reason", 55, [](TNFe& n) { n.Ide.tpEmis = teContingencia; }, {"557"}},
      {"contingency entered after L",
       55,
       [](TNFe& n) {
         // The reason is filled in so that 557 does not join in. The entry is one second past L,
         // the smallest step used for the date limits here.
         n.Ide.tpEmis = teContingencia;
         n.Ide.xJust = "FALHA NA COMUNICACAO COM A SEFAZ";
         n.Ide.dhCont = kL + DateTime::kSecond;
       },
       {"558"}},
      {"contingency entered 31 days before L",
       55,
       [](TNFe& n) {
         // Same setup at the far end: 31 days before L gives the contingency text of 559, not the
         // carrier text that shares its number.
         n.Ide.tpEmis = teContingencia;
         n.Ide.xJust = "FALHA NA COMUNICACAO COM A SEFAZ";
         n.Ide.dhCont = kL - 31;
       },
       {"559c"}},
      {"emitter with a CPF", 55, [](TNFe& n) { n.Emit.CNPJCPF = kCPFValido; }, {"207"}},
      {"emitter's municipality with a wrong digit",
       55,
       [](TNFe& n) { n.Emit.EnderEmit.cMun = kMunicipioSPDigitoErrado; },
       {"272"}},
      {"emitter's municipality in another state",
       55,
       [](TNFe& n) { n.Emit.EnderEmit.cMun = kMunicipioRJ; },
       {"273"},
       [](TConfiguracoesNFe& conf) { conf.WebServices().SetUF("RJ"); }},
      {"emitter without registration", 55, [](TNFe& n) { n.Emit.IE = ""; }, {"229"}},
      {"emitter's registration with a wrong digit", 55, [](TNFe& n) { n.Emit.IE = kIEInvalidaSP; }, {"209"}},
      {"recipient's CNPJ with a wrong digit", 55, [](TNFe& n) { n.Dest.CNPJCPF = kCNPJInvalido; }, {"208"}},
      {"pick-up abroad in a Brazilian municipality",
       55,
       [](TNFe& n) {
         // With state EX the code has to be 9999999. A São Paulo code gives 513 alone: the rule
         // about a different state, 277, is not reported on top of it.
         n.Retirada.UF = "EX";
         n.Retirada.xMun = "SAO PAULO";
         n.Retirada.cMun = kMunicipioSP;
       },
       {"513"}},
      {"pick-up abroad",
       55,
       [](TNFe& n) {
         // The code 9999999 would fail the ordinary digit check (its first six digits call for 6),
         // so this row also shows that a place abroad is spared from 276.
         n.Retirada.UF = "EX";
         n.Retirada.xMun = "EXTERIOR";
         n.Retirada.cMun = 9999999;
       },
       {}},
      {"pick-up municipality with a wrong digit",
       55,
       [](TNFe& n) {
         // Prefix 35 agrees with SP, so the wrong last digit is the single break.
         n.Retirada.UF = "SP";
         n.Retirada.xMun = "SAO PAULO";
         n.Retirada.cMun = kMunicipioSPDigitoErrado;
       },
       {"276"}},
      {"pick-up municipality in another state",
       55,
       [](TNFe& n) {
         // The digit is right here and the prefix 33 disagrees with SP, the counterpart of the row
         // above.
         n.Retirada.UF = "SP";
         n.Retirada.xMun = "RIO DE JANEIRO";
         n.Retirada.cMun = kMunicipioRJ;
       },
       {"277"}},
      {"delivery abroad in a Brazilian municipality",
       55,
       [](TNFe& n) {
         // The delivery rows repeat the four pick-up rows on Entrega, with codes 515, 278 and 279
         // in place of 513, 276 and 277. A change to one set of rules most likely needs the same
         // change in the other.
         n.Entrega.UF = "EX";
         n.Entrega.xMun = "SAO PAULO";
         n.Entrega.cMun = kMunicipioSP;
       },
       {"515"}},
      {"delivery abroad",
       55,
       [](TNFe& n) {
         n.Entrega.UF = "EX";
         n.Entrega.xMun = "EXTERIOR";
         n.Entrega.cMun = 9999999;
       },
       {}},
      {"delivery municipality with a wrong digit",
       55,
       [](TNFe& n) {
         n.Entrega.UF = "SP";
         n.Entrega.xMun = "SAO PAULO";
         n.Entrega.cMun = kMunicipioSPDigitoErrado;
       },
       {"278"}},
      {"delivery municipality in another state",
       55,
       [](TNFe& n) {
         n.Entrega.UF = "SP";
         n.Entrega.xMun = "RIO DE JANEIRO";
         n.Entrega.cMun = kMunicipioRJ;
       },
       {"279"}},
      {"carrier's CNPJ with a wrong digit", 55, [](TNFe& n) { n.Transp.Transporta.CNPJCPF = kCNPJInvalido; }, {"542"}},
      {"carrier's CPF with a wrong digit", 55, [](TNFe& n) { n.Transp.Transporta.CNPJCPF = kCPFInvalido; }, {"543"}},
      {"carrier's registration without state",
       55,
       [](TNFe& n) { n.Transp.Transporta.IE = kIEValidaSP; },
       {"559t", "544"}},
      {"carrier's registration with a wrong digit",
       55,
       [](TNFe& n) {
         // The state is given, so 544 stands alone. In the row before, a valid registration
         // without a state gives both 559t and 544.
         n.Transp.Transporta.IE = kIEInvalidaSP;
         n.Transp.Transporta.UF = "SP";
       },
       {"544"}},
      {"valid carrier",
       55,
       [](TNFe& n) {
         // Valid values in all three fields, with a CPF instead of a CNPJ, show that a person can
         // be the carrier and that filling these fields breaks nothing by itself.
         n.Transp.Transporta.CNPJCPF = kCPFValido;
         n.Transp.Transporta.IE = kIEValidaSP;
         n.Transp.Transporta.UF = "SP";
       },
       {}},
  });
}

// Rules for model 65. The issue limit is ten minutes before L, which is five before now: 14:25:00
// passes and 14:24:59 gives 704. The SCAN and SVC rows set the same emission type in the settings
// as in the note, so the general mismatch rules 570, 571 and 713 stay quiet and 782 or 783 is
// reported alone.
TEST(RegrasDocumento, ConsumerNoteRules) {
  Verificar({
      {"issued more than five minutes before now",
       65,
       [](TNFe& n) { n.Ide.dEmi = kL - 600 * DateTime::kSecond - DateTime::kSecond; },
       {"704"}},
      {"issued five minutes before now", 65, [](TNFe& n) { n.Ide.dEmi = kL - 600 * DateTime::kSecond; }, {}},
      {"off-line contingency in SP, issued an hour ago",
       65,
       [](TNFe& n) {
         // An hour is far beyond the limit for a consumer note, yet 704 is not expected: off-line
         // emission lifts it. The reason is set to keep 557 out, leaving 712.
         n.Ide.dEmi = kAgora - DateTime::kHour;
         n.Ide.tpEmis = teOffLine;
         n.Ide.xJust = "FALHA NA COMUNICACAO COM A SEFAZ";
       },
       {"712"}},
      {"with leaving date", 65, [](TNFe& n) { n.Ide.dSaiEnt = n.Ide.dEmi; }, {"705"}},
      {"entry", 65, [](TNFe& n) { n.Ide.tpNF = tnEntrada; }, {"706"}},
      {"interstate", 65, [](TNFe& n) { Interestadual(n); }, {"707"}},
      {"portrait DANFE", 65, [](TNFe& n) { n.Ide.tpImp = tiRetrato; }, {"709"}},
      {"electronic-message DANFE", 65, [](TNFe& n) { n.Ide.tpImp = tiMsgEletronica; }, {}},
      {"SCAN emission",
       65,
       [](TNFe& n) { n.Ide.tpEmis = teSCAN; },
       {"782"},
       [](TConfiguracoesNFe& conf) { conf.Geral().SetFormaEmissao(teSCAN); }},
      {"SVC emission",
       65,
       [](TNFe& n) { n.Ide.tpEmis = teSVCRS; },
       {"783"},
       [](TConfiguracoesNFe& conf) { conf.Geral().SetFormaEmissao(teSVCRS); }},
      {"devolution", 65, [](TNFe& n) { Devolucao(n); }, {"715"}},
      {"not for the final consumer", 65, [](TNFe& n) { n.Ide.indFinal = cfNao; }, {"716"}},
      {"sold over the internet", 65, [](TNFe& n) { n.Ide.indPres = pcInternet; }, {"717"}},
      {"home delivery from a state that refuses it",
       65,
       [](TNFe& n) {
         // An unknown state upsets more than the delivery rule. Municipality codes with prefix 35
         // no longer belong to it (271 and 273) and the registration cannot be valid for it (209),
         // so these come before 785. The carrier is added to keep 786 out.
         n.Ide.indPres = pcEntregaDomicilio;
         Transportador(n);
         n.Emit.EnderEmit.UF = "XX";
       },
       {"271", "273", "209", "785"}},
      {"referencing a note", 65, [](TNFe& n) { n.Ide.NFref.emplace_back().refNFe = n.infNFe.ID.substr(3); }, {"708"}},
      {"emitter's substitute registration", 65, [](TNFe& n) { n.Emit.IEST = "123456789"; }, {"718"}},
      {"home delivery without address",
       65,
       [](TNFe& n) {
         // A street made of a single space counts as absent. The carrier is there so that 786 does
         // not appear beside 787.
         n.Ide.indPres = pcEntregaDomicilio;
         Transportador(n);
         n.Dest.EnderDest.xLgr = " ";
       },
       {"787"}},
      {"home delivery to the delivery place",
       65,
       [](TNFe& n) {
         // The recipient has no street, but the delivery place has one, and that is enough to
         // satisfy 787.
         n.Ide.indPres = pcEntregaDomicilio;
         Transportador(n);
         n.Dest.EnderDest.xLgr = "";
         n.Entrega.xLgr = "RUA DA ENTREGA";
       },
       {}},
      {"taxpayer recipient", 65, [](TNFe& n) { n.Dest.indIEDest = inContribuinte; }, {"789"}},
      {"recipient's registration", 65, [](TNFe& n) { n.Dest.IE = kIEValidaSP; }, {"729"}},
      {"SUFRAMA registration", 65, [](TNFe& n) { n.Dest.ISUF = "100000000"; }, {"730"}},
      {"freight", 65, [](TNFe& n) { n.Transp.modFrete = mfContaEmitente; }, {"753"}},
      {"carrier's data, reported once",
       65,
       [](TNFe& n) {
         // Three filled fields give one 754: the rule looks at the carrier's data as a group and
         // does not report field by field.
         n.Transp.Transporta.xNome = "TRANSPORTES LTDA";
         n.Transp.Transporta.xEnder = "RUA DO PORTO";
         n.Transp.Transporta.xMun = "SANTOS";
       },
       {"754"}},
      {"home delivery with freight and carrier",
       65,
       [](TNFe& n) {
         // Home delivery lifts two bans at once: freight, which otherwise gives 753, and carrier
         // data, which otherwise gives 754.
         n.Ide.indPres = pcEntregaDomicilio;
         n.Transp.modFrete = mfContaEmitente;
         Transportador(n);
       },
       {}},
      {"home delivery without the carrier's name",
       65,
       [](TNFe& n) {
         // A document without a name does not identify the carrier of a home delivery. The CNPJ
         // itself is valid, so 542 is not reported.
         n.Ide.indPres = pcEntregaDomicilio;
         n.Transp.Transporta.CNPJCPF = "11444777000161";
       },
       {"786"}},
      {"ICMS withheld on transport", 65, [](TNFe& n) { n.Transp.retTransp.vServ = Currency(10); }, {"755"}},
      {"transport CFOP", 65, [](TNFe& n) { n.Transp.retTransp.CFOP = "5353"; }, {"755"}},
      {"vehicle, reported once",
       65,
       [](TNFe& n) {
         // As with the carrier, several filled fields of one vehicle give a single 756.
         n.Transp.veicTransp.placa = "ABC1D23";
         n.Transp.veicTransp.UF = "SP";
         n.Transp.veicTransp.RNTC = "12345678";
       },
       {"756"}},
      {"trailer", 65, [](TNFe& n) { n.Transp.Reboque.emplace_back().placa = "XYZ9K87"; }, {"757"}},
      {"wagon", 65, [](TNFe& n) { n.Transp.vagao = "V-1"; }, {"758"}},
      {"barge", 65, [](TNFe& n) { n.Transp.balsa = "B-1"; }, {"759"}},
      {"invoice number", 65, [](TNFe& n) { n.Cobr.Fat.nFat = "1"; }, {"760"}},
      {"duplicate", 65, [](TNFe& n) { n.Cobr.Dup.emplace_back().nDup = "001"; }, {"760"}},
      {"purchase order", 65, [](TNFe& n) { n.compra.xPed = "PED-1"; }, {"762"}},
      {"sugar-cane harvest", 65, [](TNFe& n) { n.cana.safra = "2026/2027"; }, {"763"}},
      {"sugar-cane deduction", 65, [](TNFe& n) { n.cana.deduc.emplace_back().xDed = "TAXA"; }, {"763"}},
  });
}

// Searches for one sentence instead of comparing the whole text, so further breaks on a note
// without payments would not fail it. The full sentence is needed, since both models use number
// 769 and differ in wording; looking for the number alone would accept the wrong one.
TEST(RegrasDocumento, ConsumerNoteWithoutPaymentGroup) {
  Configuracoes c;
  TNFe nfe = NotaSemQuebras(65, kAgora);
  nfe.pag.Items.clear();
  EXPECT_NE(ValidarRegrasdeNegocios(nfe, c.conf, kAgora).find(Frase("769c")), std::string::npos);
  TNFe nfe55 = NotaSemQuebras(55, kAgora);
  nfe55.pag.Items.clear();
  EXPECT_NE(ValidarRegrasdeNegocios(nfe55, c.conf, kAgora).find(Frase("769n")), std::string::npos);
}

// Rules for model 55. Leaving 31 days before L is also before the issue, so it gives 505 and 506,
// while one minute before the issue gives 506 alone. Version 3.1 turns the payment group, required
// in 4.00, into a break of its own, 768.
TEST(RegrasDocumento, NFeRules) {
  Verificar({
      {"leaving 31 days after L", 55, [](TNFe& n) { n.Ide.dSaiEnt = kL + 31; }, {"504"}},
      {"leaving 31 days before L", 55, [](TNFe& n) { n.Ide.dSaiEnt = kL - 31; }, {"505", "506"}},
      {"leaving before issue", 55, [](TNFe& n) { n.Ide.dSaiEnt = n.Ide.dEmi - DateTime::kMinute; }, {"506"}},
      {"leaving after issue", 55, [](TNFe& n) { n.Ide.dSaiEnt = n.Ide.dEmi + DateTime::kMinute; }, {}},
      {"consumer DANFE", 55, [](TNFe& n) { n.Ide.tpImp = tiNFCe; }, {"710"}},
      {"off-line contingency",
       55,
       [](TNFe& n) {
         // The same off-line emission that gives 712 on a consumer note gives 711 here. The reason
         // again prevents 557.
         n.Ide.tpEmis = teOffLine;
         n.Ide.xJust = "FALHA NA COMUNICACAO COM A SEFAZ";
       },
       {"711"}},
      {"complement without reference", 55, [](TNFe& n) { n.Ide.finNFe = fnComplementar; }, {"254"}},
      {"complement of two notes",
       55,
       [](TNFe& n) {
         // substr(3) drops the "NFe" prefix and leaves the digits of the key. The note's own key
         // is used as the reference because its issuer and state agree with the note, so the count
         // of two is the one thing wrong.
         n.Ide.finNFe = fnComplementar;
         n.Ide.NFref.emplace_back().refNFe = n.infNFe.ID.substr(3);
         n.Ide.NFref.emplace_back().refNFe = n.infNFe.ID.substr(3);
       },
       {"255"}},
      {"complement of another issuer's note",
       55,
       [](TNFe& n) {
         // A reference to a paper note carries its issuer and state as fields. State 35 matches
         // the note, so the foreign CNPJ gives 269 without 678. The reference returned by
         // emplace_back must be filled before another entry is added, which could move the
         // elements.
         n.Ide.finNFe = fnComplementar;
         TRefNF& ref = n.Ide.NFref.emplace_back().RefNF;
         ref.CNPJ = "11444777000161";
         ref.cUF = 35;
         ref.nNF = 10;
       },
       {"269"}},
      {"complement of a producer's note of another issuer and state",
       55,
       [](TNFe& n) {
         // A producer's note keeps its issuer in CNPJCPF, which may be a CPF. Both issuer and
         // state differ here, and 269 is reported before 678.
         n.Ide.finNFe = fnComplementar;
         TRefNFP& ref = n.Ide.NFref.emplace_back().RefNFP;
         ref.CNPJCPF = kCPFValido;
         ref.cUF = 33;
         ref.nNF = 10;
       },
       {"269", "678"}},
      {"complement of a note of another state",
       55,
       [](TNFe& n) {
         // The CNPJ is copied from the note itself, so only the state, 33 against 35, differs.
         n.Ide.finNFe = fnComplementar;
         TRefNF& ref = n.Ide.NFref.emplace_back().RefNF;
         ref.CNPJ = n.Emit.CNPJCPF;
         ref.cUF = 33;
         ref.nNF = 10;
       },
       {"678"}},
      {"complement of the issuer's own note",
       55,
       [](TNFe& n) {
         // The control for the rows above: same shape, with issuer and state both agreeing, and
         // nothing reported.
         n.Ide.finNFe = fnComplementar;
         TRefNF& ref = n.Ide.NFref.emplace_back().RefNF;
         ref.CNPJ = n.Emit.CNPJCPF;
         ref.cUF = 35;
         ref.nNF = 10;
       },
       {}},
      {"devolution without reference", 55, [](TNFe& n) { Devolucao(n); }, {"321"}},
      {"home delivery", 55, [](TNFe& n) { n.Ide.indPres = pcEntregaDomicilio; }, {"794"}},
      {"recipient's CPF with a wrong digit", 55, [](TNFe& n) { n.Dest.CNPJCPF = kCPFInvalido; }, {"237"}},
      {"interstate without the recipient's document",
       55,
       [](TNFe& n) {
         // A document of one space counts as missing: it gives 721 and not an invalid CPF or CNPJ.
         Interestadual(n);
         n.Dest.CNPJCPF = " ";
       },
       {"721"}},
      {"foreigner in an internal operation",
       55,
       [](TNFe& n) {
         // The foreign identification is a break here only together with indFinal set to no, which
         // is why both are changed.
         n.Dest.idEstrangeiro = "AB123456";
         n.Ide.indFinal = cfNao;
       },
       {"723"}},
      {"recipient without name", 55, [](TNFe& n) { n.Dest.xNome = "  "; }, {"724"}},
      {"recipient without street", 55, [](TNFe& n) { n.Dest.EnderDest.xLgr = ""; }, {"726"}},
      {"recipient's municipality with a wrong digit",
       55,
       [](TNFe& n) { n.Dest.EnderDest.cMun = kMunicipioSPDigitoErrado; },
       {"509"}},
      {"recipient abroad in a Brazilian municipality",
       55,
       [](TNFe& n) {
         // The destination is left as it was, so the row isolates the clash between state EX and a
         // code that is not 9999999.
         n.Dest.EnderDest.UF = "EX";
         n.Dest.EnderDest.cMun = kMunicipioSP;
       },
       {"509"}},
      {"export to a Brazilian state", 55, [](TNFe& n) { n.Ide.idDest = doExterior; }, {"727"}},
      {"interstate abroad",
       55,
       [](TNFe& n) {
         // With 9999999 the address is consistent for EX and 509 stays quiet; what remains is an
         // interstate sale that leaves the country.
         n.Ide.idDest = doInterestadual;
         n.Dest.EnderDest.UF = "EX";
         n.Dest.EnderDest.cMun = 9999999;
       },
       {"771"}},
      {"internal to another state, not in person",
       55,
       [](TNFe& n) {
         // The destination indicator stays internal while the address goes to RJ. The sale is set
         // to the internet because 773 concerns sales not made in person.
         n.Dest.EnderDest.UF = "RJ";
         n.Dest.EnderDest.cMun = kMunicipioRJ;
         n.Ide.indPres = pcInternet;
       },
       {"773"}},
      {"export to a taxpayer",
       55,
       [](TNFe& n) {
         // State and municipality are set as an export requires, which keeps 727 and 509 away and
         // leaves the taxpayer indicator as the break.
         n.Ide.idDest = doExterior;
         n.Dest.EnderDest.UF = "EX";
         n.Dest.EnderDest.cMun = 9999999;
         n.Dest.indIEDest = inContribuinte;
       },
       {"790"}},
      {"payment group before 4.00", 55, [](TNFe& n) { n.infNFe.SetVersao(3.1); }, {"768"}},
      {"in person outside the establishment without reference",
       55,
       [](TNFe& n) { n.Ide.indPres = pcPresencialForaEstabelecimento; },
       {"864"}},
      {"interstate with a vehicle",
       55,
       [](TNFe& n) {
         // The address follows the destination so that nothing but the vehicle is wrong. The same
         // plate on a note that is not interstate passes, as the last test of the file shows.
         n.Ide.idDest = doInterestadual;
         n.Dest.EnderDest.UF = "RJ";
         n.Dest.EnderDest.cMun = kMunicipioRJ;
         n.Transp.veicTransp.placa = "ABC1D23";
       },
       {"868"}},
      {"interstate with a trailer",
       55,
       [](TNFe& n) {
         // A trailer is enough by itself, without a vehicle.
         n.Ide.idDest = doInterestadual;
         n.Dest.EnderDest.UF = "RJ";
         n.Dest.EnderDest.cMun = kMunicipioRJ;
         n.Transp.Reboque.emplace_back().placa = "XYZ9K87";
       },
       {"868"}},
  });
}

// The invoice of the note: original value, discount and net value.
void Fatura(TNFe& n, double vOrig, double vDesc, double vLiq) {
  // The three amounts are taken as given and never reconciled, so a case can build an invoice that
  // contradicts itself, even with a negative net value. Duplicates are added separately and must
  // sum to vLiq unless the case is about that.
  n.Cobr.Fat.nFat = "1";
  n.Cobr.Fat.vOrig = Currency(vOrig);
  n.Cobr.Fat.vDesc = Currency(vDesc);
  n.Cobr.Fat.vLiq = Currency(vLiq);
}

// A duplicate due `dias` days after the issue day.
void Duplicata(TNFe& n, std::string nDup, double dias, double valor) {
  // Appends to the list, so the order of the calls is the order in which due dates are compared.
  TDupCollectionItem& dup = n.Cobr.Dup.emplace_back();
  dup.nDup = std::move(nDup);
  // DatePart drops the time, so `dias` counts whole days from the issue day: 0 is that same day
  // and -1 the day before. A case that changes the issue date has to do so before calling this.
  dup.dVenc = n.Ide.dEmi.DatePart() + dias;
  dup.vDup = Currency(valor);
}

// The note is worth 10: an invoice of 10 passes and one of 20 gives 897. In the discount row 5 -
// 10 = -5 agrees with the net value, so 895 comes without 896; in the next, 10 - 1 = 9 is not 8,
// which gives 896. Rows with an invoice and no duplicates do not report 872.
TEST(RegrasDocumento, InvoiceAndDuplicateRules) {
  Verificar({
      {"invoice and two duplicates that agree",
       55,
       [](TNFe& n) {
         // 5 + 5 matches the net value of 10, and the dates do not go backwards. The first is due
         // on the issue day, which is accepted although midnight lies before the time of issue.
         Fatura(n, 10, 0, 10);
         Duplicata(n, "001", 0, 5);
         Duplicata(n, "002", 30, 5);
       },
       {}},
      {"discount above the original value", 55, [](TNFe& n) { Fatura(n, 5, 10, -5); }, {"895"}},
      {"net value not original minus discount", 55, [](TNFe& n) { Fatura(n, 10, 1, 8); }, {"896"}},
      {"invoice above the note", 55, [](TNFe& n) { Fatura(n, 20, 0, 20); }, {"897"}},
      {"invoice above the note by one cent of a cent",
       55,
       [](TNFe& n) {
         // Currency counts ten-thousandths, so 100001 units are 10.0001 against a note of 10. Both
         // amounts are set alike so that 896 stays quiet, and units avoid any rounding from a
         // double.
         n.Cobr.Fat.vOrig = Currency::FromUnits(100001);
         n.Cobr.Fat.vLiq = Currency::FromUnits(100001);
       },
       {"897"}},
      {"duplicate without number",
       55,
       [](TNFe& n) {
         // The value equals the net amount and the date is after the issue, so the empty number is
         // the single break.
         Fatura(n, 10, 0, 10);
         Duplicata(n, "", 10, 10);
       },
       {"857"}},
      {"first duplicate due before the issue",
       55,
       [](TNFe& n) {
         // One early date gives two breaks: besides 894, the first duplicate also reports 867,
         // although there is no duplicate before it.
         Fatura(n, 10, 0, 10);
         Duplicata(n, "001", -1, 10);
       },
       {"894", "867"}},
      {"second duplicate due before the first",
       55,
       [](TNFe& n) {
         // Day 20 is after the issue, so 894 does not apply, but it comes before day 30 of the
         // first duplicate.
         Fatura(n, 10, 0, 10);
         Duplicata(n, "001", 30, 5);
         Duplicata(n, "002", 20, 5);
       },
       {"867"}},
      {"each duplicate's rules before the next's",
       55,
       [](TNFe& n) {
         // The first duplicate gives 857; the second gives 857 for its number and 867 for day 20
         // after day 30; the third, on day 40, gives nothing. The values 4 + 3 + 3 make 10, which
         // keeps 872 out.
         Fatura(n, 10, 0, 10);
         Duplicata(n, "", 30, 4);
         Duplicata(n, "", 20, 3);
         Duplicata(n, "003", 40, 3);
       },
       {"857", "857", "867"}},
      {"duplicates below the net value",
       55,
       [](TNFe& n) {
         // The duplicates add up to 5 against a net value of 10. The sum is a rule on the list as
         // a whole and is reported once.
         Fatura(n, 10, 0, 10);
         Duplicata(n, "001", 30, 5);
       },
       {"872"}},
      {"devolution's invoice is not checked",
       55,
       [](TNFe& n) {
         // The invoice is above the note, and the duplicate has no number, falls due too early and
         // does not match the net value. None of it is reported on a return. The reference is
         // needed to keep 321 out.
         Devolucao(n);
         n.Ide.NFref.emplace_back().refNFe = n.infNFe.ID.substr(3);
         Fatura(n, 20, 0, 20);
         Duplicata(n, "", -1, 1);
       },
       {}},
      {"complement's invoice is checked",
       55,
       [](TNFe& n) {
         // A complement, unlike a return, gets no such exemption. The reference to its own key
         // satisfies 254, 269 and 678, leaving the invoice of 20 against a note of 10.
         n.Ide.finNFe = fnComplementar;
         n.Ide.NFref.emplace_back().refNFe = n.infNFe.ID.substr(3);
         Fatura(n, 20, 0, 20);
       },
       {"897"}},
  });
}

// The people and companies allowed to download the note are checked one by one, for both models.
// The length decides the rule: a number as short as "123" is treated as a CPF and gives 325, not
// 323.
TEST(RegrasDocumento, DownloaderRulesApplyToEachItem) {
  Verificar({
      {"valid person and company",
       55,
       [](TNFe& n) {
         // The second entry has dots, slash and dash and is still accepted, so punctuation does
         // not count as part of the number.
         n.autXML.push_back({kCPFValido});
         n.autXML.push_back({"11.444.777/0001-61"});
       },
       {}},
      {"person and company with wrong digits, in order",
       65,
       [](TNFe& n) {
         // The results follow the list. The valid entry in the middle adds nothing, and the
         // repeated invalid CPF is reported twice, because equal breaks are not merged.
         n.autXML.push_back({kCNPJInvalido});
         n.autXML.push_back({kCPFValido});
         n.autXML.push_back({kCPFInvalido});
         n.autXML.push_back({kCPFInvalido});
       },
       {"323", "325", "325"}},
      {"a short number is a person", 55, [](TNFe& n) { n.autXML.push_back({"123"}); }, {"325"}},
  });
}

// Makes changes that would break the rules of another model and expects silence about them, so a
// rule moved to the wrong group shows up as an extra sentence.
TEST(RegrasDocumento, EachModelSkipsTheOtherModelsTables) {
  Verificar({
      {"consumer note: the NF-e conditions give nothing, its own table runs",
       65,
       [](TNFe& n) {
         // On an NF-e the empty name would give 724, the empty street 726 and the complement
         // without reference 254. Here the complement is an invalid purpose for a consumer note,
         // 715, and being in person keeps the missing street from giving 787.
         n.Dest.xNome = "";
         n.Dest.EnderDest.xLgr = "";
         n.Ide.indPres = pcPresencial;
         n.Ide.finNFe = fnComplementar;
       },
       {"715"}},
      {"NF-e for a taxpayer, not in person, with carrier and vehicle",
       55,
       [](TNFe& n) {
         // On a consumer note these changes would give 716, 789, 729, 753, 754, 756, 760 and, for
         // an issue one day old, 704. An NF-e may have them all.
         n.Ide.indFinal = cfNao;
         n.Dest.indIEDest = inContribuinte;
         n.Dest.IE = kIEValidaSP;
         n.Transp.modFrete = mfContaEmitente;
         Transportador(n);
         n.Transp.veicTransp.placa = "ABC1D23";
         n.Cobr.Fat.nFat = "1";
         n.Ide.dEmi = kAgora - 1;
       },
       {}},
      {"another model gets only the tables of every model",
       55,
       [](TNFe& n) {
         // Model 57 is neither of the two, so the empty name does not give 724 and neither print
         // format nor final consumer is judged. The missing registration and the invalid CPF are
         // still reported, which places 229 and 325 among the rules applied whatever the model.
         n.Ide.modelo = 57;
         n.Ide.tpImp = tiRetrato;
         n.Ide.indFinal = cfNao;
         n.Dest.xNome = "";
         n.Emit.IE = "";
         n.autXML.push_back({kCPFInvalido});
       },
       {"229", "325"}},
  });
}

}  // namespace
}  // namespace kvt::nfe

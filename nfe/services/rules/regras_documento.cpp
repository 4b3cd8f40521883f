// The document-level rules for every model and the rules of the parties
// authorised to download the note; the model tables follow in
// regras_documento_nfce.cpp and regras_documento_nfe.cpp.

#include "nfe/services/rules/regras_documento.h"

#include <array>
#include <charconv>
#include <string>

#include "core/text/textos.h"
#include "nfe/model/codes/chave_acesso.h"
#include "nfe/model/codes/estados.h"
#include "nfe/model/codes/validacoes.h"
#include "nfe/model/validators/validators.h"
#include "nfe/services/rules/chave_acesso_nota.h"

namespace kvt::nfe {
namespace regras {

// The outer loop runs over the elements, so the messages come out grouped by element. The message
// does not carry the position: two downloaders with a bad CPF add the same text twice. With
// `quantos` 0 no rule is called.
void AplicarPorElemento(std::span<const RegraPorElemento> regras, std::size_t quantos, const ContextoRegras& contexto,
                        ErrosRegras& erros) {
  for (std::size_t i = 0; i < quantos; ++i) {
    for (const RegraPorElemento& regra : regras) {
      if (regra.Quebrada(contexto, i)) erros.Adicionar(regra.Mensagem);
    }
  }
}

// The comparison is exact, so "sp" does not match "SP". An empty list gives false.
bool UFNaLista(std::string_view uf, std::span<const std::string_view> lista) {
  for (std::string_view item : lista) {
    if (uf == item) return true;
  }
  return false;
}

// 3550308 gives "35" and so 35, while 9999999 gives 99. An unset code of 0 gives 0, which the
// rules that compare states then treat like any other number.
int UFDoMunicipio(int codigoMunicipio) {
  const std::string texto = std::to_string(codigoMunicipio).substr(0, 2);
  int uf = 0;
  const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), uf);
  return erro == std::errc() && fim == texto.data() + texto.size() ? uf : 0;
}

}  // namespace regras

namespace {

using namespace regras;
using C = const ContextoRegras&;

// Both time limits that use it compare with a strict "greater than", so a difference of exactly 30
// still passes.
constexpr double kDiasPrazo = 30;

// Decides which series range holds for the note: series 895 passes rule 451 when this is true and
// breaks rule 266 when it is false.
bool Avulsa(C c) { return UmDe(c.NFe.Ide.procEmi, {peAvulsaFisco, peAvulsaContribuinte}); }

// The pick-up and the delivery place follow the same three rules. Abroad
// ("EX") the municipality must be 9999999, which belongs to no state, so
// the state comparison is only made for a place in Brazil.
bool MunicipioExteriorInvalido(const TRetirada& local) { return local.UF == "EX" && local.cMun != 9999999; }
// A filled xMun marks the place as given. Without that condition, a note with no separate pick-up
// or delivery place would have its unset code put to the check.
bool MunicipioInvalido(const TRetirada& local) {
  return local.UF != "EX" && !local.xMun.empty() && !ValidarCodigoMunicipio(local.cMun);
}
// Compares only when both sides are filled, so a missing state or code is not reported as a
// mismatch. For UF "SP", whose IBGE code is 35, the municipality 3304557 gives 33 and breaks the
// rule.
bool MunicipioForaDaUF(const TRetirada& local) {
  return !local.UF.empty() && local.UF != "EX" && local.cMun > 0 &&
         SiglaUFParaCodigo(local.UF) != UFDoMunicipio(local.cMun);
}

// Counts digits, not characters, so formatting does not change which kind of document a rule
// assumes: a CNPJ written with its points, slash and dash has 18 characters but counts as 14.
std::size_t TamanhoDigitos(std::string_view texto) { return core::SomenteNumeros(texto, false).size(); }

// Each test returns true when the note breaks the rule, so a condition for a correct note has to
// be negated here. The tests do not depend on one another, and one wrong field can break several:
// an emitter in "SP" with municipality 3304557, sent to the authority of state 35, breaks both 226
// and 273.
constexpr Regra kRegrasTodos[] = {
    {EscopoRegra::Todos, "701-Rejeição: Versão inválida", [](C c) { return c.Versao < 3.1; }},
    {EscopoRegra::Todos,
     "502-Rejeição: Erro na Chave de Acesso - Campo Id não corresponde à concatenação dos campos correspondentes",
     [](C c) { return !ConferirChaveAcesso(c.NFe); }},
    {EscopoRegra::Todos, "226-Rejeição: Código da UF do Emitente diverge da UF autorizadora",
     [](C c) { return UFDoMunicipio(c.NFe.Emit.EnderEmit.cMun) != c.UFCodigo; }},
    {EscopoRegra::Todos, "503-Rejeição: Série utilizada fora da faixa permitida no SCAN (900-999)",
     [](C c) { return c.NFe.Ide.serie > 899 && !(c.NFe.Ide.tpEmis == teSCAN); }},
    {EscopoRegra::Todos, "703-Rejeição: Data-Hora de Emissão posterior ao horário de recebimento",
     [](C c) { return c.NFe.Ide.dEmi > c.L; }},
    {EscopoRegra::Todos, "228-Rejeição: Data de Emissão muito atrasada",
     [](C c) { return c.L - c.NFe.Ide.dEmi > kDiasPrazo; }},
    {EscopoRegra::Todos, "253-Rejeição: Digito Verificador da chave de acesso composta inválida",
     [](C c) { return !ValidarChaveAcesso(c.NFe.infNFe.ID); }},
    {EscopoRegra::Todos, "270-Rejeição: Código Município do Fato Gerador: dígito inválido",
     [](C c) { return !ValidarCodigoMunicipio(c.NFe.Ide.cMunFG); }},
    {EscopoRegra::Todos, "271-Rejeição: Código Município do Fato Gerador: difere da UF do emitente",
     [](C c) { return SiglaUFParaCodigo(c.NFe.Emit.EnderEmit.UF) != UFDoMunicipio(c.NFe.Ide.cMunFG); }},
    {EscopoRegra::Todos, "570-Rejeição: Tipo de Emissão 3, 6 ou 7 só é válido nas contingências SCAN/SVC",
     [](C c) {
       // This rule and the next two set the note's own emission type against the mode in
       // FormaEmissao. A teSVCAN note breaks this one under teNormal, breaks 571 under teSCAN and
       // passes all three under teSVCAN.
       return UmDe(c.NFe.Ide.tpEmis, {teSCAN, teSVCAN, teSVCRS}) && c.FormaEmissao == teNormal;
     }},
    {EscopoRegra::Todos, "571-Rejeição: Tipo de Emissão informado diferente de 3 para contingência SCAN",
     [](C c) { return !(c.NFe.Ide.tpEmis == teSCAN) && c.FormaEmissao == teSCAN; }},
    {EscopoRegra::Todos, "713-Rejeição: Tipo de Emissão diferente de 6 ou 7 para contingência da SVC acessada",
     [](C c) {
       // Either SVC type is accepted under either SVC mode: a teSVCRS note passes when
       // FormaEmissao is teSVCAN.
       return (c.FormaEmissao == teSVCAN || c.FormaEmissao == teSVCRS) && !UmDe(c.NFe.Ide.tpEmis, {teSVCAN, teSVCRS});
     }},
    {EscopoRegra::Todos,
     "252-Rejeição: Ambiente informado diverge do Ambiente de recebimento (Tipo do ambiente da NF-e difere do "
     "ambiente do Web Service)",
     [](C c) { return !(c.NFe.Ide.tpAmb == c.Ambiente); }},
    {EscopoRegra::Todos, "266-Rejeição: Série utilizada fora da faixa permitida no Web Service (0-889)",
     [](C c) { return !Avulsa(c) && c.NFe.Ide.serie > 889; }},
    {EscopoRegra::Todos, "451-Rejeição: Processo de emissão informado inválido",
     [](C c) { return Avulsa(c) && (c.NFe.Ide.serie < 890 || c.NFe.Ide.serie > 899); }},
    {EscopoRegra::Todos, "370-Rejeição: Nota Fiscal Avulsa com tipo de emissão inválido",
     [](C c) { return Avulsa(c) && !(c.NFe.Ide.tpEmis == teNormal); }},
    {EscopoRegra::Todos,
     "556-Justificativa de entrada em contingência não deve ser informada para tipo de emissão normal",
     [](C c) {
       // A default-constructed DateTime stands for a contingency date that was not given. Either
       // the reason or the date alone is enough to break the rule.
       return c.NFe.Ide.tpEmis == teNormal && (!c.NFe.Ide.xJust.empty() || c.NFe.Ide.dhCont != core::DateTime());
     }},
    {EscopoRegra::Todos, "557-A Justificativa de entrada em contingência deve ser informada",
     [](C c) {
       // Only these three types are asked for a reason; a teSCAN, teSVCAN or teSVCRS note without
       // one passes this rule.
       return UmDe(c.NFe.Ide.tpEmis, {teContingencia, teFSDA, teOffLine}) && c.NFe.Ide.xJust.empty();
     }},
    {EscopoRegra::Todos, "558-Rejeição: Data de entrada em contingência posterior a data de recebimento",
     [](C c) { return c.NFe.Ide.dhCont > c.L; }},
    {EscopoRegra::Todos, "559-Rejeição: Data de entrada em contingência muito atrasada",
     [](C c) { return c.NFe.Ide.dhCont > core::DateTime() && c.L - c.NFe.Ide.dhCont > kDiasPrazo; }},
    {EscopoRegra::Todos, "207-Rejeição: CNPJ do emitente inválido",
     [](C c) { return !ValidarCNPJ(c.NFe.Emit.CNPJCPF); }},
    {EscopoRegra::Todos, "272-Rejeição: Código Município do Emitente: dígito inválido",
     [](C c) { return !ValidarCodigoMunicipio(c.NFe.Emit.EnderEmit.cMun); }},
    {EscopoRegra::Todos, "273-Rejeição: Código Município do Emitente: difere da UF do emitente",
     [](C c) { return SiglaUFParaCodigo(c.NFe.Emit.EnderEmit.UF) != UFDoMunicipio(c.NFe.Emit.EnderEmit.cMun); }},
    {EscopoRegra::Todos, "229-Rejeição: IE do emitente não informada", [](C c) { return c.NFe.Emit.IE.empty(); }},
    // A missing registration is 229's alone.
    {EscopoRegra::Todos, "209-Rejeição: IE do emitente inválida ",
     [](C c) { return !c.NFe.Emit.IE.empty() && !ValidarIE(c.NFe.Emit.IE, c.NFe.Emit.EnderEmit.UF); }},
    {EscopoRegra::Todos, "208-Rejeição: CNPJ do destinatário inválido",
     [](C c) { return TamanhoDigitos(c.NFe.Dest.CNPJCPF) > 13 && !ValidarCNPJ(c.NFe.Dest.CNPJCPF); }},
    {EscopoRegra::Todos,
     "513-Rejeição: Código Município do Local de Retirada deve ser 9999999 para UF retirada = \"EX\"",
     [](C c) { return MunicipioExteriorInvalido(c.NFe.Retirada); }},
    {EscopoRegra::Todos, "276-Rejeição: Código Município do Local de Retirada: dígito inválido",
     [](C c) { return MunicipioInvalido(c.NFe.Retirada); }},
    {EscopoRegra::Todos, "277-Rejeição: Código Município do Local de Retirada: difere da UF do Local de Retirada",
     [](C c) { return MunicipioForaDaUF(c.NFe.Retirada); }},
    {EscopoRegra::Todos, "515-Rejeição: Código Município do Local de Entrega deve ser 9999999 para UF entrega = \"EX\"",
     [](C c) { return MunicipioExteriorInvalido(c.NFe.Entrega); }},
    {EscopoRegra::Todos, "278-Rejeição: Código Município do Local de Entrega: dígito inválido",
     [](C c) { return MunicipioInvalido(c.NFe.Entrega); }},
    {EscopoRegra::Todos, "279-Rejeição: Código Município do Local de Entrega: difere da UF do Local de Entrega",
     [](C c) { return MunicipioForaDaUF(c.NFe.Entrega); }},
    {EscopoRegra::Todos, "542-Rejeição: CNPJ do Transportador inválido",
     [](C c) {
       // From 14 digits on the document is judged as a CNPJ. Shorter ones are left to the CPF rule
       // that follows, which takes those of up to 11 digits.
       const std::string& doc = c.NFe.Transp.Transporta.CNPJCPF;
       return Preenchido(doc) && TamanhoDigitos(doc) > 13 && !ValidarCNPJ(doc);
     }},
    {EscopoRegra::Todos, "543-Rejeição: CPF do Transportador inválido",
     [](C c) {
       const std::string& doc = c.NFe.Transp.Transporta.CNPJCPF;
       // An empty document has 0 digits, which is also under 12, so without Preenchido a note that
       // names no carrier would be put to ValidarCPF.
       return Preenchido(doc) && TamanhoDigitos(doc) < 12 && !ValidarCPF(doc);
     }},
    {EscopoRegra::Todos, "559-Rejeição: UF do Transportador não informada",
     [](C c) { return Preenchido(c.NFe.Transp.Transporta.IE) && !Preenchido(c.NFe.Transp.Transporta.UF); }},
    {EscopoRegra::Todos, "544-Rejeição: IE do Transportador inválida",
     [](C c) {
       // A carrier without a registration passes. A given one is judged by the rules of t.UF, and
       // a missing UF has its own rule just above.
       const TTransporta& t = c.NFe.Transp.Transporta;
       return Preenchido(t.IE) && !ValidarIE(t.IE, t.UF);
     }},
};

// Exactly one of the two applies to each downloader: up to 11 digits it is
// a person, above that a company.
bool DocumentoPessoa(C c, std::size_t i) { return TamanhoDigitos(c.NFe.autXML[i].CNPJCPF) <= 11; }

// Unlike the carrier rules, these do not skip a blank document: an entry with no digits counts as
// a person and goes to ValidarCPF. One with 12 or 13 digits goes to ValidarCNPJ.
constexpr RegraPorElemento kRegrasAutXML[] = {
    {"325-Rejeição: CPF autorizado para download inválido",
     [](C c, std::size_t i) { return DocumentoPessoa(c, i) && !ValidarCPF(c.NFe.autXML[i].CNPJCPF); }},
    {"323-Rejeição: CNPJ autorizado para download inválido",
     [](C c, std::size_t i) { return !DocumentoPessoa(c, i) && !ValidarCNPJ(c.NFe.autXML[i].CNPJCPF); }},
};

}  // namespace

// Runs the common table, then the table of the note's model, then the downloader rules, all adding
// to the same `erros`. No step looks at what an earlier one found, so a note that fails the common
// rules still goes through the rest.
void ValidarRegrasDocumento(const ContextoRegras& contexto, ErrosRegras& erros) {
  AplicarRegras(kRegrasTodos, contexto, erros);
  // A model other than 65 or 55 gets no table of its own and no error for it here; the common and
  // downloader rules still apply.
  if (contexto.Modelo == 65) {
    ValidarRegrasDocumentoNFCe(contexto, erros);
  } else if (contexto.Modelo == 55) {
    ValidarRegrasDocumentoNFe(contexto, erros);
  }
  // The count must be the size of autXML itself, because the rules index the vector with the
  // position they are given and do not check it.
  AplicarPorElemento(kRegrasAutXML, contexto.NFe.autXML.size(), contexto, erros);
}

}  // namespace kvt::nfe

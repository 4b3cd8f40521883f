// The parties and places of the note: emit, avulsa, dest, retirada,
// entrega and autXML.

#include "core/text/ascii.h"
#include "nfe/model/codes/estados.h"
#include "nfe/model/codes/validacoes.h"
#include "nfe/model/fiscal/municipios.h"
#include "nfe/model/text/texto_auxiliar.h"
#include "nfe/model/validators/validators.h"
#include "nfe/writer/escrita.h"

namespace kvt::nfe::escrita {
namespace {

// Compared with cPais to tell a domestic address from a foreign one, and written as the issuer's
// country.
constexpr int kBrasil = 1058;
// Stands in for a municipality code abroad. CompletarMunicipio also tests it so that this code is
// never looked up by name.
constexpr int kMunicipioExterior = 9999999;
// Replaces the recipient's name in GerarDest whenever the note is issued in the homologation
// environment, whatever name the model holds.
constexpr std::string_view kNomeHomologacao = "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";

// Holds the three values that belong together, so that what is written and what AlertarMunicipio
// checks come from the same copy.
struct Municipio {
  std::string UF;
  std::string xMun;
  int cMun = 0;
};

// What an address writes for its municipality: abroad is always
// "EXTERIOR"; with NormatizarMunicipios a missing code or name comes from
// the IBGE files. The model keeps its own values.
Municipio CompletarMunicipio(const Contexto& e, int cPais, std::string_view uf, std::string_view xMun, int cMun) {
  Municipio m{std::string(uf), std::string(xMun), cMun};
  // Comes before the option test, so an address abroad is replaced even with NormatizarMunicipios
  // off. Any country code other than kBrasil counts as abroad here, 0 included.
  if (cPais != kBrasil) m = {"EX", "EXTERIOR", kMunicipioExterior};
  if (!e.opcoes.NormatizarMunicipios) return m;
  // At most one lookup runs. Code 0 with name "Sao Paulo" and UF "SP" looks for the code; code
  // 3550308 with an empty name looks for the name. With both missing only the code is looked up,
  // from an empty name. An address replaced as foreign has both values and reaches neither lookup.
  if (m.cMun == 0 && m.xMun != "EXTERIOR") {
    m.cMun = ObterCodigoMunicipio(m.xMun, m.UF, e.opcoes.PathArquivoMunicipios);
  } else if (m.xMun.empty() && m.cMun != kMunicipioExterior) {
    m.xMun = ObterNomeMunicipio(m.UF, m.cMun, e.opcoes.PathArquivoMunicipios);
  }
  return m;
}

// Blanks around the word and its case do not matter, so " isento " counts as exempt. TextoIE
// relies on this to write the word in one fixed form.
bool Isento(std::string_view ie) { return core::EqualsIgnoreAsciiCase(core::TrimView(ie), "ISENTO"); }

// "ISENTO" as it is, any other registration as its digits.
std::string TextoIE(std::string_view ie) { return Isento(ie) ? std::string("ISENTO") : Digitos(ie); }

// Takes the completed municipality, so a code found by CompletarMunicipio is not reported as
// missing. The ids are parameters because each address has its own, such as C10 and C12 for
// enderEmit. An alert does not stop the writing.
void AlertarMunicipio(Contexto& e, std::string_view idMun, std::string_view idUF, const Municipio& m) {
  if (!ValidarCodigoMunicipio(m.cMun)) e.g.wAlerta(idMun, "cMun", "Código do Município", kConteudoInvalido);
  if (!ValidarUF(m.UF)) e.g.wAlerta(idUF, "UF", "Sigla da UF", kConteudoInvalido);
}

void GerarEnderEmit(Contexto& e) {
  TGerador& g = e.g;
  const TenderEmit& end = e.nfe.Emit.EnderEmit;
  // The issuer is treated as domestic whatever its cPais says, so the "EXTERIOR" replacement never
  // applies to enderEmit.
  const Municipio m = CompletarMunicipio(e, kBrasil, end.UF, end.xMun, end.cMun);
  g.wGrupo("enderEmit", "C05");
  g.wCampo(tcStr, "C06", "xLgr", 2, 60, 1, end.xLgr, "Logradouro");
  g.wCampo(tcStr, "C07", "nro", 1, 60, 1, AjustarNumeroEndereco(e.opcoes.AjustarTagNro(), end.nro), "Número");
  g.wCampo(tcStr, "C08", "xCpl", 1, 60, 0, end.xCpl, "Complemento (Endereço)");
  g.wCampo(tcStr, "C09", "xBairro", 2, 60, 1, end.xBairro, "Bairro");
  g.wCampo(tcInt, "C10", "cMun", 1, 7, 1, m.cMun, "Código do Município");
  g.wCampo(tcStr, "C11", "xMun", 2, 60, 1, m.xMun, "Nome do Município");
  g.wCampo(tcStr, "C12", "UF", 2, 2, 1, m.UF, "Sigla da UF");
  g.wCampo(tcInt, "C13", "CEP", 8, 8, 1, end.CEP, "CEP");
  // Writes the constant and not the model's cPais, in line with the country passed to
  // CompletarMunicipio above.
  g.wCampo(tcInt, "C14", "cPais", 4, 4, 0, kBrasil, "Código do País");
  g.wCampo(tcStr, "C15", "xPais", 1, 60, 0, end.xPais, "Nome do País");
  g.wCampo(tcStr, "C16", "fone", 6, 14, 0, Digitos(end.fone), "Telefone");
  AlertarMunicipio(e, "C10", "C12", m);
  g.wGrupo("/enderEmit");
}

// Writes enderDest and gives back the state it wrote.
std::string GerarEnderDest(Contexto& e) {
  TGerador& g = e.g;
  const TenderDest& end = e.nfe.Dest.EnderDest;
  const Municipio m = CompletarMunicipio(e, end.cPais, end.UF, end.xMun, end.cMun);
  g.wGrupo("enderDest", "E05");
  g.wCampo(tcStr, "E06", "xLgr", 2, 60, 1, end.xLgr, "Logradouro");
  g.wCampo(tcStr, "E07", "nro", 1, 60, 1, AjustarNumeroEndereco(e.opcoes.AjustarTagNro(), end.nro), "Número");
  g.wCampo(tcStr, "E08", "xCpl", 1, 60, 0, end.xCpl, "Complemento (Endereço)");
  g.wCampo(tcStr, "E09", "xBairro", 1, 60, 1, end.xBairro, "Bairro");
  g.wCampo(tcInt, "E10", "cMun", 1, 7, 1, m.cMun, "Código do Município");
  g.wCampo(tcStr, "E11", "xMun", 2, 60, 1, m.xMun, "Nome do Município");
  g.wCampo(tcStr, "E12", "UF", 2, 2, 1, m.UF, "Sigla da UF");
  g.wCampo(tcInt, "E13", "CEP", 8, 8, 0, end.CEP, "CEP");
  g.wCampo(tcInt, "E14", "cPais", 2, 4, 0, end.cPais, "Código do País");
  g.wCampo(tcStr, "E15", "xPais", 2, 60, 0, end.xPais, "Nome do País");
  g.wCampo(tcStr, "E16", "fone", 6, 14, 0, Digitos(end.fone), "Telefone");
  AlertarMunicipio(e, "E10", "E12", m);
  // The validator's -1 marks a code it does not accept. The code has already been written as the
  // model holds it, and the alert only reports it.
  if (ValidarCodigoPais(end.cPais) == -1) g.wAlerta("E14", "cPais", "Código do País", kConteudoInvalido);
  g.wGrupo("/enderDest");
  // For a foreign address this is "EX" and not the model's UF. GerarDest uses it to check the
  // registration against the state that stands in the XML.
  return m.UF;
}

// retirada and entrega share their fields; only retirada completes its
// municipality.
void GerarLocal(Contexto& e, const TRetirada& local, std::string_view grupo, char letra, bool completar) {
  TGerador& g = e.g;
  // Builds the field id from the group's letter and a number padded to two digits: 'F' with 2
  // gives "F02", with 10 gives "F10". Callers add a suffix where the layout has one, as in "F02a"
  // and "F02b".
  const auto id = [letra](int n) { return std::string(1, letra) + (n < 10 ? "0" : "") + std::to_string(n); };
  // Without completar the model's values go out as they are: no lookup and no "EXTERIOR".
  // AlertarMunicipio still checks them below.
  const Municipio m = completar
                          ? CompletarMunicipio(e, e.nfe.Emit.EnderEmit.cPais, local.UF, local.xMun, local.cMun)
                          : Municipio{local.UF, local.xMun, local.cMun};
  g.wGrupo(grupo, id(1));
  g.wCampoCNPJCPF(id(2), id(2) + "a", local.CNPJCPF, true, false);
  g.wCampo(tcStr, id(2) + "b", "xNome", 2, 60, 0, local.xNome, "Razão Social ou Nome");
  g.wCampo(tcStr, id(3), "xLgr", 2, 60, 1, local.xLgr, "Logradouro");
  g.wCampo(tcStr, id(4), "nro", 1, 60, 1, AjustarNumeroEndereco(e.opcoes.AjustarTagNro(), local.nro), "Número");
  g.wCampo(tcStr, id(5), "xCpl", 1, 60, 0, local.xCpl, "Complemento (Endereço)");
  g.wCampo(tcStr, id(6), "xBairro", 1, 60, 1, local.xBairro, "Bairro");
  g.wCampo(tcInt, id(7), "cMun", 1, 7, 1, m.cMun, "Código do Município");
  g.wCampo(tcStr, id(8), "xMun", 2, 60, 1, m.xMun, "Nome do Município");
  g.wCampo(tcStr, id(9), "UF", 2, 2, 1, m.UF, "Sigla da UF");
  // Fields 10 to 15, from CEP to IE, are written only from 4.0. Older layouts end the group at the
  // UF.
  if (e.Desde(4.0)) {
    g.wCampo(tcInt, id(10), "CEP", 8, 8, 0, local.CEP, "CEP");
    g.wCampo(tcInt, id(11), "cPais", 1, 4, 0, local.cPais, "Código do País");
    g.wCampo(tcStr, id(12), "xPais", 2, 60, 0, local.xPais, "Nome do País");
    g.wCampo(tcStr, id(13), "fone", 6, 14, 0, Digitos(local.fone), "Telefone");
    g.wCampo(tcStr, id(14), "email", 1, 60, 0, local.email, "Endereço de Email");
    g.wCampo(tcStr, id(15), "IE", 2, 14, 0, TextoIE(local.IE), "Inscrição Estadual");
  }
  AlertarMunicipio(e, id(7), id(9), m);
  // The closing name is built from the same grupo that opened the group, so the two cannot drift
  // apart. The view is copied into a string because it cannot be appended to a literal directly.
  g.wGrupo("/" + std::string(grupo));
}

}  // namespace

void GerarEmit(Contexto& e) {
  TGerador& g = e.g;
  const TEmit& emit = e.nfe.Emit;
  g.wGrupo("emit", "C01");
  g.wCampoCNPJCPF("C02", "C02a", emit.CNPJCPF, true, true);
  g.wCampo(tcStr, "C03", "xNome", 2, 60, 1, emit.xNome, "Razão Social ou Nome");
  g.wCampo(tcStr, "C04", "xFant", 1, 60, 0, emit.xFant, "Nome de Fantasia");
  GerarEnderEmit(e);
  g.wCampo(tcStr, "C17", "IE", 0, 14, 1, TextoIE(emit.IE), "Inscrição Estadual");
  // Notes whose procEmi is peAvulsaFisco skip both the missing and the invalid check, even with
  // the option on.
  if (e.opcoes.ValidarInscricoes() && e.nfe.Ide.procEmi != peAvulsaFisco) {
    if (emit.IE.empty()) {
      g.wAlerta("C17", "IE", "Inscrição Estadual", kNenhumValor);
    } else if (!ValidarIE(emit.IE, CodigoUFParaSigla(e.nfe.Ide.cUF))) {
      g.wAlerta("C17", "IE", "Inscrição Estadual", kConteudoInvalido);
    }
  }
  g.wCampo(tcStr, "C18", "IEST", 2, 14, 0, emit.IEST, "Inscrição Estadual do Substituto tributário");
  g.wCampo(tcStr, "C19", "IM", 1, 15, 0, emit.IM, "Inscrição Municipal");
  // CNAE goes out only together with IM. A CNAE in the model without a municipal registration is
  // left out.
  if (!emit.IM.empty()) {
    g.wCampo(tcStr, "C20", "CNAE", 7, 7, 0, emit.CNAE, "Classificação Nacional de Atividades Econômicas");
  }
  if (e.Desde(2.0)) g.wCampo(tcStr, "C21", "CRT", 1, 1, 1, CRTToStr(emit.CRT), "Código de Regime Tributário");
  g.wGrupo("/emit");
}

void GerarAvulsa(Contexto& e) {
  TGerador& g = e.g;
  const TAvulsa& a = e.nfe.Avulsa;
  // The CNPJ alone decides whether the group exists; the other fields are not looked at when it is
  // blank.
  if (!Preenchido(a.CNPJ)) return;
  g.wGrupo("avulsa", "D01");
  g.wCampo(tcStr, "D02", "CNPJ", 14, 14, 1, a.CNPJ, "CNPJ(MF)");
  g.wCampo(tcStr, "D03", "xOrgao", 1, 60, 1, a.xOrgao, "Orgão emitente");
  g.wCampo(tcStr, "D04", "matr", 1, 60, 1, a.matr, "Matrícula do agente");
  g.wCampo(tcStr, "D05", "xAgente", 1, 60, 1, a.xAgente, "Nome do agente");
  g.wCampo(tcStr, "D06", "fone", 6, 14, 0, Digitos(a.fone), "Telefone");
  g.wCampo(tcStr, "D07", "UF", 2, 2, 1, a.UF, "Sigla da UF");
  if (!ValidarUF(a.UF)) g.wAlerta("D07", "UF", "Sigla da UF", kConteudoInvalido);
  g.wCampo(tcStr, "D08", "nDAR", 1, 60, 0, a.nDAR, "Número do Documento Arrecadação de Receita");
  g.wCampo(tcDat, "D09", "dEmi", 10, 10, 0, Data(a.dEmi), "Data de emissão");
  g.wCampo(tcDe2, "D10", "vDAR", 1, 15, 0, a.vDAR, "Valor total constante no Documento de arrecadação de Receita");
  g.wCampo(tcStr, "D11", "repEmi", 1, 60, 1, a.repEmi, "Repartição Fiscal emitente");
  g.wCampo(tcDat, "D12", "dPag", 10, 10, 0, Data(a.dPag), "Data de pagamento do Documento de Arrecadação");
  g.wGrupo("/avulsa");
}

// Model 55 makes the document, name and address mandatory; other models may leave them out. The
// address has to be written before the registration, because GerarEnderDest returns the state that
// the IE check needs.
void GerarDest(Contexto& e) {
  TGerador& g = e.g;
  const TDest& dest = e.nfe.Dest;
  const bool obrigatorio = e.nfe.Ide.modelo == 55;
  g.wGrupo("dest", "E01");
  const int cPais = dest.EnderDest.cPais;
  // From 3.0 a foreign document, or a country code other than 0 and 1058, selects idEstrangeiro.
  // Code 0 means no country was given and falls to the CNPJ/CPF branch. The tag has a minimum
  // length of 0, so a foreigner without a document number still fits. Earlier layouts take the
  // other branch in every case.
  if (e.Desde(3.0) && (!dest.idEstrangeiro.empty() || (cPais != 0 && cPais != kBrasil))) {
    g.wCampo(tcStr, "E03a", "idEstrangeiro", 0, 20, 1, dest.idEstrangeiro,
             "Documento de Identificação do Estrangeiro");
  } else {
    g.wCampoCNPJCPF("E02", "E03", dest.CNPJCPF, obrigatorio, true);
  }
  g.wCampo(tcStr, "E04", "xNome", 2, 60, obrigatorio ? 1 : 0,
           e.Homologacao() ? std::string(kNomeHomologacao) : dest.xNome, "Razão Social ou Nome");

  std::string ufEscrita;
  // Outside model 55 the street decides whether there is an address. Without one ufEscrita stays
  // empty, and the IE check below receives an empty state.
  if (obrigatorio || !dest.EnderDest.xLgr.empty()) ufEscrita = GerarEnderDest(e);

  if (e.Desde(3.1)) {
    g.wCampo(tcStr, "E16a", "indIEDest", 1, 1, 1, indIEDestToStr(dest.indIEDest), "Indicador da IE do Destinatário");
  }
  // A recipient marked inIsento gets no IE at all. From 3.0 an empty registration is left out too,
  // while older layouts still reach the field with it empty.
  if (dest.indIEDest != inIsento && (!dest.IE.empty() || !e.Desde(3.0))) {
    const bool nfce = e.nfe.Ide.modelo == 65;
    // Model 65 writes the registration only if it is filled, which matters below 3.0, where an
    // empty one passes the outer test.
    if (!nfce || Preenchido(dest.IE)) {
      g.wCampo(tcStr, "E17", "IE", 0, 14, 1, TextoIE(dest.IE), "Inscrição Estadual");
      // From 3.10 an exempt recipient says so in indIEDest; the layout
      // refuses "ISENTO" as its registration.
      if (e.Desde(3.1) && Isento(dest.IE)) g.wAlerta("E17", "IE", "Inscrição Estadual", kConteudoInvalido);
    }
    // "ISENTO" is kept out because it is no number to verify; from 3.10 the alert above has
    // already dealt with it. An empty registration is likewise not checked.
    if (e.opcoes.ValidarInscricoes() && !dest.IE.empty() && !Isento(dest.IE) && !ValidarIE(dest.IE, ufEscrita)) {
      g.wAlerta("E17", "IE", "Inscrição Estadual", kConteudoInvalido);
    }
  }
  g.wCampo(tcStr, "E18", "ISUF", 8, 9, 0, dest.ISUF, "Inscrição na SUFRAMA");
  if (e.opcoes.ValidarInscricoes() && !dest.ISUF.empty() && !ValidarISUF(dest.ISUF)) {
    g.wAlerta("E18", "ISUF", "Inscrição na SUFRAMA", kConteudoInvalido);
  }
  g.wCampo(tcStr, "E18a", "IM", 1, 15, 0, dest.IM, "Inscrição Municipal");
  g.wCampo(tcStr, "E19", "email", 1, 60, 0, dest.Email, "Endereço de Email");
  g.wGrupo("/dest");
}

// A filled street is what makes the group exist. The letter 'F' gives the ids from F01 on, and
// true asks GerarLocal to complete the municipality.
void GerarRetirada(Contexto& e) {
  if (Preenchido(e.nfe.Retirada.xLgr)) GerarLocal(e, e.nfe.Retirada, "retirada", 'F', true);
}

// Same test as for retirada, with ids from G01 on, but the municipality is written as the model
// holds it.
void GerarEntrega(Contexto& e) {
  if (Preenchido(e.nfe.Entrega.xLgr)) GerarLocal(e, e.nfe.Entrega, "entrega", 'G', false);
}

void GerarAutXML(Contexto& e) {
  for (const TautXMLCollectionItem& aut : e.nfe.autXML) {
    e.g.wGrupo("autXML", "G50");
    e.g.wCampoCNPJCPF("G51", "G52", aut.CNPJCPF, true, true);
    e.g.wGrupo("/autXML");
  }
  // Each entry has its own autXML group, and all are written before the count is compared with the
  // limit of 10.
  e.AlertaOcorrencias(e.nfe.autXML.size(), 10, "G50", "autXML", "");
}

}  // namespace kvt::nfe::escrita

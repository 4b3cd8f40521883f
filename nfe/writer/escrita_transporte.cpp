// The transport group transp: carrier, retained ICMS on the freight,
// vehicle, trailers, wagon, barge and volumes.

#include "core/text/ascii.h"
#include "nfe/model/codes/estados.h"
#include "nfe/model/codes/validacoes.h"
#include "nfe/model/validators/validators.h"
#include "nfe/writer/escrita.h"

namespace kvt::nfe::escrita {
namespace {

// Any one of the six fields is enough to open the group. The test comes before wGrupo, so a note
// without carrier data leaves no empty transporta behind.
void GerarTransporta(Contexto& e) {
  const TTransporta& t = e.nfe.Transp.Transporta;
  if (!Preenchido(t.CNPJCPF) && !Preenchido(t.xNome) && !Preenchido(t.IE) && !Preenchido(t.xEnder) &&
      !Preenchido(t.xMun) && !Preenchido(t.UF)) {
    return;
  }
  TGerador& g = e.g;
  g.wGrupo("transporta", "X03");
  // Takes two ids because the one model field holds either a CNPJ (X04) or a CPF (X05).
  if (Preenchido(t.CNPJCPF)) g.wCampoCNPJCPF("X04", "X05", t.CNPJCPF, true, true);
  g.wCampo(tcStr, "X06", "xNome", 1, 60, 0, t.xNome, "Razão Social ou Nome");
  // The word is compared without its surrounding blanks but with case respected: " ISENTO "
  // matches, "isento" does not. A match passes t.IE on as it stands, since reducing it to digits
  // would erase the word.
  const bool isento = core::TrimView(t.IE) == "ISENTO";
  g.wCampo(tcStr, "X07", "IE", 2, 14, 0, isento ? t.IE : Digitos(t.IE), "Inscrição Estadual");
  // Runs only when the option asks for it, and skips an empty or exempt registration. The field
  // has already been written by then: the alert reports the number, it does not hold it back.
  if (e.opcoes.ValidarInscricoes() && !t.IE.empty() && !isento && !ValidarIE(t.IE, t.UF)) {
    g.wAlerta("X07", "IE", "Inscrição Estadual", kConteudoInvalido);
  }
  g.wCampo(tcStr, "X08", "xEnder", 1, 60, 0, t.xEnder, "Endereço Completo");
  g.wCampo(tcStr, "X09", "xMun", 1, 60, 0, t.xMun, "Nome do Município");
  // The guard keeps a carrier without a state from raising the alert below; a state that is
  // present but unknown is written and alerted.
  if (Preenchido(t.UF)) {
    g.wCampo(tcStr, "X10", "UF", 1, 2, 0, t.UF, "Sigla da UF");
    if (!ValidarUF(t.UF)) g.wAlerta("X10", "UF", "Sigla da UF", kConteudoInvalido);
  }
  g.wGrupo("/transporta");
}

void GerarRetTransp(Contexto& e) {
  const TretTransp& r = e.nfe.Transp.retTransp;
  // One positive amount, a CFOP or a municipality code is enough to open the group. From there all
  // six fields are passed with 1 occurrence, whether or not they were the reason.
  if (!Positivo(r.vServ) && !Positivo(r.vBCRet) && !Positivo(r.pICMSRet) && !Positivo(r.vICMSRet) &&
      !Preenchido(r.CFOP) && r.cMunFG <= 0) {
    return;
  }
  TGerador& g = e.g;
  g.wGrupo("retTransp", "X11");
  g.wCampo(tcDe2, "X12", "vServ", 1, 15, 1, r.vServ,
           "Valor total dos Serviços sob não incidência ou não Tributados pelo ICMS  / Valor do Serviço");
  g.wCampo(tcDe2, "X13", "vBCRet", 1, 15, 1, r.vBCRet, "BC da Retenção do ICMS");
  g.wCampo(tcDe2, "X14", "pICMSRet", 1, 5, 1, r.pICMSRet, "Alíquota da Retenção");
  g.wCampo(tcDe2, "X15", "vICMSRet", 1, 15, 1, r.vICMSRet, "Valor do ICMS Retido");
  g.wCampo(tcEsp, "X16", "CFOP", 4, 4, 1, Digitos(r.CFOP), "CFOP");
  // The code is an integer in the model, so an unset 0 arrives as the text "0" and not as an empty
  // string.
  g.wCampo(tcStr, "X17", "cMunFG", 7, 7, 1, std::to_string(r.cMunFG), "Código do Município FG");
  if (!ValidarCodigoMunicipio(r.cMunFG)) g.wAlerta("X17", "cMunFG", "Código do Município FG", kConteudoInvalido);
  g.wGrupo("/retTransp");
}

// A towing vehicle or a trailer.
void GerarVeiculo(Contexto& e, std::string_view grupo, std::string_view idGrupo, std::string_view idPlaca,
                  std::string_view idUF, std::string_view idRNTC, const std::string& placa, const std::string& uf,
                  const std::string& rntc) {
  // The ids come from the caller because veicTransp and reboque share their fields but not their
  // numbering: the plate is X19 in one and X23 in the other.
  TGerador& g = e.g;
  g.wGrupo(grupo, idGrupo);
  g.wCampo(tcStr, idPlaca, "placa", 6, 7, 1, placa, "Placa do Veículo");
  g.wCampo(tcStr, idUF, "UF", 2, 2, 1, uf, "Sigla da UF");
  // Tested even when uf is empty, unlike the carrier's state in GerarTransporta.
  if (!ValidarUF(uf)) g.wAlerta(idUF, "UF", "Sigla da UF", kConteudoInvalido);
  g.wCampo(tcStr, idRNTC, "RNTC", 1, 20, 0, rntc, "Registro Nacional de Transportador de Carga (ANTT)");
  // The copy into std::string is needed because a string_view cannot be appended to a literal with
  // +.
  g.wGrupo("/" + std::string(grupo));
}

void GerarVol(Contexto& e) {
  TGerador& g = e.g;
  // Without volumes the loop does not run and nothing is written; no enclosing group exists that
  // could stay empty.
  for (const TVolCollectionItem& vol : e.nfe.Transp.Vol) {
    g.wGrupo("vol", "X26");
    g.wCampo(tcInt, "X27", "qVol", 1, 15, 1, vol.qVol, "Quantidade de volumes transportados");
    g.wCampo(tcStr, "X28", "esp", 1, 60, 0, vol.esp, "Espécie dos volumes transportados");
    g.wCampo(tcStr, "X29", "marca", 1, 60, 0, vol.marca, "Marca dos volumes transportados");
    g.wCampo(tcStr, "X30", "nVol", 1, 60, 0, vol.nVol, "Numeração dos volumes transportados");
    g.wCampo(tcDe3, "X31", "pesoL", 1, 15, 0, vol.pesoL, "Peso Líquido (em kg)");
    g.wCampo(tcDe3, "X32", "pesoB", 1, 15, 0, vol.pesoB, "Peso Bruto (em kg)");
    // Each seal gets a lacres group of its own inside its volume, so three seals give three groups
    // with one nLacre each.
    for (const TLacresCollectionItem& lacre : vol.Lacres) {
      g.wGrupo("lacres", "X33");
      g.wCampo(tcStr, "X34", "nLacre", 1, 60, 1, lacre.nLacre, "Número dos Lacres");
      g.wGrupo("/lacres");
    }
    g.wGrupo("/vol");
  }
}

}  // namespace

void GerarTransp(Contexto& e) {
  const TTransp& t = e.nfe.Transp;
  TGerador& g = e.g;
  g.wGrupo("transp", "X01");
  // Written in every case, so transp is never empty even when all the functions and tests below
  // find nothing.
  g.wCampo(tcStr, "X02", "modFrete", 1, 1, 1, ModalidadeFreteToStr(t.modFrete), "Modalidade do Frete");
  GerarTransporta(e);
  GerarRetTransp(e);
  const TveicTransp& v = t.veicTransp;
  if (Preenchido(v.placa) || Preenchido(v.UF) || Preenchido(v.RNTC)) {
    GerarVeiculo(e, "veicTransp", "X18", "X19", "X20", "X21", v.placa, v.UF, v.RNTC);
  }
  // Only reports against the limit of 5; the loop below still writes every trailer in the list, a
  // sixth included.
  e.AlertaOcorrencias(t.Reboque.size(), 5, "X22", "reboque", "Reboque");
  for (const TreboqueCollectionItem& r : t.Reboque) {
    GerarVeiculo(e, "reboque", "X22", "X23", "X24", "X25", r.placa, r.UF, r.RNTC);
  }
  // A road vehicle, a wagon and a ferry are alternatives of the layout:
  // a wagon or ferry beside a vehicle is alerted and left out.
  const bool rodoviario = Preenchido(v.placa) || Preenchido(v.UF) || Preenchido(v.RNTC) || !t.Reboque.empty();
  // The else branch also receives an empty vagao, which goes to wCampo with 0 occurrences. The
  // alert thus needs both a road vehicle or trailer and a filled wagon.
  if (rodoviario && Preenchido(t.vagao)) {
    g.wAlerta("X25a", "vagao", "Identificação do vagão", kConteudoInvalido);
  } else {
    g.wCampo(tcStr, "X25a", "vagao", 1, 20, 0, t.vagao, "Identificação do vagão");
  }
  // The ferry ranks last: it yields to a road vehicle and to a wagon. With only vagao and balsa
  // filled, the wagon is written and the ferry alerted; with a plate as well, both are alerted and
  // neither is written.
  if ((rodoviario || Preenchido(t.vagao)) && Preenchido(t.balsa)) {
    g.wAlerta("X25b", "balsa", "Identificação da balsa", kConteudoInvalido);
  } else {
    g.wCampo(tcStr, "X25b", "balsa", 1, 20, 0, t.balsa, "Identificação da balsa");
  }
  GerarVol(e);
  g.wGrupo("/transp");
}

}  // namespace kvt::nfe::escrita

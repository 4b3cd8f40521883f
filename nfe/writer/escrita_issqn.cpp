// The service tax ISSQN of an item.

#include <cstdlib>

#include "nfe/model/codes/validacoes.h"
#include "nfe/writer/escrita.h"

namespace kvt::nfe::escrita {

// Writes the ISSQN group of a service item in the form its layout version asks for, and can check
// the service code against the list. GerarImposto calls it in place of the ICMS writer when the
// item counts as a service.
void GerarISSQN(Contexto& e, const TISSQN& iss) {
  // With no amounts, no municipality and no service code there is nothing to report, and the group
  // is left out whole. One filled value is enough to write it.
  if (!Positivo(iss.vBC) && !Positivo(iss.vAliq) && !Positivo(iss.vISSQN) && iss.cMunFG <= 0 &&
      iss.cListServ.empty()) {
    return;
  }
  TGerador& g = e.g;
  g.wGrupo("ISSQN", "U01");
  g.wCampo(tcDe2, "U02", "vBC", 1, 15, 1, iss.vBC, "Valor da Base de Cálculo do ISSQN");
  e.Taxa("U03", "vAliq", 1, iss.vAliq, "Alíquota");
  g.wCampo(tcDe2, "U04", "vISSQN", 1, 15, 1, iss.vISSQN, "Valor do Imposto sobre Serviço de Qualquer Natureza");
  g.wCampo(tcInt, "U05", "cMunFG", 7, 7, 1, iss.cMunFG, "Código do Município FG");
  if (!ValidarCodigoMunicipio(iss.cMunFG)) g.wAlerta("U05", "cMunFG", "Código do Município FG", kConteudoInvalido);

  // From 3.10 the code carries its dot ("14.01"); the check takes the
  // digits around it.
  std::string codigo = iss.cListServ;
  if (e.Desde(3.1)) {
    g.wCampo(tcStr, "U06", "cListServ", 5, 5, 1, iss.cListServ, "Lista Prestação de Serviços");
    // Characters 0-1 and 3-4 are joined, so "14.01" becomes "1401". The size test keeps substr(3,
    // 2) away from texts too short for it, where it would throw.
    codigo = iss.cListServ.substr(0, 2) + (iss.cListServ.size() > 3 ? iss.cListServ.substr(3, 2) : std::string());
  } else {
    g.wCampo(tcStr, "U06", "cListServ", 3, 4, 1, iss.cListServ, "Lista Prestação de Serviços");
  }
  // The list check depends on an option and skips an empty code.
  if (e.opcoes.ValidarListaServicos() && !iss.cListServ.empty()) {
    char* fim = nullptr;
    const long numero = std::strtol(codigo.c_str(), &fim, 10);
    // The number counts only if strtol read the text to its end: "1401" gives 1401, while "14a1"
    // stops at the letter and gives 0, as does an empty text.
    const int valor = (fim != nullptr && *fim == '\0' && !codigo.empty()) ? static_cast<int>(numero) : 0;
    if (!CodigoListaServicoValido(valor)) {
      g.wAlerta("U06", "cListServ", "Lista Prestação de Serviços", kConteudoInvalido);
    }
  }
  // Written for the 2.x layouts alone. From 3.10 the id U07 belongs to vDeducao, so the two
  // conditions must not overlap.
  if (e.Desde(2.0) && !e.Desde(3.0)) {
    g.wCampo(tcStr, "U07", "cSitTrib", 1, 1, 1, ISSQNcSitTribToStr(iss.cSitTrib), "Código de Tributação do ISSQN");
  }
  if (e.Desde(3.1)) {
    g.wCampo(tcDe2, "U07", "vDeducao", 1, 15, 0, iss.vDeducao, "Valor da Dedução");
    g.wCampo(tcDe2, "U08", "vOutro", 1, 15, 0, iss.vOutro, "Valor Outras Deduções");
    g.wCampo(tcDe2, "U09", "vDescIncond", 1, 15, 0, iss.vDescIncond, "Valor Desconto Incondicionado");
    g.wCampo(tcDe2, "U10", "vDescCond", 1, 15, 0, iss.vDescCond, "Valor Desconto Condicionado");
    g.wCampo(tcDe2, "U12", "vISSRet", 1, 15, 0, iss.vISSRet, "Valor Retenção ISS");
    g.wCampo(tcStr, "U13", "indISS", 1, 1, 1, indISSToStr(iss.indISS), "Indicador da Exigibilidade do ISS");
    g.wCampo(tcStr, "U14", "cServico", 1, 20, 0, iss.cServico, "Código do Serviço");
    g.wCampo(tcInt, "U15", "cMun", 1, 7, 0, iss.cMun, "Código do Município");
    g.wCampo(tcInt, "U16", "cPais", 1, 4, 0, iss.cPais, "Código do País");
    g.wCampo(tcStr, "U17", "nProcesso", 1, 30, 0, iss.nProcesso, "Número do Processo");
    g.wCampo(tcStr, "U18", "indIncentivo", 1, 1, 1, indIncentivoToStr(iss.indIncentivo),
             "Indicador de Incentivo Fiscal");
  }
  g.wGrupo("/ISSQN");
}

}  // namespace kvt::nfe::escrita

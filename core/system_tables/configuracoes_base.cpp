#include "core/system_tables/configuracoes_base.h"

#include "core/tables/sql_nomeado.h"
#include "core/tables/sql_nomeado_decisivo.h"
#include "core/text/ascii.h"

namespace kvt::core {

void TBaseConfiguracao::Carregar(int chaveEmpresa) {
  chaveEmpresa_ = chaveEmpresa;
  Parametros empresa;
  empresa.ParamByName("EMPRESA").SetInteger(chaveEmpresa);
  const int chave = ObterInteiroClasseMetodoDecisivo(Contexto(), NomeClasse() + ".SQLObterChaveConfiguracao", &empresa);
  // The kept key is the configuration row's, so that deleting through the
  // object can only ever reach the company's own row.
  chaveCreate_ = chave;
  if (Colunas().empty()) return;
  ObterCampos(chave, CadastroPorEmpresa() ? &empresa : nullptr);
}

std::string TBaseConfiguracao::FiltroEmpresa() {
  // EMPRESA is compared as a whole number whatever type the caller gave it.
  for (Parametro& p : ParametrosSql()) {
    if (EqualsIgnoreAsciiCase(p.name, "EMPRESA") && !p.IsNull()) p.SetInteger(p.value.AsInteger());
  }
  return MontarFiltroParametros([](const Parametro& p) -> std::string {
    return EqualsIgnoreAsciiCase(p.name, "EMPRESA") ? "NCHEMPRESA = :EMPRESA" : "";
  });
}

std::string TBaseConfiguracao::SQLObterChaveConfiguracao() {
  // Ordered, so that a company with more than one row always gets the same.
  return "SELECT CHAVE FROM " + NomeTabela() + FiltroEmpresa() + "\r\nORDER BY CHAVE";
}

std::string TBaseConfiguracao::SQLCadastroPorEmpresa() { return MontarSelect("*") + FiltroEmpresa(); }

}  // namespace kvt::core

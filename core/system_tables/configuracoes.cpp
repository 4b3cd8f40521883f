/*
 * Enters the nine company configuration classes in the table registry. One template gives each of
 * them the hooks made for its table and the query that finds its configuration key, and checks the
 * column layout while compiling. It returns the registry entry, so a class with more queries, such
 * as the printers, chains them on.
 */
#include "core/system_tables/configuracoes.h"

#include "core/system_tables/configuracoes_frota.h"
#include "core/system_tables/configuracoes_impressoras.h"
#include "core/system_tables/vinculos_configuracoes.h"
#include "core/tables/registro_tabelas.h"

namespace kvt::core {
namespace {

template <typename T>
ClasseTabela& RegistrarConfiguracao(RegistroTabelas& registro) {
  // A class that declares no kColunas, such as TBD_ConfiguracoesViagens, skips the check, which
  // could not compile for it.
  if constexpr (requires { T::kColunas; }) {
    static_assert(T::ColunasDeConfiguracao(T::kColunas), "a configuration class maps CHAVE and NCHEMPRESA first");
  }
  return registro.Registrar<T>()
      .Ganchos(GanchosVinculosConfiguracao(T::kTabela))
      .Sql("SQLObterChaveConfiguracao", &TBaseConfiguracao::SQLObterChaveConfiguracao);
}

}  // namespace

void RegistrarConfiguracoesEmpresa(RegistroTabelas& registro) {
  RegistrarConfiguracao<TBD_ConfiguracoesFinanceiro>(registro);
  RegistrarConfiguracao<TBD_ConfiguracoesCadastros>(registro);
  RegistrarConfiguracao<TBD_ConfiguracoesFuncionarios>(registro);
  RegistrarConfiguracao<TBD_ConfiguracoesFrota>(registro);
  RegistrarConfiguracao<TBD_ConfiguracoesImpressoras>(registro)
      .Sql("SQLListaImpressorasNF", &TBD_ConfiguracoesImpressoras::SQLListaImpressorasNF)
      .Sql("SQLListaMarcasImpressorasNF", &TBD_ConfiguracoesImpressoras::SQLListaMarcasImpressorasNF)
      .Sql("SQLListaModelosImpressorasNF", &TBD_ConfiguracoesImpressoras::SQLListaModelosImpressorasNF)
      .Sql("SQLListaVelocidadeImpressorasNF", &TBD_ConfiguracoesImpressoras::SQLListaVelocidadeImpressorasNF);
  RegistrarConfiguracao<TBD_ConfiguracoesEstoques>(registro);
  RegistrarConfiguracao<TBD_ConfiguracoesVendas>(registro);
  RegistrarConfiguracao<TBD_ConfiguracoesCompras>(registro);
  RegistrarConfiguracao<TBD_ConfiguracoesViagens>(registro);
}

}  // namespace kvt::core

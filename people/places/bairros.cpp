/*
 * Builds the queries that search, list and locate districts, and one that serves the street types
 * from an enumeration. Registrar publishes the named ones and attaches the hooks for the district
 * key.
 */
#include "people/places/bairros.h"

#include "core/enums/tipos_cadastro.h"
#include "core/fixed_tables/tabela_fixa.h"
#include "core/tables/registro_tabelas.h"
#include "core/sql/montagem_sql.h"
#include "people/places/lugar_unico.h"

namespace kvt::people {

std::string TBD_Bairros::SQLPesquisa() {
  return "SELECT B.CHAVE, B.TDESCRICAO\r\n"
         "  FROM TBAIRROS B\r\n" +
         MontarFiltroPesquisa().ComWhere() + core::MontarOrdenacaoSQL("B.TDESCRICAO", false);
}

std::string TBD_Bairros::SQLListaBairros() {
  return "SELECT CHAVE, TDESCRICAO FROM TBAIRROS\r\n"
         " WHERE NCHCIDADE = :CIDADE\r\n"
         " ORDER BY 2";
}

// The caller gives CHAVE_CIDADE and BAIRRO; BAIRRO2 is filled here from BAIRRO because the text
// compares the name twice, once ignoring case and once exactly.
std::string TBD_Bairros::SQLLocalizarBairro() {
  core::Parametros& p = ParametrosSql();
  p.ParamByName("BAIRRO2").SetText(p.ParamByName("BAIRRO").value.AsText());
  return "SELECT CHAVE FROM TBAIRROS\r\n"
         " WHERE NCHCIDADE = :CHAVE_CIDADE\r\n"
         "   AND (UPPER(TDESCRICAO) = UPPER(:BAIRRO)\r\n"
         "        OR TDESCRICAO = :BAIRRO2)";
}

std::string TBD_Bairros::SQLDescricaoBairro() { return "SELECT TDESCRICAO FROM TBAIRROS WHERE CHAVE = :CHAVE"; }

// Reads no district: the rows come from the TTipoLogradouro enumeration, presented as a fixed
// table.
std::string TBD_Bairros::SQLTiposLogradouro() {
  return core::TEnumToTabela<core::TTipoLogradouro>::MontarConsultaTabelaFixa("");
}

void TBD_Bairros::Registrar(core::RegistroTabelas& registro) {
  // SQLPesquisa is not named here, as it overrides a base query.
  registro.Registrar<TBD_Bairros>()
      .Ganchos(GanchosLugarUnico(kChaveBairro))
      .Sql("SQLListaBairros", &TBD_Bairros::SQLListaBairros)
      .Sql("SQLLocalizarBairro", &TBD_Bairros::SQLLocalizarBairro)
      .Sql("SQLDescricaoBairro", &TBD_Bairros::SQLDescricaoBairro)
      .Sql("SQLTiposLogradouro", &TBD_Bairros::SQLTiposLogradouro);
}

}  // namespace kvt::people

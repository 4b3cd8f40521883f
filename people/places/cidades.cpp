/*
 * Builds the queries that search, list and locate cities, and registers them together with the
 * hooks for the city key. Lists and lookups are confined to one state, which the caller must
 * supply. Locating a city also completes the request's parameters before the text is returned.
 */
#include "people/places/cidades.h"

#include "core/tables/registro_tabelas.h"
#include "core/text/utf8.h"
#include "people/places/lugar_unico.h"

namespace kvt::people {

// The LEFT JOIN keeps a city whose state is missing; its TSIGLA is then NULL.
std::string TBD_Cidades::SQLPesquisa() {
  return "SELECT C.CHAVE, C.TDESCRICAO, E.TSIGLA\r\n"
         "  FROM TCIDADES C\r\n"
         "  LEFT JOIN TESTADOS E ON E.CHAVE = C.NCHESTADO\r\n" +
         MontarFiltroPesquisa().ComWhere();
}

std::string TBD_Cidades::SQLListaCidades() {
  return "SELECT CHAVE, TDESCRICAO, NVALOR_PEDAGIO FROM TCIDADES\r\n"
         " WHERE NCHESTADO = :ESTADO\r\n"
         " ORDER BY 2";
}

// Gives lines such as "Campinas, São Paulo(SP) - Brasil". ORDER BY 2 sorts by this composed text,
// so by city name first.
std::string TBD_Cidades::SQLListaCidadesCompleta() {
  // A missing part leaves a gap in the text instead of blanking the line.
  return "SELECT C.CHAVE,\r\n"
         "       COALESCE(C.TDESCRICAO, '') || ', ' || COALESCE(E.TDESCRICAO, '') ||\r\n"
         "       '(' || COALESCE(E.TSIGLA, '') || ') - ' || COALESCE(P.TDESCRICAO, '') CIDADE\r\n"
         "  FROM TCIDADES C\r\n"
         "  LEFT JOIN TESTADOS E ON E.CHAVE = C.NCHESTADO\r\n"
         "  LEFT JOIN TPAISES P ON P.CHAVE = E.NCHPAIS\r\n"
         " WHERE C.NCHESTADO = :ESTADO\r\n"
         " ORDER BY 2";
}

std::string TBD_Cidades::SQLLocalizarCidade() {
  core::Parametros& p = ParametrosSql();
  // Read once because it feeds both CIDADE2 and, when needed, IBGE.
  const std::string cidade = p.ParamByName("CIDADE").value.AsText();
  p.ParamByName("CIDADE2").SetText(cidade);
  // Callers that know no IBGE code still get a value to compare with: the
  // start of the name, which matches no numeric code.
  if (!p.FindParam("IBGE")) p.ParamByName("IBGE").SetText(std::string(core::TrechoCaracteres(cidade, 0, 6)));
  // The parentheses keep all three alternatives inside the given state; without them a match by
  // code could come from another one.
  return "SELECT CHAVE FROM TCIDADES\r\n"
         " WHERE NCHESTADO = :CHAVE_ESTADO\r\n"
         "   AND (UPPER(TDESCRICAO) = UPPER(:CIDADE)\r\n"
         "        OR TDESCRICAO = :CIDADE2\r\n"
         "        OR UPPER(TCODIGOIBGE) = UPPER(:IBGE))";
}

std::string TBD_Cidades::SQLDescricaoCidade() { return "SELECT TDESCRICAO FROM TCIDADES WHERE CHAVE = :CHAVE"; }

void TBD_Cidades::Registrar(core::RegistroTabelas& registro) {
  registro.Registrar<TBD_Cidades>()
      .Ganchos(GanchosLugarUnico(kChaveCidade))
      .Sql("SQLListaCidades", &TBD_Cidades::SQLListaCidades)
      .Sql("SQLListaCidadesCompleta", &TBD_Cidades::SQLListaCidadesCompleta)
      .Sql("SQLLocalizarCidade", &TBD_Cidades::SQLLocalizarCidade)
      .Sql("SQLDescricaoCidade", &TBD_Cidades::SQLDescricaoCidade);
}

}  // namespace kvt::people

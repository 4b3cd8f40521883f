/*
 * Builds the queries that read passports by their holder, in three forms: the base record text
 * with an optional holder, a search and a plain list. The search and the list need :ENTIDADE
 * filled by the caller.
 */
#include "people/persons/passaportes_entidade.h"

#include "core/sql/montagem_sql.h"
#include "core/tables/registro_tabelas.h"

namespace kvt::people {

std::string TBD_PassaportesEntidade::SQLCadastro() {
  std::string sql = TBaseTabelasBD::SQLCadastro();
  if (ParametrosSql().FindParam("ENTIDADE")) core::AdicionarCondicaoSQL(sql, "NCHENTIDADE = :ENTIDADE");
  return sql;
}

// The text already has its WHERE, so the user's filter is joined with ComAnd; ComWhere would begin
// a second WHERE.
std::string TBD_PassaportesEntidade::SQLPesquisa() {
  return "SELECT CHAVE, TNUMERO_PASSAPORTE, DDATA_EXPEDICAO, DDATA_VENCIMENTO\r\n"
         "  FROM TPASSAPORTES_ENTIDADE\r\n"
         " WHERE NCHENTIDADE = :ENTIDADE\r\n" +
         MontarFiltroPesquisa().ComAnd();
}

// Latest issue date first.
std::string TBD_PassaportesEntidade::SQLListaPassaportesEntidade() {
  return "SELECT CHAVE, TNUMERO_PASSAPORTE, DDATA_EXPEDICAO, DDATA_VENCIMENTO\r\n"
         "  FROM TPASSAPORTES_ENTIDADE\r\n"
         " WHERE NCHENTIDADE = :ENTIDADE\r\n"
         " ORDER BY DDATA_EXPEDICAO DESC";
}

void TBD_PassaportesEntidade::Registrar(core::RegistroTabelas& registro) {
  registro.Registrar<TBD_PassaportesEntidade>().Sql("SQLListaPassaportesEntidade",
                                                    &TBD_PassaportesEntidade::SQLListaPassaportesEntidade);
}

}  // namespace kvt::people

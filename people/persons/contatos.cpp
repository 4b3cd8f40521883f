/*
 * Builds the SELECT texts that read contacts by their owner and registers the two list queries by
 * name. The list texts always contain :ENTIDADE, so their caller must fill it, while the record
 * query takes it as an optional filter.
 */
#include "people/persons/contatos.h"

#include "core/sql/montagem_sql.h"
#include "core/tables/registro_tabelas.h"

namespace kvt::people {

std::string TBD_Contatos::SQLCadastro() {
  std::string sql = TBaseTabelasBD::SQLCadastro();
  // Added only when the parameter came with the request, so the text does not name a parameter
  // that nobody supplied.
  if (ParametrosSql().FindParam("ENTIDADE")) core::AdicionarCondicaoSQL(sql, "NCHENTIDADE = :ENTIDADE");
  return sql;
}

std::string TBD_Contatos::SQLListaContatos() {
  return "SELECT C.CHAVE, C.TDESCRICAO, C.TTELEFONE, C.TTELEFONE_COMERCIAL, C.TFAX, C.TRAMAL, C.TCELULAR,\r\n"
         "       C.TEMAIL, C.MOBSERVACOES\r\n"
         "  FROM TCONTATOS C\r\n"
         " WHERE C.NCHENTIDADE = :ENTIDADE";
}

// COALESCE takes the first column that is not NULL, so a contact without TTELEFONE but with
// TCELULAR shows as "name - mobile".
std::string TBD_Contatos::SQLListaContatosEx() {
  // The name with the first known means of reaching the contact.
  return "SELECT C.CHAVE,\r\n"
         "       C.TDESCRICAO || ' - ' || COALESCE(C.TTELEFONE, C.TCELULAR, C.TEMAIL, C.TRAMAL, C.TFAX) DESCRICAO\r\n"
         "  FROM TCONTATOS C\r\n"
         " WHERE C.NCHENTIDADE = :ENTIDADE";
}

void TBD_Contatos::Registrar(core::RegistroTabelas& registro) {
  registro.Registrar<TBD_Contatos>()
      .Sql("SQLListaContatos", &TBD_Contatos::SQLListaContatos)
      .Sql("SQLListaContatosEx", &TBD_Contatos::SQLListaContatosEx);
}

}  // namespace kvt::people

/*
 * Holds the SQL that tests, adds and removes the link between a document type and a category, and
 * the one that lists what a person still has to present. The first three share the parameters
 * CHAVE_TIPO_DOC_PESSOA and TIPO_ENTIDADE, so one parameter set serves them all.
 */
#include "people/persons/tipos_doc_pessoa.h"

#include "core/tables/registro_tabelas.h"

namespace kvt::people {

// No named queries here; the table is registered with what the base class offers.
void TBD_TiposDocPessoa::Registrar(core::RegistroTabelas& registro) { registro.Registrar<TBD_TiposDocPessoa>(); }

std::string TBD_TiposDocPessoaObrigatorios::SQLDocsObrigatorioCategoria() {
  return "SELECT CHAVE FROM TTIPOS_DOC_PESSOA_OBRIGATORIOS\r\n"
         " WHERE NCHTIPO_DOC_PESSOA = :CHAVE_TIPO_DOC_PESSOA AND NTIPOENTIDADE = :TIPO_ENTIDADE";
}

std::string TBD_TiposDocPessoaObrigatorios::SQLRelacionarDocumentoCategoriaEntidade() {
  // The key comes from the table's trigger.
  return "INSERT INTO TTIPOS_DOC_PESSOA_OBRIGATORIOS (NCHTIPO_DOC_PESSOA, NTIPOENTIDADE)\r\n"
         "VALUES (:CHAVE_TIPO_DOC_PESSOA, :TIPO_ENTIDADE)";
}

// Deleting a link that does not exist affects no row, so callers need not test for it first.
std::string TBD_TiposDocPessoaObrigatorios::SQLDesfazerRelacaoDocumentoCategoriaEntidade() {
  return "DELETE FROM TTIPOS_DOC_PESSOA_OBRIGATORIOS\r\n"
         " WHERE NCHTIPO_DOC_PESSOA = :CHAVE_TIPO_DOC_PESSOA AND NTIPOENTIDADE = :TIPO_ENTIDADE";
}

// If a category requires kinds 1 and 2 and the person has a row of kind 1, only the description of
// kind 2 comes back; an empty result means nothing is missing.
std::string TBD_TiposDocPessoaObrigatorios::SQLVerificarDocsObrigatorioEntidade() {
  // The documents still missing: required for the category, and no
  // document row (NTIPO 0, not an exam or vaccine) of that kind yet.
  return "SELECT TD.TDESCRICAO\r\n"
         "  FROM TTIPOS_DOC_PESSOA_OBRIGATORIOS O\r\n"
         " INNER JOIN TTIPOS_DOC_PESSOA TD ON TD.CHAVE = O.NCHTIPO_DOC_PESSOA\r\n"
         " WHERE O.NTIPOENTIDADE = :CATEGORIA\r\n"
         "   AND NOT EXISTS (SELECT 1 FROM TDOCS_EXAMES_FUNC D\r\n"
         "                    WHERE D.NCHFUNCIONARIO = :ENTIDADE AND D.NTIPO = 0\r\n"
         "                      AND D.NCHTIPO_DOC_PESSOA = O.NCHTIPO_DOC_PESSOA)";
}

void TBD_TiposDocPessoaObrigatorios::Registrar(core::RegistroTabelas& registro) {
  using T = TBD_TiposDocPessoaObrigatorios;
  // The document server module calls the first three by these strings, so a renamed text must be
  // changed there too.
  registro.Registrar<T>()
      .Sql("SQLDocsObrigatorioCategoria", &T::SQLDocsObrigatorioCategoria)
      .Sql("SQLRelacionarDocumentoCategoriaEntidade", &T::SQLRelacionarDocumentoCategoriaEntidade)
      .Sql("SQLDesfazerRelacaoDocumentoCategoriaEntidade", &T::SQLDesfazerRelacaoDocumentoCategoriaEntidade)
      .Sql("SQLVerificarDocsObrigatorioEntidade", &T::SQLVerificarDocsObrigatorioEntidade);
}

}  // namespace kvt::people

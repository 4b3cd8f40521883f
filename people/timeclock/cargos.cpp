/*
 * Builds the SQL texts for jobs, the document types a job requires and employees' documents, and
 * registers the classes that supply them. The query methods run nothing themselves: they return a
 * statement with named placeholders, whose values stay in the table object's ParametrosSql().
 * Methods with placeholders first pass those names to RedefinirInteiros, so the names there and in
 * the text must match. Registrar ties quoted names to the methods.
 */
#include "people/timeclock/cargos.h"

#include "core/errors/excecoes_web_service.h"
#include "core/sql/montagem_sql.h"
#include "core/tables/registro_tabelas.h"
#include "core/text/listas.h"
#include "core/types/value.h"
#include "people/timeclock/parametros_ponto.h"

namespace kvt::people {

void TBD_CargosFuncionarios::Carregar(int chave) {
  chaveCreate_ = chave;
  ObterCampos(chave);
}

std::string TBD_CargosFuncionarios::SQLListaCargos() { return "SELECT CHAVE, TDESCRICAO FROM TCARGOS_FUNCIONARIOS"; }

std::string TBD_CargosFuncionarios::SQLTiposComissoes() {
  RedefinirInteiros(ParametrosSql(), {"CARGO"});
  return "SELECT * FROM TCOMISSOES_CARGOS WHERE NCHCARGO_FUNCIONARIO = :CARGO";
}

std::string TBD_CargosFuncionarios::SQLGrupoContaPadrao() {
  RedefinirInteiros(ParametrosSql(), {"CARGO"});
  return "SELECT NCHGRUPOCONTA_SALARIO FROM TCARGOS_FUNCIONARIOS WHERE CHAVE = :CARGO";
}

void TBD_CargosFuncionarios::Registrar(core::RegistroTabelas& registro) {
  using T = TBD_CargosFuncionarios;
  // The quoted names are independent of the method pointers, so renaming a method does not rename
  // its registered entry.
  registro.Registrar<T>()
      .Sql("SQLListaCargos", &T::SQLListaCargos)
      .Sql("SQLTiposComissoes", &T::SQLTiposComissoes)
      .Sql("SQLGrupoContaPadrao", &T::SQLGrupoContaPadrao);
}

std::string TBD_TiposDocCargoObrigatorios::SQLDocsObrigatorioCargo() {
  RedefinirInteiros(ParametrosSql(), {"CARGO"});
  return "SELECT CHAVE, NCHTIPO_DOC_PESSOA FROM TTIPOS_DOC_CARGO_OBRIGATORIOS WHERE NCHCARGO_FUNCIONARIO = :CARGO";
}

std::string TBD_TiposDocCargoObrigatorios::SQLRelacionarDocumentoCargo() {
  RedefinirInteiros(ParametrosSql(), {"CHAVE_TIPO_DOC_PESSOA", "CARGO"});
  // No CHAVE is supplied, so the new row's key has to come from the database.
  return "INSERT INTO TTIPOS_DOC_CARGO_OBRIGATORIOS (NCHTIPO_DOC_PESSOA, NCHCARGO_FUNCIONARIO)\r\n"
         "VALUES (:CHAVE_TIPO_DOC_PESSOA, :CARGO)";
}

std::string TBD_TiposDocCargoObrigatorios::SQLDesfazerRelacaoDocumentoCargo() {
  RedefinirInteiros(ParametrosSql(), {"CARGO"});
  // The list goes into the text itself (an IN list cannot be one
  // parameter), so it is accepted only as whole numbers separated by commas.
  const core::Parametro* lista = ParametrosSql().FindParam("LISTA_DOCS_NAO_EXCLUIR");
  // A missing LISTA_DOCS_NAO_EXCLUIR is treated as an empty text, not as an error.
  const std::string texto = lista ? lista->value.AsText() : "";
  core::TMatrizInteiro chaves;
  try {
    chaves = core::SepararInteiros(texto, ",");
  } catch (const core::ConversionError&) {
    throw core::TExcecoesWebService("A lista de documentos \"%s\" deve conter apenas números inteiros.", texto);
  }
  // The list names what to keep: with "3,7" the text ends in NOT IN (3,7), and the job's links to
  // other document types are deleted. SQL does not accept empty parentheses, hence the "0" passed
  // for a list without keys.
  return "DELETE FROM TTIPOS_DOC_CARGO_OBRIGATORIOS\r\n"
         " WHERE NCHCARGO_FUNCIONARIO = :CARGO AND NCHTIPO_DOC_PESSOA NOT IN (" +
         core::JuntarInteiros(chaves, ",", "0") + ")";
}

// If the job requires types 3 and 7 and the person has only type 3, the result is the description
// of 7. A person without a job matches no requirement, so the result is empty, just as when
// nothing is missing.
std::string TBD_TiposDocCargoObrigatorios::SQLVerificarDocsObrigatorioCargo() {
  RedefinirInteiros(ParametrosSql(), {"ENTIDADE"});
  // The documents still missing: required by the person's job, and no
  // document row (NTIPO 0, not an exam) of that type yet.
  return "SELECT TD.TDESCRICAO\r\n"
         "  FROM TENTIDADES E\r\n"
         " INNER JOIN TTIPOS_DOC_CARGO_OBRIGATORIOS O ON O.NCHCARGO_FUNCIONARIO = E.NCHCARGO_FUNCIONARIO\r\n"
         " INNER JOIN TTIPOS_DOC_PESSOA TD ON TD.CHAVE = O.NCHTIPO_DOC_PESSOA\r\n"
         " WHERE E.CHAVE = :ENTIDADE\r\n"
         "   AND NOT EXISTS (SELECT 1 FROM TDOCS_EXAMES_FUNC D\r\n"
         "                    WHERE D.NCHFUNCIONARIO = E.CHAVE AND D.NTIPO = 0\r\n"
         "                      AND D.NCHTIPO_DOC_PESSOA = O.NCHTIPO_DOC_PESSOA)";
}

void TBD_TiposDocCargoObrigatorios::Registrar(core::RegistroTabelas& registro) {
  using T = TBD_TiposDocCargoObrigatorios;
  registro.Registrar<T>()
      .Sql("SQLDocsObrigatorioCargo", &T::SQLDocsObrigatorioCargo)
      .Sql("SQLRelacionarDocumentoCargo", &T::SQLRelacionarDocumentoCargo)
      .Sql("SQLDesfazerRelacaoDocumentoCargo", &T::SQLDesfazerRelacaoDocumentoCargo)
      .Sql("SQLVerificarDocsObrigatorioCargo", &T::SQLVerificarDocsObrigatorioCargo);
}

std::string CadastroDoFuncionario(core::TBaseTabelasBD& tabela) {
  RedefinirInteiros(tabela.ParametrosSql(), {"FUNCIONARIO"});
  // The qualified call bypasses virtual dispatch. TBD_DocsExamesFuncionarios overrides SQLCadastro
  // by calling this function, so an unqualified call would recurse without end.
  std::string sql = tabela.TBaseTabelasBD::SQLCadastro();
  // The table passed in must have an NCHFUNCIONARIO column.
  if (tabela.ParametrosSql().FindParam("FUNCIONARIO")) core::AdicionarCondicaoSQL(sql, "NCHFUNCIONARIO = :FUNCIONARIO");
  return sql;
}

std::string TBD_DocsExamesFuncionarios::SQLCadastro() { return CadastroDoFuncionario(*this); }

void TBD_DocsExamesFuncionarios::Registrar(core::RegistroTabelas& registro) {
  registro.Registrar<TBD_DocsExamesFuncionarios>();
}

}  // namespace kvt::people

/*
 * Receives one answer per category for a document type and brings the table of required documents
 * into line with them. Each answer is read as a Boolean and leads to a named query of
 * TBD_TiposDocPessoaObrigatorios, all inside one transaction. Registrar exposes the method to the
 * REST layer.
 */
#include "people/persons/server_documentos_pessoas.h"

#include <nlohmann/json.hpp>

#include "core/db/leitura_decisiva.h"
#include "core/db/transaction_scope.h"
#include "core/errors/excecoes_web_service.h"
#include "core/params/parametros.h"
#include "core/tables/sql_nomeado.h"
#include "core/tables/sql_nomeado_decisivo.h"
#include "rest/argumentos_rest.h"
#include "rest/registro_modulos.h"
#include "rest/registros.h"

namespace kvt::people {
namespace {

// An element's JSON text read as a Boolean: true/false, or a number (0
// false, any other true).
bool LerResposta(const nlohmann::json& elemento) {
  if (elemento.is_boolean()) return elemento.get<bool>();
  if (elemento.is_number()) return elemento.get<double>() != 0;
  // A string is taken without its JSON quotes, so "1" in quotes and a bare 1 both end up true.
  const std::string texto = elemento.is_string() ? elemento.get<std::string>() : elemento.dump();
  if (const std::optional<bool> valor = rest::LerBooleano(texto)) return *valor;
  if (const std::optional<double> numero = rest::LerReal(texto)) return *numero != 0;
  throw core::TExcecoesWebService("\"%s\" não é um valor Booleano válido.", texto);
}

}  // namespace

bool TdmServerDocumentosPessoas::UpdateRelacionarTiposDocPessoaCategoriasObrigatorio(int chaveTipoDocPessoa,
                                                                                     const nlohmann::json& categorias) {
  core::RequestContext& ctx = Contexto();
  // A JSON null has size 0, so without this check it would pass as a successful request that did
  // nothing.
  if (!categorias.is_array()) throw core::TExcecoesWebService("As categorias devem ser um array JSON.");
  core::Parametros tipo;
  tipo.ParamByName("TIPO").SetInteger(chaveTipoDocPessoa);
  // Checked before the transaction opens, so an unknown type is reported by its number.
  if (!core::db::ExisteDecisivo(ctx.Conexao(), "SELECT COUNT(*) FROM TTIPOS_DOC_PESSOA WHERE CHAVE = :TIPO", &tipo)) {
    throw core::TExcecoesWebService("Tipo de documento %d não encontrado.", chaveTipoDocPessoa);
  }
  core::db::TransactionScope transacao(ctx.Conexao());
  for (std::size_t categoria = 0; categoria < categorias.size(); ++categoria) {
    core::Parametros p;
    p.ParamByName("CHAVE_TIPO_DOC_PESSOA").SetInteger(chaveTipoDocPessoa);
    p.ParamByName("TIPO_ENTIDADE").SetInteger(static_cast<std::int64_t>(categoria));
    // The array index is the category number: [true, false, 1] requires the document for
    // categories 0 and 2 and frees category 1. Categories past the end of the array keep their
    // rows.
    if (!LerResposta(categorias[categoria])) {
      core::ExecutarClasseMetodo(ctx, "TBD_TiposDocPessoaObrigatorios.SQLDesfazerRelacaoDocumentoCategoriaEntidade",
                                 &p);
    } else if (core::ObterInteiroClasseMetodoDecisivo(ctx, "TBD_TiposDocPessoaObrigatorios.SQLDocsObrigatorioCategoria",
                                                      &p) == 0) {
      // Reached only when no link was found, so sending the same answers again adds no second row.
      core::ExecutarClasseMetodo(ctx, "TBD_TiposDocPessoaObrigatorios.SQLRelacionarDocumentoCategoriaEntidade", &p);
    }
  }
  // An exception from any element leaves before this point, and the changes made so far are not
  // committed.
  transacao.Commit();
  return true;
}

void TdmServerDocumentosPessoas::Registrar(rest::Registros& registros) {
  registros.modulos.Registrar<TdmServerDocumentosPessoas>()
      .Metodo<&TdmServerDocumentosPessoas::UpdateRelacionarTiposDocPessoaCategoriasObrigatorio>(
          "UpdateRelacionarTiposDocPessoaCategoriasObrigatorio");
}

}  // namespace kvt::people

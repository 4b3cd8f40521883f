/*
 * Links two persons through one server call. The call first looks for the same link by a named
 * query of TBD_VinculoPessoas, then checks that both persons and the type exist, and only then
 * writes the row through the table class. Each refusal is an exception thrown before the write.
 */
#include "people/links/server_vinculo_pessoas.h"

#include "core/context/request_context.h"
#include "core/db/leitura_decisiva.h"
#include "core/errors/excecoes_web_service.h"
#include "core/params/parametros.h"
#include "core/tables/sql_nomeado.h"
#include "core/tables/sql_nomeado_decisivo.h"
#include "people/links/vinculo_pessoas.h"
#include "rest/registro_modulos.h"
#include "rest/registros.h"

namespace kvt::people {
namespace {

// Both persons and the type must exist; the keys' constraints would refuse
// the row anyway, but with the engine's text instead of a plain message.
bool PessoasETipoExistem(core::RequestContext& ctx, int pessoa, int tipo, int vinculada) {
  core::Parametros p;
  p.ParamByName("PESSOA").SetInteger(pessoa);
  p.ParamByName("TIPO").SetInteger(tipo);
  p.ParamByName("VINCULADA").SetInteger(vinculada);
  // RDB$DATABASE holds a single row, so the query gives one number: the product of three counts by
  // key. Two known persons and an unknown type give 1 * 0 * 1 = 0, so one missing record is enough
  // to fail the check.
  return core::db::ExisteDecisivo(ctx.Conexao(),
                                  "SELECT (SELECT COUNT(*) FROM TENTIDADES WHERE CHAVE = :PESSOA) *\r\n"
                                  "       (SELECT COUNT(*) FROM TTIPOS_VINCULO_PESSOAS WHERE CHAVE = :TIPO) *\r\n"
                                  "       (SELECT COUNT(*) FROM TENTIDADES WHERE CHAVE = :VINCULADA)\r\n"
                                  "  FROM RDB$DATABASE",
                                  &p);
}

}  // namespace

int TdmServerVinculoPessoas::UpdateVinculaPessoas(int chavePessoas, int chaveTipoVinculo, int chavePessoasVinculada) {
  core::RequestContext& ctx = Contexto();
  core::Parametros p;
  p.ParamByName("PESSOA").SetInteger(chavePessoas);
  p.ParamByName("TIPO_VINCULO").SetInteger(chaveTipoVinculo);
  p.ParamByName("PESSOA_VINCULADA").SetInteger(chavePessoasVinculada);
  // The name joins the class's kNome and the name given in its Registrar; a change in either must
  // be made here too. The lookup follows the direction given, so a link from 5 to 8 does not stop
  // one from 8 to 5.
  if (core::ObterInteiroClasseMetodoDecisivo(ctx, "TBD_VinculoPessoas.SQLJaExisteVinculo", &p) > 0) {
    throw core::TExcecoesWebService("Já existe esse tipo de vínculo (%d) entre essas pessoas (%d e %d)",
                                    chaveTipoVinculo, chavePessoas, chavePessoasVinculada);
  }
  if (!PessoasETipoExistem(ctx, chavePessoas, chaveTipoVinculo, chavePessoasVinculada)) {
    throw core::TExcecoesWebService("Pessoa ou tipo de vínculo não encontrado.");
  }
  // Key 0 opens the table for a new row instead of loading one.
  const auto vinculo = core::AbrirTabela<TBD_VinculoPessoas>(ctx, 0);
  vinculo->SetPessoa(chavePessoas);
  vinculo->SetTipoVinculo(chaveTipoVinculo);
  vinculo->SetPessoaVinculada(chavePessoasVinculada);
  return vinculo->Gravar() ? vinculo->Chave() : 0;
}

void TdmServerVinculoPessoas::Registrar(rest::Registros& registros) {
  registros.modulos.Registrar<TdmServerVinculoPessoas>().Metodo<&TdmServerVinculoPessoas::UpdateVinculaPessoas>(
      "UpdateVinculaPessoas");
}

}  // namespace kvt::people

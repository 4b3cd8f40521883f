/*
 * Looks a key up with a single count query; the raising form builds on the boolean one, turning
 * its false into an exception.
 */
#include "core/tables/exigir_registro.h"

#include <string>

#include "core/db/connection.h"
#include "core/db/leitura_decisiva.h"
#include "core/params/parametros.h"

namespace kvt::core {

bool RegistroExiste(RequestContext& ctx, std::string_view tabela, int chave) {
  if (chave <= 0) return false;
  Parametros p;
  p.ParamByName("CHAVE").SetInteger(chave);
  // A parameter can stand for a value but not a table name, so the name is joined into the text.
  const std::string sql = "SELECT COUNT(*) FROM " + std::string(tabela) + " WHERE CHAVE = :CHAVE";
  return db::ExisteDecisivo(ctx.Conexao(), sql, &p);
}

void ExigirRegistro(RequestContext& ctx, std::string_view tabela, int chave, FormatText mensagem) {
  // The key is the sole format argument, so `mensagem` can hold just one integer placeholder.
  if (!RegistroExiste(ctx, tabela, chave)) throw TExcecoesWebService(mensagem, chave);
}

}  // namespace kvt::core

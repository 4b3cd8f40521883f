/*
 * Compares a delta with the stored row field by field and throws at the first one that is neither
 * free nor equal to the stored value, so a client may send unchanged columns back.
 */
#include "commerce/documento_finalizado.h"

#include <nlohmann/json.hpp>

#include "core/context/request_context.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/campo_delta.h"
#include "core/json/parametros_json.h"
#include "core/tables/valor_guardado.h"
#include "core/text/ascii.h"

namespace kvt::commerce {

void RecusarAlteracaoFinalizado(core::RequestContext& ctx, std::string_view tabela, int chave,
                                const nlohmann::ordered_json& delta, std::initializer_list<std::string_view> livres,
                                const std::string& mensagem) {
  const core::Parametros campos = core::ParametrosDoDelta(delta);
  if (campos.size() == 0) return;
  core::Parametros p;
  p.ParamByName("CHAVE").SetInteger(chave);
  const core::db::RowSet atual =
      ctx.Conexao().Query("SELECT * FROM " + std::string(tabela) + " WHERE CHAVE = :CHAVE", &p);
  // With no row under that key there is nothing to compare, and the caller goes on.
  if (atual.IsEmpty()) return;
  for (const core::Parametro& campo : campos) {
    bool livre = false;
    for (std::string_view nome : livres) livre = livre || core::EqualsIgnoreAsciiCase(campo.name, nome);
    if (livre) continue;
    // A name the table lacks gives a negative index and is refused like a changed value; testing
    // that first keeps the index out of the cast.
    const int coluna = atual.FindField(campo.name);
    if (coluna < 0 || !core::ValorIgualAoGuardado(campo.value, atual.GetValue(0, static_cast<std::size_t>(coluna)))) {
      throw core::TExcecoesWebService("%s", mensagem);
    }
  }
}

}  // namespace kvt::commerce

/*
 * Decides from the catalogue which columns are flags and rewrites what a client sent for them,
 * either one parameter at a time or in place across a whole delta. The delta pass checks
 * ColunaLogica itself; ValorNaFormaDaColuna leaves that check to its caller.
 */
#include "core/tables/coluna_logica.h"

#include <optional>
#include <string>

#include "core/errors/excecoes_web_service.h"
#include "core/json/leitura_json.h"
#include "core/params/parametros_sql.h"
#include "core/text/ascii.h"
#include "core/types/logico.h"
#include "core/types/regional.h"
#include "core/types/tipos.h"

namespace kvt::core {

bool ColunaLogica(const db::ColumnInfo& coluna) {
  if (coluna.name.empty() || coluna.name[0] != 'L') return false;
  switch (coluna.type) {
    case DataType::SmallInt:
    case DataType::Integer: return true;
    case DataType::Text: return coluna.size == 1;
    default: return false;
  }
}

void ValorNaFormaDaColuna(const db::ColumnInfo& coluna, Parametro& p) {
  if (p.IsNull()) return;
  const bool texto = coluna.type == DataType::Text;
  // Returning here, as for NULL, also leaves the parameter's own type code untouched.
  if (texto && p.value.kind() == ValueKind::Text && p.value.Text().empty()) return;
  // Read before the type is overwritten, while the parameter still has the type it was sent with.
  const bool lido = LogicoDoParametro(p);
  p.type = coluna.type;
  p.value = texto ? Value(lido ? "T" : "F") : Value(lido ? 1 : 0);
}

void FlagsDoDeltaNaFormaDaColuna(const db::TableInfo& tabela, nlohmann::ordered_json& campos) {
  for (auto& [nome, par] : campos.items()) {
    // Both par[0] and par[1] are used below, so shorter entries are skipped.
    if (!par.is_array() || par.size() < 2) continue;
    nlohmann::ordered_json& valor = par[0];
    if (!valor.is_string() && !valor.is_number() && !valor.is_boolean()) continue;
    const db::ColumnInfo* coluna = tabela.FindColumn(nome);
    if (!coluna || !ColunaLogica(*coluna)) continue;
    const bool texto = coluna->type == DataType::Text;
    if (texto && valor.is_string() && valor.get_ref<const std::string&>().empty()) continue;
    std::optional<bool> lido;
    if (valor.is_boolean()) lido = valor.get<bool>();
    if (valor.is_number()) lido = LogicoDoValor(Value(valor.get<double>()));
    if (valor.is_string()) lido = LerLogico(valor.get_ref<const std::string&>());
    if (!lido) {
      throw TExcecoesWebService("%s", MensagemLogicoInvalido(TextoDoJson(valor, Regional()), UpperAscii(nome)));
    }
    valor = texto ? nlohmann::ordered_json(*lido ? "T" : "F") : nlohmann::ordered_json(*lido ? 1 : 0);
    // The third element, the size, stays as sent: ["T", code, 1] for a SmallInt column becomes [1,
    // tdpInteger, 1].
    par[1] = static_cast<int>(texto ? tdpString : tdpInteger);
  }
}

}  // namespace kvt::core

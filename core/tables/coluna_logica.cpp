#include "core/tables/coluna_logica.h"

#include <optional>
#include <string>

#include "core/errors/excecoes_web_service.h"
#include "core/types/logico.h"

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
  if (texto && p.value.kind() == ValueKind::Text && p.value.Text().empty()) return;
  const std::optional<bool> lido = LogicoDoValor(p.value);
  if (!lido) {
    const std::string enviado = p.value.kind() == ValueKind::Bytes ? std::string() : p.value.AsText();
    throw TExcecoesWebService("%s", MensagemLogicoInvalido(enviado, p.name));
  }
  p.type = coluna.type;
  p.value = texto ? Value(*lido ? "T" : "F") : Value(*lido ? 1 : 0);
}

}  // namespace kvt::core

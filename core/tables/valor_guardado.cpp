/*
 * Compares sent values with stored ones and turns values sent for whole-number columns into the
 * number to store. The comparison chooses its rule by the stored value's kind, the conversion by
 * the column's type, changing the parameter in place.
 */
#include "core/tables/valor_guardado.h"

#include <cmath>
#include "core/json/campo_delta.h"
#include "core/money/validacao_valores.h"
#include "core/tables/coluna_logica.h"

namespace kvt::core {
namespace {

// Moments travel as text to whole seconds: a client sending back the row it
// read sends a stamp that may lack the stored fraction of a second.
constexpr double kUmSegundo = 1.0 / 86400;

// The limits are doubles, which cannot hold the largest 64-bit integer exactly, so the default
// range stops a little short of it.
std::pair<double, double> Faixa(DataType tipo) {
  switch (tipo) {
    case DataType::SmallInt: return {-32768.0, 32767.0};
    case DataType::Integer: return {-2147483648.0, 2147483647.0};
    default: return {-9.2e18, 9.2e18};
  }
}

}  // namespace

bool ValorIgualAoGuardado(const Value& novo, const Value& guardado) {
  if (novo.IsNull() || guardado.IsNull()) return novo.IsNull() && guardado.IsNull();
  try {
    switch (guardado.kind()) {
      case ValueKind::Integer:
      case ValueKind::Real:
      case ValueKind::Boolean: return std::fabs(novo.AsReal() - guardado.AsReal()) < 1e-9;
      case ValueKind::Date:
      case ValueKind::Time:
      case ValueKind::DateTime:
        // A stored 10:00:05.4 equals a sent 10:00:05, but a full second apart is a change.
        return std::fabs(novo.AsDateTime().Serial() - guardado.AsDateTime().Serial()) < kUmSegundo;
      default: return novo.AsText() == guardado.AsText();
    }
  } catch (const ConversionError&) {
    return false;
  }
}

bool ColunaInteira(const db::ColumnInfo& coluna) {
  switch (coluna.type) {
    case DataType::SmallInt:
    case DataType::Integer:
    case DataType::BigInt: return !ColunaLogica(coluna);
    default: return false;
  }
}

void ValorInteiroDaColuna(const db::ColumnInfo& coluna, Parametro& p) {
  if (p.IsNull() || !ColunaInteira(coluna)) return;
  // The value is replaced only after both checks pass: 40000 for a SmallInt exceeds 32767 and
  // raises with the parameter untouched.
  const std::int64_t numero = InteiroDoCampo(p);
  const auto [minimo, maximo] = Faixa(coluna.type);
  ExigirFaixa(static_cast<double>(numero), minimo, maximo, "O campo " + p.name);
  p.value = Value(numero);
}

}  // namespace kvt::core

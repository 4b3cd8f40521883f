#include "core/tables/valor_guardado.h"

#include <cmath>

namespace kvt::core {
namespace {

// Moments travel as text to whole seconds: a client sending back the row it
// read sends a stamp that may lack the stored fraction of a second.
constexpr double kUmSegundo = 1.0 / 86400;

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
        return std::fabs(novo.AsDateTime().Serial() - guardado.AsDateTime().Serial()) < kUmSegundo;
      default: return novo.AsText() == guardado.AsText();
    }
  } catch (const ConversionError&) {
    return false;
  }
}

}  // namespace kvt::core

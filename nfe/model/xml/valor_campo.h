#pragma once
// How the writer turns a value into the text of a field of each kind, and
// the plain text of a value that alerts show in brackets.

#include <string>

#include "core/money/currency.h"
#include "core/types/value.h"
#include "nfe/model/codes/documento.h"

namespace kvt::nfe {

struct TGeradorOpcoes;

// A field's value: a variant value, or money held exactly.
struct ValorCampo {
  const core::Value& valor;
  const core::Currency* moeda = nullptr;
};

struct TextoCampo {
  std::string texto;      // the formatted text, before filtering and escaping
  bool vazio = false;     // nothing to write (see each kind)
  bool invalido = false;  // the value did not convert to the kind
};

// The text of a field of kind `tipo`. `min` and `max` are the working
// limits: the decimal kinds widen them by one for the separator (unless
// decimals are suppressed), and the zero-filled kinds pad to `min`. Date
// kinds throw core::ConversionError for a value that is no date-time.
TextoCampo FormatarCampo(TnfeTipoCampo tipo, const ValorCampo& valor, int ocorrencias,
                         const TGeradorOpcoes& opcoes, int& min, int& max);

// The value as a person would write it: texts as they are, numbers with
// "." and no padding, dates in ISO form.
std::string TextoSimples(const ValorCampo& valor);

}  // namespace kvt::nfe

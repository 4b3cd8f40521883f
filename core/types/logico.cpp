/*
 * Reads flags through one text reader: LogicoDoValor judges numbers itself and hands text to
 * LerLogico, and ExigirLogico turns an empty answer into a ConversionError worded by
 * MensagemLogicoInvalido.
 */
#include "core/types/logico.h"

#include "core/text/ascii.h"
#include "core/text/format.h"
#include "core/text/utf8.h"

namespace kvt::core {

std::optional<bool> LerLogico(std::string_view texto) {
  // A text of blanks alone trims to empty, matches no spelling and gives nothing, not false.
  const std::string t = UpperAscii(TrimView(texto));
  if (t == "TRUE" || t == "T" || t == "S" || t == "1") return true;
  if (t == "FALSE" || t == "F" || t == "N" || t == "0") return false;
  return std::nullopt;
}

std::optional<bool> LogicoDoValor(const Value& valor) {
  switch (valor.kind()) {
    case ValueKind::Boolean: return valor.AsInteger() != 0;
    case ValueKind::Integer:
      if (valor.AsInteger() == 0 || valor.AsInteger() == 1) return valor.AsInteger() == 1;
      return std::nullopt;
    case ValueKind::Real:
      // The comparison is exact, without rounding: 0.9999 or NaN gives nothing.
      if (valor.AsReal() == 0.0 || valor.AsReal() == 1.0) return valor.AsReal() == 1.0;
      return std::nullopt;
    case ValueKind::Text: return LerLogico(valor.Text());
    default: return std::nullopt;
  }
}

std::string MensagemLogicoInvalido(std::string_view valor, std::string_view campo) {
  return Format("O valor '%s' do campo %s não é um valor lógico: %s.", TextoParaMensagem(valor),
                TextoParaMensagem(campo), kDicaLogico);
}

bool ExigirLogico(const Value& valor, std::string_view campo) {
  if (const std::optional<bool> lido = LogicoDoValor(valor)) return *lido;
  // NULL ends here too; bytes are quoted as an empty text, without calling AsText on them.
  throw ConversionError(MensagemLogicoInvalido(valor.kind() == ValueKind::Bytes ? "" : valor.AsText(), campo));
}

}  // namespace kvt::core

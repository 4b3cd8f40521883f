#pragma once
// One reading of a flag, the same at every door: true/false, T/F, S/N and
// 1/0, in any case, blanks around them left aside. Clients, files and rows
// spell flags each their own way; a text that is none of these is refused
// rather than read as false, so that a "true" sent is never stored as
// false and a state compared with what a row stores is compared as a flag.

#include <optional>
#include <string>
#include <string_view>

#include "core/types/value.h"

namespace kvt::core {

// What to type for a flag, as a refusal suggests it.
inline constexpr const char* kDicaLogico = "use true ou false, T ou F, S ou N, 1 ou 0";

// The flag the text spells, or nothing when it spells none.
std::optional<bool> LerLogico(std::string_view texto);

// The flag a value holds: a number 0 or 1, a flag, or a text LerLogico
// reads; nothing for NULL, bytes, moments and any other number or text.
std::optional<bool> LogicoDoValor(const Value& valor);

// The sentence that refuses `valor` for the flag `campo`.
std::string MensagemLogicoInvalido(std::string_view valor, std::string_view campo);

// The flag `valor` spells; raises ConversionError with MensagemLogicoInvalido
// when it spells none.
bool ExigirLogico(const Value& valor, std::string_view campo);

}  // namespace kvt::core

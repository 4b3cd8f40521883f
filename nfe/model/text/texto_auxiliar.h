#pragma once
// Small number and text helpers shared by the NF-e writer and reader.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kvt::nfe {

// The address number to write: trimmed, and with `ajustar` a number of one
// or two digits is brought to three with leading zeros ("7" -> "007").
// Anything that is not digits only ("S/N", "12A") is only trimmed.
std::string AjustarNumeroEndereco(bool ajustar, std::string_view nro);

// The decimal text of a number brought to exactly `largura` digits: zeros on
// the left, or only the rightmost digits when it is longer (2024 in 2 gives
// "24"). A negative number keeps its minus sign in front of those digits.
// A width of 0 or less gives an empty text.
std::string InteiroParaTextoZeros(std::int64_t valor, int largura);

template <typename T>
constexpr T IIf(bool condicao, T seVerdadeiro, T seFalso) {
  return condicao ? seVerdadeiro : seFalso;
}

// Whether `tag` begins with one of the items of a list written as
// "|item|item|...|". An item counts only when a "|" closes it, and empty
// items never match, so an empty list matches nothing.
bool TagPertenceALista(std::string_view tag, std::string_view lista);

// The 1-based character position of the first occurrence of `subTexto` in
// `texto` at or after the character position `inicio` (below 1 counts as
// 1); 0 when there is none or when `subTexto` is empty. Positions count
// UTF-8 characters, not bytes.
std::size_t PosicaoAPartirDe(std::string_view subTexto, std::string_view texto, std::size_t inicio = 1);

}  // namespace kvt::nfe

#pragma once
// UTF-8 steps shared by every text routine: walking a text one
// character at a time (bad bytes included), writing a code point back and
// counting characters, because the layout limits lengths in characters.

#include <cstddef>
#include <string>
#include <string_view>

namespace kvt::core {

// One step of a walk over a UTF-8 text. A byte that does not start a
// well-formed sequence (stray continuation byte, overlong form, surrogate,
// code point above U+10FFFF, sequence cut by the end of the text) is
// reported as invalid with a length of 1, so the walk always moves on.
struct CaractereUTF8 {
  char32_t codigo = 0;
  std::size_t bytes = 1;
  bool valido = false;
};

CaractereUTF8 LerCaractereUTF8(std::string_view texto, std::size_t pos);

// Appends the UTF-8 form of a code point; the caller passes a valid one.
void AcrescentarUTF8(std::string& destino, char32_t codigo);

// Characters of a UTF-8 text; each invalid byte counts as one character.
std::size_t ContarCaracteres(std::string_view texto);

// The part of a UTF-8 text from character `inicio` (0-based) on, at most
// `quantidade` characters: shorter at the end of the text, empty past it.
// Each invalid byte counts as one character, as in ContarCaracteres.
std::string_view TrechoCaracteres(std::string_view texto, std::size_t inicio, std::size_t quantidade);

// True when every byte belongs to a well-formed character.
bool UTF8Valido(std::string_view texto);

// A client's text as a message repeats it: at most `maximo` characters,
// followed by "…" when it was longer, and every character a reader could
// not see made visible: a NUL as "[caractere nulo]", any other control
// character (C0, DEL, C1) and a byte that is not UTF-8 as "\x01", the
// line and paragraph separators and the bidirectional controls (U+200E,
// U+200F, U+202A-U+202E, U+2066-U+2069) as "\u2028". So a message is never cut
// (what() ends at a NUL), split over lines, flooded or made invalid by
// what it repeats. Every message that repeats a client's value uses it.
inline constexpr std::size_t kTamanhoTextoMensagem = 60;
std::string TextoParaMensagem(std::string_view texto, std::size_t maximo = kTamanhoTextoMensagem);

}  // namespace kvt::core

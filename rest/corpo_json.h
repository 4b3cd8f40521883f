#pragma once
// A request body read as JSON into the values the methods take. Bodies may
// be megabytes (an attachment's Base64 text): they are read with simdjson,
// whose headers stay inside corpo_json.cpp, and handed over as nlohmann-json
// values, the kind every method and the rest of the system work with.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/errors/excecoes_web_service.h"

namespace kvt::rest {

// Room a body's text keeps after its last byte (string capacity) so that it
// is read where it lies instead of being copied first.
inline constexpr std::size_t kFolgaCorpoJson = 64;

// Deepest nesting of arrays and objects a body may have.
inline constexpr std::size_t kProfundidadeCorpoJson = 1024;

// The body's JSON: a leading UTF-8 byte-order mark is skipped; an integer
// beyond 64 bits reads as a double and a name given twice keeps its last
// value. A body that is not JSON (invalid UTF-8, a lone surrogate, anything
// after the value) raises CorpoNaoJson; one
// nested deeper than kProfundidadeCorpoJson with a message saying so.
nlohmann::json LerCorpoJson(const std::string& corpo);
nlohmann::ordered_json LerCorpoJsonOrdenado(const std::string& corpo);

// What a body that is not JSON gets: the system's sentence with the line
// and column of the first character that is not JSON (or where the text
// ends too early); every reader of a body raises it.
core::TExcecoesWebService CorpoNaoJson(std::string_view texto);

// The same check without the values, for a body a method takes as text:
// raises what LerCorpoJson would.
void ConferirCorpoJson(const std::string& corpo);

// The first pair of a JSON object a method takes for the one long text in
// it (a file's Base64): its value as it stands in the body, escapes decoded
// only where there are any, instead of a copy in a JSON value.
class TextoDoObjeto {
 public:
  TextoDoObjeto() = default;  // an object without pairs
  TextoDoObjeto(bool ehTexto, std::string_view texto) : temPar_(true), ehTexto_(ehTexto), texto_(texto) {}

  // The object has no pairs (or the body did not bring it).
  bool Vazio() const { return !temPar_; }
  // The first pair's value is a text.
  bool EhTexto() const { return ehTexto_; }
  // That text; empty when it is none.
  std::string_view Texto() const { return texto_; }

 private:
  bool temPar_ = false;
  bool ehTexto_ = false;
  std::string_view texto_;
};

// The JSON objects of a method that takes each as a TextoDoObjeto, under
// the rule of ObjetosDoCorpo (an array of them in declaration order, or one
// object, the first) and with its errors. The body is checked whole as
// LerCorpoJson checks it, without making JSON values of it; a name given
// twice in an object keeps its last value at its first place. The texts
// point into the body (or into what this holds): both must outlive them.
class TextosDoCorpo {
 public:
  TextosDoCorpo(const std::string& corpo, std::size_t quantidade);
  ~TextosDoCorpo();
  TextosDoCorpo(const TextosDoCorpo&) = delete;
  TextosDoCorpo& operator=(const TextosDoCorpo&) = delete;

  const TextoDoObjeto& operator[](std::size_t i) const { return textos_[i]; }

 private:
  struct Leitura;
  std::unique_ptr<Leitura> leitura_;
  std::vector<TextoDoObjeto> textos_;
};

}  // namespace kvt::rest

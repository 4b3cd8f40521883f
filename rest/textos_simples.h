#pragma once
// The quick road of TextosDoCorpo, for the shape clients send files in:
// objects of one text each, that text megabytes of Base64 whose only
// escapes are line breaks. Such a body is read in one pass at memory speed;
// every other body goes to the full JSON reading.

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

#include "rest/corpo_json.h"

namespace kvt::rest {

// Reads `corpo` (a body without its byte-order mark) when it is, whole, one
// object or an array of at most textos.size() objects, each empty or with a
// single pair whose value is a text, names and texts holding only ASCII and
// two-character escapes: each object's text goes to `textos` in order
// (decoded into `decodificados`, which must outlive them) and the answer is
// true. Any other body, valid JSON or not, answers false, leaves `textos`
// empty and is left to the full reading, which gives the values and the
// errors.
bool LerTextosSimples(std::string_view corpo, std::span<TextoDoObjeto> textos, std::unique_ptr<char[]>& decodificados);

}  // namespace kvt::rest

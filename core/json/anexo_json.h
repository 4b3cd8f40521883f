#pragma once
// Attachment arrays: binary content carried in JSON as
// ["<byte>, <byte>, ...", <count>], e.g. ["1, 2, 3", 3]; empty content is
// ["", 0].

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/types/tipos.h"

namespace kvt::core {

class JsonBuffer;

// Largest content an attachment array may declare. Bigger counts are
// refused before anything is allocated.
inline constexpr std::size_t kTamanhoMaximoAnexo = 32u * 1024u * 1024u;

// The attachment array of the bytes as JSON text.
std::string ArquivoToJson(std::span<const std::uint8_t> arquivo);
// The same, appended to a buffer being written.
void AppendArquivoJson(std::string& out, std::span<const std::uint8_t> arquivo);
void WriteArquivoJson(JsonBuffer& out, std::span<const std::uint8_t> arquivo);

// The bytes of an attachment array. The values are split at commas and
// blanks. Raises ConversionError when the array is not [text, count], a
// value is not a byte (0 to 255), the count differs from the number of
// values or exceeds kTamanhoMaximoAnexo. `campo`, when given, names the
// field or parameter in the message.
Bytes JSonToArquivo(const nlohmann::json& anexo, std::string_view campo = {});
Bytes JSonToArquivo(const nlohmann::ordered_json& anexo, std::string_view campo = {});

// The bytes a binary value takes in a dataset JSON, quotes and framing
// included: as an attachment array or as the text below.
std::size_t TamanhoJsonBinario(std::span<const std::uint8_t> bytes, bool comoAnexo);

// Binary content of the other fields travels as text, one character per
// byte: byte b is the character U+00bb (U+0000 to U+00FF). Any content,
// not only valid UTF-8, so survives the trip and comes back byte for byte.
std::string TextoDosBytes(std::span<const std::uint8_t> bytes);
// The bytes of such a text (UTF-8). A character past U+00FF, or a text that
// is not UTF-8, raises ConversionError naming `campo`.
Bytes BytesDoTexto(std::string_view texto, std::string_view campo = {});
// The same, or nothing when the text holds a character that is no byte.
std::optional<Bytes> BytesDoTextoSeCouber(std::string_view texto);

}  // namespace kvt::core

#pragma once
// Attachment arrays: binary content carried in JSON as
// ["<byte>, <byte>, ...", <count>], e.g. ["1, 2, 3", 3]; empty content is
// ["", 0].

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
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

}  // namespace kvt::core

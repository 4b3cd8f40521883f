#include "server/settings/codificacao_ini.h"

#include <optional>

#include "core/text/format.h"
#include "core/text/utf8.h"
#include "server/settings/leitura_ini.h"

namespace kvt::server {
namespace {

constexpr std::string_view kMarcaUTF8 = "\xEF\xBB\xBF";
constexpr std::string_view kMarcaUTF16LE = "\xFF\xFE";
constexpr std::string_view kMarcaUTF16BE = "\xFE\xFF";
constexpr std::string_view kMarcaUTF32LE{"\xFF\xFE\x00\x00", 4};
constexpr std::string_view kMarcaUTF32BE{"\x00\x00\xFE\xFF", 4};

[[noreturn]] void RecusarCodificacao(const std::string& arquivo, std::string_view codificacao) {
  throw ErroConfiguracao(core::Format(
      "Arquivo de configuração inválido (%s): o arquivo está gravado em %s, que o servidor não lê; grave-o em UTF-8 "
      "(no Bloco de Notas: Salvar como, Codificação UTF-8).",
      arquivo, codificacao));
}

// The UTF-16 unit at `pos` in the given byte order.
char16_t Unidade(std::string_view bytes, std::size_t pos, bool bigEndian) {
  const auto alto = static_cast<unsigned char>(bytes[bigEndian ? pos : pos + 1]);
  const auto baixo = static_cast<unsigned char>(bytes[bigEndian ? pos + 1 : pos]);
  return static_cast<char16_t>((alto << 8) | baixo);
}

// The UTF-16 text (after its mark) in UTF-8; nothing when it is not well
// formed: an odd count of bytes or a surrogate without its pair.
std::optional<std::string> DeUTF16(std::string_view bytes, bool bigEndian) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  std::string texto;
  texto.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size(); pos += 2) {
    const char16_t unidade = Unidade(bytes, pos, bigEndian);
    char32_t codigo = unidade;
    if (unidade >= 0xDC00 && unidade <= 0xDFFF) return std::nullopt;
    if (unidade >= 0xD800 && unidade <= 0xDBFF) {
      if (pos + 2 >= bytes.size()) return std::nullopt;
      const char16_t par = Unidade(bytes, pos + 2, bigEndian);
      if (par < 0xDC00 || par > 0xDFFF) return std::nullopt;
      codigo = 0x10000 + ((static_cast<char32_t>(unidade) - 0xD800) << 10) + (par - 0xDC00);
      pos += 2;
    }
    core::AcrescentarUTF8(texto, codigo);
  }
  return texto;
}

std::string UTF16(std::string_view bytes, bool bigEndian, const std::string& arquivo) {
  std::optional<std::string> texto = DeUTF16(bytes, bigEndian);
  if (!texto)
    RecusarCodificacao(arquivo, bigEndian ? "UTF-16 big endian com trechos inválidos" : "UTF-16 com trechos inválidos");
  return std::move(*texto);
}

}  // namespace

std::string TextoIniEmUTF8(std::string_view bytes, const std::string& arquivo) {
  // UTF-32's little-endian mark begins with UTF-16's: it is asked first.
  if (bytes.starts_with(kMarcaUTF32LE) || bytes.starts_with(kMarcaUTF32BE)) RecusarCodificacao(arquivo, "UTF-32");
  if (bytes.starts_with(kMarcaUTF16LE)) return UTF16(bytes.substr(kMarcaUTF16LE.size()), false, arquivo);
  if (bytes.starts_with(kMarcaUTF16BE)) return UTF16(bytes.substr(kMarcaUTF16BE.size()), true, arquivo);
  if (bytes.starts_with(kMarcaUTF8)) bytes.remove_prefix(kMarcaUTF8.size());
  // A text file holds no NUL: these are the zero halves of UTF-16 units.
  if (bytes.find('\0') != std::string_view::npos) {
    RecusarCodificacao(arquivo, "UTF-16 sem a marca de ordem dos bytes");
  }
  return std::string(bytes);
}

}  // namespace kvt::server

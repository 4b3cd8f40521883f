#pragma once
// The compressed documents of the tax authorities' answers (distribution
// and download): Base64 text of gzip, of a zlib stream or of a zip archive
// (its first entry), told apart by their first bytes. Each document may
// grow to kLimiteDocumento bytes and all documents of one answer together
// to kLimiteResposta, so that a small answer cannot unpack into the
// memory of the whole server.

#include <cstddef>
#include <string>
#include <string_view>

namespace kvt::nfe {

inline constexpr std::size_t kLimiteDocumentoDescompactado = 10u * 1024u * 1024u;
inline constexpr std::size_t kLimiteRespostaDescompactada = 64u * 1024u * 1024u;
inline constexpr std::string_view kMsgDocumentoExcedeLimite = "Documento compactado excede o limite";

// One answer's decompression: counts what its documents unpack to. Errors
// are EKVTDFeException: kMsgDocumentoExcedeLimite past a limit, "Documento
// compactado inválido" and the reason for anything that does not decode.
class DescompactadorResposta {
 public:
  // The document of a Base64 text (blanks and line breaks ignored).
  std::string DecodificarBase64(std::string_view base64);
  // The document of compressed bytes.
  std::string Descompactar(std::string_view bytes);

 private:
  std::size_t limiteDoDocumento() const;
  std::size_t total_ = 0;
};

}  // namespace kvt::nfe

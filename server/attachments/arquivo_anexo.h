#pragma once
// The file of an attachment: "<key>.att" in the attachments folder, holding
// the attached file's Base64 text in lines, each ended by CR LF. The name
// comes from the key alone, never from what the client sent.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/files/gravacao_arquivo.h"
#include "rest/resultado_rest.h"

namespace kvt::server {

inline constexpr const char kFalhaPastaAnexos[] = "Não foi possível criar a pasta de anexos no servidor.";

// The attachments folder of the settings ("PastaAnexos").
std::filesystem::path PastaAnexos();
// Creates the folder with its missing parents; when it cannot,
// TExcecoesWebService with kFalhaPastaAnexos.
void CriarPastaAnexos(const std::filesystem::path& pasta);

std::filesystem::path CaminhoAnexo(const std::filesystem::path& pasta, int chave);

// How much of an attachment's file is read at a time to make its reply.
inline constexpr std::size_t kBlocoLeituraAnexo = 256u * 1024u;

// The reply that carries the attachment's file: a JSON array of one string,
// the file's lines each followed by CR LF; null when the file does not
// exist. It is made from the file a block at a time as it goes out, never
// whole in memory; the file is open from here on, so one replaced or
// removed meanwhile leaves a reply under way as it began.
std::unique_ptr<rest::CorpoEmPedacos> RespostaArquivoAnexo(const std::filesystem::path& pasta, int chave);

// A new attachment's file, written all or nothing with the row that names
// it: the text goes to a temporary file first (core::GravacaoArquivo: no
// planted link is followed, and one at the attachment's name is refused); Publicar() gives it the
// attachment's name (replacing a file of that name) once the row is saved,
// before the commit; Manter() after the commit keeps it. Otherwise the
// destructor removes what was written.
class GravacaoAnexo {
 public:
  // Raises TExcecoesWebService when the file cannot be written.
  // `emLinhasCRLF`: the text is already in lines each ended by CR LF (as
  // ExaminarBase64 tells), so it is written as it came.
  GravacaoAnexo(const std::filesystem::path& pasta, int chave, std::string_view base64, bool emLinhasCRLF);
  ~GravacaoAnexo();
  GravacaoAnexo(const GravacaoAnexo&) = delete;
  GravacaoAnexo& operator=(const GravacaoAnexo&) = delete;

  void Publicar();
  void Manter() { mantido_ = true; }

 private:
  std::filesystem::path destino_;
  std::unique_ptr<core::GravacaoArquivo> gravacao_;
  bool publicado_ = false;
  bool mantido_ = false;
};

}  // namespace kvt::server

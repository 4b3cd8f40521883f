#pragma once
// How the server writes a file into a folder it was given (attachments,
// backups, the NF-e archive, the fiscal component's documents, the
// console's access file, settings, keys): whoever could write in that folder
// once may have planted links there, and the server often runs as an
// account that can write where its users cannot. So a file is never opened
// by a name someone else may have made: it is created under a new
// temporary name beside its final one (create-new, no link followed, the
// owner's alone), written, synced and renamed over the final name. A link
// (or anything but a plain file) at the final name is refused with a
// sentence naming it, never followed nor replaced.
//
// Each write draws a temporary name of its own ("<final>.XXXXXX.tmp"): a
// name already taken (a planted link, another write's file, a leftover of a
// server that died mid-write) is passed over and never touched, so a
// leftover blocks nothing. The server removes its own temporary whenever a
// write does not end in its final name.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kvt::core {

// A file that could not be written; what() is the sentence naming it.
class ErroGravacaoArquivo : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class GravacaoArquivo {
 public:
  // Creates the temporary file beside `destino`, mode 0600 plus the read
  // and write permissions `acesso` gives the group and others.
  explicit GravacaoArquivo(std::filesystem::path destino, std::filesystem::perms acesso = std::filesystem::perms::none);
  ~GravacaoArquivo();  // removes the temporary unless it was published
  GravacaoArquivo(const GravacaoArquivo&) = delete;
  GravacaoArquivo& operator=(const GravacaoArquivo&) = delete;

  void Escrever(std::string_view texto);
  // The temporary file's name, for a writer that fills it by name (the
  // database engine's backup service). It is a plain file of this process.
  const std::filesystem::path& Temporario() const { return temporario_; }
  // The bytes the temporary file holds now.
  std::uintmax_t Tamanho() const;

  // Syncs the file and renames it over `destino` (a plain file there is
  // replaced; a link or other entry refused), then syncs the folder.
  void Publicar();
  // As Publicar, but `destino` is never replaced: false (the temporary
  // kept) when the name is taken by anything.
  bool PublicarSeNovo(const std::filesystem::path& destino);

 private:
  void Sincronizar();

  std::filesystem::path destino_;
  std::filesystem::path temporario_;
  int descritor_ = -1;
  bool publicado_ = false;
};

// Writes `texto` as the file `destino` through a GravacaoArquivo.
void GravarArquivo(const std::filesystem::path& destino, std::string_view texto,
                   std::filesystem::perms acesso = std::filesystem::perms::none);

// ErroGravacaoArquivo naming `destino` when it is a link or any entry but a
// plain file; nothing when it is a plain file or missing.
void RecusarSeNaoArquivoComum(const std::filesystem::path& destino);

}  // namespace kvt::core

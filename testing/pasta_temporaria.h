#pragma once
// A folder of its own for one test, removed with everything in it when the
// object goes, so tests that write files neither meet nor leave them.

#include <filesystem>
#include <string>

namespace kvt::teste {

class PastaTemporaria {
 public:
  // Under the system's temporary folder, named from `prefixo` and made
  // unique; std::runtime_error when it cannot be created.
  explicit PastaTemporaria(const std::string& prefixo = "kvt-teste");
  ~PastaTemporaria();
  PastaTemporaria(const PastaTemporaria&) = delete;
  PastaTemporaria& operator=(const PastaTemporaria&) = delete;

  const std::filesystem::path& Caminho() const { return caminho_; }
  std::filesystem::path operator/(const std::filesystem::path& nome) const { return caminho_ / nome; }
  // Writes `conteudo` into the file `nome` of the folder; its path.
  std::filesystem::path Gravar(const std::filesystem::path& nome, const std::string& conteudo) const;

 private:
  std::filesystem::path caminho_;
};

}  // namespace kvt::teste

/*
 * Creates a uniquely named folder, writes test files into it and deletes the whole tree on
 * destruction.
 */
#include "testing/pasta_temporaria.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>

namespace kvt::teste {

PastaTemporaria::PastaTemporaria(const std::string& prefixo) {
  std::string modelo = (std::filesystem::temp_directory_path() / (prefixo + "-XXXXXX")).string();
  // mkdtemp replaces the X's in the buffer itself, so modelo holds the real path afterwards.
  if (::mkdtemp(modelo.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder: " + modelo);
  caminho_ = modelo;
}

PastaTemporaria::~PastaTemporaria() {
  // With an error code the removal reports failure without throwing from the destructor.
  std::error_code erro;
  std::filesystem::remove_all(caminho_, erro);
}

std::filesystem::path PastaTemporaria::Gravar(const std::filesystem::path& nome, const std::string& conteudo) const {
  const std::filesystem::path arquivo = caminho_ / nome;
  // Lets nome carry subfolders, as in "a/b.xml".
  std::filesystem::create_directories(arquivo.parent_path());
  std::ofstream out(arquivo, std::ios::binary);
  out << conteudo;
  if (!out) throw std::runtime_error("cannot write " + arquivo.string());
  return arquivo;
}

}  // namespace kvt::teste

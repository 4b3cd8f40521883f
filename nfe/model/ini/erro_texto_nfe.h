#pragma once
// The refusal of a note's text (INI or TXT): where it stands (line, section
// or record, key or field), the value that was refused and why. The caller
// gets the error and no half-read note.

#include <stdexcept>
#include <string>

namespace kvt::nfe {

class ErroTextoNFe : public std::runtime_error {
 public:
  // `linha` 0 when the refusal concerns the text as a whole.
  ErroTextoNFe(int linha, std::string secao, std::string chave, std::string valor, std::string motivo);

  int Linha() const { return linha_; }
  const std::string& Secao() const { return secao_; }
  const std::string& Chave() const { return chave_; }
  const std::string& Valor() const { return valor_; }
  const std::string& Motivo() const { return motivo_; }

 private:
  int linha_;
  std::string secao_;
  std::string chave_;
  std::string valor_;
  std::string motivo_;
};

}  // namespace kvt::nfe

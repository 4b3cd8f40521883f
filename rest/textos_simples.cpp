#include "rest/textos_simples.h"

#include <algorithm>

#include "core/json/plain_json_string.h"

namespace kvt::rest {
namespace {

bool EhEspaco(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A walk through the body. Texts are decoded one after another into the
// buffer: each is no longer than where it stood, so the buffer the size of
// the body holds them all, and the blocks a decoding writes past a text's
// end stay within it.
class Leitor {
 public:
  Leitor(std::string_view corpo, char* saida) : corpo_(corpo), saida_(saida) {}

  // Whether `c` comes next, after blanks.
  bool Proximo(char c) {
    PularEspacos();
    return i_ < corpo_.size() && corpo_[i_] == c;
  }

  // Takes `c` when it comes next, after blanks.
  bool Tomar(char c) {
    if (!Proximo(c)) return false;
    ++i_;
    return true;
  }

  bool Fim() {
    PularEspacos();
    return i_ == corpo_.size();
  }

  bool Texto(std::string_view& texto) {
    if (!Tomar('"')) return false;
    std::size_t tamanho = 0;
    const std::size_t fim = core::DecodePlainJsonString(corpo_, i_, saida_ + usados_, tamanho);
    if (fim == std::string_view::npos) return false;
    texto = std::string_view(saida_ + usados_, tamanho);
    usados_ += tamanho;
    i_ = fim;
    return true;
  }

  bool Objeto(TextoDoObjeto& destino) {
    if (!Tomar('{')) return false;
    if (Tomar('}')) {
      destino = TextoDoObjeto();
      return true;
    }
    std::string_view nome;
    std::string_view valor;
    if (!Texto(nome) || !Tomar(':') || !Texto(valor) || !Tomar('}')) return false;
    destino = TextoDoObjeto(true, valor);
    return true;
  }

 private:
  void PularEspacos() {
    while (i_ < corpo_.size() && EhEspaco(corpo_[i_])) ++i_;
  }

  std::string_view corpo_;
  std::size_t i_ = 0;
  char* saida_;
  std::size_t usados_ = 0;
};

bool Ler(Leitor& leitor, std::span<TextoDoObjeto> textos) {
  if (leitor.Proximo('{')) return !textos.empty() && leitor.Objeto(textos[0]) && leitor.Fim();
  if (!leitor.Tomar('[')) return false;
  if (!leitor.Tomar(']')) {
    std::size_t k = 0;
    do {
      if (k == textos.size() || !leitor.Objeto(textos[k++])) return false;
    } while (leitor.Tomar(','));
    if (!leitor.Tomar(']')) return false;
  }
  return leitor.Fim();
}

}  // namespace

bool LerTextosSimples(std::string_view corpo, std::span<TextoDoObjeto> textos, std::unique_ptr<char[]>& decodificados) {
  decodificados = std::make_unique_for_overwrite<char[]>(corpo.size() + 1);
  Leitor leitor(corpo, decodificados.get());
  if (Ler(leitor, textos)) return true;
  std::fill(textos.begin(), textos.end(), TextoDoObjeto());
  decodificados.reset();
  return false;
}

}  // namespace kvt::rest

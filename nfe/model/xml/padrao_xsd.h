#pragma once
// A native matcher for the plain patterns of the NF-e schemas (digits,
// decimals, codes, dates): character classes, groups, alternatives and
// counted repetition over ASCII. The schema types check one value per
// written field, and libxml2's regular-expression engine costs far more
// than these patterns need.
//
// A pattern outside that subset is not compiled (Compilar gives nothing)
// and stays with libxml2. Values longer than kMaiorValor are not judged
// here either (Casa gives nothing): the matcher follows every way through
// the pattern at once in one machine word of positions.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace kvt::nfe {

class PadraoXsd {
 public:
  static constexpr std::size_t kMaiorValor = 63;

  // The matcher of `padrao`, or null when it uses what this matcher does
  // not know (non-ASCII text, negated classes, other escapes).
  static std::unique_ptr<PadraoXsd> Compilar(std::string_view padrao);

  // Whether the whole value matches; nothing when the value is too long.
  std::optional<bool> Casa(std::string_view valor) const;

  struct Alternativas;
  struct Peca {
    std::array<bool, 256> classe{};          // the bytes of a single-character atom
    std::unique_ptr<Alternativas> grupo;     // or a parenthesised group
    int minimo = 1;
    int maximo = 1;                          // -1: unbounded
  };
  // One alternative, with the lengths of the values it can match, so that
  // a value of another length skips it (maximo -1: unbounded).
  struct Ramo {
    std::vector<Peca> pecas;
    int minimo = 0;
    int maximo = 0;
  };
  struct Alternativas {
    std::vector<Ramo> ramos;
  };

  ~PadraoXsd();

 private:
  explicit PadraoXsd(std::unique_ptr<Alternativas> raiz);
  std::unique_ptr<Alternativas> raiz_;
};

}  // namespace kvt::nfe

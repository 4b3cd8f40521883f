#include "nfe/model/xml/padrao_xsd.h"

#include <algorithm>

namespace kvt::nfe {
namespace {

using Posicoes = std::uint64_t;  // bit p: a way through the pattern stands before the value's character p

// The single characters an escape may stand for; other escapes (\s, \w,
// \p{...}) reach beyond ASCII and stay with libxml2.
constexpr std::string_view kEscapaveis = "\\|.-^?*+{}()[]/,";

class Analisador {
 public:
  explicit Analisador(std::string_view padrao) : padrao_(padrao) {}

  std::unique_ptr<PadraoXsd::Alternativas> Tudo() {
    auto raiz = Alternativas();
    return falhou_ || pos_ != padrao_.size() ? nullptr : std::move(raiz);
  }

 private:
  bool Fim() const { return pos_ >= padrao_.size(); }
  char Atual() const { return padrao_[pos_]; }
  void Falhar() { falhou_ = true; pos_ = padrao_.size(); }

  std::unique_ptr<PadraoXsd::Alternativas> Alternativas() {
    auto alternativas = std::make_unique<PadraoXsd::Alternativas>();
    alternativas->ramos.emplace_back();
    while (!Fim() && Atual() != ')') {
      if (Atual() == '|') {
        ++pos_;
        alternativas->ramos.emplace_back();
        continue;
      }
      alternativas->ramos.back().pecas.push_back(Peca());
    }
    for (auto& ramo : alternativas->ramos) Medir(ramo);
    return alternativas;
  }

  // Lengths above the longest value judged are all alike: they are kept
  // at kMaiorValor + 1, so that no count of the pattern overflows.
  static int Limitar(long long tamanho) {
    return static_cast<int>(std::min<long long>(tamanho, PadraoXsd::kMaiorValor + 1));
  }
  static int Somar(int a, int b) { return a < 0 || b < 0 ? -1 : Limitar(static_cast<long long>(a) + b); }
  static int Multiplicar(int a, int b) { return a < 0 || b < 0 ? -1 : Limitar(static_cast<long long>(a) * b); }

  static void Medir(PadraoXsd::Ramo& ramo) {
    for (const auto& peca : ramo.pecas) {
      int minimo = 1;
      int maximo = 1;
      if (peca.grupo) {
        minimo = PadraoXsd::kMaiorValor + 1;
        maximo = 0;
        for (const auto& alternativa : peca.grupo->ramos) {
          minimo = std::min(minimo, alternativa.minimo);
          maximo = maximo < 0 || alternativa.maximo < 0 ? -1 : std::max(maximo, alternativa.maximo);
        }
      }
      ramo.minimo = Somar(ramo.minimo, Multiplicar(minimo, peca.minimo));
      ramo.maximo = Somar(ramo.maximo, Multiplicar(maximo, peca.maximo));
    }
  }

  PadraoXsd::Peca Peca() {
    PadraoXsd::Peca peca;
    const char c = Atual();
    if (c == '(') {
      ++pos_;
      peca.grupo = Alternativas();
      if (Fim() || Atual() != ')') Falhar();
      ++pos_;
    } else if (c == '[') {
      ++pos_;
      peca.classe = Classe();
    } else if (c == '\\') {
      peca.classe = Escape();
    } else if (Comum(c)) {
      peca.classe[static_cast<unsigned char>(c)] = true;
      ++pos_;
    } else {
      Falhar();
    }
    Quantificador(peca);
    return peca;
  }

  // Outside a class, these characters mean something; `^` and `$` do not
  // in a schema pattern, but they are refused to stay on the safe side.
  static bool Comum(char c) {
    return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7f &&
           std::string_view(".\\?*+{}()[]|^$").find(c) == std::string_view::npos;
  }

  std::array<bool, 256> Escape() {
    std::array<bool, 256> classe{};
    ++pos_;
    if (Fim()) {
      Falhar();
    } else if (Atual() == 'd') {
      for (char d = '0'; d <= '9'; ++d) classe[static_cast<unsigned char>(d)] = true;
    } else if (kEscapaveis.find(Atual()) != std::string_view::npos) {
      classe[static_cast<unsigned char>(Atual())] = true;
    } else {
      Falhar();
    }
    ++pos_;
    return classe;
  }

  // One character of a class, escaped or not; -1 when it is no single character.
  int CaractereDaClasse() {
    if (Fim()) return -1;
    const auto c = static_cast<unsigned char>(Atual());
    if (c == '\\') {
      ++pos_;
      if (Fim() || Atual() == 'd' || kEscapaveis.find(Atual()) == std::string_view::npos) return -1;
      return static_cast<unsigned char>(padrao_[pos_++]);
    }
    if (c < 0x20 || c >= 0x7f || c == '[' || c == ']') return -1;
    ++pos_;
    return c;
  }

  std::array<bool, 256> Classe() {
    std::array<bool, 256> classe{};
    if (!Fim() && Atual() == '^') Falhar();
    while (!Fim() && Atual() != ']') {
      if (Atual() == '\\' && pos_ + 1 < padrao_.size() && padrao_[pos_ + 1] == 'd') {
        pos_ += 2;
        for (char d = '0'; d <= '9'; ++d) classe[static_cast<unsigned char>(d)] = true;
        continue;
      }
      const int primeiro = CaractereDaClasse();
      if (primeiro < 0) {
        Falhar();
        break;
      }
      int ultimo = primeiro;
      if (!Fim() && Atual() == '-' && pos_ + 1 < padrao_.size() && padrao_[pos_ + 1] != ']') {
        ++pos_;
        ultimo = CaractereDaClasse();
        if (ultimo < primeiro) {
          Falhar();
          break;
        }
      }
      for (int c = primeiro; c <= ultimo; ++c) classe[static_cast<std::size_t>(c)] = true;
    }
    if (Fim() || std::find(classe.begin(), classe.end(), true) == classe.end()) Falhar();
    ++pos_;
    return classe;
  }

  void Quantificador(PadraoXsd::Peca& peca) {
    if (Fim()) return;
    switch (Atual()) {
      case '?': peca.minimo = 0; peca.maximo = 1; ++pos_; return;
      case '*': peca.minimo = 0; peca.maximo = -1; ++pos_; return;
      case '+': peca.minimo = 1; peca.maximo = -1; ++pos_; return;
      case '{': break;
      default: return;
    }
    ++pos_;
    peca.minimo = Numero();
    peca.maximo = peca.minimo;
    if (!Fim() && Atual() == ',') {
      ++pos_;
      peca.maximo = !Fim() && Atual() == '}' ? -1 : Numero();
    }
    if (Fim() || Atual() != '}' || peca.minimo < 0 || (peca.maximo >= 0 && peca.maximo < peca.minimo)) Falhar();
    ++pos_;
  }

  int Numero() {
    int numero = 0;
    const std::size_t inicio = pos_;
    while (!Fim() && Atual() >= '0' && Atual() <= '9' && pos_ - inicio < 6) numero = numero * 10 + (padrao_[pos_++] - '0');
    if (pos_ == inicio) Falhar();
    return numero;
  }

  std::string_view padrao_;
  std::size_t pos_ = 0;
  bool falhou_ = false;
};

Posicoes Casar(const PadraoXsd::Alternativas& alternativas, std::string_view valor, Posicoes inicio);

// Where one occurrence of the piece can end, from every position in `inicio`.
Posicoes Passo(const PadraoXsd::Peca& peca, std::string_view valor, Posicoes inicio) {
  if (peca.grupo) return Casar(*peca.grupo, valor, inicio);
  Posicoes fim = 0;
  for (Posicoes resto = inicio; resto != 0; resto &= resto - 1) {
    const auto pos = static_cast<std::size_t>(__builtin_ctzll(resto));
    if (pos < valor.size() && peca.classe[static_cast<unsigned char>(valor[pos])]) fim |= Posicoes{1} << (pos + 1);
  }
  return fim;
}

// A single-character atom repeated: from each start, the run of
// characters of its class gives every end at once.
Posicoes RepetirClasse(const PadraoXsd::Peca& peca, std::string_view valor, Posicoes inicio) {
  Posicoes fim = 0;
  for (Posicoes resto = inicio; resto != 0; resto &= resto - 1) {
    const auto pos = static_cast<std::size_t>(__builtin_ctzll(resto));
    const std::size_t limite =
        peca.maximo < 0 ? valor.size() : std::min(valor.size(), pos + static_cast<std::size_t>(peca.maximo));
    std::size_t ultimo = pos;
    while (ultimo < limite && peca.classe[static_cast<unsigned char>(valor[ultimo])]) ++ultimo;
    const std::size_t primeiro = pos + static_cast<std::size_t>(peca.minimo);
    if (ultimo < primeiro) continue;
    // Bits primeiro..ultimo; ultimo is at most 63.
    fim |= ((Posicoes{2} << ultimo) - 1) & ~((Posicoes{1} << primeiro) - 1);
  }
  return fim;
}

Posicoes Repetir(const PadraoXsd::Peca& peca, std::string_view valor, Posicoes inicio) {
  if (!peca.grupo) return RepetirClasse(peca, valor, inicio);
  Posicoes atual = inicio;
  for (int vez = 0; vez < peca.minimo && atual != 0; ++vez) atual = Passo(peca, valor, atual);
  Posicoes fim = atual;
  for (int vez = peca.minimo; atual != 0 && (peca.maximo < 0 || vez < peca.maximo); ++vez) {
    const Posicoes proximo = Passo(peca, valor, atual);
    // Unbounded, only positions not seen before can lead anywhere new.
    atual = peca.maximo < 0 ? proximo & ~fim : proximo;
    fim |= proximo;
  }
  return fim;
}

Posicoes Casar(const PadraoXsd::Alternativas& alternativas, std::string_view valor, Posicoes inicio) {
  Posicoes fim = 0;
  for (const auto& ramo : alternativas.ramos) {
    Posicoes atual = inicio;
    for (const auto& peca : ramo.pecas) {
      if (atual == 0) break;
      atual = Repetir(peca, valor, atual);
    }
    fim |= atual;
  }
  return fim;
}

}  // namespace

PadraoXsd::PadraoXsd(std::unique_ptr<Alternativas> raiz) : raiz_(std::move(raiz)) {}

PadraoXsd::~PadraoXsd() = default;

std::unique_ptr<PadraoXsd> PadraoXsd::Compilar(std::string_view padrao) {
  auto raiz = Analisador(padrao).Tudo();
  if (!raiz) return nullptr;
  return std::unique_ptr<PadraoXsd>(new PadraoXsd(std::move(raiz)));
}

std::optional<bool> PadraoXsd::Casa(std::string_view valor) const {
  if (valor.size() > kMaiorValor) return std::nullopt;
  const auto tamanho = static_cast<int>(valor.size());
  Posicoes fim = 0;
  for (const auto& ramo : raiz_->ramos) {
    if (tamanho < ramo.minimo || (ramo.maximo >= 0 && tamanho > ramo.maximo)) continue;
    Posicoes atual = 1;
    for (const auto& peca : ramo.pecas) {
      if (atual == 0) break;
      atual = Repetir(peca, valor, atual);
    }
    fim |= atual;
    if ((fim >> valor.size()) & 1) return true;
  }
  // The classes hold ASCII only, while \d and the schema's classes reach
  // beyond it in the engine of record: a refused value that is not ASCII
  // is left to that engine.
  for (const char c : valor) {
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
  }
  return false;
}

}  // namespace kvt::nfe

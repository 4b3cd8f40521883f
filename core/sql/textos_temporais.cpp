#include "core/sql/textos_temporais.h"

#include <array>

#include "core/text/ascii.h"
#include "core/text/format.h"
#include "core/text/utf8.h"

namespace kvt::core {
namespace {

constexpr std::array kTiposTemporais = {"DATE", "TIME", "TIMESTAMP"};
// Words whose value or arguments are dates or times.
constexpr std::array kTermosTemporais = {
    "DATE", "TIME", "TIMESTAMP", "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "DATEADD", "DATEDIFF", "EXTRACT"};
// Words after which a literal is a pattern compared as text.
constexpr std::array kAntesDePadrao = {"LIKE", "CONTAINING", "STARTING", "WITH", "ESCAPE"};

template <std::size_t N>
bool Contem(const std::array<const char*, N>& lista, const TokenSql& t) {
  if (t.tipo != TokenSql::Tipo::Palavra) return false;
  for (const char* p : lista) {
    if (t.texto == p) return true;
  }
  return false;
}

bool EIntrodutor(const TokenSql& t) { return t.tipo == TokenSql::Tipo::Palavra && t.texto[0] == '_'; }

// The token before the literal at `i`, past its character-set introducer.
const TokenSql* AntesDoLiteral(const std::vector<TokenSql>& t, std::size_t i) {
  if (i > 0 && EIntrodutor(t[i - 1])) --i;
  return i > 0 ? &t[i - 1] : nullptr;
}

// One comparison being read: whether it holds a date or time, and the
// literals it compares.
struct Comparacao {
  bool temporal = false;
  std::vector<std::size_t> literais;

  void Juntar(const Comparacao& outra) {
    temporal = temporal || outra.temporal;
    literais.insert(literais.end(), outra.literais.begin(), outra.literais.end());
  }
};

// The parentheses being read: those of a function, a conversion or an IN
// list give what they hold to the comparison around them; a group of
// comparisons (with AND, OR or NOT inside) keeps them.
struct Nivel {
  bool argumentos = false;
  bool grupo = false;  // AND, OR or NOT were read at this level
  int entre = 0;       // BETWEEN waiting for its AND
  Comparacao atual;
  Comparacao todas;  // of a function's arguments: every comparison inside
};

class Leitura {
 public:
  Leitura(const std::vector<TokenSql>& t, const EColunaTemporal& colunaTemporal)
      : t_(t), colunaTemporal_(colunaTemporal) {
    niveis_.emplace_back();
  }

  std::string Motivo() {
    for (std::size_t i = 0; i < t_.size() && motivo_.empty(); ++i) Passo(i);
    while (motivo_.empty() && niveis_.size() > 1) Fechar();
    if (motivo_.empty()) Encerrar(niveis_.back().atual);
    return motivo_;
  }

 private:
  void Passo(std::size_t i) {
    const TokenSql& k = t_[i];
    Nivel& nivel = niveis_.back();
    if (k.ESimbolo('(')) {
      niveis_.push_back(Nivel{i > 0 && t_[i - 1].tipo == TokenSql::Tipo::Palavra});
    } else if (k.ESimbolo(')')) {
      if (niveis_.size() > 1) Fechar();
    } else if (k.E("BETWEEN")) {
      ++nivel.entre;
    } else if (k.E("AND") && nivel.entre > 0) {
      --nivel.entre;
    } else if (k.E("AND") || k.E("OR")) {
      nivel.grupo = true;
      Encerrar(nivel.atual);
    } else if (k.E("NOT")) {
      // A NOT before a comparison finds it empty; one inside it ("NOT IN",
      // "NOT BETWEEN", "IS NOT") negates its operator, and the comparison
      // goes on: both sides and the list stay one comparison.
      nivel.grupo = true;
    } else if (k.tipo == TokenSql::Tipo::Literal) {
      Literal(i, nivel.atual);
    } else if (Contem(kTermosTemporais, k) || colunaTemporal_(i)) {
      nivel.atual.temporal = true;
    }
  }

  void Literal(std::size_t i, Comparacao& comparacao) {
    const TokenSql* antes = AntesDoLiteral(t_, i);
    if (antes && Contem(kAntesDePadrao, *antes)) return;
    // A typed literal and a conversion's literal become a date or time
    // whatever they are compared with.
    const bool tipado = antes && Contem(kTiposTemporais, *antes);
    const bool convertido = ConvertidoEmTemporal(i);
    if (tipado || convertido) {
      Exigir(i);
      return;
    }
    comparacao.literais.push_back(i);
  }

  // CAST(<literal> AS DATE | TIME | TIMESTAMP)
  bool ConvertidoEmTemporal(std::size_t i) const {
    std::size_t j = i + 1;
    return j + 1 < t_.size() && t_[j].E("AS") && Contem(kTiposTemporais, t_[j + 1]);
  }

  void Fechar() {
    Nivel fechado = std::move(niveis_.back());
    niveis_.pop_back();
    Comparacao& fora = niveis_.back().atual;
    if (fechado.argumentos) {
      fechado.todas.Juntar(fechado.atual);
      fora.Juntar(fechado.todas);
    } else if (!fechado.grupo) {
      fora.Juntar(fechado.atual);
    } else {
      Encerrar(fechado.atual);
    }
  }

  // The end of a comparison: its literals are checked when it holds a date
  // or time. Within a function's arguments they wait for the comparison
  // around the function.
  void Encerrar(Comparacao& comparacao) {
    Nivel& nivel = niveis_.back();
    if (&comparacao == &nivel.atual && nivel.argumentos) {
      nivel.todas.Juntar(comparacao);
    } else if (comparacao.temporal) {
      for (const std::size_t i : comparacao.literais) {
        if (!motivo_.empty()) break;
        Exigir(i);
      }
    }
    comparacao = Comparacao();
  }

  void Exigir(std::size_t i) {
    if (!motivo_.empty() || FormaEstritaDataHora(ConteudoLiteralSql(t_[i].texto))) return;
    motivo_ = Format(
        "o texto %s é lido como data ou hora e só é aceito em algarismos e separadores, como '2025-03-10' ou "
        "'10.03.2025 14:30'",
        TextoParaMensagem(t_[i].texto));
  }

  const std::vector<TokenSql>& t_;
  const EColunaTemporal& colunaTemporal_;
  std::vector<Nivel> niveis_;
  std::string motivo_;
};

}  // namespace

bool FormaEstritaDataHora(std::string_view texto) {
  bool algarismo = false;
  for (const char c : texto) {
    if (c >= '0' && c <= '9') {
      algarismo = true;
    } else if (c != '-' && c != '/' && c != '.' && c != ':' && c != ' ') {
      return false;
    }
  }
  return algarismo;
}

std::string MotivoTextoTemporal(const std::vector<TokenSql>& tokens, const EColunaTemporal& colunaTemporal) {
  return Leitura(tokens, colunaTemporal).Motivo();
}

}  // namespace kvt::core

#include "core/sql/lexico_sql.h"

#include <optional>

#include "core/text/ascii.h"

namespace kvt::core {
namespace {

bool Letra(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool Digito(char c) { return c >= '0' && c <= '9'; }
bool DigitoHex(char c) { return Digito(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
bool ParteDeNome(char c) { return Letra(c) || Digito(c) || c == '_' || c == '$'; }
bool Branco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool Controle(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

// The closing delimiter of a q-literal opened by `c`.
char FechoQ(char c) {
  switch (c) {
    case '(': return ')';
    case '[': return ']';
    case '{': return '}';
    case '<': return '>';
    default: return c;
  }
}

class Leitor {
 public:
  explicit Leitor(std::string_view sql) : s_(sql) {}
  // Without tokens: only steps over what the engine reads as one piece.
  Leitor(std::string_view sql, std::size_t inicio) : s_(sql), i_(inicio), coletar_(false) {}

  TrechoSql UmPasso() {
    if (i_ < s_.size()) Passo();
    return {ultimo_.has_value(), ultimo_.value_or(TokenSql::Tipo::Simbolo), i_};
  }

  LeituraSql Ler() {
    while (i_ < s_.size()) Passo();
    return std::move(out_);
  }

  // Reads only until the first token that is not an opening parenthesis.
  LeituraSql LerInicio() {
    while (i_ < s_.size() && (out_.tokens.empty() || out_.tokens.back().ESimbolo('('))) Passo();
    return std::move(out_);
  }

 private:
  void Incerto(const char* motivo) {
    if (out_.incerteza.empty()) out_.incerteza = motivo;
  }
  char Em(std::size_t k) const { return k < s_.size() ? s_[k] : '\0'; }
  void Token(TokenSql::Tipo tipo, std::size_t fim, std::string texto) {
    out_.tokens.push_back({tipo, i_, fim, std::move(texto)});
    i_ = fim;
  }
  void Token(TokenSql::Tipo tipo, std::size_t fim) {
    if (!coletar_) {
      ultimo_ = tipo;
      i_ = fim;
      return;
    }
    std::string texto(s_.substr(i_, fim - i_));
    if (tipo == TokenSql::Tipo::Palavra) texto = UpperAscii(texto);
    Token(tipo, fim, std::move(texto));
  }

  void Passo() {
    const char c = s_[i_];
    const char d = Em(i_ + 1);
    if (Branco(c)) {
      ++i_;
    } else if (Controle(c)) {
      Incerto("caractere de controle no texto");
      ++i_;
    } else if (c == '-' && d == '-') {
      // The engine ends a line comment at a carriage return as well as at a
      // line feed: a lone CR hides nothing from it.
      out_.comentarios = true;
      const std::size_t fim = s_.find_first_of("\r\n", i_);
      i_ = fim == std::string_view::npos ? s_.size() : fim + 1;
    } else if (c == '/' && d == '*') {
      out_.comentarios = true;
      const std::size_t fim = s_.find("*/", i_ + 2);
      if (fim == std::string_view::npos) Incerto("comentário sem fim");
      i_ = fim == std::string_view::npos ? s_.size() : fim + 2;
    } else if ((c == 'q' || c == 'Q') && d == '\'') {
      LiteralQ();
    } else if ((c == 'x' || c == 'X') && d == '\'') {
      LiteralHex();
    } else if (c == '\'') {
      Token(TokenSql::Tipo::Literal, FimCitado('\'', "literal de texto sem fim"));
    } else if (c == '"') {
      const std::size_t fim = FimCitado('"', "nome entre aspas sem fim");
      const std::size_t dentro = fim - i_ >= 2 ? fim - i_ - 2 : 0;
      if (coletar_) {
        Token(TokenSql::Tipo::PalavraCitada, fim, std::string(s_.substr(i_ + 1, dentro)));
      } else {
        Token(TokenSql::Tipo::PalavraCitada, fim);
      }
    } else if (Letra(c) || c == '_') {  // "_" opens a character-set introducer (_UTF8'x')
      std::size_t fim = i_ + 1;
      while (fim < s_.size() && ParteDeNome(s_[fim])) ++fim;
      Token(TokenSql::Tipo::Palavra, fim);
    } else if (Digito(c) || (c == '.' && Digito(d))) {
      Numero();
    } else if (static_cast<unsigned char>(c) >= 0x80) {
      Incerto("caractere fora de literal não aceito");
      ++i_;
    } else {
      Token(TokenSql::Tipo::Simbolo, i_ + 1);
    }
  }

  // The end of a run quoted by `aspa` starting on it; a doubled quote
  // stands for one. Unterminated, it runs to the end of the text.
  std::size_t FimCitado(char aspa, const char* semFim) {
    std::size_t k = i_ + 1;
    while (k < s_.size()) {
      if (s_[k] == aspa) {
        if (Em(k + 1) != aspa) return k + 1;
        k += 2;
        continue;
      }
      ++k;
    }
    Incerto(semFim);
    return s_.size();
  }

  // q'<...>': the engine ends it at the first closing delimiter followed by
  // a quote, and steps over the character after a closing delimiter that
  // is not; so the closing delimiter may appear only at the end.
  void LiteralQ() {
    const char abre = Em(i_ + 2);
    if (i_ + 2 >= s_.size() || Branco(abre) || Controle(abre) || abre == '\'' ||
        static_cast<unsigned char>(abre) >= 0x80) {
      Incerto("literal q'...' com delimitador inválido");
      Token(TokenSql::Tipo::Literal, s_.size());
      return;
    }
    const std::size_t fecho = s_.find(FechoQ(abre), i_ + 3);
    if (fecho == std::string_view::npos || Em(fecho + 1) != '\'') {
      Incerto("literal q'...' sem fim claro");
      Token(TokenSql::Tipo::Literal, s_.size());
      return;
    }
    Token(TokenSql::Tipo::Literal, fecho + 2);
  }

  void LiteralHex() {
    const std::size_t fim = s_.find('\'', i_ + 2);
    if (fim == std::string_view::npos) {
      Incerto("literal hexadecimal sem fim");
      Token(TokenSql::Tipo::Literal, s_.size());
      return;
    }
    for (std::size_t k = i_ + 2; k < fim; ++k) {
      if (!DigitoHex(s_[k])) Incerto("literal hexadecimal inválido");
    }
    Token(TokenSql::Tipo::Literal, fim + 1);
  }

  // 12, 1.5, .5, 1e-3, 0x1F. A letter glued to a number is read by the
  // engine in ways of its own.
  void Numero() {
    std::size_t k = i_;
    if (s_[k] == '0' && (Em(k + 1) == 'x' || Em(k + 1) == 'X')) {
      k += 2;
      while (k < s_.size() && DigitoHex(s_[k])) ++k;
    } else {
      while (k < s_.size() && Digito(s_[k])) ++k;
      if (Em(k) == '.') {
        ++k;
        while (k < s_.size() && Digito(s_[k])) ++k;
      }
      const char e = Em(k);
      const char sinal = Em(k + 1);
      if ((e == 'e' || e == 'E') && (Digito(sinal) || ((sinal == '+' || sinal == '-') && Digito(Em(k + 2))))) {
        k += Digito(sinal) ? 1 : 2;
        while (k < s_.size() && Digito(s_[k])) ++k;
      }
    }
    if (ParteDeNome(Em(k)) || Em(k) == '.') Incerto("número seguido de letra ou ponto");
    Token(TokenSql::Tipo::Numero, k);
  }

  std::string_view s_;
  std::size_t i_ = 0;
  bool coletar_ = true;
  std::optional<TokenSql::Tipo> ultimo_;  // the token a single step read, if any
  LeituraSql out_;
};

// The bytes of x'...' (the reader checked its digits).
std::string BytesHexadecimais(std::string_view digitos) {
  std::string bytes;
  for (std::size_t k = 0; k + 1 < digitos.size(); k += 2) {
    bytes += static_cast<char>(std::stoi(std::string(digitos.substr(k, 2)), nullptr, 16));
  }
  return bytes;
}

}  // namespace

bool TokenSql::E(std::string_view palavra) const {
  return tipo == Tipo::Palavra && EqualsIgnoreAsciiCase(texto, palavra);
}

bool TokenSql::ComecaCom(std::string_view prefixo) const {
  return ENome() && texto.size() > prefixo.size() &&
         EqualsIgnoreAsciiCase(std::string_view(texto).substr(0, prefixo.size()), prefixo);
}

LeituraSql LerSql(std::string_view sql) { return Leitor(sql).Ler(); }

std::vector<TokenSql> LerTokensSql(std::string_view sql) { return LerSql(sql).tokens; }

std::size_t FimTrechoSql(std::string_view sql, std::size_t inicio) { return Leitor(sql, inicio).UmPasso().fim; }

TrechoSql LerTrechoSql(std::string_view sql, std::size_t inicio) { return Leitor(sql, inicio).UmPasso(); }

std::string PrimeiraPalavraSql(std::string_view sql) {
  const LeituraSql inicio = Leitor(sql).LerInicio();
  if (!inicio.incerteza.empty() || inicio.tokens.empty()) return {};
  const TokenSql& t = inicio.tokens.back();
  return t.tipo == TokenSql::Tipo::Palavra ? t.texto : std::string();
}

bool ENomeSimples(std::string_view texto) {
  if (texto.empty() || !Letra(texto[0])) return false;
  for (const char c : texto) {
    if (!ParteDeNome(c)) return false;
  }
  return true;
}

std::string ConteudoLiteralSql(std::string_view literal) {
  const char abre = literal.empty() ? '\0' : UpperAscii(literal[0]);
  if (abre == 'Q' && literal.size() >= 5) return std::string(literal.substr(3, literal.size() - 5));
  if (abre == 'X' && literal.size() >= 3) return BytesHexadecimais(literal.substr(2, literal.size() - 3));
  if (literal.size() < 2 || literal.front() != '\'') return std::string(literal);
  std::string texto;
  for (std::size_t k = 1; k + 1 < literal.size(); ++k) {
    texto += literal[k];
    if (literal[k] == '\'') ++k;  // '' stands for one quote
  }
  return texto;
}

}  // namespace kvt::core

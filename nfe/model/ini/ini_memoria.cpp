/*
 * Parses INI text into sections and keys, looks values up, changes them and writes the text back.
 * Both readings share one path: the text is brought to UTF-8, cut into lines, and each line is
 * applied to the section currently open, with the mode deciding whether an unusable line throws or
 * is skipped. Sections and keys live in vectors that keep their order, while hash indexes map
 * names to positions in them. The indexes and the vectors must therefore grow together, and no
 * entry may be removed or moved alone.
 */
#include "nfe/model/ini/ini_memoria.h"

#include <charconv>

#include "core/text/utf8.h"
#include "nfe/model/ini/erro_texto_nfe.h"
#include "nfe/model/ini/windows_1252.h"

namespace kvt::nfe {
namespace {

using core::TrimView;

// Gives -1 for a character that is no hexadecimal digit, which the escape check relies on.
int Hexa(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// At `pos` an escape "\xHH"; its code or -1.
int Escape(std::string_view texto, std::size_t pos) {
  // All four characters must be present, so a cut "\x4" at the end of a value is plain text.
  if (pos + 3 >= texto.size() || texto[pos] != '\\' || (texto[pos + 1] != 'x' && texto[pos + 1] != 'X')) return -1;
  const int alto = Hexa(texto[pos + 2]);
  const int baixo = Hexa(texto[pos + 3]);
  // "\x4A" gives 4*16 + 10 = 74.
  return alto < 0 || baixo < 0 ? -1 : alto * 16 + baixo;
}

std::string Decodificar(std::string_view valor) {
  if (valor.find('\\') == std::string_view::npos) return std::string(valor);
  std::string texto;
  texto.reserve(valor.size());
  for (std::size_t i = 0; i < valor.size(); ++i) {
    const int codigo = Escape(valor, i);
    if (codigo < 0) {
      // A backslash that starts no valid escape stays as it is.
      texto += valor[i];
    } else {
      // The value around it is already UTF-8, so the code is converted and not appended as a raw
      // byte.
      AcrescentarWindows1252(texto, static_cast<unsigned char>(codigo));
      // Skips three characters and the loop's own step skips the fourth.
      i += 3;
    }
  }
  return texto;
}

void AcrescentarEscape(std::string& destino, unsigned char c) {
  static constexpr char kHexa[] = "0123456789ABCDEF";
  destino += "\\x";
  // The high four bits come first, then the low four: 13 is written as "\x0D".
  destino += kHexa[c >> 4];
  destino += kHexa[c & 15];
}

// Blanks and control characters at the ends would be trimmed by the reading,
// line breaks would end the line, and a backslash before "xHH" would read as
// an escape: each is written as its own escape.
void AcrescentarValor(std::string& destino, std::string_view valor) {
  // Needs a value that is not empty, since the size minus 1 would wrap round.
  const std::size_t ultimo = valor.size() - 1;
  for (std::size_t i = 0; i < valor.size(); ++i) {
    const auto c = static_cast<unsigned char>(valor[i]);
    const bool naPonta = (i == 0 || i == ultimo) && c <= ' ';
    // A literal "\x41" is written as "\x5Cx41". Reading turns "\x5C" back into the backslash and
    // leaves "x41" alone, so the value returns unchanged.
    if (naPonta || c == '\r' || c == '\n' || Escape(valor, i) >= 0) {
      AcrescentarEscape(destino, c);
    } else {
      destino += static_cast<char>(c);
    }
  }
}

constexpr std::size_t kChavesReservadas = 32;

[[noreturn]] void Recusar(int linha, std::string_view secao, std::string_view chave, std::string_view motivo) {
  // The value is left empty, so the message names only the place and the reason.
  throw ErroTextoNFe(linha, std::string(secao), std::string(chave), "", std::string(motivo));
}

}  // namespace

TIniMemoria TIniMemoria::Analisar(std::string_view texto) { return Interpretar(texto, Leitura::Estrita); }

// The assignment replaces the remembered write position too, which would otherwise index the old
// list of sections.
void TIniMemoria::Carregar(std::string_view texto) { *this = Interpretar(texto, Leitura::Tolerante); }

TIniMemoria TIniMemoria::Interpretar(std::string_view texto, Leitura leitura) {
  const bool estrita = leitura == Leitura::Estrita;
  if (estrita && texto.size() > kTamanhoMaximoTexto) Recusar(0, "", "", "texto maior que 16 MiB");
  // The mark goes before the lines are split, or the first line would not begin with its "[".
  if (texto.starts_with("\xEF\xBB\xBF")) texto.remove_prefix(3);
  // Declared out here because `texto` may view it until the last line is read.
  std::string convertido;
  if (!core::UTF8Valido(texto)) {
    convertido = Windows1252ParaUTF8(texto);
    texto = convertido;
  }
  TIniMemoria ini;
  // Points into the section list, which may move when a section is added. LerLinha sets it again
  // whenever it adds one.
  Secao* atual = nullptr;
  int numero = 0;
  std::size_t inicio = 0;
  while (inicio < texto.size()) {
    std::size_t fim = texto.find('\n', inicio);
    if (fim == std::string_view::npos) fim = texto.size();
    // Skipped lines count too, so the numbers match those of the file.
    ++numero;
    std::string_view linha = texto.substr(inicio, fim - inicio);
    inicio = fim + 1;
    // Measured before trimming, so blanks and the CR count towards the cap.
    if (linha.size() > kTamanhoMaximoLinha) {
      if (!estrita) continue;
      Recusar(numero, atual ? atual->nome : "", "", "linha maior que 64 KiB");
    }
    ini.LerLinha(linha, numero, atual, leitura);
  }
  return ini;
}

// A line the forgiving reading cannot use is skipped where the strict one
// refuses it.
void TIniMemoria::LerLinha(std::string_view linha, int numero, Secao*& atual, Leitura leitura) {
  const bool estrita = leitura == Leitura::Estrita;
  linha = TrimView(linha);
  if (linha.empty() || linha.front() == ';') return;
  if (linha.front() == '[') {
    // A line that is just "[" does not end in "]" and gives no name. With both brackets there are
    // at least two characters, so the subtraction cannot wrap.
    const std::string_view nome = linha.back() == ']' ? TrimView(linha.substr(1, linha.size() - 2)) : "";
    if (nome.empty()) {
      if (estrita) Recusar(numero, "", "", "linha não é seção, chave=valor nem comentário");
      // With no section open, the keys after a bad header are skipped and do not fall into the
      // section before it.
      atual = nullptr;
      return;
    }
    if (const std::size_t i = IndiceSecao(nome); i != kNenhuma) {
      if (estrita) {
        Recusar(numero, nome, "", "seção repetida (primeira na linha " + std::to_string(secoes_[i].linha) + ")");
      }
      // Reopens the existing section, so the keys that follow join its earlier ones.
      atual = &secoes_[i];
      return;
    }
    atual = &NovaSecao(nome, numero);
    return;
  }
  // Only the first "=" separates, so "a=b=c" gives the key "a" the value "b=c".
  const std::size_t igual = linha.find('=');
  const std::string_view nome = igual == std::string_view::npos ? "" : TrimView(linha.substr(0, igual));
  if (nome.empty()) {
    if (estrita) Recusar(numero, atual ? atual->nome : "", "", "linha não é seção, chave=valor nem comentário");
    return;
  }
  if (atual == nullptr) {
    if (estrita) Recusar(numero, "", nome, "chave fora de uma seção");
    return;
  }
  if (const auto achada = atual->indice.find(nome); achada != atual->indice.end()) {
    if (estrita) {
      Recusar(numero, atual->nome, nome,
              "chave repetida (primeira na linha " + std::to_string(atual->chaves[achada->second].linha) + ")");
    }
    return;
  }
  // The size before the insertion is the position the new key will take, so the index entry comes
  // first.
  atual->indice.emplace(std::string(nome), atual->chaves.size());
  // Trimming comes before decoding, so a blank written as "\x20" at the end of a value is kept.
  atual->chaves.push_back(Chave{std::string(nome), Decodificar(TrimView(linha.substr(igual + 1))), numero});
}

std::size_t TIniMemoria::IndiceSecao(std::string_view secao) const {
  const auto achada = indice_.find(secao);
  return achada == indice_.end() ? kNenhuma : achada->second;
}

TIniMemoria::Secao& TIniMemoria::NovaSecao(std::string_view nome, int linha) {
  // Taken before the section is added, the size is its position. The reference returned holds only
  // until another section is added.
  indice_.emplace(std::string(nome), secoes_.size());
  Secao& secao = secoes_.emplace_back();
  secao.nome = std::string(nome);
  secao.linha = linha;
  return secao;
}

const TIniMemoria::Secao* TIniMemoria::ProcurarSecao(std::string_view secao) const {
  const std::size_t i = IndiceSecao(secao);
  return i == kNenhuma ? nullptr : &secoes_[i];
}

const TIniMemoria::Chave* TIniMemoria::Procurar(const Secao* secao, std::string_view chave) {
  // Accepts a null section, so the result of ProcurarSecao can be passed on unchecked.
  if (secao == nullptr) return nullptr;
  const auto achada = secao->indice.find(chave);
  return achada == secao->indice.end() ? nullptr : &secao->chaves[achada->second];
}

const TIniMemoria::Chave* TIniMemoria::Procurar(std::string_view secao, std::string_view chave) const {
  return Procurar(ProcurarSecao(secao), chave);
}

int TIniMemoria::LinhaDaSecao(std::string_view secao) const {
  const std::size_t i = IndiceSecao(secao);
  return i == kNenhuma ? 0 : secoes_[i].linha;
}

void TIniMemoria::Escrever(std::string_view secao, std::string_view chave, std::string valor) {
  // A writer names the section it fills the same way for every key: the
  // plain comparison settles it before the one that ignores case.
  if (ultimaEscrita_ == kNenhuma ||
      (secoes_[ultimaEscrita_].nome != secao && !core::EqualsIgnoreAsciiCase(secoes_[ultimaEscrita_].nome, secao))) {
    // Kept as a position and not a pointer, since adding sections may move the list.
    ultimaEscrita_ = IndiceSecao(secao);
    if (ultimaEscrita_ == kNenhuma) {
      NovaSecao(secao, 0);
      ultimaEscrita_ = secoes_.size() - 1;
    }
  }
  Secao& atual = secoes_[ultimaEscrita_];
  if (atual.chaves.empty()) {
    // A section filled in memory gets its keys one by one: room for a
    // usual section spares regrowing the list and rehashing the index.
    atual.chaves.reserve(kChavesReservadas);
    atual.indice.reserve(kChavesReservadas);
  }
  // An existing key is found in any ASCII case, and then its position comes back and nothing is
  // inserted.
  const auto [posicao, nova] = atual.indice.emplace(std::string(chave), atual.chaves.size());
  if (nova) {
    atual.chaves.push_back(Chave{std::string(chave), std::move(valor), 0});
  } else {
    // Only the value changes: the key keeps its first spelling, its place and its line number.
    atual.chaves[posicao->second].valor = std::move(valor);
  }
}

std::string TIniMemoria::Ler(std::string_view secao, std::string_view chave, const std::string& padrao) const {
  const Chave* achada = Procurar(secao, chave);
  return achada == nullptr ? padrao : achada->valor;
}

long long TIniMemoria::LerInteiro(std::string_view secao, std::string_view chave, long long padrao) const {
  const Chave* achada = Procurar(secao, chave);
  if (achada == nullptr || achada->valor.empty()) return padrao;
  const std::string& texto = achada->valor;
  long long valor = 0;
  const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
  // The whole value must be a number in range: "12a", " 12" and an overflowing number all give the
  // default.
  return erro == std::errc{} && fim == texto.data() + texto.size() ? valor : padrao;
}

bool TIniMemoria::LerBool(std::string_view secao, std::string_view chave, bool padrao) const {
  // A whole number other than 0 counts as true, while a word such as "true" is no number and gives
  // the default.
  return LerInteiro(secao, chave, padrao ? 1 : 0) != 0;
}

void TIniMemoria::EscreverBool(std::string_view secao, std::string_view chave, bool valor) {
  Escrever(secao, chave, valor ? "1" : "0");
}

void TIniMemoria::EscreverInteiro(std::string_view secao, std::string_view chave, long long valor) {
  Escrever(secao, chave, std::to_string(valor));
}

std::string TIniMemoria::Texto() const {
  std::string texto;
  std::size_t tamanho = 0;
  for (const Secao& secao : secoes_) {
    // The 4 are the two brackets and the CR LF; the 3 below are the "=" and the CR LF.
    tamanho += secao.nome.size() + 4;
    for (const Chave& chave : secao.chaves) tamanho += chave.nome.size() + chave.valor.size() + 3;
  }
  // The extra sixteenth leaves room for escapes, which take four characters for one. More of them
  // only make the text grow again.
  texto.reserve(tamanho + tamanho / 16);
  for (const Secao& secao : secoes_) {
    texto += '[';
    texto += secao.nome;
    texto += "]\r\n";
    for (const Chave& chave : secao.chaves) {
      texto += chave.nome;
      texto += '=';
      if (!chave.valor.empty()) AcrescentarValor(texto, chave.valor);
      texto += "\r\n";
    }
  }
  return texto;
}

}  // namespace kvt::nfe

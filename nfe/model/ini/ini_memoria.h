#pragma once
// An INI text held in memory: sections of "name=value" keys. Section and
// key names match ignoring ASCII case; sections and keys keep the order in
// which they were first written; every key remembers the line it came
// from, so that a refusal of its value can name it.
//
// It is read in one of two ways, by what the text is:
// - a note's text (Analisar) strictly: a repeated section or key, a line that
//   is no section, key, ";" comment or blank, or a text or line past its cap
//   is an ErroTextoNFe with the line numbers;
// - a table or settings file that operators edit (Carregar) forgivingly: such
//   lines carry nothing a lookup reads and are skipped, a section named twice
//   gathers its keys in one, and the first value of a key named twice wins,
//   as a lookup in the file would find it first.
// Values may carry "\xHH" escapes (the Windows-1252 character HH), decoded
// per value after the lines are split, so that an escaped line break never
// opens a section or a key; the text written escapes what the reading would
// otherwise change.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/text/ascii.h"

namespace kvt::nfe {

class TIniMemoria {
 public:
  static constexpr std::size_t kTamanhoMaximoTexto = 16u << 20;
  static constexpr std::size_t kTamanhoMaximoLinha = 64u << 10;

  struct Chave {
    std::string nome;
    std::string valor;
    int linha = 0;  // 0 for a key written in memory
  };

  struct Secao;

  // Reads a text in UTF-8 (a BOM is skipped) or, when it is not valid
  // UTF-8, as a whole in Windows-1252. LF or CR LF end the lines.
  static TIniMemoria Analisar(std::string_view texto);
  // Replaces whatever the object held with the forgiving reading of `texto`.
  void Carregar(std::string_view texto);

  bool SecaoExiste(std::string_view secao) const { return IndiceSecao(secao) != kNenhuma; }
  // The key, or nullptr when the section or the key is absent.
  const Chave* Procurar(std::string_view secao, std::string_view chave) const;
  // The section, or nullptr; then its key, or nullptr, without looking the
  // section up again for each key.
  const Secao* ProcurarSecao(std::string_view secao) const;
  static const Chave* Procurar(const Secao* secao, std::string_view chave);
  // The sections in the order they were first read or written.
  const std::vector<Secao>& Secoes() const { return secoes_; }
  // The line of the section's header; 0 when absent or written in memory.
  int LinhaDaSecao(std::string_view secao) const;

  // The value of a key; `padrao` (empty by default) when the section or the
  // key is missing.
  std::string Ler(std::string_view secao, std::string_view chave, const std::string& padrao = {}) const;
  // Typed keys as settings files write them: booleans "1"/"0", whole numbers
  // in decimal. A missing key or a value of another form gives `padrao`, so
  // a damaged file never sets a value it did not hold.
  bool LerBool(std::string_view secao, std::string_view chave, bool padrao) const;
  long long LerInteiro(std::string_view secao, std::string_view chave, long long padrao) const;

  // Sets the key's value, adding the section and the key at the end of
  // their lists the first time each is written.
  void Escrever(std::string_view secao, std::string_view chave, std::string valor);
  void EscreverBool(std::string_view secao, std::string_view chave, bool valor);
  void EscreverInteiro(std::string_view secao, std::string_view chave, long long valor);

  // The text: "[section]" and "key=value" lines ended by CR LF, no blank
  // line between sections.
  std::string Texto() const;

 private:
  struct HashNome : core::AsciiCaseInsensitiveHash {
    using is_transparent = void;
  };
  struct IgualNome : core::AsciiCaseInsensitiveEqual {
    using is_transparent = void;
  };
  using Indice = std::unordered_map<std::string, std::size_t, HashNome, IgualNome>;

 public:
  struct Secao {
    std::string nome;
    int linha = 0;
    std::vector<Chave> chaves;
    Indice indice;
  };

 private:
  static constexpr std::size_t kNenhuma = static_cast<std::size_t>(-1);

  enum class Leitura { Estrita, Tolerante };
  static TIniMemoria Interpretar(std::string_view texto, Leitura leitura);

  std::size_t IndiceSecao(std::string_view secao) const;
  Secao& NovaSecao(std::string_view nome, int linha);
  void LerLinha(std::string_view linha, int numero, Secao*& atual, Leitura leitura);

  std::vector<Secao> secoes_;
  Indice indice_;
  std::size_t ultimaEscrita_ = kNenhuma;  // the writer fills one section after another
};

}  // namespace kvt::nfe

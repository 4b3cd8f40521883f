#pragma once
// The settings file's text as sections of "key=value" lines, read as a
// Windows settings file is: section and key names in any case, and one pair
// of quotes around a value taken off (CaminhoBancoDados="C:\Dados\kvt.fdb").
// Blank lines and lines starting with ";" or "#" are comments. A section
// written again further down (a block pasted at the end of the file) is
// ignored with its keys, as Windows reads only the first, and named in a
// warning with its line; the file keeps it when the console saves the
// settings. Within one block a key written twice is refused, as are a line
// that is no section, key or comment and a key before any section; the
// message names the file, the line and the section or key. Each value keeps
// its line, so that a value the reader of the settings refuses is named
// where it is.

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kvt::server {

// A settings file the program cannot take: its form, or a value. The
// program ends with the settings' exit code and this message.
class ErroConfiguracao : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One "key=value" line: the names as written, the value trimmed and
// without the one pair of quotes around it.
struct EntradaIni {
  std::string secao;
  std::string chave;
  std::string valor;
  int linha = 0;  // 0: set by the program, not read from the file
};

class ConteudoIni {
 public:
  explicit ConteudoIni(std::string arquivo) : arquivo_(std::move(arquivo)) {}

  // The value of the key in the section, names in any case; nothing when
  // the file does not have it. A key asked for is known: Avisos leaves it
  // out.
  const EntradaIni* Buscar(std::string_view secao, std::string_view chave) const;

  // Sets the key's value where the file has it, or adds it (and its
  // section) at the end. A value the file cannot hold (a line break, a NUL)
  // raises ErroConfiguracao naming the key: what is written reads back whole.
  void Definir(std::string_view secao, std::string_view chave, std::string valor);

  // One warning for each section written again (ignored) and each section
  // or key that no Buscar asked for, with its line, as the operator reads
  // it at start.
  std::vector<std::string> Avisos() const;

  // The file's text again: the sections and keys as written (the ignored
  // repeats too), comments left out.
  std::string Texto() const;

  const std::string& Arquivo() const { return arquivo_; }

 private:
  friend class LeituraIni;
  struct Secao {
    std::string nome;
    int linha = 0;
    std::vector<EntradaIni> entradas;
    // A repeat's: the line of the first section of its name (which is read).
    int linhaPrimeira = 0;
    EntradaIni* Entrada(std::string_view chave);  // the key in any case, or nullptr
  };
  // The section of that name that is read (the first), or nullptr.
  Secao* SecaoDe(std::string_view nome);

  std::string arquivo_;
  std::vector<Secao> secoes_;
  // What the program asked for: a section or key of the file outside it is unknown.
  struct Buscada {
    std::string secao;
    std::string chave;
    bool Mesma(std::string_view s, std::string_view c) const;
  };
  mutable std::vector<Buscada> buscadas_;
};

// `texto` in UTF-8 without a byte-order mark (see TextoIniEmUTF8);
// `arquivo` names the file in messages. Raises ErroConfiguracao with the
// message.
ConteudoIni LerTextoIni(std::string_view texto, const std::string& arquivo);

// A value the settings do not take, named with the file, the line, the key
// and the value: "Arquivo de configuração inválido (<file>), linha <n>,
// seção [<section>], chave <key>: o valor '<value>' <regra>" (`regra` ends
// the sentence, e.g. "não é uma porta; use um número de 1 a 65535.").
[[noreturn]] void RecusarValor(const ConteudoIni& ini, const EntradaIni& entrada, std::string_view regra);

}  // namespace kvt::server

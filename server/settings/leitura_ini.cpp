/*
 * Turns INI text into sections and entries, answers lookups on them and writes them back as text.
 * LerTextoIni feeds a LeituraIni one line at a time and takes the finished ConteudoIni from it;
 * the first malformed line ends the reading with ErroConfiguracao. Buscar notes each name it is
 * asked for, and Avisos later treats those notes as the list of known names, so it has to run
 * after the last lookup. Definir changes or adds entries in memory, and Texto gives the text to
 * save. Section and key names are compared with ASCII case ignored.
 */
#include "server/settings/leitura_ini.h"

#include <algorithm>
#include <unordered_map>

#include "core/text/ascii.h"
#include "core/text/format.h"
#include "core/text/utf8.h"

namespace kvt::server {
namespace {

// Looks at the first character only, so the text must come trimmed. A ';' further along a
// key=value line stays part of the value.
bool Comentario(std::string_view linha) { return linha.starts_with(';') || linha.starts_with('#'); }

// Edits (a letter added, removed or changed) from one name to the other,
// case ignored: a misspelt name is a few edits from the one meant.
std::size_t Distancia(std::string_view a, std::string_view b) {
  // Two rows of the edit-distance table are enough, as each cell needs only the row above and the
  // cell to its left. Two swapped letters count as two changes: PortaTPC is 2 away from PortaTCP.
  std::vector<std::size_t> anterior(b.size() + 1);
  std::vector<std::size_t> atual(b.size() + 1);
  // Building the first j letters of b from nothing takes j additions.
  for (std::size_t j = 0; j <= b.size(); ++j) anterior[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    atual[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const bool igual = core::UpperAscii(a[i - 1]) == core::UpperAscii(b[j - 1]);
      atual[j] = std::min({anterior[j] + 1, atual[j - 1] + 1, anterior[j - 1] + (igual ? 0 : 1)});
    }
    std::swap(anterior, atual);
  }
  // The swap has left the last finished row in anterior; with an empty a it is still the starting
  // row, which gives b's length.
  return anterior[b.size()];
}

// The known name nearest to `nome`, when it is near enough to be a slip.
std::string Sugestao(std::string_view nome, const std::vector<std::string>& conhecidos) {
  constexpr std::size_t kEdicoesDeUmDeslize = 2;
  std::string melhor;
  // Starts one above the limit, so a distance of 1 or 2 is taken and 3 is not. On a tie the
  // earlier name stays, and the result is empty when none is near enough.
  std::size_t menor = kEdicoesDeUmDeslize + 1;
  for (const std::string& conhecido : conhecidos) {
    const std::size_t d = Distancia(nome, conhecido);
    if (d < menor) {
      menor = d;
      melhor = conhecido;
    }
  }
  return melhor;
}

bool Contem(const std::vector<std::string>& nomes, std::string_view nome) {
  return std::any_of(nomes.begin(), nomes.end(),
                     [&](const std::string& n) { return core::EqualsIgnoreAsciiCase(n, nome); });
}

std::string QuisDizer(const std::string& sugestao) {
  return sugestao.empty() ? std::string(".") : "; quis dizer " + sugestao + "?";
}

// The size test comes first: it keeps front() off an empty value and stops a lone quote from
// counting as both ends.
bool EntreAspas(std::string_view valor) {
  return valor.size() >= 2 && (valor.front() == '"' || valor.front() == '\'') && valor.back() == valor.front();
}

// As Windows reads a value: one pair of quotes around it is taken off, so a
// path may be written quoted (CaminhoBancoDados="C:\Dados\kvt.fdb").
std::string SemAspas(std::string_view valor) {
  return std::string(EntreAspas(valor) ? valor.substr(1, valor.size() - 2) : valor);
}

// A value written back reads the same: quoted when its ends are spaces or
// quotes, which the reading would otherwise take off.
std::string ValorGravado(const std::string& valor) {
  // The value "a" with its quotes is written ""a"", and SemAspas takes off just the outer pair on
  // the next reading.
  const bool precisaAspas = core::TrimView(valor).size() != valor.size() || EntreAspas(valor);
  return precisaAspas ? "\"" + valor + "\"" : valor;
}

}  // namespace

// The reading of one file: the block being read and the keys it has written.
class LeituraIni {
 public:
  explicit LeituraIni(const std::string& arquivo) : conteudo_(arquivo) {}

  void Linha(std::string_view linha, int numero) {
    numero_ = numero;
    linha = core::TrimView(linha);
    if (linha.empty() || Comentario(linha)) return;
    if (linha.starts_with('[')) {
      Secao(linha);
    } else {
      Chave(linha);
    }
  }

  ConteudoIni Conteudo() && { return std::move(conteudo_); }

 private:
  // Does not return, which the callers rely on: they go on to use the position or section they
  // have just checked.
  [[noreturn]] void Recusar(const std::string& onde, std::string_view motivo) const {
    throw ErroConfiguracao(core::Format("Arquivo de configuração inválido (%s), linha %d%s: %s", conteudo_.Arquivo(),
                                        numero_, onde, motivo));
  }
  std::string NaSecao() const { return secao_ ? ", seção [" + secao_->nome + "]" : std::string(); }

  void Secao(std::string_view linha) {
    // The first ']' closes the name, so a section name cannot contain one.
    const std::size_t fim = linha.find(']');
    if (fim == std::string_view::npos) Recusar("", "falta o ']' que fecha o nome da seção.");
    const std::string_view resto = core::TrimView(linha.substr(fim + 1));
    if (!resto.empty() && !Comentario(resto)) Recusar("", "há texto depois do ']' que fecha o nome da seção.");
    const std::string nome = core::Trim(linha.substr(1, fim - 1));
    if (nome.empty()) Recusar("", "o nome da seção está vazio.");
    // A section written again is kept (the file is saved with it) but not
    // read: Windows reads the first of two sections of one name.
    const ConteudoIni::Secao* primeira = conteudo_.SecaoDe(nome);
    secao_ = &conteudo_.secoes_.emplace_back(ConteudoIni::Secao{nome, numero_, {}, primeira ? primeira->linha : 0});
    // Repeats are refused within one block only; a key may appear again under a second header of
    // the same name.
    chavesDoBloco_.clear();
  }

  void Chave(std::string_view linha) {
    // Splits at the first '=', so the value may hold others: ChaveMapa=ab=c gives ab=c.
    const std::size_t igual = linha.find('=');
    if (igual == std::string_view::npos) Recusar(NaSecao(), "a linha não é [seção], chave=valor nem comentário.");
    const std::string chave = core::Trim(linha.substr(0, igual));
    if (chave.empty()) Recusar(NaSecao(), "falta o nome da chave antes do '='.");
    if (!secao_) {
      Recusar(", chave " + chave,
              "a chave está fora de qualquer seção; escreva-a abaixo do nome da sua seção, como [SERVIDOR].");
    }
    if (const auto primeira = chavesDoBloco_.find(chave); primeira != chavesDoBloco_.end()) {
      Recusar(NaSecao() + ", chave " + chave,
              core::Format("a chave se repete na mesma seção (primeira na linha %d).", primeira->second));
    }
    chavesDoBloco_.emplace(chave, numero_);
    // Trimming comes before the quotes are taken off, so spaces inside the quotes survive.
    secao_->entradas.push_back({secao_->nome, chave, SemAspas(core::TrimView(linha.substr(igual + 1))), numero_});
  }

  ConteudoIni conteudo_;
  // Points into conteudo_'s own list: null until the first header, set again at each append, and
  // not to be used once Conteudo() has moved the list out.
  ConteudoIni::Secao* secao_ = nullptr;
  std::unordered_map<std::string, int, core::AsciiCaseInsensitiveHash, core::AsciiCaseInsensitiveEqual> chavesDoBloco_;
  int numero_ = 0;
};

EntradaIni* ConteudoIni::Secao::Entrada(std::string_view chave) {
  const auto e = std::find_if(entradas.begin(), entradas.end(), [&](const EntradaIni& entrada) {
    return core::EqualsIgnoreAsciiCase(entrada.chave, chave);
  });
  return e == entradas.end() ? nullptr : &*e;
}

bool ConteudoIni::Buscada::Mesma(std::string_view s, std::string_view c) const {
  return core::EqualsIgnoreAsciiCase(secao, s) && core::EqualsIgnoreAsciiCase(chave, c);
}

// Skips repeated blocks, so Buscar and Definir both work on the first section of a name.
ConteudoIni::Secao* ConteudoIni::SecaoDe(std::string_view nome) {
  const auto s = std::find_if(secoes_.begin(), secoes_.end(), [&](const Secao& secao) {
    return secao.linhaPrimeira == 0 && core::EqualsIgnoreAsciiCase(secao.nome, nome);
  });
  return s == secoes_.end() ? nullptr : &*s;
}

// The name is noted even when the file lacks it, since a key that was asked for is a known key.
// This const call therefore writes to buscadas_, so one object must not be searched from several
// threads at once.
const EntradaIni* ConteudoIni::Buscar(std::string_view secao, std::string_view chave) const {
  if (std::none_of(buscadas_.begin(), buscadas_.end(), [&](const Buscada& b) { return b.Mesma(secao, chave); })) {
    buscadas_.push_back({std::string(secao), std::string(chave)});
  }
  // Only the lookup is shared with the writers: nothing is changed here.
  Secao* s = const_cast<ConteudoIni*>(this)->SecaoDe(secao);
  return s ? s->Entrada(chave) : nullptr;
}

// The check runs before any change, so a refused value leaves the contents as they were. The
// explicit length 3 is what brings the NUL into the searched set.
void ConteudoIni::Definir(std::string_view secao, std::string_view chave, std::string valor) {
  // A line break would end the value and make the rest a line of its own (a
  // setting of someone's choosing); a NUL reads as the file's wrong encoding.
  if (valor.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
    throw ErroConfiguracao(core::Format(
        "O valor '%s' da chave %s tem uma quebra de linha, que o arquivo de configuração %s não guarda: nada foi "
        "gravado nele. Use um valor sem quebra de linha nem caractere nulo (renomeie a pasta, se preciso).",
        core::TextoParaMensagem(valor), std::string(chave), arquivo_));
  }
  Secao* s = SecaoDe(secao);
  if (!s) s = &secoes_.emplace_back(Secao{std::string(secao), 0, {}});
  if (EntradaIni* e = s->Entrada(chave)) {
    // An entry already there keeps its place, its spelling and its line number.
    e->valor = std::move(valor);
  } else {
    s->entradas.push_back({s->nome, std::string(chave), std::move(valor), 0});
  }
}

std::vector<std::string> ConteudoIni::Avisos() const {
  std::vector<std::string> avisos;
  std::vector<std::string> secoesConhecidas;
  for (const Buscada& b : buscadas_) {
    if (!Contem(secoesConhecidas, b.secao)) secoesConhecidas.push_back(b.secao);
  }
  for (const Secao& s : secoes_) {
    if (s.linhaPrimeira != 0) {
      avisos.push_back(core::Format(
          "Aviso: a seção [%s] (%s, linha %d) repete a da linha %d e foi ignorada com suas chaves, como o Windows lê "
          "o arquivo; passe as chaves dela para a seção da linha %d.",
          s.nome, arquivo_, s.linha, s.linhaPrimeira, s.linhaPrimeira));
      // One warning covers the whole block; its keys get none of their own.
      continue;
    }
    if (!Contem(secoesConhecidas, s.nome)) {
      avisos.push_back(
          core::Format("Aviso: a seção [%s] (%s, linha %d) não é conhecida e suas chaves foram ignoradas%s", s.nome,
                       arquivo_, s.linha, QuisDizer(Sugestao(s.nome, secoesConhecidas))));
      continue;
    }
    // Known keys are gathered per section, so PortaTCP written under [NFE] is reported although
    // [SERVIDOR] has it.
    std::vector<std::string> chavesConhecidas;
    for (const Buscada& b : buscadas_) {
      if (core::EqualsIgnoreAsciiCase(b.secao, s.nome)) chavesConhecidas.push_back(b.chave);
    }
    for (const EntradaIni& e : s.entradas) {
      if (e.linha == 0 || Contem(chavesConhecidas, e.chave)) continue;  // set by the program, or read
      avisos.push_back(core::Format("Aviso: a chave %s (%s, linha %d, seção [%s]) não é conhecida e foi ignorada%s",
                                    e.chave, arquivo_, e.linha, s.nome,
                                    QuisDizer(Sugestao(e.chave, chavesConhecidas))));
    }
  }
  return avisos;
}

// Repeated and unknown sections are written too, in their order. Comments and blank lines are not,
// because Linha never stores them.
std::string ConteudoIni::Texto() const {
  std::string texto;
  for (const Secao& s : secoes_) {
    if (!texto.empty()) texto += '\n';
    texto += "[" + s.nome + "]\n";
    for (const EntradaIni& e : s.entradas) texto += e.chave + "=" + ValorGravado(e.valor) + "\n";
  }
  return texto;
}

ConteudoIni LerTextoIni(std::string_view texto, const std::string& arquivo) {
  LeituraIni leitura(arquivo);
  int numero = 0;
  for (std::size_t inicio = 0; inicio < texto.size();) {
    // The last line may lack its newline: the end of the text then closes it, and fim + 1 ends the
    // loop. Blank lines are counted as well, so the numbers in messages match what an editor
    // shows.
    const std::size_t fim = std::min(texto.find('\n', inicio), texto.size());
    leitura.Linha(texto.substr(inicio, fim - inicio), ++numero);
    inicio = fim + 1;
  }
  return std::move(leitura).Conteudo();
}

// Must always throw: Flag, for one, reads its empty optional right after this call. The rule's
// text continues the sentence after the quoted value.
void RecusarValor(const ConteudoIni& ini, const EntradaIni& entrada, std::string_view regra) {
  throw ErroConfiguracao(core::Format(
      "Arquivo de configuração inválido (%s), linha %d, seção [%s], chave %s: o valor '%s' %s", ini.Arquivo(),
      entrada.linha, entrada.secao, entrada.chave, core::TextoParaMensagem(entrada.valor), regra));
}

}  // namespace kvt::server

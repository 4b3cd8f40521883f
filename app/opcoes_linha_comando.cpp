/*
 * Turns the command-line library's options and parse errors into Portuguese text.
 * ResponderLinhaComando takes a parse error: exit code zero prints the option list, anything else
 * gets one sentence from Motivo and then the same list. Motivo goes by the error's type and by the
 * option names found in the library's message, so its sentences depend on that message quoting
 * them.
 */
#include "app/opcoes_linha_comando.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace kvt::app {
namespace {

bool Flag(const CLI::Option& opcao) { return opcao.get_expected_max() == 0; }

std::string Nome(const CLI::Option& opcao) { return opcao.get_name(false, true); }

// The long name, as the refusals name an option.
std::string NomeLongo(const CLI::Option& opcao) {
  // The library keeps long names without their dashes, so they are put back here; an option
  // without one falls back to its full name text.
  const std::vector<std::string>& longos = opcao.get_lnames();
  return longos.empty() ? Nome(opcao) : "--" + longos.front();
}

// The option the library's text names (the longest name found in it: one
// option's name may begin another's).
const CLI::Option* OpcaoCitada(const CLI::App& app, const std::string& texto) {
  const CLI::Option* citada = nullptr;
  std::size_t maior = 0;
  for (const CLI::Option* opcao : app.get_options()) {
    const std::string nome = NomeLongo(*opcao);
    // The strict comparison keeps the first of equally long names, and an empty name, which find
    // would locate in any text, never wins.
    if (nome.size() > maior && texto.find(nome) != std::string::npos) {
      citada = opcao;
      maior = nome.size();
    }
  }
  return citada;
}

// The two options an "X excludes Y" or "X requires Y" of the library names.
std::vector<std::string> OpcoesCitadas(const CLI::App& app, const std::string& texto) {
  std::vector<std::pair<std::size_t, std::string>> achadas;
  for (const CLI::Option* opcao : app.get_options()) {
    const std::string nome = NomeLongo(*opcao);
    for (std::size_t pos = texto.find(nome); pos != std::string::npos; pos = texto.find(nome, pos + 1)) {
      const std::size_t fim = pos + nome.size();
      // A match counts only where the name ends: in a text naming --base-teste, an option --base
      // is followed by '-' and is dropped.
      if (fim == texto.size() || texto[fim] == ' ' || texto[fim] == ',') achadas.emplace_back(pos, nome);
    }
  }
  // Sorting by position gives the order of the library's sentence, not that of registration;
  // Motivo relies on it to tell which option needs the other.
  std::sort(achadas.begin(), achadas.end());
  std::vector<std::string> nomes;
  for (const auto& [pos, nome] : achadas) nomes.push_back(nome);
  return nomes;
}

std::string Juntar(const std::vector<std::string>& itens) {
  std::string texto;
  for (const std::string& item : itens) texto += (texto.empty() ? "" : " ") + item;
  return texto;
}

std::string Motivo(const CLI::App& app, const CLI::ParseError& erro) {
  const std::string texto = erro.what();
  if (dynamic_cast<const CLI::ExtrasError*>(&erro) != nullptr) {
    const std::vector<std::string> sobra = app.remaining();
    const std::string item = sobra.empty() ? texto : Juntar(sobra);
    return item.starts_with("-") ? "A opção '" + item + "' não existe."
                                 : "O argumento '" + item + "' não era esperado.";
  }
  const std::vector<std::string> citadas = OpcoesCitadas(app, texto);
  if (citadas.size() >= 2 && dynamic_cast<const CLI::ExcludesError*>(&erro) != nullptr) {
    return "As opções " + citadas[0] + " e " + citadas[1] + " não podem ser usadas juntas: escolha uma.";
  }
  if (citadas.size() >= 2 && dynamic_cast<const CLI::RequiresError*>(&erro) != nullptr) {
    return "A opção " + citadas[0] + " só vale junto com " + citadas[1] + ".";
  }
  // Exclusion and requirement errors with fewer than two names found also end here. Flags are
  // ruled out first, since the last sentence asks for a value.
  if (const CLI::Option* opcao = OpcaoCitada(app, texto)) {
    const std::string nome = NomeLongo(*opcao);
    if (Flag(*opcao)) return "A opção " + nome + " não recebe valor: escreva só " + nome + ".";
    if (opcao->count() > 1) return "A opção " + nome + " foi dada mais de uma vez: escreva-a uma vez só.";
    return "A opção " + nome + " precisa de um valor: escreva " + nome + " " + opcao->get_type_name() + ".";
  }
  return "A linha de comando não foi entendida.";
}

}  // namespace

void ImprimirOpcoes(const CLI::App& app, std::ostream& saida) {
  saida << "Uso: kvtserver [opções]\nOpções:\n";
  for (const CLI::Option* opcao : app.get_options()) {
    std::string nome = Nome(*opcao);
    if (!Flag(*opcao)) nome += " " + opcao->get_type_name();
    // Descriptions align after 32 bytes of name: 20 bytes get 12 spaces, 32 or more get one.
    // Without the test the unsigned subtraction would wrap to a huge count.
    saida << "  " << nome << std::string(nome.size() < 32 ? 32 - nome.size() : 1, ' ') << opcao->get_description()
          << '\n';
  }
}

int ResponderLinhaComando(const CLI::App& app, const CLI::ParseError& erro, std::ostream& saida, std::ostream& erros) {
  if (erro.get_exit_code() == 0) {  // the help asked for
    ImprimirOpcoes(app, saida);
    return 0;
  }
  erros << Motivo(app, erro) << '\n';
  ImprimirOpcoes(app, erros);
  return kCodigoLinhaComando;
}

}  // namespace kvt::app

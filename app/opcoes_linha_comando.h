#pragma once
// What the program says about its own command line: the list of options in
// Portuguese, and a refusal of a command line it does not take (an unknown
// option, a value where none goes or none where one must) in a sentence that
// names the option, followed by that list.

#include <iosfwd>

namespace CLI {
class App;
class ParseError;
}  // namespace CLI

namespace kvt::app {

// Exit code of a command line the program does not take (the usual code of
// a usage error).
inline constexpr int kCodigoLinhaComando = 64;

// Every option, one a line, with its value's name and what it does.
void ImprimirOpcoes(const CLI::App& app, std::ostream& saida);

// For a parse error of `app`: the help asked for goes to `saida` (exit code
// 0); anything else is refused on `erros` (kCodigoLinhaComando).
int ResponderLinhaComando(const CLI::App& app, const CLI::ParseError& erro, std::ostream& saida, std::ostream& erros);

}  // namespace kvt::app

/*
 * Swaps the engine's unique-violation text for a message registered for that index. Registration
 * stores index and column names in upper case; the lookup takes the index name from the text,
 * finds its entry, extracts the column's value and passes it to the registered function. A step
 * that finds nothing yields nullopt, leaving the caller to its general message.
 */
#include "core/db/duplicidade_indice.h"

#include <map>

#include "core/text/ascii.h"
#include "core/types/registro_de_inicio.h"

namespace kvt::core::db {
namespace {

struct Duplicidade {
  std::string coluna;
  MensagemDuplicidade mensagem;
};

// Read without a lock by every write the engine refuses.
struct Registro {
  std::map<std::string, Duplicidade, std::less<>> porIndice;
};

RegistroDeInicio<Registro>& Duplicidades() {
  static RegistroDeInicio<Registro> registro;
  return registro;
}

// The name in double quotes right after `marca` ("... unique index \"X\"").
std::string_view NomeDepoisDe(std::string_view texto, std::string_view marca) {
  const std::size_t m = texto.find(marca);
  if (m == std::string_view::npos) return {};
  const std::size_t a = texto.find('"', m + marca.size());
  // A missing opening quote carries npos into `b`, so one test covers both quotes.
  const std::size_t b = a == std::string_view::npos ? a : texto.find('"', a + 1);
  return b == std::string_view::npos ? std::string_view{} : texto.substr(a + 1, b - a - 1);
}

// The value of `coluna` in the engine's "Problematic key value is ("A" = 1,
// "B" = 'x')", quotes of a text taken off.
std::optional<std::string> ValorDaColuna(std::string_view texto, std::string_view coluna) {
  const std::size_t linha = texto.find("Problematic key value is (");
  if (linha == std::string_view::npos) return std::nullopt;
  // Both quotes and the equals sign belong to the marker, so "NUMERO" does not match inside
  // "NUMERO_SERIE". From ("NUMERO" = 5, "SERIE" = 'A'), NUMERO gives 5 and SERIE gives A.
  const std::string marca = "\"" + std::string(coluna) + "\" = ";
  const std::size_t m = texto.find(marca, linha);
  if (m == std::string_view::npos) return std::nullopt;
  std::string_view valor = texto.substr(m + marca.size());
  if (valor.starts_with('\'')) {
    const std::size_t fim = valor.find('\'', 1);
    return std::string(valor.substr(1, fim == std::string_view::npos ? std::string_view::npos : fim - 1));
  }
  return std::string(valor.substr(0, valor.find_first_of(",)\n")));
}

}  // namespace

void RegistrarDuplicidadeIndice(std::string_view indice, std::string_view coluna, MensagemDuplicidade mensagem) {
  // Registering an index again replaces its earlier column and message.
  Duplicidades().Registrar(
      [&](Registro& r) { r.porIndice[UpperAscii(indice)] = {UpperAscii(coluna), std::move(mensagem)}; });
}

std::optional<std::string> MensagemDuplicidadeIndice(std::string_view texto) {
  std::string_view indice = NomeDepoisDe(texto, "unique index");
  // A violated constraint is reported under the constraint's name, which is then the name that
  // must have been registered.
  if (indice.empty()) indice = NomeDepoisDe(texto, "UNIQUE KEY constraint");
  if (indice.empty()) return std::nullopt;
  const Registro& r = Duplicidades().Ler();
  const auto it = r.porIndice.find(UpperAscii(indice));
  if (it == r.porIndice.end()) return std::nullopt;
  const Duplicidade& d = it->second;
  const std::optional<std::string> valor = ValorDaColuna(texto, d.coluna);
  if (!valor) return std::nullopt;
  return d.mensagem(*valor);
}

}  // namespace kvt::core::db

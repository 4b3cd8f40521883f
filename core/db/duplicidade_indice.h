#pragma once
// The system's own words for a value that a unique index already holds,
// by the index's name: where an area has a message for its duplicate
// ("Já foi emitido um recibo com o número 5."), a write that broke the
// index, whatever road it took (a business method, the generic insert, two
// clients at once), answers with it instead of the general one. Areas
// register theirs at start-up.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kvt::core::db {

// `mensagem` gets the value the write gave to `coluna` (one of the index's
// columns), as the engine reports it.
using MensagemDuplicidade = std::function<std::string(std::string_view valor)>;

void RegistrarDuplicidadeIndice(std::string_view indice, std::string_view coluna, MensagemDuplicidade mensagem);

// The registered message for the engine's unique-violation text `texto`
// (which names the index and the key's values), if there is one.
std::optional<std::string> MensagemDuplicidadeIndice(std::string_view texto);

}  // namespace kvt::core::db

/*
 * Keeps, per table, the checks that may veto a deletion. Areas add theirs at start-up, and each
 * delete then looks them up by the row's table and runs them with its key.
 */
#include "core/tables/recusa_exclusao.h"

#include <map>
#include <string>
#include <vector>

#include "core/text/ascii.h"
#include "core/types/registro_de_inicio.h"

namespace kvt::core {
namespace {

// Read by every delete without a lock.
struct Recusas {
  std::map<std::string, std::vector<RecusaExclusao>, std::less<>> porTabela;
};

RegistroDeInicio<Recusas>& Registro() {
  static RegistroDeInicio<Recusas> recusas;
  return recusas;
}

}  // namespace

void RegistrarRecusaExclusao(std::string_view tabela, RecusaExclusao recusa) {
  // Names are upper-cased here and in the lookup, so their ASCII case does not matter.
  Registro().Registrar([&](Recusas& r) { r.porTabela[UpperAscii(tabela)].push_back(std::move(recusa)); });
}

void ConferirRecusaExclusao(RequestContext& ctx, std::string_view tabela, int chave) {
  const Recusas& r = Registro().Ler();
  const auto it = r.porTabela.find(UpperAscii(tabela));
  if (it == r.porTabela.end()) return;
  // Checks run in registration order; one that throws stops the rest.
  for (const RecusaExclusao& recusa : it->second) recusa(ctx, chave);
}

}  // namespace kvt::core

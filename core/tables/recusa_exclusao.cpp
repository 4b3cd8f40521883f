#include "core/tables/recusa_exclusao.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/text/ascii.h"

namespace kvt::core {
namespace {

struct Recusas {
  std::mutex trava;
  std::map<std::string, std::vector<RecusaExclusao>, std::less<>> porTabela;
};

Recusas& Registro() {
  static Recusas recusas;
  return recusas;
}

}  // namespace

void RegistrarRecusaExclusao(std::string_view tabela, RecusaExclusao recusa) {
  Recusas& r = Registro();
  const std::lock_guard<std::mutex> vez(r.trava);
  r.porTabela[UpperAscii(tabela)].push_back(std::move(recusa));
}

void ConferirRecusaExclusao(RequestContext& ctx, std::string_view tabela, int chave) {
  std::vector<RecusaExclusao> recusas;
  {
    Recusas& r = Registro();
    const std::lock_guard<std::mutex> vez(r.trava);
    const auto it = r.porTabela.find(UpperAscii(tabela));
    if (it == r.porTabela.end()) return;
    recusas = it->second;
  }
  for (const RecusaExclusao& recusa : recusas) recusa(ctx, chave);
}

}  // namespace kvt::core

#pragma once
// Place names are unique within their parent (a country's name, a state's
// name and abbreviation within its country, a city's name within its
// state, a district's name within its city), ignoring letter case. The
// unique indexes keep that true; these checks run first so that a client
// gets a plain message instead of the engine's index error.

#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/tables/coluna_tabela.h"
#include "core/tables/registro_tabelas.h"
#include "core/text/format.h"

namespace kvt::people {

struct ChaveUnicaLugar {
  std::string_view tabela;
  // The columns the place classes declare; texts are compared ignoring
  // case and given to the message in order.
  std::vector<core::DescricaoColuna> colunas;
  core::FormatText mensagem;  // %s for each text column, in order
};

extern const ChaveUnicaLugar kChavePais;
extern const ChaveUnicaLugar kChaveEstado;
extern const ChaveUnicaLugar kChaveCidade;
extern const ChaveUnicaLugar kChaveBairro;

// Raises TExcecoesWebService when the row the delta writes (record `chave`,
// 0 for an insert) would repeat another row's unique key. Columns the delta
// leaves out keep their stored values; a key with a NULL part is not
// checked, as the index does not check it either.
void ExigirLugarUnico(core::RequestContext& ctx, const ChaveUnicaLugar& chaveUnica, int chave,
                      const nlohmann::ordered_json& delta);

// Insert and update checks that apply ExigirLugarUnico.
core::GanchosEscrita GanchosLugarUnico(const ChaveUnicaLugar& chaveUnica);

}  // namespace kvt::people

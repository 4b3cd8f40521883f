#include "core/tables/segredos_redirecionados.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "core/context/request_context.h"
#include "core/db/connection.h"
#include "core/json/parametros_json.h"
#include "core/text/ascii.h"
#include "core/types/tipos.h"

namespace kvt::core {
namespace {

struct DestinoSegredo {
  std::string tabela;
  std::string coluna;
  std::vector<std::string> destino;
};

// Filled by the areas' registration at start; only read while requests run.
std::vector<DestinoSegredo>& Destinos() {
  static std::vector<DestinoSegredo> destinos;
  return destinos;
}

// The field of that column in the delta (names compare without case), or end.
nlohmann::ordered_json::iterator Campo(nlohmann::ordered_json& campos, std::string_view coluna) {
  for (auto it = campos.begin(); it != campos.end(); ++it) {
    if (EqualsIgnoreAsciiCase(TrimView(it.key()), coluna)) return it;
  }
  return campos.end();
}

// The delta's values of the destination columns it names, as parameters.
Parametros DestinosAlterados(nlohmann::ordered_json& campos, const std::vector<std::string>& destino) {
  nlohmann::ordered_json enviados = nlohmann::ordered_json::object();
  for (const std::string& coluna : destino) {
    const auto it = Campo(campos, coluna);
    if (it != campos.end()) enviados[coluna] = it.value();
  }
  Parametros parametros;
  if (!enviados.empty()) CamposJSonToParametros(enviados, parametros);
  return parametros;
}

// True when a value sent differs from the stored one. Compared as text
// without surrounding blanks: a difference of type alone (a port sent as
// text) is no change, and any doubt clears the secret, never keeps it.
bool MudaDestino(RequestContext& ctx, std::string_view tabela, int chave, const Parametros& enviados) {
  std::string colunas;
  for (const Parametro& p : enviados) colunas += (colunas.empty() ? "" : ", ") + p.name;
  Parametros chaveLinha;
  chaveLinha.Add("CHAVE").SetInteger(chave);
  // Column names from the class's declaration, checked by the generic write
  // against the catalogue before this runs.
  const db::RowSet linha = ctx.Conexao().Query(
      "SELECT " + colunas + " FROM " + std::string(tabela) + " WHERE CHAVE = :CHAVE", &chaveLinha);
  if (linha.IsEmpty()) return false;  // no row: the update changes nothing
  for (std::size_t i = 0; i < enviados.size(); ++i) {
    const Parametro& p = enviados[i];
    if (p.IsNull() != linha.IsNull(0, i)) return true;
    if (!p.IsNull() && Trim(p.value.AsText()) != Trim(linha.AsText(0, i))) return true;
  }
  return false;
}

}  // namespace

void DeclararDestinoSegredo(std::string_view tabela, std::string_view coluna, std::vector<std::string> destino) {
  for (std::string& d : destino) d = UpperAscii(d);
  DestinoSegredo novo{UpperAscii(tabela), UpperAscii(coluna), std::move(destino)};
  // A registration run again (a test's second registry) declares the same.
  for (DestinoSegredo& d : Destinos()) {
    if (d.tabela == novo.tabela && d.coluna == novo.coluna) {
      d = std::move(novo);
      return;
    }
  }
  Destinos().push_back(std::move(novo));
}

void ApagarSegredosRedirecionados(RequestContext& ctx, std::string_view tabela, int chave,
                                  nlohmann::ordered_json& campos) {
  if (!campos.is_object() || campos.empty()) return;
  for (const DestinoSegredo& segredo : Destinos()) {
    if (!EqualsIgnoreAsciiCase(segredo.tabela, TrimView(tabela)) || Campo(campos, segredo.coluna) != campos.end()) {
      continue;
    }
    const Parametros enviados = DestinosAlterados(campos, segredo.destino);
    if (enviados.size() == 0 || !MudaDestino(ctx, tabela, chave, enviados)) continue;
    campos[segredo.coluna] = nlohmann::ordered_json::array({nullptr, tdpString, 0});
  }
}

}  // namespace kvt::core

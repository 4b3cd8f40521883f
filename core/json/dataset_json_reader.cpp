/*
 * Turns dataset JSON back into rows. The text entry point parses and hands over to the object one,
 * which checks the outer shape before reading anything. The field object is read first, giving one
 * TMetaData per field in object order, and every record is then decoded against that list. All
 * rows go into a local row set that replaces the caller's only at the end.
 */
#include "core/json/dataset_json.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

#include "core/json/json_text.h"
#include "core/json/leitura_json.h"
#include "core/json/tipos_json.h"
#include "core/text/ascii.h"
#include "core/text/format.h"

namespace kvt::core {
namespace {

using nlohmann::ordered_json;

// One field description of the JSON: its place in every row, its name, its
// code and size, and the field created for it (none for an unknown code).
struct TMetaData {
  // Counts every described field, with or without a column, so it can run ahead of coluna: when
  // the second of three fields has an unknown code, the third has Indice 2 and coluna 1.
  std::size_t Indice = 0;
  std::string NomeCampo;
  long long TipoCampo = 0;
  int Tamanho = 0;
  std::optional<std::size_t> coluna;
};

// For other codes the size given in the JSON is dropped and the field is created with size 0.
bool TemTamanho(TTipoDadosParametros code) { return code == tdpString || code == tdpMemo || code == tdpBlob; }

std::vector<TMetaData> LerCampos(const ordered_json& campos, db::RowSet& destino) {
  std::vector<TMetaData> metas;
  metas.reserve(campos.size());
  std::size_t indice = 0;
  for (const auto& [nome, descricao] : campos.items()) {
    if (!descricao.is_array()) {
      throw JsonFormatError(Format("A descrição do campo %s no JSON de dados deve ser um vetor [tipo, tamanho].", nome));
    }
    TMetaData meta;
    // Advances even when no column is created below, since the records still hold a value at that
    // position.
    meta.Indice = indice++;
    meta.NomeCampo = UpperAscii(nome);
    // Missing or non-numeric code and size read as 0.
    meta.TipoCampo = descricao.size() > 0 ? InteiroDoJson(descricao[0]).value_or(0) : 0;
    const long long tamanho = descricao.size() > 1 ? InteiroDoJson(descricao[1]).value_or(0) : 0;
    // A negative size, or one that does not fit an int, becomes 0 instead of being cut to a wrong
    // number.
    meta.Tamanho = tamanho > 0 && tamanho <= INT32_MAX ? static_cast<int>(tamanho) : 0;
    if (const auto code = CodigoValido(meta.TipoCampo)) {
      // Read before AddField, when the count equals the index the new column will get.
      meta.coluna = destino.FieldCount();
      destino.AddField(db::FieldDef{meta.NomeCampo, TipoCampoDoCodigo(*code), TemTamanho(*code) ? meta.Tamanho : 0});
    }
    metas.push_back(std::move(meta));
  }
  return metas;
}

// The number is 1-based and serves the error messages only. Values beyond the described fields are
// ignored.
void LerRegistro(const ordered_json& registro, std::size_t numero, const std::vector<TMetaData>& metas,
                 db::RowSet& destino, const RegionalFormat& regional) {
  if (!registro.is_array()) {
    throw JsonFormatError(Format("O registro %d do JSON de dados deve ser um vetor de valores.", numero));
  }
  const std::size_t row = destino.AppendRow();
  for (const TMetaData& meta : metas) {
    // Tested before the length, so a record too short for a skipped field is still accepted.
    if (!meta.coluna) continue;
    if (meta.Indice >= registro.size()) {
      throw JsonFormatError(
          Format("O registro %d do JSON de dados não tem valor para o campo %s.", numero, meta.NomeCampo));
    }
    const ordered_json& valor = registro[meta.Indice];
    // The cell stays as AppendRow left it.
    if (valor.is_null()) continue;
    // Within the enum's codes, because coluna is set only after CodigoValido accepted this number.
    const auto code = static_cast<TTipoDadosParametros>(meta.TipoCampo);
    destino.SetValue(row, *meta.coluna, ValorDoJson(valor, code, DestinoValor::Campo, meta.NomeCampo, regional));
  }
}

}  // namespace

void JSonToKVTClientDataSet(const ordered_json& dados, db::RowSet& destino, const RegionalFormat& regional) {
  if (!dados.is_array()) throw JsonFormatError("O JSON de dados deve ser um vetor [campos, registros].");
  if (dados.empty()) return;
  if (!dados[0].is_object()) {
    throw JsonFormatError("O primeiro elemento do JSON de dados deve ser o objeto de descrição dos campos.");
  }
  if (dados.size() < 2 || !dados[1].is_array()) {
    throw JsonFormatError("O segundo elemento do JSON de dados deve ser o vetor de registros.");
  }
  // Built aside so that a failure leaves the caller's rows as they were.
  db::RowSet lido;
  const std::vector<TMetaData> metas = LerCampos(dados[0], lido);
  const ordered_json& registros = dados[1];
  lido.ReserveRows(registros.size());
  for (std::size_t i = 0; i < registros.size(); ++i) LerRegistro(registros[i], i + 1, metas, lido, regional);
  lido.First();
  destino = std::move(lido);
}

// Parse errors are rethrown as JsonFormatError, so callers handle one type for bad syntax and bad
// shape. Empty text is such an error, unlike an empty array.
void JSonTextToKVTClientDataSet(std::string_view textoJson, db::RowSet& destino, const RegionalFormat& regional) {
  ordered_json dados;
  try {
    dados = ordered_json::parse(textoJson);
  } catch (const ordered_json::parse_error& e) {
    throw JsonFormatError(Format("JSON de dados inválido: %s", e.what()));
  }
  JSonToKVTClientDataSet(dados, destino, regional);
}

}  // namespace kvt::core

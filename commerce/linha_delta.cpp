/*
 * Lays a write's delta over the stored row, so that a hook can work with whole-row values. The
 * constructor loads the row and feeds the delta into it; from then on reads and Definir work on
 * the data set's current values, while its original values stay as the baseline that Original,
 * CamposAlterados and SubstituirDelta compare with. A hook's changes reach the write only through
 * SubstituirDelta, so it has to come after the last Definir.
 */
#include "commerce/linha_delta.h"

#include "core/json/delta_json.h"
#include "core/tables/registro_tabelas.h"
#include "core/text/ascii.h"

namespace kvt::commerce {

LinhaDelta::LinhaDelta(core::RequestContext& ctx, std::string nomeClasse, int chave,
                       const nlohmann::ordered_json& delta)
    : linha_(ctx, nomeClasse, core::Tabelas().DefineClasse(nomeClasse).NomeTabela()), chave_(chave) {
  // Loaded before the delta is applied, so that the stored values become the originals.
  linha_.ObterCampos(chave);
  // The fields are the second element of the delta's array; any other shape leaves campos_ null
  // and the row as stored.
  if (delta.is_array() && delta.size() >= 2 && delta[1].is_object()) campos_ = delta[1];
  linha_.AlimentarDados(campos_.is_object() ? campos_ : nlohmann::ordered_json::object());
}

bool LinhaDelta::NoDelta(std::string_view campo) const {
  if (!campos_.is_object()) return false;
  for (auto it = campos_.begin(); it != campos_.end(); ++it) {
    // Only the incoming key is uppercased, so `campo` must be passed in upper case: "chave" would
    // never match.
    if (core::UpperAscii(it.key()) == campo) return true;
  }
  return false;
}

std::size_t LinhaDelta::Campo(std::string_view campo) const {
  return const_cast<core::TBaseTabelasBD&>(linha_).CDS().FieldIndex(campo);
}

core::Value LinhaDelta::Valor(std::string_view campo) const {
  return const_cast<core::TBaseTabelasBD&>(linha_).CDS().FieldValue(Campo(campo));
}

std::int64_t LinhaDelta::Inteiro(std::string_view campo) const {
  const core::Value v = Valor(campo);
  return v.IsNull() ? 0 : v.AsInteger();
}

std::int64_t LinhaDelta::Original(std::string_view campo) const {
  const core::Value& v = const_cast<core::TBaseTabelasBD&>(linha_).CDS().ValoresOriginais().at(Campo(campo));
  return v.IsNull() ? 0 : v.AsInteger();
}

void LinhaDelta::Definir(std::string_view campo, const core::Value& valor) {
  linha_.CDS().SetFieldValue(Campo(campo), valor);
}

std::vector<std::string> LinhaDelta::CamposAlterados() const {
  core::TKVTClientDataSet& cds = const_cast<core::TBaseTabelasBD&>(linha_).CDS();
  std::vector<std::string> alterados;
  for (std::size_t c = 0; c < cds.FieldCount(); ++c) {
    if (core::CampoAlterado(cds.Field(c), cds.ValoresOriginais()[c], cds.ValoresAtuais()[c])) {
      alterados.push_back(cds.Field(c).name);
    }
  }
  return alterados;
}

void LinhaDelta::SubstituirDelta(nlohmann::ordered_json& delta) const {
  core::TKVTClientDataSet& cds = const_cast<core::TBaseTabelasBD&>(linha_).CDS();
  std::vector<core::Value> atuais = cds.ValoresAtuais();
  const bool inserindo = chave_ == 0;
  // A new row without a key takes one from the table's generator.
  const std::size_t chave = cds.FieldIndex("CHAVE");
  // A key the delta already brought is kept; only a NULL one becomes 0.
  if (inserindo && atuais[chave].IsNull()) atuais[chave] = core::Value(0);
  delta = nlohmann::ordered_json::parse(
      core::MontarJSonDelta(cds.Linhas().Fields(), cds.ValoresOriginais(), atuais, linha_.NomeClasse(), !inserindo));
}

}  // namespace kvt::commerce

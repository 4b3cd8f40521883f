#pragma once
// A write hook's view of the row being written: the stored row (a new one
// for key 0) with the delta's fields laid over it. The hook reads and sets
// columns by name and then hands back, as the write's delta, the whole row
// (insert) or the fields that now differ from the stored row (update).

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/tables/base_tabelas_bd.h"
#include "core/types/value.h"

namespace kvt::commerce {

class LinhaDelta {
 public:
  LinhaDelta(core::RequestContext& ctx, std::string nomeClasse, int chave, const nlohmann::ordered_json& delta);

  // Whether the incoming delta carries the field.
  bool NoDelta(std::string_view campo) const;
  core::Value Valor(std::string_view campo) const;
  // The value as a whole number; NULL reads 0.
  std::int64_t Inteiro(std::string_view campo) const;
  // The stored value, before the delta.
  std::int64_t Original(std::string_view campo) const;
  void Definir(std::string_view campo, const core::Value& valor);
  // The fields whose value differs from the stored row.
  std::vector<std::string> CamposAlterados() const;
  void SubstituirDelta(nlohmann::ordered_json& delta) const;

 private:
  std::size_t Campo(std::string_view campo) const;

  core::TBaseTabelasBD linha_;
  int chave_;
  nlohmann::ordered_json campos_;
};

}  // namespace kvt::commerce

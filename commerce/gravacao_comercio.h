#pragma once
// Rows the commerce code writes through the generic writes (checks, hooks,
// key generator and audit as a client's write), named by column.

#include <initializer_list>
#include <string_view>
#include <utility>

#include "core/context/request_context.h"
#include "core/dataset/kvt_client_dataset.h"
#include "core/tables/base_tabelas_bd.h"

namespace kvt::commerce {

using CamposRegistro = std::initializer_list<std::pair<std::string_view, core::Value>>;

// The fields given into the row the object holds (a new one or a loaded one).
inline void PreencherCampos(core::TBaseTabelasBD& obj, CamposRegistro campos) {
  core::TKVTClientDataSet& cds = obj.CDS();
  for (const auto& [nome, valor] : campos) cds.SetFieldValue(cds.FieldIndex(nome), valor);
}

// A new row of class T with those fields; its key, or 0 when the save was
// refused.
template <typename T>
int InserirRegistro(core::RequestContext& ctx, CamposRegistro campos) {
  T obj(ctx);
  obj.ObterCampos(0);
  PreencherCampos(obj, campos);
  return obj.Gravar() ? obj.UltimaChaveInserida() : 0;
}

}  // namespace kvt::commerce

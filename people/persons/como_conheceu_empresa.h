#pragma once
// The ways a client came to know the company (TCOMO_CONHECEU_EMPRESA).

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::people {

class TBD_ComoConheceuEmpresa : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_ComoConheceuEmpresa";
  static constexpr const char* kTabela = "TCOMO_CONHECEU_EMPRESA";

  explicit TBD_ComoConheceuEmpresa(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}

  std::string SQLComoConheceuEmpresa();

  static void Registrar(core::RegistroTabelas& registro);
};

}  // namespace kvt::people

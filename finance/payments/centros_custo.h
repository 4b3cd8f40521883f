#pragma once
// Cost centres (TCENTROCUSTO) and the split of an account over them
// (TCENTROCUSTO_CONTA, a percentage per centre). Both serve their SQL texts
// only; rows are written through the generic writes.

#include <string>

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::finance {

class TBD_CentroCusto : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_CentroCusto";
  static constexpr const char* kTabela = "TCENTROCUSTO";

  explicit TBD_CentroCusto(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}

  std::string SQLPesquisa() override;
  std::string SQLListaCC();

  static void Registrar(core::RegistroTabelas& registro);
};

class TBD_RateioCentroCustoConta : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_RateioCentroCustoConta";
  static constexpr const char* kTabela = "TCENTROCUSTO_CONTA";

  explicit TBD_RateioCentroCustoConta(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}

  std::string SQLPesquisa() override;
  std::string SQLCCconta();

  static void Registrar(core::RegistroTabelas& registro);
};

}  // namespace kvt::finance

#pragma once
// The payment-condition register: reusable plans for paying a document
// (TCONDICOES_PAGAMENTO), their instalments with a due rule each
// (TPARCELAS_CONDICOES_PAGAMENTO) and the payment types allowed for each
// instalment (TTIPOS_PAGAMENTO_CONDICOES), and the permission groups and
// users a condition is restricted to (TPERMISSOES_COND_PAGAMENTO, deleted
// with the condition). The clone texts insert without a column list, so
// the tables' column order is part of them.

#include <string>

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::finance {

// The row every condition list opens with: a custom condition with no
// stored condition behind it.
std::string LinhaCondicaoPersonalizada();

class TBD_CondicoesPagamento : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_CondicoesPagamento";
  static constexpr const char* kTabela = "TCONDICOES_PAGAMENTO";

  explicit TBD_CondicoesPagamento(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}

  std::string SQLPesquisa() override;
  std::string SQLListaCondicoesPagamento();
  std::string SQLDescricaoCondicaoPagamento();
  std::string SQLQuantidadeParcelas();
  std::string SQLNumeroMaximoParcelas();

  static void Registrar(core::RegistroTabelas& registro);
};

class TBD_ParcelasCondicoesPagamento : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_ParcelasCondicoesPagamento";
  static constexpr const char* kTabela = "TPARCELAS_CONDICOES_PAGAMENTO";

  explicit TBD_ParcelasCondicoesPagamento(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}

  std::string SQLCadastro() override;
  std::string SQLClonarParcela();
  std::string SQLTipoPagamentoPadrao();

  static void Registrar(core::RegistroTabelas& registro);
};

class TBD_TiposPagamentoCondicao : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_TiposPagamentoCondicao";
  static constexpr const char* kTabela = "TTIPOS_PAGAMENTO_CONDICOES";

  explicit TBD_TiposPagamentoCondicao(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}

  std::string SQLCadastro() override;
  std::string SQLClonarTiposPagamentoParcela();
  std::string SQLDefinirPadrao();
  std::string SQLInserirTodosTiposPagamento();
  std::string SQLTipoPagamentoParcelaJaInserido();

  static void Registrar(core::RegistroTabelas& registro);
};

// One permission group or user (or both) a condition is restricted to.
class TBD_PermissoesCondicaoPagamento : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_PermissoesCondicaoPagamento";
  static constexpr const char* kTabela = "TPERMISSOES_COND_PAGAMENTO";

  explicit TBD_PermissoesCondicaoPagamento(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}

  static void Registrar(core::RegistroTabelas& registro);
};

}  // namespace kvt::finance

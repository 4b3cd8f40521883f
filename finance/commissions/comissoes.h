#pragma once
// What commissions are earned by: value bands (TFAIXA_COMISSAO), the rules
// of each job role (TCOMISSOES_CARGOS: kind of commission, fixed
// percentage, the account group of its payable) and one-off commissions
// (TCOMISSOES_AVULSAS), which a closing marks as paid.

#include <string>

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::finance {

class TBD_FaixaComissao : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_FaixaComissao";
  static constexpr const char* kTabela = "TFAIXA_COMISSAO";
  explicit TBD_FaixaComissao(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}

  // The band commission of VALOR_BASE, the bands' limits times FATOR_FAIXA.
  std::string SQLObterValorComissao();
  // The driver's posted trips of the period not yet closed for that
  // driver's band commission, each with its band commission.
  std::string SQLComissaoFaixa();
  // Every driver's band commissions of the company and period (one driver
  // when FUNCIONARIO is not 0).
  std::string SQLComissoesPorFaixaMotoristas();

  static void Registrar(core::RegistroTabelas& registro);
};

class TBD_ComissoesCargos : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_ComissoesCargos";
  static constexpr const char* kTabela = "TCOMISSOES_CARGOS";
  explicit TBD_ComissoesCargos(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}

  std::string SQLCadastro() override;
  // The account group of the job role's rule of one kind of commission.
  std::string SQLGrupoConta();

  static void Registrar(core::RegistroTabelas& registro);
};

class TBD_ComissoesAvulsas : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_ComissoesAvulsas";
  static constexpr const char* kTabela = "TCOMISSOES_AVULSAS";
  explicit TBD_ComissoesAvulsas(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {
    DefinirAliasTabela("CA");
  }

  std::string SQLPesquisa() override;
  // The employee's authorised, still open one-off commissions of the
  // period, each with the band commission of its value.
  std::string SQLComissoesAvulsasFaixa();
  std::string SQLFecharComissaoAvulsa();
  // Releases the one-off commissions a closing paid.
  std::string SQLDesfazerFechamentoComissaoAvulsa();

  static void Registrar(core::RegistroTabelas& registro);
};

// The net trip value of the fleet posting LF, the base of every trip
// commission: a database function beside the commission procedures.
inline constexpr const char* kValorLiquidoViagem = "VALOR_LIQUIDO_VIAGEM(LF.CHAVE)";

// The origin-document kind of a one-off commission in closing details.
inline constexpr int kOrigemComissaoAvulsa = 6;

}  // namespace kvt::finance

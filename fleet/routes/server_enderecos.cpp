/*
 * Readjusts the toll stored on each listed city by one percentage and writes a history row beside
 * each change. The input is checked first, then all cities are handled in one transaction, and the
 * change notice goes out only after the commit.
 */
#include "fleet/routes/server_enderecos.h"

#include "core/db/transaction_scope.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/leitura_json.h"
#include "core/money/currency.h"
#include "core/money/validacao_valores.h"
#include "core/tables/alteracoes_tabelas.h"
#include "core/types/regional.h"
#include "fleet/routes/destinos_valor_fixo.h"
#include "people/places/cidades.h"
#include "rest/registro_modulos.h"
#include "rest/registros.h"

namespace kvt::fleet {
namespace {

// At -100 the factor is 0 and the toll is wiped out; at 1000 it is 11, so 10.00 becomes 110.00.
constexpr double kReajusteMinimo = -100;
constexpr double kReajusteMaximo = 1000;

}  // namespace

bool TdmServerEnderecos::UpdateAtulizarPedagioCidades(const nlohmann::json& ACidades, double APercentualReajuste) {
  const std::vector<int> chaves = core::ChavesDoCorpo(ACidades, "A lista de cidades");
  // A toll never goes below zero; a readjustment beyond ten times the toll
  // is a typing error, not a price.
  core::ExigirFaixa(APercentualReajuste, kReajusteMinimo, kReajusteMaximo, "O percentual de reajuste");
  core::RequestContext& ctx = Contexto();
  core::db::TransactionScope transacao(ctx.Conexao());
  // Taken once, so every history row of the call carries the same moment.
  const std::string momento = core::Regional().FormatDateTime(ctx.Agora());
  bool alterou = false;
  for (const int chave : chaves) {
    const auto cidade = core::AbrirTabela<people::TBD_Cidades>(ctx, chave);
    // A key that matches no city opens as a new row; it is skipped, since saving it would create a
    // city.
    if (cidade->Inserindo() || cidade->ValorPedagio() == 0) continue;
    // A toll of 9.90 readjusted by 7 gives 9.90 * 1.07 = 10.593, stored as 10.59.
    const double novo = core::Currency(cidade->ValorPedagio() * (APercentualReajuste / 100 + 1)).Round(2).ToDouble();
    cidade->SetValorPedagio(novo);
    bool ok = cidade->Gravar();
    if (ok) {
      const auto atualizacao = core::AbrirTabela<TBD_AtualizacoesPedagio>(ctx, 0);
      atualizacao->SetDataHoraAtualizacao(momento);
      atualizacao->SetPercentualReajuste(APercentualReajuste);
      atualizacao->SetCidade(chave);
      ok = atualizacao->Gravar();
    }
    // Leaves before the commit, so a failed city or history row also gives up the cities already
    // handled.
    if (!ok) throw core::TExcecoesWebService("Ocorreu um erro ao atualizar a cidade %d.", chave);
    alterou = true;
  }
  transacao.Commit();
  // The fare searches keep the cities' tolls cached.
  if (alterou) core::NotificarAlteracao(people::TBD_Cidades::kTabela);
  return true;
}

void TdmServerEnderecos::Registrar(rest::Registros& registros) {
  using M = TdmServerEnderecos;
  registros.modulos.Registrar<M>().Metodo<&M::UpdateAtulizarPedagioCidades>("UpdateAtulizarPedagioCidades");
}

}  // namespace kvt::fleet

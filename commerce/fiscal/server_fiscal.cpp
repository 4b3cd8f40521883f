/*
 * Writes fiscal links as new rows through InserirRegistro and registers the two methods that do it
 * with the REST modules. A refused save comes back as key 0, which the company link reports as
 * false and the product links turn into an exception.
 */
#include "commerce/fiscal/server_fiscal.h"

#include <cstdint>
#include <limits>

#include "commerce/fiscal/tabelas_fiscais.h"
#include "commerce/gravacao_comercio.h"
#include "core/db/transaction_scope.h"
#include "core/errors/excecoes_web_service.h"
#include "rest/registro_modulos.h"
#include "rest/registros.h"

namespace kvt::commerce {

bool TdmServerFiscal::UpdateVincularCNAEEmpresa(int aChaveEmpresa, int aChaveCNAE) {
  return InserirRegistro<TBD_VinculoEmpresaCNAES>(
             Contexto(), {{"NCHEMPRESA", core::Value(aChaveEmpresa)}, {"NCHCNAE", core::Value(aChaveCNAE)}}) != 0;
}

bool TdmServerFiscal::UpdateVincularOperacaoFiscalProduto(int aChaveProduto,
                                                          const nlohmann::ordered_json& aOperacoesFiscais) {
  if (!aOperacoesFiscais.is_array()) {
    throw core::TExcecoesWebService("As operações fiscais devem ser informadas em uma lista de números inteiros.");
  }
  core::RequestContext& ctx = Contexto();
  // One transaction spans the whole list, since Commit is reached only after the last element: an
  // exception at the third link leaves the first two uncommitted. An empty list writes nothing and
  // still returns true.
  core::db::TransactionScope transacao(ctx.Conexao());
  for (std::size_t i = 0; i < aOperacoesFiscais.size(); ++i) {
    const nlohmann::ordered_json& elemento = aOperacoesFiscais[i];
    // The type is tested before the value is read, and the range in 64 bits before the cast to int
    // below: 2147483648 is refused here instead of wrapping to a negative key.
    if (!elemento.is_number_integer() || elemento.get<std::int64_t>() < 1 ||
        elemento.get<std::int64_t>() > std::numeric_limits<std::int32_t>::max()) {
      throw core::TExcecoesWebService(
          "O elemento %d da lista de operações fiscais não é a chave de uma operação fiscal: %s.",
          static_cast<int>(i + 1), elemento.dump());
    }
    const int operacao = static_cast<int>(elemento.get<std::int64_t>());
    // Throwing, rather than returning false, is what leaves the loop before the commit.
    if (InserirRegistro<TBD_VinculoProdutosOperacoesFiscais>(
            ctx, {{"NCHPRODUTO", core::Value(aChaveProduto)}, {"NCHOPERACAO_FISCAL", core::Value(operacao)}}) == 0) {
      throw core::TExcecoesWebService("Ocorreu um erro ao vincular a operação fiscal %d ao produto %d.", operacao,
                                      aChaveProduto);
    }
  }
  transacao.Commit();
  return true;
}

void TdmServerFiscal::Registrar(rest::Registros& registros) {
  using M = TdmServerFiscal;
  registros.modulos.Registrar<M>()
      .Metodo<&M::UpdateVincularCNAEEmpresa>("UpdateVincularCNAEEmpresa")
      .Metodo<&M::UpdateVincularOperacaoFiscalProduto>("UpdateVincularOperacaoFiscalProduto");
}

}  // namespace kvt::commerce

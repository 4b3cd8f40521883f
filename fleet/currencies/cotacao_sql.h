#pragma once
// The one rule every travel list, statement and report converts money by:
// an amount in a document's currency times the quote of that currency in
// the company's default currency (TCONFIGFINANCEIRO.NCHMOEDA_PADRAO) valid
// at the document's reference date, or times 1 when there is no such quote.
// An account that stores its own quote (NVALOR_COTACAO, 0 meaning none)
// uses it first. The texts below are the only place these joins are
// written.

#include <string>
#include <string_view>

namespace kvt::fleet {

// The default currency of the company whose TCONFIGFINANCEIRO row is
// aliased `cf` (joined by company, so absent when it has none): a company
// without the row has currency 1, the default every company's row gets; a
// row whose currency is blank has none.
std::string MoedaPadraoDaEmpresa(std::string_view cf);

// The quote row `alias` (of TCOTACOES_MOEDAS) of `moeda` in the default
// currency of `empresa` valid at `data`, as PRC_COTACAO_MOEDA finds it: the
// latest at or before that moment. Joined so that it always yields one row:
// its NVALOR is NULL when no quote holds at that moment. Each argument is an SQL
// expression of the statement's earlier tables.
std::string JuntarCotacao(std::string_view alias, std::string_view moeda, std::string_view empresa,
                          std::string_view data);
// The same between two given currencies (the quote of `moeda` priced in
// `moedaCotacao`).
std::string JuntarCotacaoEntre(std::string_view alias, std::string_view moeda, std::string_view moedaCotacao,
                               std::string_view data);
// "COALESCE(<alias>.NVALOR, 1)": the factor of a joined quote.
std::string FatorCotacao(std::string_view alias);
// The account's own quote unless 0 or NULL, else the joined quote, else 1.
std::string CotacaoDaConta(std::string_view conta, std::string_view alias);

}  // namespace kvt::fleet

#pragma once
// The stock of a product in a sub-stock as one read that does not grow with
// the exits made: every exit is tied to the entry it took from, and what
// the exits took from each entry is kept beside the journal (a trigger
// keeps TBAIXAS_ENTRADAS_ESTOQUE), so the balance is the rows tied to no
// entry (entries, inventory counts, returns) plus what the exits took from
// each of them, found by the index on product, sub-stock and entry.

#include <string>
#include <string_view>

namespace kvt::commerce {

// "SELECT SUM(...) FROM ... WHERE ..." for the product and sub-stock named
// by the two SQL expressions (parameters or outer columns); NULL where the
// sub-stock never held the product.
std::string SqlSaldoProdutoSubestoque(std::string_view produto, std::string_view subestoque);

}  // namespace kvt::commerce

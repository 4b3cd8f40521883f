/*
 * Builds the text of the balance query for one product in one sub-stock, ready to be nested in a
 * larger statement.
 */
#include "commerce/stock/saldo_estoque.h"

namespace kvt::commerce {

std::string SqlSaldoProdutoSubestoque(std::string_view produto, std::string_view subestoque) {
  // Exits count through B, whose quantities are negative: an entry of 10 with -4 taken adds 6.
  // COALESCE keeps entries no exit has touched, which would otherwise add NULL.
  return "SELECT SUM(ME.NQUANTIDADE + COALESCE(B.NQUANTIDADE, 0))\r\n"
         "  FROM TMOVIMENTACOES_ESTOQUES ME\r\n"
         "  LEFT JOIN TBAIXAS_ENTRADAS_ESTOQUE B ON B.NCHMOVIMENTACAO_ENTRADA = ME.CHAVE\r\n"
         " WHERE ME.NCHPRODUTO = " +
         std::string(produto) + " AND ME.NCHSUBESTOQUE = " + std::string(subestoque) +
         " AND ME.NCHMOVIMENTACAO_ENTRADA IS NULL";
}

}  // namespace kvt::commerce

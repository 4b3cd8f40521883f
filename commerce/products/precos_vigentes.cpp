/*
 * Builds the derived table of prices in force and sets the one parameter it depends on, so the
 * query must run with the same `parametros`.
 */
#include "commerce/products/precos_vigentes.h"

namespace kvt::commerce {

std::string PrecosVigentes(core::Parametros& parametros, const core::DateTime& agora) {
  parametros.ParamByName("AGORA").SetDateTime(agora);
  // The start is inclusive and the end exclusive: a table ending at 18:00 is already out at 18:00.
  // A controlled end left NULL fails the comparison, so only the default-table condition can keep
  // that row.
  return "(SELECT V.CHAVE, V.NCHTABELA_PRECO, V.TDESCRICAO, V.NCHPRODUTO, V.BASE_CALCULO, V.NVALOR_COMPRA,\r\n"
         "        V.NVALOR_CUSTO, V.NTIPO_LUCRO, V.NTIPO_LUCRO_MANUAL, V.NTIPO_DESCONTO, V.NLUCRO, V.NLUCRO_MANUAL,\r\n"
         "        V.NTIPO_DESCONTO_MANUAL, V.NDESCONTO, V.NDESCONTO_MANUAL, V.VALOR_VENDA, V.VALOR_DESCONTO,\r\n"
         "        V.PERC_DECONTO, V.PERC_LUCRO, V.VALOR_TOTAL, V.PERC_LUCRO_REAL\r\n"
         "   FROM VTABELA_PRECO_PRODUTO_TODAS V\r\n"
         "  WHERE (V.DDATA_HORA_INICIO_VIGENCIA <= :AGORA\r\n"
         "         AND (COALESCE(V.LCONTROLAR_FIM_VIGENCIA, 0) = 0 OR V.DDATA_HORA_FIM_VIGENCIA > :AGORA))\r\n"
         "     OR V.LTABELA_PADRAO = 1)";
}

}  // namespace kvt::commerce

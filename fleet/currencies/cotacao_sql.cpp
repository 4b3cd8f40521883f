#include "fleet/currencies/cotacao_sql.h"

namespace kvt::fleet {

std::string JuntarCotacao(std::string_view alias, std::string_view moeda, std::string_view empresa,
                          std::string_view data) {
  const std::string a(alias);
  const std::string cf = a + "_CF";
  return "LEFT JOIN TCONFIGFINANCEIRO " + cf + " ON " + cf + ".NCHEMPRESA = " + std::string(empresa) + "\r\n" +
         JuntarCotacaoEntre(alias, moeda, cf + ".NCHMOEDA_PADRAO", data);
}

std::string JuntarCotacaoEntre(std::string_view alias, std::string_view moeda, std::string_view moedaCotacao,
                               std::string_view data) {
  return "LEFT JOIN PRC_COTACAO_MOEDA(" + std::string(moeda) + ", " + std::string(moedaCotacao) + ", " +
         std::string(data) + ") " + std::string(alias) + " ON 1 = 1\r\n";
}

std::string FatorCotacao(std::string_view alias) { return "COALESCE(" + std::string(alias) + ".NVALOR, 1)"; }

std::string CotacaoDaConta(std::string_view conta, std::string_view alias) {
  const std::string c(conta);
  return "COALESCE(DECODE(" + c + ".NVALOR_COTACAO, 0, NULL, " + c + ".NVALOR_COTACAO), " + std::string(alias) +
         ".NVALOR, 1)";
}

}  // namespace kvt::fleet

#include "fleet/currencies/cotacao_sql.h"

namespace kvt::fleet {

std::string MoedaPadraoDaEmpresa(std::string_view cf) {
  const std::string c(cf);
  return "COALESCE(" + c + ".NCHMOEDA_PADRAO, IIF(" + c + ".CHAVE IS NULL, 1, NULL))";
}

std::string JuntarCotacao(std::string_view alias, std::string_view moeda, std::string_view empresa,
                          std::string_view data) {
  const std::string a(alias);
  const std::string cf = a + "_CF";
  return "LEFT JOIN TCONFIGFINANCEIRO " + cf + " ON " + cf + ".NCHEMPRESA = " + std::string(empresa) + "\r\n" +
         JuntarCotacaoEntre(alias, moeda, MoedaPadraoDaEmpresa(cf), data);
}

// The quote row itself, found by the key of the latest quote of the pair at
// or before the moment: an index lookup per row instead of a procedure call
// per row, which made reports over many accounts slow. PRC_COTACAO_MOEDA
// keeps the same rule for single lookups.
std::string JuntarCotacaoEntre(std::string_view alias, std::string_view moeda, std::string_view moedaCotacao,
                               std::string_view data) {
  const std::string a(alias);
  const std::string q = a + "_Q";
  return "LEFT JOIN TCOTACOES_MOEDAS " + a + " ON " + a + ".CHAVE = (SELECT FIRST 1 " + q +
         ".CHAVE FROM TCOTACOES_MOEDAS " + q + " WHERE " + q + ".NCHMOEDA_BASE = " + std::string(moeda) + " AND " + q +
         ".NCHMOEDA_COTACAO = " + std::string(moedaCotacao) + " AND " + q +
         ".DDATA_HORA_COTACAO <= " + std::string(data) + " ORDER BY " + q + ".DDATA_HORA_COTACAO DESC)\r\n";
}

std::string FatorCotacao(std::string_view alias) { return "COALESCE(" + std::string(alias) + ".NVALOR, 1)"; }

std::string CotacaoDaConta(std::string_view conta, std::string_view alias) {
  const std::string c(conta);
  return "COALESCE(DECODE(" + c + ".NVALOR_COTACAO, 0, NULL, " + c + ".NVALOR_COTACAO), " + std::string(alias) +
         ".NVALOR, 1)";
}

}  // namespace kvt::fleet

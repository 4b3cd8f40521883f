/*
 * Drives the fleet module over REST and writes the payment data a trip needs straight into the
 * database by SQL. Frota sends the call, and Resultado reduces its reply to one string, so a test
 * can compare success and failure in the same way. CondicaoViagem inserts its rows parent first,
 * from bank to link, and reads back the highest key for later rows to use. Texto and Real query
 * the fixture's connection and read the first column of the first row.
 */
#include "fleet/tests/lancamentos_frota_teste.h"

#include <gtest/gtest.h>

namespace kvt::fleet::testes {

kvt::teste::RespostaRest LancamentosFrotaTeste::Frota(const std::string& metodo,
                                                      const std::vector<std::string>& argumentos,
                                                      const std::string& corpo) {
  return rest().Chamar("TdmServerFrota", metodo, argumentos, corpo);
}

std::string LancamentosFrotaTeste::Resultado(const std::string& metodo, const std::vector<std::string>& argumentos,
                                             const std::string& corpo) {
  const kvt::teste::RespostaRest r = Frota(metodo, argumentos, corpo);
  return r.status == 200 ? r.corpo : r.Erro();
}

int LancamentosFrotaTeste::CondicaoViagem(int viagem, double valor, const std::vector<std::string>& vencimentos) {
  // The bank count makes the code differ between calls: the first bank in an empty table gets 900,
  // the next call 901.
  const int banco = static_cast<int>(Inteiro("SELECT COUNT(*) FROM TBANCOS"));
  Executar("INSERT INTO TBANCOS (TCODIGOBANCO, TDESCRICAO) VALUES ('" + N(900 + banco) + "', 'Banco')");
  Executar(
      "INSERT INTO TCONTABANCARIA (TDESCRICAO, TAGENCIA, TCC, LATIVA, NBANCO) VALUES ('Conta', '1', '2', 'T', "
      "(SELECT MAX(CHAVE) FROM TBANCOS))");
  Executar(
      "INSERT INTO TTIPOSPAGAMENTO (TDESCRICAO, NTIPO, NMODALIDADE, NCONTABANCARIA, LATIVO) VALUES "
      "('Dinheiro', 1, 0, (SELECT MAX(CHAVE) FROM TCONTABANCARIA), 1)");
  // MAX(CHAVE) finds the row just inserted, which holds while keys grow and nothing else inserts
  // in between.
  const int tipo = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TTIPOSPAGAMENTO"));
  // `valor` is the amount of one instalment, so 50 with two due dates gives a total of 100. An
  // empty list leaves a condition of 0 with no instalments.
  const std::string total = std::to_string(valor * static_cast<double>(vencimentos.size()));
  Executar("INSERT INTO TCONDICAO_PAGAMENTO_DOCUMENTO (NVALOR, NVALORTOTAL, NQTD_PARCELAS) VALUES (" + total + ", " +
           total + ", " + N(static_cast<int>(vencimentos.size())) + ")");
  const int condicao = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TCONDICAO_PAGAMENTO_DOCUMENTO"));
  int numero = 0;
  for (const std::string& vencimento : vencimentos) {
    Executar(
        "INSERT INTO TPARCELAS_COND_PAGAMENTO_DOC (NCHCOND_PAGAMENTO_DOC, NPARCELA, NVALOR, NJUROS, NACRESCIMOS, "
        "NDESCONTO, NVALORTOTAL, DDATA_VENCIMENTO, NCHTIPO_PAGAMENTO) VALUES (" +
        N(condicao) + ", " + N(++numero) + ", " + std::to_string(valor) + ", 0, 0, 0, " + std::to_string(valor) +
        ", '" + vencimento + "', " + N(tipo) + ")");
  }
  Executar("INSERT INTO TVINCULO_DOC_COND_PAG_DOC (NCHCOND_PAGAMENTO_DOC, NORIGEM_DOCUMENTO, NDOCUMENTO) VALUES (" +
           N(condicao) + ", 16, " + N(viagem) + ")");
  return condicao;
}

std::string LancamentosFrotaTeste::Texto(const std::string& sql) {
  core::db::RowSet linha = ctx().Conexao().Query(sql);
  return linha.IsEmpty() || linha.IsNull(0) ? std::string() : linha.AsText(0);
}

double LancamentosFrotaTeste::Real(const std::string& sql) {
  core::db::RowSet linha = ctx().Conexao().Query(sql);
  // No row reads as -1, so a sum or balance of 0 is not mistaken for a missing row.
  return linha.IsEmpty() ? -1 : linha.AsReal(0);
}

}  // namespace kvt::fleet::testes

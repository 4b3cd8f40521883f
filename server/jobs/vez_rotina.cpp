/*
 * Shares daily routines among servers through one row per routine and day in TROTINAS_AGENDADAS. A
 * row with DCONCLUSAO is done for that day; without it, a DEXPIRACAO still ahead means held, and a
 * null or past one means free to take. Deadlines are set and compared with the database's clock,
 * so the servers' own clocks need not agree on them.
 */
#include "server/jobs/vez_rotina.h"

#include <unistd.h>

#include "core/db/database_error.h"
#include "core/db/transaction_scope.h"
#include "core/params/parametros.h"

namespace kvt::server::jobs {
namespace {

// Drops the time of day so that every call of one day finds the same row, and cuts the holder to
// 120 characters alike for taking and giving back, so that the names still match.
core::Parametros Chave(const std::string& rotina, core::DateTime dia, const std::string& detentor) {
  core::Parametros p;
  p.ParamByName("ROTINA").SetText(rotina);
  p.ParamByName("DIA").SetDate(dia.DatePart());
  p.ParamByName("DETENTOR").SetText(detentor.substr(0, 120));
  return p;
}

Vez TomarNaTransacao(core::db::Connection& conexao, core::Parametros& p) {
  const core::db::RowSet linha = conexao.Query(
      "SELECT DCONCLUSAO FROM TROTINAS_AGENDADAS WHERE TROTINA = :ROTINA AND DDIA = :DIA", &p);
  if (linha.IsEmpty()) {
    conexao.Execute(
        "INSERT INTO TROTINAS_AGENDADAS (TROTINA, DDIA, TDETENTOR, DEXPIRACAO) "
        "VALUES (:ROTINA, :DIA, :DETENTOR, DATEADD(CAST(:PRAZO AS INTEGER) SECOND TO CURRENT_TIMESTAMP))",
        &p);
    return Vez::Tomada;
  }
  if (!linha.IsNull(0, 0)) return Vez::Concluida;
  // The WHERE tests the row again as it is updated, so the count decides: 1 is taken, 0 is held
  // elsewhere. Taken at 10:00 for 3600 s, it refuses other holders until 11:00, while the same
  // holder may renew it.
  const std::uint64_t tomadas = conexao.Execute(
      "UPDATE TROTINAS_AGENDADAS SET TDETENTOR = :DETENTOR, "
      "DEXPIRACAO = DATEADD(CAST(:PRAZO AS INTEGER) SECOND TO CURRENT_TIMESTAMP) "
      "WHERE TROTINA = :ROTINA AND DDIA = :DIA AND DCONCLUSAO IS NULL "
      "AND (DEXPIRACAO IS NULL OR DEXPIRACAO <= CURRENT_TIMESTAMP OR TDETENTOR = :DETENTOR)",
      &p);
  return tomadas == 1 ? Vez::Tomada : Vez::ComOutro;
}

}  // namespace

std::string DetentorDesteProcesso() {
  char nome[256] = {};
  // One byte less than the buffer is offered, so the last stays zero and a cut name still ends. On
  // failure the holder is just ":" and the process number.
  if (gethostname(nome, sizeof nome - 1) != 0) nome[0] = '\0';
  return std::string(nome) + ":" + std::to_string(getpid());
}

Vez TomarVez(core::db::Connection& conexao, const std::string& rotina, core::DateTime dia, const std::string& detentor,
             int prazoSegundos) {
  core::Parametros p = Chave(rotina, dia, detentor);
  p.ParamByName("PRAZO").SetInteger(prazoSegundos);
  try {
    core::db::TransactionScope transacao(conexao);
    const Vez vez = TomarNaTransacao(conexao, p);
    transacao.Commit();
    return vez;
  } catch (const core::db::DatabaseError& e) {
    // Another server took the turn at the same moment.
    if (e.ViolacaoChaveUnica() || e.ConflitoBloqueio()) return Vez::ComOutro;
    throw;
  }
}

// Matching on the holder keeps a late return from touching a turn that expired and went to another
// server: it then updates no row.
void DevolverVez(core::db::Connection& conexao, const std::string& rotina, core::DateTime dia,
                 const std::string& detentor, bool concluida) {
  core::Parametros p = Chave(rotina, dia, detentor);
  core::db::TransactionScope transacao(conexao);
  conexao.Execute(concluida ? "UPDATE TROTINAS_AGENDADAS SET DCONCLUSAO = CURRENT_TIMESTAMP, DEXPIRACAO = NULL "
                              "WHERE TROTINA = :ROTINA AND DDIA = :DIA AND TDETENTOR = :DETENTOR"
                            : "UPDATE TROTINAS_AGENDADAS SET DEXPIRACAO = NULL "
                              "WHERE TROTINA = :ROTINA AND DDIA = :DIA AND TDETENTOR = :DETENTOR",
                  &p);
  transacao.Commit();
}

}  // namespace kvt::server::jobs

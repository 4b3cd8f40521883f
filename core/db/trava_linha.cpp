#include "core/db/trava_linha.h"

#include <algorithm>
#include <string>
#include <utility>

#include "core/db/database_error.h"
#include "core/db/leitura_decisiva.h"
#include "core/errors/excecao_conflito.h"
#include "core/log/server_log.h"

namespace kvt::core::db {
namespace {

// Read committed: a row another transaction changed and committed while
// this one waited comes back skipped, and the next read sees its version and
// locks it. A few tries cover a row that several requests take in turn.
constexpr int kTentativas = 5;

// The engine may answer a locked read with no row when the row it waited
// for was changed by the transaction it waited on: the row is there, the
// read just skipped it. A decisive read tells that apart from a key that
// names no row.
bool LinhaExiste(Connection& conexao, std::string_view tabela, const Parametros& p) {
  std::string sql = "SELECT 1 FROM ";
  sql.append(tabela).append(" WHERE CHAVE = :CHAVE");
  return ExisteDecisivo(conexao, sql, &p);
}

bool Escrevendo(Connection& conexao) {
  return conexao.InTransaction() && conexao.transactionMode() == TransactionMode::ReadWrite;
}

}  // namespace

RowSet TravarLinha(Connection& conexao, std::string_view tabela, std::string_view colunas, std::int64_t chave) {
  if (!conexao.InTransaction()) {
    throw DatabaseError("A row can only be locked inside a transaction.");
  }
  std::string sql = "SELECT ";
  sql.append(colunas).append(" FROM ").append(tabela).append(" WHERE CHAVE = :CHAVE WITH LOCK");
  Parametros p;
  p.ParamByName("CHAVE").SetInteger(chave);
  for (int tentativa = 1;; ++tentativa) {
    RowSet linha;
    try {
      linha = conexao.Query(sql, &p);
    } catch (const DatabaseError& e) {
      // A deadlock or a lock held past the time-out is not tried again here:
      // this transaction may hold other rows, and waiting again with them
      // is what made the deadlock. The whole call is undone and may run
      // again from the start.
      if (!e.ConflitoBloqueio()) throw;
      AddLog("Registro %d de %s em uso por outra transação: %s", chave, tabela, e.what());
      throw TExcecaoConflito("%s", kMensagemRegistroEmAlteracao);
    }
    if (!linha.IsEmpty()) {
      conexao.AnotarLinhaTravada(tabela, chave);
      return linha;
    }
    if (!LinhaExiste(conexao, tabela, p)) return linha;
    if (tentativa >= kTentativas) {
      AddLog("Registro %d de %s lido sem trava depois de %d tentativas.", chave, tabela, tentativa);
      throw TExcecaoConflito("%s", kMensagemRegistroEmAlteracao);
    }
  }
}

void GarantirLinhaTravada(Connection& conexao, std::string_view tabela, std::int64_t chave) {
  if (!conexao.LinhaTravada(tabela, chave)) TravarLinha(conexao, tabela, "CHAVE", chave);
}

RowSet TravarLinhaSeEscrevendo(Connection& conexao, std::string_view tabela, std::string_view colunas,
                               std::int64_t chave) {
  if (Escrevendo(conexao)) {
    return TravarLinha(conexao, tabela, colunas, chave);
  }
  std::string sql = "SELECT ";
  sql.append(colunas).append(" FROM ").append(tabela).append(" WHERE CHAVE = :CHAVE");
  Parametros p;
  p.ParamByName("CHAVE").SetInteger(chave);
  return ConsultaDecisiva(conexao, sql, &p);
}

void TravarLinhasEmOrdem(Connection& conexao, std::vector<LinhaTravar> linhas) {
  const auto chave = [](const LinhaTravar& l) { return std::pair<const std::string&, std::int64_t>(l.tabela, l.chave); };
  std::ranges::sort(linhas, {}, chave);
  const auto repetidas = std::ranges::unique(linhas, {}, chave);
  linhas.erase(repetidas.begin(), repetidas.end());
  for (const LinhaTravar& l : linhas) {
    if (l.chave != 0) TravarLinha(conexao, l.tabela, "CHAVE", l.chave);
  }
}

std::int64_t TravarDocumentosDaLinha(Connection& conexao, std::string_view tabela,
                                     const std::function<std::int64_t()>& documentoDaLinha, std::int64_t destino) {
  const std::int64_t atual = documentoDaLinha();
  if (destino == 0 || destino == atual || !Escrevendo(conexao)) return atual;
  TravarLinhasEmOrdem(conexao, {{std::string(tabela), atual}, {std::string(tabela), destino}});
  if (documentoDaLinha() != atual) {
    AddLog("Linha de um documento de %s movida por outra transação enquanto %d era travado.", tabela, atual);
    throw TExcecaoConflito("%s", kMensagemRegistroEmAlteracao);
  }
  return atual;
}

}  // namespace kvt::core::db

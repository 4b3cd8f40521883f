/*
 * Brings the database's secret columns and the key file into agreement at the start, and replaces
 * the key on demand. PrepararSegredosSelados loads or creates the key, tests it against values
 * already sealed, installs it for the process and then seals what is still in clear.
 * TrocarChaveSegredos erases the stored secrets before it writes a new key. Both work on the
 * registry's sealed columns that the catalogue finds in the database, and both open their own
 * transaction for the writes.
 */
#include "core/security/selagem_banco.h"

#include <stdexcept>
#include <vector>

#include "core/db/catalogue.h"
#include "core/db/connection.h"
#include "core/db/leitura_decisiva.h"
#include "core/db/transaction_scope.h"
#include "core/log/server_log.h"
#include "core/params/parametros.h"
#include "core/security/segredos_selados.h"
#include "core/tables/registro_tabelas.h"
#include "core/text/format.h"

namespace kvt::core {
namespace {

// The sealed columns the database has, as it spells them (names from the
// registry and the catalogue, never from outside).
std::vector<RegistroTabelas::ColunaSelada> ColunasNoBanco(const db::Catalogue& catalogo) {
  std::vector<RegistroTabelas::ColunaSelada> existentes;
  for (RegistroTabelas::ColunaSelada c : Tabelas().ColunasSeladas()) {
    const db::TableInfo* tabela = catalogo.FindTable(c.tabela);
    const db::ColumnInfo* coluna = tabela ? tabela->FindColumn(c.coluna) : nullptr;
    // A registered column the database does not have is skipped, because a statement naming it
    // would fail.
    if (!coluna) continue;
    c.tabela = tabela->name;
    c.coluna = coluna->name;
    existentes.push_back(std::move(c));
  }
  return existentes;
}

// Tells sealed rows by the prefix alone. For a NULL column the condition is neither true nor
// false, so NULL rows match neither it nor its negation.
std::string CondicaoSelado(const RegistroTabelas::ColunaSelada& c) {
  return Format("%s STARTING WITH '%s'", c.coluna, kPrefixoSelado);
}

bool HaValorSelado(db::Connection& conexao, const std::vector<RegistroTabelas::ColunaSelada>& colunas) {
  for (const auto& c : colunas) {
    if (db::ExisteDecisivo(conexao, Format("SELECT COUNT(*) FROM %s WHERE %s", c.tabela, CondicaoSelado(c)))) {
      return true;
    }
  }
  return false;
}

// A key file that is not the one the values were sealed with (another
// server's, an old backup's) must stop the start as a missing one does.
bool AbreValoresSelados(db::Connection& conexao, const std::vector<RegistroTabelas::ColunaSelada>& colunas,
                        const ChaveSegredos& chave) {
  // Tries one sealed value per column, the one with the lowest CHAVE, rather than opening every
  // row. An empty answer means the column has nothing sealed, and with no sealed value anywhere
  // any key is accepted.
  for (const auto& c : colunas) {
    const std::string sql =
        Format("SELECT FIRST 1 %s FROM %s WHERE %s ORDER BY CHAVE", c.coluna, c.tabela, CondicaoSelado(c));
    const std::string selado = db::LerDecisivo(conexao, [&] { return conexao.ScalarText(sql); });
    if (selado.empty()) continue;
    try {
      (void)AbrirSegredo(selado, chave);
    } catch (const std::exception&) {
      return false;
    }
  }
  return true;
}

// Seals the column's non-empty clear values with the process's key, which must already be
// installed, and answers how many. Sealed rows are left out, so running it again does not seal a
// value twice.
std::int64_t SelarValoresClaros(db::Connection& conexao, const RegistroTabelas::ColunaSelada& c) {
  const db::RowSet claros = conexao.Query(Format("SELECT CHAVE, %s FROM %s WHERE %s <> '' AND NOT %s", c.coluna,
                                                 c.tabela, c.coluna, CondicaoSelado(c)));
  for (std::size_t r = 0; r < claros.RecordCount(); ++r) {
    Parametros p;
    p.ParamByName("SELADO").SetText(SelarSegredo(claros.AsText(r, 1)));
    p.ParamByName("CHAVE").SetInteger(claros.AsInteger(r, 0));
    conexao.Execute(Format("UPDATE %s SET %s = :SELADO WHERE CHAVE = :CHAVE", c.tabela, c.coluna), &p);
  }
  return static_cast<std::int64_t>(claros.RecordCount());
}

}  // namespace

// Answers nothing when the secrets are ready for use, else the message explaining why they are
// not. Key file and key check failures come back as that message; an exception raised while
// sealing the clear values reaches the caller instead.
std::optional<std::string> PrepararSegredosSelados(db::Connection& conexao, const db::Catalogue& catalogo,
                                                   const std::string& arquivoChave) {
  const std::vector<RegistroTabelas::ColunaSelada> colunas = ColunasNoBanco(catalogo);
  std::optional<ChaveSegredos> chave;
  try {
    chave = LerArquivoChaveSegredos(arquivoChave);
    if (!chave) {
      // Checked before a key is created: a new random key could not open the values already
      // sealed, and its file would hide that the right one is absent.
      if (HaValorSelado(conexao, colunas)) {
        return Format(
            "O arquivo de chave de segredos %s (configuração ArquivoChaveSegredos) não existe, mas o banco de dados "
            "guarda segredos selados com uma chave. Restaure o arquivo da chave ou crie uma nova com "
            "--nova-chave-segredos (os segredos selados serão apagados).",
            arquivoChave);
      }
      chave = CriarArquivoChaveSegredos(arquivoChave);
      AddLog("Arquivo de chave de segredos criado: %s", arquivoChave);
    } else if (!AbreValoresSelados(conexao, colunas, *chave)) {
      return Format(
          "O arquivo de chave de segredos %s (configuração ArquivoChaveSegredos) não abre os segredos selados do "
          "banco de dados: restaure o arquivo da chave com que foram selados.",
          arquivoChave);
    }
  } catch (const std::exception& e) {
    return Format("%s (configuração ArquivoChaveSegredos)", e.what());
  }
  // Must come before the sealing below, since SelarValoresClaros uses the overload that takes the
  // process's key and throws without one.
  DefinirChaveSegredos(chave);
  // One transaction covers every column, so the sealed values are committed together.
  db::TransactionScope transacao(conexao);
  std::int64_t selados = 0;
  for (const auto& c : colunas) selados += SelarValoresClaros(conexao, c);
  transacao.Commit();
  if (selados > 0) AddLog("Segredos guardados em claro que foram selados: %d.", selados);
  return std::nullopt;
}

// Does not seal the old secrets again under the new key: it sets every one to NULL, including
// those still in clear, so they must be entered again afterwards.
void TrocarChaveSegredos(db::Connection& conexao, const db::Catalogue& catalogo, const std::string& arquivoChave) {
  const std::vector<RegistroTabelas::ColunaSelada> colunas = ColunasNoBanco(catalogo);
  db::TransactionScope transacao(conexao);
  // Kept until the commit and the new key file have both succeeded, so the log does not report an
  // erasure that was not completed.
  std::vector<std::string> linhas;
  for (const auto& c : colunas) {
    const std::uint64_t apagados =
        conexao.Execute(Format("UPDATE %s SET %s = NULL WHERE %s IS NOT NULL", c.tabela, c.coluna, c.coluna));
    linhas.push_back(Format("Segredos apagados em %s.%s: %d.", c.tabela, c.coluna, apagados));
  }
  // The old secrets go first: a failure then leaves the old key beside
  // values it still opens, never sealed values without their key.
  transacao.Commit();
  // The file is written first and its key installed only if that succeeds; on failure the
  // exception leaves the process's key as it was.
  DefinirChaveSegredos(CriarArquivoChaveSegredos(arquivoChave, true));
  for (const std::string& linha : linhas) AddLog("%s", linha);
}

}  // namespace kvt::core

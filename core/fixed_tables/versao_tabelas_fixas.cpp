/*
 * Hashes the registered enumerations and compares the result with the stored signature to decide
 * whether the fixed table must be rewritten. The signature is computed before the transaction
 * opens; the comparison, the new signature and the reload all happen inside it. Both outcomes end
 * in a commit, and the return value tells which one it was.
 */
#include "core/fixed_tables/versao_tabelas_fixas.h"

#include <cstdint>
#include <string_view>

#include "core/db/connection.h"
#include "core/db/leitura_decisiva.h"
#include "core/db/transaction_scope.h"
#include "core/fixed_tables/recarga.h"
#include "core/params/parametros.h"
#include "core/text/format.h"

namespace kvt::core {
namespace {

// FNV-1a over the texts, each closed by a NUL so that "ab"+"c" and
// "a"+"bc" differ: stable across builds and platforms.
class Assinatura {
 public:
  void Somar(std::string_view texto) {
    for (const char c : texto) Byte(static_cast<unsigned char>(c));
    Byte(0);
  }
  // Padded with zeros to 16 digits, so equal hashes always give equal texts to store and compare.
  std::string Hex() const { return Format("%016llx", static_cast<unsigned long long>(valor_)); }

 private:
  void Byte(unsigned char b) {
    // FNV-1a mixes the byte in before multiplying; the product wraps modulo 2^64, which unsigned
    // arithmetic guarantees.
    valor_ ^= b;
    valor_ *= 1099511628211ULL;
  }
  std::uint64_t valor_ = 14695981039346656037ULL;
};

}  // namespace

std::string AssinaturaTabelasFixas(const RegistroTabelasFixas& registro) {
  Assinatura a;
  // The reload order is hashed too, so changing it alone also causes a rewrite.
  for (const std::string_view nome : OrdemRecargaTabelasFixas()) a.Somar(nome);
  for (const PreenchedorTabelaFixa& p : registro.Preenchedores()) {
    a.Somar(p.enumeracao.nome);
    for (const std::string_view id : p.enumeracao.identificadores) a.Somar(id);
    for (const std::string_view d : p.descricoes) a.Somar(d);
  }
  return a.Hex();
}

bool AtualizarTabelasFixasSeMudaram(db::Connection& conexao, const RegistroTabelasFixas& registro) {
  if (registro.Preenchedores().empty()) return false;
  const std::string assinatura = AssinaturaTabelasFixas(registro);
  db::TransactionScope transacao(conexao);
  const db::RowSet gravada = conexao.Query("SELECT TASSINATURA FROM TVERSAO_TABELAS_FIXAS WHERE CHAVE = 1");
  // No row or a NULL signature counts as different; both are ruled out before the text is read.
  const bool igual = !gravada.IsEmpty() && !gravada.IsNull(std::size_t{0}) && gravada.AsText(std::size_t{0}) == assinatura;
  // A matching signature is not enough: if the table has been emptied, it is filled again.
  if (igual && db::ExisteDecisivo(conexao, "SELECT COUNT(*) FROM TTABELAS_FIXAS")) {
    transacao.Commit();
    return false;
  }
  Parametros p;
  p.ParamByName("ASSINATURA").SetText(assinatura);
  // Written first: a second server doing the same waits on this row.
  conexao.Execute(
      "UPDATE OR INSERT INTO TVERSAO_TABELAS_FIXAS (CHAVE, TASSINATURA, DDATA_HORA) "
      "VALUES (1, :ASSINATURA, CURRENT_TIMESTAMP) MATCHING (CHAVE)",
      &p);
  RecarregarTabelasFixas(conexao, registro);
  transacao.Commit();
  return true;
}

}  // namespace kvt::core

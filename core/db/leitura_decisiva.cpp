#include "core/db/leitura_decisiva.h"

#include <charconv>
#include <string_view>
#include <system_error>
#include <utility>

#include "core/db/database_error.h"
#include "core/db/detail/connection_state.h"
#include "core/db/detail/firebird_api.h"
#include "core/errors/excecao_conflito.h"
#include "core/log/server_log.h"

namespace kvt::core::db::detail {
namespace {

// Read-only, read committed without record versions: a row whose latest
// version is another's uncommitted one is waited for (at most
// `lockTimeoutSeconds`; none when `espera` is false) and then read whole.
std::string ParametrosFirmes(bool espera, int lockTimeoutSeconds) {
  return fb::ParameterBlock(Firebird::IXpbBuilder::TPB, [&](fb::Status& status, Firebird::IXpbBuilder& tpb) {
    tpb.insertTag(&status, isc_tpb_read);
    tpb.insertTag(&status, isc_tpb_read_committed);
    tpb.insertTag(&status, isc_tpb_no_rec_version);
    if (!espera || lockTimeoutSeconds == 0) {
      tpb.insertTag(&status, isc_tpb_nowait);
    } else {
      tpb.insertTag(&status, isc_tpb_wait);
      if (lockTimeoutSeconds > 0) tpb.insertInt(&status, isc_tpb_lock_timeout, lockTimeoutSeconds);
    }
  });
}

// The engine's number of a transaction (isc_info_tra_id: the item, a
// two-byte length, the number, least significant byte first).
std::int64_t NumeroDaTransacao(Firebird::ITransaction* transacao) {
  const unsigned char item = isc_info_tra_id;
  unsigned char resposta[32] = {};
  fb::Status status;
  transacao->getInfo(&status, 1, &item, sizeof resposta, resposta);
  if (resposta[0] != isc_info_tra_id) return 0;
  const unsigned tamanho = resposta[1] | (resposta[2] << 8U);
  if (tamanho > 8) return 0;
  std::uint64_t numero = 0;
  for (unsigned i = 0; i < tamanho; ++i) numero |= static_cast<std::uint64_t>(resposta[3 + i]) << (8 * i);
  return static_cast<std::int64_t>(numero);
}

// The transaction holding the row a conflict met. The engine names it
// only as an argument of its status ("concurrent transaction number is
// N"), which reaches this layer as that line of the error's text; 0 when
// the text names none.
std::int64_t TransacaoConcorrente(const DatabaseError& e) {
  static constexpr std::string_view kMarca = "concurrent transaction number is ";
  const std::string_view texto = e.what();
  const std::size_t onde = texto.find(kMarca);
  if (onde == std::string_view::npos) return 0;
  std::int64_t numero = 0;
  const char* inicio = texto.data() + onde + kMarca.size();
  const auto [fim, erro] = std::from_chars(inicio, texto.data() + texto.size(), numero);
  return erro == std::errc() && fim != inicio ? numero : 0;
}

// The connection's statements go to a side transaction for the life of
// this object; the caller's transaction (or none) comes back after it.
class TransacaoFirme {
 public:
  TransacaoFirme(Connection& conexao, bool espera)
      : estado_(ConnectionAccess::Of(conexao)), modo_(ConnectionAccess::Mode(conexao)) {
    const std::string tpb = ParametrosFirmes(espera, conexao.config().lockTimeoutSeconds);
    fb::Status status;
    propria_ = estado_.attachment->startTransaction(&status, static_cast<unsigned>(tpb.size()),
                                                    reinterpret_cast<const unsigned char*>(tpb.data()));
    anterior_ = std::exchange(estado_.transaction, propria_);
    modoAnterior_ = std::exchange(modo_, TransactionMode::ReadOnly);
  }
  ~TransacaoFirme() {
    estado_.transaction = anterior_;
    modo_ = modoAnterior_;
    // Read-only: ending it either way keeps nothing.
    try {
      fb::Status status;
      propria_->commit(&status);  // releases it on success
    } catch (...) {
      try {
        fb::Status status;
        propria_->rollback(&status);
      } catch (...) {
        propria_->release();
      }
    }
  }
  TransacaoFirme(const TransacaoFirme&) = delete;
  TransacaoFirme& operator=(const TransacaoFirme&) = delete;

 private:
  ConnectionState& estado_;
  TransactionMode& modo_;
  Firebird::ITransaction* propria_ = nullptr;
  Firebird::ITransaction* anterior_ = nullptr;
  TransactionMode modoAnterior_ = TransactionMode::ReadWrite;
};

// The caller's open read-write transaction, whose uncommitted rows the side
// read cannot read; none when the caller reads in its own statement's
// transaction or in a read-only one.
Firebird::ITransaction* TransacaoQueEscreve(Connection& conexao) {
  if (!conexao.InTransaction() || conexao.transactionMode() != TransactionMode::ReadWrite) return nullptr;
  return ConnectionAccess::Of(conexao).transaction;
}

// Runs the side read; false when it met a row held by `chamador` (the
// caller's transaction). Raises the engine's conflict for any other holder.
bool LerFirme(Connection& conexao, bool espera, Firebird::ITransaction* chamador, const std::function<void()>& ler) {
  try {
    const TransacaoFirme firme(conexao, espera);
    ler();
    return true;
  } catch (const DatabaseError& e) {
    if (!e.ConflitoBloqueio() || chamador == nullptr) throw;
    const std::int64_t dono = TransacaoConcorrente(e);
    if (dono != 0 && dono == NumeroDaTransacao(chamador)) return false;
    throw;
  }
}

}  // namespace

Confirmacao LerEmTransacaoFirme(Connection& conexao, const std::function<void()>& ler) {
  Firebird::ITransaction* chamador = TransacaoQueEscreve(conexao);
  try {
    // Without waiting first when the caller may hold rows of its own: a
    // wait for the caller itself would last the whole lock time-out.
    if (chamador != nullptr && !LerFirme(conexao, false, chamador, ler)) return Confirmacao::LinhaPropria;
  } catch (const DatabaseError& e) {
    if (!e.ConflitoBloqueio()) throw;
    // Another's row: waited for below.
  }
  try {
    return LerFirme(conexao, true, chamador, ler) ? Confirmacao::Lida : Confirmacao::LinhaPropria;
  } catch (const DatabaseError& e) {
    if (!e.ConflitoBloqueio()) throw;
    AddLog("Leitura confirmada encontrou um registro em uso por outra transação: %s", e.what());
    throw TExcecaoConflito("%s", kMensagemRegistroEmAlteracao);
  }
}

}  // namespace kvt::core::db::detail

namespace kvt::core::db {

RowSet ConsultaDecisiva(Connection& conexao, std::string_view sql, const Parametros* params) {
  return LerDecisivo(conexao, [&] { return conexao.Query(sql, params); });
}

std::int64_t InteiroDecisivo(Connection& conexao, std::string_view sql, const Parametros* params) {
  return LerDecisivo(conexao, [&] { return conexao.ScalarInteger(sql, params); });
}

bool ExisteDecisivo(Connection& conexao, std::string_view sql, const Parametros* params) {
  return InteiroDecisivo(conexao, sql, params) > 0;
}

std::int64_t ContagemFirme(Connection& conexao, std::string_view sql, const Parametros* params) {
  return LerDecisivo(
      conexao, [&] { return conexao.ScalarInteger(sql, params); }, [](std::int64_t) { return false; });
}

}  // namespace kvt::core::db

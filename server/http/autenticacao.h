#pragma once
// Who may call: Basic credentials checked against TUSUARIOS. The password's
// digest (the one clients compute) is verified against the stored Argon2id
// hash; an old plain digest still stored is replaced by its hash at the
// first successful login. Verified logins are remembered for a while, keyed
// by the stored value, the digest and the client's address, so a request
// does not pay the hash each time while a changed key invalidates them by
// itself. The user's row
// (key, stored value, active flag) is read again once it is a second old:
// reading it on every request would cost more than the rest of a small
// request, and a user made inactive or given a new key is refused within
// that second.
//
// Every try with a password passes the failed-login limits first
// (LimitadorLogin), and every hash runs in a small pool of its own
// (PoolVerificacao); the master's and total-control users' hashes run in
// another, so that guesses at unknown names never delay nor refuse them.
// One address has one hash running at a time (and one try waiting for
// it, on its worker; any other is told the server is busy). The row is read, and its
// database place given back, before any hash. An unknown name is checked
// against a fixed hash of the same cost, so that its answer takes as long
// as a wrong password's. A try held back by the limits still passes when
// its address logged in with the same password a moment ago: an attacker
// guessing at a name must not shut out that user's working clients, and
// can learn nothing from it, as a remembered login is only found with the
// right password from that address.
//
// A right password never waits behind guesses: once a user's password was
// checked by the hash, a fast verifier of it (CredenciaisConhecidas)
// answers that user's later log-ins from any address whose own failures
// do not hold it back, before the name's delay and without room in a pool,
// however many guess at the name from elsewhere. A try that the verifier
// shows wrong is counted as a failure of its address at once, before any
// delay or refusal for room: guessing cannot learn the answer from a quick
// success while its failures go uncounted. Before a user's first log-in
// since the start there is no verifier: that try is checked after the
// name's delay (Adiado) and competes for room with the guesses at the
// name, and may be answered 503 with Retry-After while the guesses fill
// the pool (the master's pool is his and the total-control users' alone,
// but guesses at his name reach it); once it passes, every later log-in
// of that user is answered at once.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/security/criptografia.h"
#include "server/http/credenciais_conhecidas.h"
#include "server/http/limitador_login.h"
#include "server/http/pool_verificacao.h"

namespace kvt::core {
class RequestContext;
}

namespace kvt::server::http {

struct CredenciaisBasic {
  std::string usuario;
  std::string senha;
};

// The credentials of an "Authorization: Basic ..." header, or nothing. The
// user name comes without trailing blanks (NomeLogin).
std::optional<CredenciaisBasic> LerCredenciaisBasic(std::string_view autorizacao);
// A login name as the users table compares it: trailing blanks do not count
// there ("Tolvin " finds the row of "Tolvin"), so they are dropped here,
// and the name is one login, one session and one failure count.
std::string NomeLogin(std::string_view nome);
// The key every rule about a user's log-ins counts, bounds or exempts by
// (failures, delays, the master's exemption, remembered rows and
// passwords): the name as the users table compares it
// (core::NomeUsuarioBuscado), so that no spelling of a user's name (another
// case, full-width letters, an invisible character, a blank) is another
// name. Text that is not UTF-8 finds no user and is kept as it came.
std::string ChaveUsuarioLogin(std::string_view nome);
// The "dssession" value of a Pragma header ("dssession=abc,dssessionexpires=..."), or empty.
std::string LerSessaoPragma(std::string_view pragma);

// What a session opened by a login of a user's row holds of it: a new
// password (its stored hash) or a new name gives another, and the session
// opened with the old one is no longer the user's.
std::string CredencialUsuario(std::string_view descricao, std::string_view chaveAcesso);

// The row a login reads. Its flags are read as every door reads a flag
// (core::LerLogico); one that spells no flag is false.
struct UsuarioLogin {
  int chave = 0;
  std::string nome;         // as stored
  std::string chaveAcesso;  // stored: Argon2id hash, or an old plain digest
  bool ativo = false;
  bool controleTotal = false;  // its group has full control
};
std::optional<UsuarioLogin> LerUsuarioLogin(core::RequestContext& ctx, const std::string& nome);

// Limitado: refused without looking at the password (too many failures);
// Ocupado: no room to check it now; Adiado: to be checked after a delay
// (guesses at the name from other addresses).
// CredencialAlterada: a session's user has another password or name now.
enum class ResultadoLogin {
  Valido,
  Desconhecido,
  SenhaInvalida,
  Inativo,
  CredencialAlterada,
  Limitado,
  Ocupado,
  Adiado
};
const char* DescricaoResultadoLogin(ResultadoLogin resultado);

class VerificadorLogin {
 public:
  // How long a verified login (stored value, digest, address) is trusted without hashing again.
  static constexpr std::chrono::minutes kValidadeVerificacao{5};
  static constexpr std::size_t kMaximoVerificacoes = 10000;
  // How long a user's row read from the database is used for later requests.
  static constexpr std::chrono::milliseconds kValidadeLinhaUsuario{1000};
  static constexpr std::size_t kMaximoLinhas = 10000;

  explicit VerificadorLogin(std::string alfabetoSenha, LimitesLogin limites = {});

  struct Resultado {
    ResultadoLogin resultado = ResultadoLogin::Desconhecido;
    int chave = 0;
    std::chrono::seconds tentarApos{0};  // Limitado, Ocupado: when a new try may pass
    std::chrono::milliseconds atraso{0};  // Adiado: when the same try is checked
    // Valido: the row's credential the password was checked against
    // (CredencialUsuario), which a session opened by it belongs to,
    // and whether the user administers the server.
    std::string credencial;
    bool controleTotal = false;
  };
  // Checks a login with a password, on the request's connection; `ip` is
  // the client's address, counted by the failed-login limits. `jaEsperou`:
  // the try comes back after the delay an earlier answer Adiado asked for.
  Resultado Verificar(core::RequestContext& ctx, const std::string& usuario, const std::string& senha,
                      const std::string& ip = {}, bool jaEsperou = false);
  // Checks that the user of a live session may still call: the row exists
  // under the same key, is active and still holds the credential the
  // session was opened with (no new password, no new name since).
  Resultado Confirmar(core::RequestContext& ctx, const std::string& usuario, int chave, const std::string& credencial);

  // The current password a change of the user's own password was given
  // (`digest`), checked against the stored value the change read, as a
  // log-in try of that name from that address: refused without looking
  // (Limitado) while its failures hold a log-in back, and a wrong one
  // counted as a failed log-in. Valido or SenhaInvalida otherwise.
  Resultado ConferirSenhaAtual(const std::string& usuario, const std::string& ip, const std::string& armazenado,
                               const std::string& digest);

  // Whether the name is the master's or a total-control user's, by its
  // row alone (no password looked at).
  bool Administra(core::RequestContext& ctx, const std::string& usuario);
  // Forgets every row and verification (after the users table changed).
  void LimparCache();

 private:
  static constexpr const char* kTabelaUsuarios = "TUSUARIOS";
  static constexpr const char* kTabelaGrupos = "TGRUPOSPERMISSOES";
  // Stands for the stored value of a name that has no user (no stored
  // value starts with it).
  static constexpr const char* kSemUsuario = "\x01sem-usuario:";
  struct LinhaLida {
    std::optional<UsuarioLogin> usuario;
    std::chrono::steady_clock::time_point lida;
    std::uint64_t geracao = 0;  // GeracaoLinhas() when read
  };
  std::optional<UsuarioLogin> Usuario(core::RequestContext& ctx, const std::string& nome);
  // Moves with every write of the tables a login's row is read from (the
  // users, and their groups for total control).
  std::uint64_t GeracaoLinhas() const;
  void EsquecerUsuario(const std::string& nome);
  // Lembrada: it matches, as it did for this address a moment ago (no hash).
  enum class Conferencia { Confere, Lembrada, NaoConfere, Ocupado };
  // `armazenado`: set to the stored value the digest matched (the new hash
  // when an old plain digest was replaced).
  Conferencia DigestConfere(core::RequestContext& ctx, const std::string& nome, const UsuarioLogin& u,
                            const std::string& digest, const std::string& ip, std::string& armazenado);
  static Resultado Aceito(const UsuarioLogin& u, std::string_view armazenado);
  // The cost of a check for a name that has no user, spent in vain.
  Conferencia ConferirFicticio(const std::string& nome, const std::string& digest, const std::string& ip);
  Resultado Checar(core::RequestContext& ctx, const std::string& nome, const std::string& digest,
                   const std::string& ip, bool& lembrada);
  // Valido when this address logged in with this digest a moment ago.
  std::optional<Resultado> VerificadaDaqui(core::RequestContext& ctx, const std::string& nome,
                                           const std::string& digest, const std::string& ip);
  // The hash of `chave` computed once for every request that asks for it
  // while it runs (a program opening many connections logs in on each at
  // once): the others wait for that result instead of taking room in the
  // pool. Nothing when there is no room, or when the address `ip` has
  // another hash running already.
  std::optional<bool> CalcularUmaVez(const std::string& chave, const std::string& ip, PoolVerificacao& hashes,
                                     const std::function<bool()>& calculo);
  // Under mutex_: the address's turn to hash (waiting for its running one
  // when there is room to wait); false when there is none. Given back with
  // DevolverVezDoEndereco.
  bool TomarVezDoEndereco(std::unique_lock<std::mutex>& lock, const std::string& ip);
  void DevolverVezDoEndereco(const std::string& ip);
  // What the fast verifier says of the digest for the name's row now.
  // `u`: the row read.
  // `marca`: the credential's mark, computed here once.
  CredenciaisConhecidas::Resultado ConferirConhecida(core::RequestContext& ctx, const std::string& nome,
                                                     const std::string& digest, std::optional<UsuarioLogin>& u,
                                                     std::string& marca);
  // When each (stored value, digest, address) was last seen to match, or not.
  using Lembrancas = std::unordered_map<std::string, std::chrono::steady_clock::time_point>;
  bool Lembrada(Lembrancas& lembrancas, const std::string& chave);
  void Lembrar(Lembrancas& lembrancas, const std::string& chave);
  // Lembrar(verificados_) for a log-in the fast verifier passed: written
  // only when this thread has not written it for a while, so that a busy
  // client's requests do not each write under the lock all share.
  void LembrarVerificada(const std::string& chave);
  // The new hash when it replaced the old plain digest; empty otherwise.
  std::string AtualizarDigestAntigo(core::RequestContext& ctx, int chave, const std::string& antigo,
                                    const std::string& digest);
  // The memory's key of a credential's mark tried from an address.
  static std::string ChaveCache(const std::string& marca, const std::string& ip);

  core::TCriptografia criptografia_;
  LimitadorLogin limitador_;
  CredenciaisConhecidas conhecidas_;
  // The memory of logins and rows, read by every request under a shared
  // lock and written only when it changes (a row read again, a password
  // checked by its hash, an entry expired).
  std::shared_mutex memoria_;
  // Moves whenever verificados_ forgets entries: what a thread wrote before
  // may be gone.
  std::atomic<std::uint64_t> esquecimentos_{0};
  Lembrancas verificados_;
  Lembrancas recusados_;
  std::unordered_map<std::string, LinhaLida> linhas_;
  // The hashes running and the addresses' turns: taken by log-ins that hash.
  std::mutex mutex_;
  std::unordered_map<std::string, std::shared_future<std::optional<bool>>> emCurso_;
  // The hash each client address has running, and its tries waiting for it.
  struct VezEndereco {
    bool calculando = false;
    int esperando = 0;
  };
  static constexpr int kEsperasPorEndereco = 1;
  std::unordered_map<std::string, VezEndereco> enderecos_;
  std::condition_variable enderecoLivre_;
  // Hashes of the users who administer the server (a few, each hashed once
  // per address every kValidadeVerificacao).
  static constexpr int kVerificacoesAdministradores = 1;
  static constexpr int kVerificacoesAdministradoresEmEspera = 4;
  // Last: their threads end first.
  PoolVerificacao hashes_;
  PoolVerificacao hashesAdministradores_;
  // Move with every write of their table (core::NotificarAlteracao).
  const std::atomic<std::uint64_t>& geracaoUsuarios_;
  const std::atomic<std::uint64_t>& geracaoGrupos_;
};

}  // namespace kvt::server::http

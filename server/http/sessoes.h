#pragma once
// REST sessions: an id handed to the client in the reply header
// "Pragma: dssession=<id>" and accepted on its later requests, so that a
// request carrying it needs no password check. A session remembers who
// logged in; it ends after an idle time.
//
// One log-in, one session: every log-in by password is handed an id of its
// own, never one another log-in holds. A client that sends its credentials
// on every request and never brings an id back must not open a session
// (nor write a log line) at each of them, and cannot be told apart from a
// second program logging in at that moment; so a log-in by password runs
// in the hidden session of its credential and address (one for each user,
// row credential, password and address; its id is never handed out) and
// is handed a pending id: a keyed, unforgeable token naming that hidden
// session. A pending id costs nothing until it comes back; then, once, it
// becomes a session of its own, a copy of the hidden one. So eight
// programs starting together hold eight ids, and a client that never
// brings one back keeps one session and one log line.
//
// Bounds: a user keeps at most kMaximoPorDono sessions from one address,
// kMaximoPorUsuario from all of them, and the server kMaximo. Reaching a
// bound drops the requesting user's own least recently used session (its
// idle time is what orders them; a pending id is no session, so a log-in
// not yet used is never dropped), never another user's: when the server is
// full and the user holds none, the log-in is refused with a sentence, as
// it is when the user's least recently used session there was opened and
// never used (a fresh session handed to a password change). Bounds and
// expiry cost O(1) under the lock: the sessions are kept in order of use.
//
// The id is a credential: logs show only its tag (core::EtiquetaSessao). A
// session also remembers a keyed hash of the password it was opened with,
// so that credentials sent beside the id can be told apart from the
// session's own in constant time, without hashing the password again.
//
// A session belongs to the credential its login was checked against (the
// user's name and stored password hash, CredencialUsuario): once the
// row holds another, the session is refused (VerificadorLogin::Confirmar),
// also when its login was still checking the old password while the change
// committed. Sessions ended by a password change are remembered a while,
// so that their ids are refused with the reason.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace kvt::server::http {

struct Sessao {
  std::string id;
  int usuarioId = 0;
  std::string usuarioNome;  // as the client sent it at login
  std::string ip;
  std::string provaSenha;  // keyed hash of the password (ProvaSenha)
  std::string credencial;  // of the user's row, when the login passed
};

// Why an id no longer names a session, when the server remembers it.
enum class FimSessao { SenhaAlterada };

// A log-in refused because a bound on sessions would drop a session it may
// not (its message is the sentence the client reads).
class SessoesEsgotadas : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Sessoes {
 public:
  using Relogio = std::function<std::chrono::steady_clock::time_point()>;
  // A session unused for this long is gone.
  static constexpr std::chrono::minutes kTempoOcioso{30};
  // Sessions the server keeps at most.
  static constexpr std::size_t kMaximo = 100000;
  // Sessions of one user from one address, and from all addresses.
  static constexpr std::size_t kMaximoPorDono = 64;
  static constexpr std::size_t kMaximoPorUsuario = 1024;
  // Pending ids of one hidden session that became sessions: remembered so
  // that none becomes one twice; beyond, the hidden session starts over.
  static constexpr std::size_t kMaximoReclamadas = 4096;
  // Ids ended by a password change whose reason is remembered.
  static constexpr std::size_t kMaximoFinsLembrados = 10000;

  explicit Sessoes(Relogio relogio = {});

  // The live session of that id (its idle time starts over), or nothing. A
  // pending id (Entrar) coming back for the first time becomes a session
  // of its own; `aberta` is true then, unless the id is the one whose
  // log-in opened the hidden session (Entrar's `nova`: logged already).
  // Raises SessoesEsgotadas when the bounds leave it no room.
  std::optional<Sessao> Usar(const std::string& id, bool* aberta = nullptr);
  // A log-in with a password for the user's row credential `credencial`
  // (CredencialUsuario), from `ip`: the session the request runs in, its
  // `id` a pending id of its own to hand out. `nova`: the hidden session
  // of that credential and address was opened now. Raises SessoesEsgotadas.
  Sessao Entrar(int usuarioId, const std::string& usuarioNome, const std::string& ip, const std::string& senha,
                const std::string& credencial, bool* nova = nullptr);
  // A new session with an id of its own, handed out at once (the fresh
  // session of a caller who changed his own password). `senha`: without
  // one, a password sent beside the id must pass a log-in first. Raises
  // SessoesEsgotadas.
  Sessao Abrir(int usuarioId, const std::string& usuarioNome, const std::string& ip,
               const std::optional<std::string>& senha, const std::string& credencial = {});
  // True when `senha` is the password the session holds.
  bool SenhaConfere(const Sessao& sessao, const std::string& senha) const;
  // The session holds `senha` as its password from now on (a log-in with
  // it, presented beside the id, passed against the session's credential).
  void GuardarSenha(const std::string& id, const std::string& senha);
  void Encerrar(const std::string& id);
  // Ends every session of the user, pending ids included; `motivo`, when
  // given, is remembered for their ids. Returns how many ended.
  std::size_t EncerrarSessoesDoUsuario(int usuarioId, std::optional<FimSessao> motivo = std::nullopt);
  // The user's name of the live session, or of the pending id, of that id;
  // nothing else is looked at nor changed (the session is not used).
  std::optional<std::string> NomeDoUsuario(const std::string& id);
  // Why the id no longer names a session, when remembered.
  std::optional<FimSessao> Fim(const std::string& id);
  std::size_t Quantidade();

 private:
  using Ordem = std::list<std::string>;  // ids, the most recently used first
  struct Entrada {
    Sessao sessao;
    std::chrono::steady_clock::time_point ultimoUso;
    bool usada = false;  // a request ran in it
    // Hidden sessions only: their number in pending ids, and those of
    // their pending ids that became sessions.
    std::uint64_t numero = 0;
    std::string chaveCredencial;
    std::string primeiroPendente;  // handed to the log-in that opened it
    std::unordered_set<std::string> reclamadas;
    Ordem::iterator naOrdem, naOrdemDono, naOrdemUsuario;
  };
  struct Pendente {
    std::uint64_t numero = 0;
  };

  std::chrono::steady_clock::time_point Agora() const;
  std::string ProvaSenha(const std::string& senha) const;
  std::string NovoPendente(std::uint64_t numero) const;
  std::optional<Pendente> LerPendente(const std::string& id) const;
  static std::string ChaveDono(int usuarioId, const std::string& ip);

  // Under mutex_:
  void RemoverVencidas(std::chrono::steady_clock::time_point agora);
  void Apagar(std::unordered_map<std::string, Entrada>::iterator it);
  void Tocar(Entrada& e, std::chrono::steady_clock::time_point agora);
  // Makes room for one more session of the user at that address.
  void AbrirEspaco(int usuarioId, const std::string& dono);
  // Drops the least recently used of `ordem`, or refuses when it was never used.
  void DespejarMaisAntiga(const Ordem& ordem);
  Entrada& Inserir(Sessao s, std::chrono::steady_clock::time_point agora, bool usada);
  std::optional<Sessao> Reclamar(const std::string& id, std::chrono::steady_clock::time_point agora, bool* nova);
  void LembrarFim(const std::string& id, FimSessao motivo);

  Relogio relogio_;
  std::string chaveProva_;      // random, for this process only
  std::string chavePendentes_;  // random, for this process only
  std::mutex mutex_;
  std::unordered_map<std::string, Entrada> porId_;
  Ordem ordem_;
  std::unordered_map<std::string, Ordem> porDono_;  // user and address
  std::unordered_map<int, Ordem> porUsuario_;
  // Hidden sessions by credential (ChaveCredencial) and by number.
  std::unordered_map<std::string, std::string> ocultas_;
  std::unordered_map<std::uint64_t, std::string> ocultasPorNumero_;
  std::uint64_t proximoNumero_ = 1;
  mutable std::atomic<std::uint64_t> emitidos_{0};  // pending ids handed out
  // Ids ended by a password change (pending ones by "#" and their number).
  std::unordered_map<std::string, FimSessao> fins_;
  std::list<std::string> ordemFins_;
};

// A new random session id (libsodium).
std::string NovoIdSessao();

}  // namespace kvt::server::http

#pragma once
// REST sessions: an id handed to the client in the reply header
// "Pragma: dssession=<id>" and accepted on its later requests, so that a
// request carrying it needs no password check. A session remembers who
// logged in; it ends after an idle time. One log-in, one session: an id is
// never handed to a second log-in, so that whoever else logs in as the user
// from the same address (a second program, or someone behind the same
// office router with a leaked password) holds a session of his own, which
// a password change ends. A client that never returns the id opens a
// session at each request: its user keeps at most kMaximoPorDono of them
// from one address, the ones never used again going first.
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
// committed.

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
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

class Sessoes {
 public:
  using Relogio = std::function<std::chrono::steady_clock::time_point()>;
  // A session unused for this long is gone.
  static constexpr std::chrono::minutes kTempoOcioso{30};
  // Beyond this many, the least recently used session is dropped.
  static constexpr std::size_t kMaximo = 100000;
  // Sessions of one user from one address, beyond which that user's
  // least recently used one there goes (one never used by its id first):
  // a client that sends its credentials without the id on every request
  // does not push the others' sessions out.
  static constexpr std::size_t kMaximoPorDono = 64;

  explicit Sessoes(Relogio relogio = {});

  // The live session of that id (its idle time starts over), or nothing.
  std::optional<Sessao> Usar(const std::string& id);
  // A new session for a log-in of the user's row credential `credencial`
  // (CredencialUsuario), never one another log-in holds. `senha`: the
  // password the log-in passed with; without one, a password sent beside
  // the id must pass a log-in first.
  Sessao Abrir(int usuarioId, const std::string& usuarioNome, const std::string& ip,
               const std::optional<std::string>& senha, const std::string& credencial = {});
  // True when `senha` is the password the session holds.
  bool SenhaConfere(const Sessao& sessao, const std::string& senha) const;
  // The session holds `senha` as its password from now on (a log-in with
  // it, presented beside the id, passed against the session's credential).
  void GuardarSenha(const std::string& id, const std::string& senha);
  void Encerrar(const std::string& id);
  // Ends every session of the user (its password changed, for instance).
  // Returns how many ended.
  std::size_t EncerrarSessoesDoUsuario(int usuarioId);
  std::size_t Quantidade();

 private:
  struct Entrada {
    Sessao sessao;
    std::chrono::steady_clock::time_point ultimoUso;
    bool usadaPeloId = false;  // a request brought its id back
  };
  std::chrono::steady_clock::time_point Agora() const;
  void RemoverVencidas(std::chrono::steady_clock::time_point agora);
  void Apagar(std::unordered_map<std::string, Entrada>::iterator it);
  // Under mutex_: makes room for one more session of `dono`.
  void LimitarDono(const std::string& dono);
  static std::string ChaveDono(int usuarioId, const std::string& nome, const std::string& ip);
  std::string ProvaSenha(const std::string& senha) const;

  Relogio relogio_;
  std::string chaveProva_;  // random, for this process only
  std::mutex mutex_;
  std::unordered_map<std::string, Entrada> porId_;
  std::unordered_map<std::string, std::unordered_set<std::string>> porDono_;  // user and address -> ids
  std::chrono::steady_clock::time_point ultimaLimpeza_{};
};

// A new random session id (libsodium).
std::string NovoIdSessao();

}  // namespace kvt::server::http

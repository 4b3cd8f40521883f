#pragma once
// REST sessions: an id handed to the client in the reply header
// "Pragma: dssession=<id>" and accepted on its later requests, so that a
// request carrying it needs no password check. A session remembers who
// logged in; it ends after an idle time. A client that sends its
// credentials again without the id gets the live session it already has
// from the same address, so a client that never returns the id does not
// open a session (and log a login) on every request.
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

  explicit Sessoes(Relogio relogio = {});

  // The live session of that id (its idle time starts over), or nothing.
  std::optional<Sessao> Usar(const std::string& id);
  // A new session for a login with that password, or the caller's live one
  // from the same address when it belongs to the same credential (it takes
  // the password as its own now); `nova` tells which.
  Sessao Abrir(int usuarioId, const std::string& usuarioNome, const std::string& ip, const std::string& senha,
               bool* nova = nullptr, const std::string& credencial = {});
  // True when `senha` is the password the session holds.
  bool SenhaConfere(const Sessao& sessao, const std::string& senha) const;
  // The session holds `senha` as its password and belongs to `credencial`
  // from now on (a login with a changed password, presented beside the id,
  // passed).
  void TrocarSenha(const std::string& id, const std::string& senha, const std::string& credencial);
  void Encerrar(const std::string& id);
  // Ends every session of the user but `exceto` (an id; empty: none kept),
  // for instance when the user's password changed; the one kept belongs to
  // `credencialMantida` from now on, and a password sent beside its id must
  // pass a login again. Returns how many ended.
  std::size_t EncerrarSessoesDoUsuario(int usuarioId, const std::string& exceto = {},
                                       const std::string& credencialMantida = {});
  std::size_t Quantidade();

 private:
  struct Entrada {
    Sessao sessao;
    std::chrono::steady_clock::time_point ultimoUso;
  };
  std::chrono::steady_clock::time_point Agora() const;
  void RemoverVencidas(std::chrono::steady_clock::time_point agora);
  void Apagar(std::unordered_map<std::string, Entrada>::iterator it);
  static std::string ChaveDono(int usuarioId, const std::string& nome, const std::string& ip);
  std::string ProvaSenha(const std::string& senha) const;

  Relogio relogio_;
  std::string chaveProva_;  // random, for this process only
  std::mutex mutex_;
  std::unordered_map<std::string, Entrada> porId_;
  std::unordered_map<std::string, std::string> porDono_;  // user and address -> id
  std::chrono::steady_clock::time_point ultimaLimpeza_{};
};

// A new random session id (libsodium).
std::string NovoIdSessao();

}  // namespace kvt::server::http

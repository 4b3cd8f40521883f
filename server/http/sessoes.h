#pragma once
// REST sessions: an id handed to the client in the reply header
// "Pragma: dssession=<id>" and accepted on its later requests, so that a
// request carrying it needs no password check. A session remembers who
// logged in; it ends after an idle time. A client that sends its
// credentials again without the id gets the live session it already has
// from the same address, so a client that never returns the id does not
// open a session (and log a login) on every request.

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
  // A new session for a login, or the caller's live one from the same
  // address; `nova` tells which.
  Sessao Abrir(int usuarioId, const std::string& usuarioNome, const std::string& ip, bool* nova = nullptr);
  void Encerrar(const std::string& id);
  // Ends every session of the user but `exceto` (a password that changed
  // must not leave someone else logged in with the old one).
  void EncerrarSessoesDoUsuario(int usuarioId, const std::string& exceto);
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

  Relogio relogio_;
  std::mutex mutex_;
  std::unordered_map<std::string, Entrada> porId_;
  std::unordered_map<std::string, std::string> porDono_;  // user and address -> id
  std::chrono::steady_clock::time_point ultimaLimpeza_{};
};

// A new random session id (libsodium).
std::string NovoIdSessao();

}  // namespace kvt::server::http

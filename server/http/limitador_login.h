#pragma once
// Failed logins slow down further tries and, past a limit, lock them out
// for a while, counted per client address and per user name: one address
// cannot guess a password quickly, and many addresses together cannot
// guess one user's. Names are counted whether or not such a user exists,
// so the answers tell nothing about which users do. A try that must still
// wait is refused at once: a worker thread never sleeps for an attacker.
// The master user is slowed down like anyone, never locked out, so that a
// flood cannot keep the operator from logging in.

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace kvt::server {
struct TINIWS;
}

namespace kvt::server::http {

struct LimitesLogin {
  // Failures of one name that pass without delay; from there on each try
  // waits twice as long as the one before; at the last, the name is locked out.
  int falhasLivresUsuario = 3;
  int falhasBloqueioUsuario = 10;
  // The same for one client address, which many users may share (an office
  // behind one router).
  int falhasLivresIP = 20;
  int falhasBloqueioIP = 100;
  std::chrono::milliseconds atrasoInicial{1000};
  std::chrono::milliseconds atrasoMaximo{60000};
  // How long a lockout lasts, and how long failures are remembered.
  std::chrono::seconds janelaBloqueio{900};
  std::string usuarioMestre = "Tolvin";
  // Password hashes computed at once, and tries waiting for one; beyond
  // these a try is refused as busy instead of taking a worker thread.
  int verificacoesSimultaneas = 2;
  int verificacoesEmEspera = 4;
};

// The limits the settings file gives.
LimitesLogin LimitesLoginDe(const TINIWS& ini);

class LimitadorLogin {
 public:
  using Relogio = std::function<std::chrono::steady_clock::time_point()>;
  // Names and addresses followed at most; beyond, the forgotten ones go first.
  static constexpr std::size_t kMaximoAcompanhados = 100000;

  explicit LimitadorLogin(LimitesLogin limites, Relogio relogio = {});

  struct Decisao {
    bool permitido = true;
    bool bloqueado = false;  // locked out, rather than waiting for its delay
    std::chrono::seconds tentarApos{0};
  };
  // Whether a password may be checked now for that name from that address
  // (an empty address is not counted).
  Decisao Consultar(const std::string& ip, const std::string& usuario);
  // Counts a refused login; the lockout it starts is logged once.
  void RegistrarFalha(const std::string& ip, const std::string& usuario);
  // A good login forgets the name's failures. Its address keeps its own:
  // a login of one's own account must not clear the count of guesses at others.
  void RegistrarSucesso(const std::string& usuario);

  const LimitesLogin& Limites() const { return limites_; }

 private:
  using Instante = std::chrono::steady_clock::time_point;
  struct Contagem {
    int falhas = 0;
    Instante ultimaFalha{};
    Instante bloqueadoAte{};  // the epoch: not locked out
  };
  using Mapa = std::unordered_map<std::string, Contagem>;
  struct Regra {
    int livres;
    int bloqueio;
    bool podeBloquear;
  };

  Instante Agora() const;
  bool Expirada(const Contagem& c, Instante agora) const;
  std::chrono::milliseconds Atraso(int falhasAlemDasLivres) const;
  Decisao Avaliar(Mapa& mapa, const std::string& chave, const Regra& regra, Instante agora);
  // Counts one failure; true when it started a lockout.
  bool Contar(Mapa& mapa, const std::string& chave, const Regra& regra, Instante agora);
  void AbrirEspaco(Mapa& mapa, Instante agora);
  Regra RegraUsuario(const std::string& usuario) const;
  // `podeBloquear` false: a lockout only slows the try down (the master user's).
  Regra RegraIP(bool podeBloquear) const;

  LimitesLogin limites_;
  Relogio relogio_;
  std::mutex mutex_;
  Mapa porUsuario_;
  Mapa porIP_;
};

}  // namespace kvt::server::http

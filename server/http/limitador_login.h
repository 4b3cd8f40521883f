#pragma once
// Failed logins slow down further tries and, past a limit, lock them out
// for a while, counted per client address and per user name from one
// address: one address cannot guess a password quickly, at one name or at
// many. Across addresses a name's failures only hold its checks back, for a
// few seconds at most, and a right password from any address then passes:
// guesses from one address never shut out the user working from another.
// Names are counted whether or not such a user exists, so the answers tell
// nothing about which users do. A try refused is refused at once, and a try
// held back waits outside the worker threads (the listener runs it again
// later): a worker never sleeps for an attacker. The master user is slowed
// down like anyone, never locked out, so that a flood cannot keep the
// operator from logging in.

#include <chrono>
#include <cstddef>
#include <functional>
#include <shared_mutex>
#include <string>
#include <unordered_map>

namespace kvt::server {
struct TINIWS;
}

namespace kvt::server::http {

struct LimitesLogin {
  // Failures of one name from one address that pass without delay; from
  // there on each try waits twice as long as the one before; at the last,
  // the name is locked out for that address.
  int falhasLivresUsuario = 3;
  int falhasBloqueioUsuario = 10;
  // The same for one client address, which many users may share (an office
  // behind one router).
  int falhasLivresIP = 20;
  int falhasBloqueioIP = 100;
  std::chrono::milliseconds atrasoInicial{1000};
  std::chrono::milliseconds atrasoMaximo{60000};
  // The longest a name's checks are held back for its failures from every
  // address together.
  std::chrono::milliseconds atrasoMaximoUsuario{2000};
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

// Names arrive as the key of their user's log-ins (ChaveUsuarioLogin): every
// spelling of one name is one count.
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
    // Permitted, but only after this long: the name's failures from every address.
    std::chrono::milliseconds atraso{0};
  };
  // Whether a password may be checked now for that name from that address
  // (an empty address is not counted). `jaEsperou`: the try waited the
  // name's delay already, and is not held back for it again.
  Decisao Consultar(const std::string& ip, const std::string& usuario, bool jaEsperou = false);
  // Counts a refused login; the lockout it starts is logged once.
  void RegistrarFalha(const std::string& ip, const std::string& usuario);
  // A good login forgets the name's failures. Its address keeps its own:
  // a login of one's own account must not clear the count of guesses at others.
  void RegistrarSucesso(const std::string& ip, const std::string& usuario);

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
  // How long the name's failures from every address hold its check back.
  std::chrono::milliseconds AtrasoDoUsuario(const std::string& usuario, Instante agora);
  static std::string ChaveIPUsuario(const std::string& ip, const std::string& usuario);

  LimitesLogin limites_;
  std::string mestre_;  // the master's name as a key of the counts
  Relogio relogio_;
  // Read by every try under a shared lock; written when a failure is
  // counted, forgotten or expires.
  std::shared_mutex mutex_;
  Mapa porUsuario_;    // every address together: delays only
  Mapa porIPUsuario_;  // one name from one address
  Mapa porIP_;
};

}  // namespace kvt::server::http

/*
 * Keeps failed logins in three maps (by name, by name from one address, by address) and turns the
 * counts into refusals, lockouts and delays. Consultar is asked before a password is checked;
 * RegistrarFalha or RegistrarSucesso then reports the outcome, which shapes the next answer. The
 * address and the pair of address and name can refuse a try, while the name's count across
 * addresses only adds a delay to a permitted one. One mutex guards the maps, and no timer clears
 * them: an expired count goes when its key is next used, or when a full map needs room.
 */
#include "server/http/limitador_login.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <shared_mutex>

#include "core/log/server_log.h"
#include "core/system_tables/nome_usuario.h"
#include "server/settings/configuracoes.h"

namespace kvt::server::http {
namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Whole seconds, rounded up, for a Retry-After header.
seconds SegundosAcima(std::chrono::steady_clock::duration d) {
  const seconds s = duration_cast<seconds>(d);
  // The cast truncates, so 1.2 s becomes 1 s, compares below the original and returns 2 s; exactly
  // 2 s stays 2 s.
  return s < d ? s + seconds(1) : s;
}

}  // namespace

LimitesLogin LimitesLoginDe(const TINIWS& ini) {
  LimitesLogin l;
  l.falhasLivresUsuario = ini.LoginFalhasLivresUsuario;
  l.falhasBloqueioUsuario = ini.LoginFalhasBloqueioUsuario;
  l.falhasLivresIP = ini.LoginFalhasLivresIP;
  l.falhasBloqueioIP = ini.LoginFalhasBloqueioIP;
  // A negative setting becomes zero, which means no delay: the release time then equals the last
  // failure.
  l.atrasoInicial = milliseconds(std::max(0, ini.LoginAtrasoInicialMs));
  l.atrasoMaximo = milliseconds(std::max(0, ini.LoginAtrasoMaximoMs));
  l.atrasoMaximoUsuario = milliseconds(std::max(0, ini.LoginAtrasoMaximoUsuarioMs));
  // At least one second, since with a zero window Expirada would hold for every count at once and
  // nothing would be remembered.
  l.janelaBloqueio = seconds(std::max(1, ini.LoginJanelaBloqueioSegundos));
  l.usuarioMestre = ini.UsuarioMestre;
  l.verificacoesSimultaneas = std::max(1, ini.LoginVerificacoesSimultaneas);
  l.verificacoesEmEspera = std::max(0, ini.LoginVerificacoesEmEspera);
  return l;
}

// The master's key is built from limites_, as the parameter has already been moved from; this
// needs limites_ declared before mestre_.
LimitadorLogin::LimitadorLogin(LimitesLogin limites, Relogio relogio)
    : limites_(std::move(limites)),
      mestre_(core::NomeUsuarioBuscado(limites_.usuarioMestre)),
      relogio_(std::move(relogio)) {}

LimitadorLogin::Instante LimitadorLogin::Agora() const {
  return relogio_ ? relogio_() : std::chrono::steady_clock::now();
}

bool LimitadorLogin::Expirada(const Contagem& c, Instante agora) const {
  // A lockout ends at its fixed time, whatever failures came during it; without one, the window
  // runs anew from each failure.
  if (c.bloqueadoAte != Instante{}) return agora >= c.bloqueadoAte;
  return agora - c.ultimaFalha >= limites_.janelaBloqueio;
}

milliseconds LimitadorLogin::Atraso(int falhasAlemDasLivres) const {
  // Doubling stops long before the count would overflow.
  const int dobras = std::clamp(falhasAlemDasLivres - 1, 0, 30);
  // With the defaults, the first failure past the free ones gives 1 s, the fourth 8 s, and the
  // seventh 64 s, cut to 60 s.
  const auto atraso = limites_.atrasoInicial * (std::int64_t{1} << dobras);
  return std::min<milliseconds>(atraso, limites_.atrasoMaximo);
}

LimitadorLogin::Regra LimitadorLogin::RegraUsuario(const std::string& usuario) const {
  return {limites_.falhasLivresUsuario, limites_.falhasBloqueioUsuario, usuario != mestre_};
}

LimitadorLogin::Regra LimitadorLogin::RegraIP(bool podeBloquear) const {
  return {limites_.falhasLivresIP, limites_.falhasBloqueioIP, podeBloquear};
}

// Needs mutex_ held exclusively, because it erases an expired count.
LimitadorLogin::Decisao LimitadorLogin::Avaliar(Mapa& mapa, const std::string& chave, const Regra& regra,
                                                Instante agora) {
  const auto it = mapa.find(chave);
  if (it == mapa.end()) return {};
  const Contagem& c = it->second;
  if (Expirada(c, agora)) {
    mapa.erase(it);
    return {};
  }
  // Where the rule forbids blocking, a locked count falls through to the delay below: 100 failures
  // with 20 free wait the maximum since the last one.
  if (regra.podeBloquear && c.bloqueadoAte != Instante{}) return {false, true, SegundosAcima(c.bloqueadoAte - agora)};
  if (c.falhas <= regra.livres) return {};
  const Instante liberadoEm = c.ultimaFalha + Atraso(c.falhas - regra.livres);
  if (agora >= liberadoEm) return {};
  return {false, false, SegundosAcima(liberadoEm - agora)};
}

std::string LimitadorLogin::ChaveIPUsuario(const std::string& ip, const std::string& usuario) {
  // No address holds a NUL, so no pair is read as another.
  return ip + '\0' + usuario;
}

milliseconds LimitadorLogin::AtrasoDoUsuario(const std::string& usuario, Instante agora) {
  const auto it = porUsuario_.find(usuario);
  if (it == porUsuario_.end()) return milliseconds(0);
  const Contagem& c = it->second;
  if (Expirada(c, agora)) {
    porUsuario_.erase(it);
    return milliseconds(0);
  }
  if (c.falhas <= limites_.falhasLivresUsuario) return milliseconds(0);
  const Instante liberadoEm =
      c.ultimaFalha + std::min(Atraso(c.falhas - limites_.falhasLivresUsuario), limites_.atrasoMaximoUsuario);
  // The extra millisecond makes up for truncation: 0.4 ms left would otherwise read as zero,
  // meaning no delay.
  return agora >= liberadoEm ? milliseconds(0) : duration_cast<milliseconds>(liberadoEm - agora) + milliseconds(1);
}

LimitadorLogin::Decisao LimitadorLogin::Consultar(const std::string& ip, const std::string& usuario,
                                                  bool jaEsperou) {
  const Instante agora = Agora();
  const std::string ipUsuario = ChaveIPUsuario(ip, usuario);
  {
    // Most tries come from where no failure was counted: they only read.
    std::shared_lock leitura(mutex_);
    // An expired count still counts as present here, so the try goes on to the exclusive lock,
    // where it can be erased. The maps are searched afresh there, since they may change between
    // the two locks.
    if ((ip.empty() || !porIP_.contains(ip)) && !porIPUsuario_.contains(ipUsuario) &&
        (jaEsperou || !porUsuario_.contains(usuario))) {
      return {};
    }
  }
  std::unique_lock escrita(mutex_);
  if (!ip.empty()) {
    // The master user is not locked out through a shared address either.
    const Decisao porIP = Avaliar(porIP_, ip, RegraIP(usuario != mestre_), agora);
    if (!porIP.permitido) return porIP;
  }
  const Decisao par = Avaliar(porIPUsuario_, ipUsuario, RegraUsuario(usuario), agora);
  if (!par.permitido) return par;
  Decisao decisao;
  if (!jaEsperou) decisao.atraso = AtrasoDoUsuario(usuario, agora);
  return decisao;
}

void LimitadorLogin::AbrirEspaco(Mapa& mapa, Instante agora) {
  // The sweep visits the whole map, so it runs only once the cap is reached.
  if (mapa.size() < kMaximoAcompanhados) return;
  std::erase_if(mapa, [&](const auto& par) { return Expirada(par.second, agora); });
  // Still full (a flood of made-up names): lockouts are kept, delays go.
  if (mapa.size() >= kMaximoAcompanhados) {
    std::erase_if(mapa, [](const auto& par) { return par.second.bloqueadoAte == Instante{}; });
  }
}

bool LimitadorLogin::Contar(Mapa& mapa, const std::string& chave, const Regra& regra, Instante agora) {
  auto it = mapa.find(chave);
  if (it != mapa.end() && Expirada(it->second, agora)) {
    mapa.erase(it);
    it = mapa.end();
  }
  if (it == mapa.end()) {
    // Room is made before inserting: a new entry has no lockout and a last failure at the epoch,
    // so a sweep afterwards could erase it.
    AbrirEspaco(mapa, agora);
    it = mapa.emplace(chave, Contagem{}).first;
  }
  Contagem& c = it->second;
  ++c.falhas;
  c.ultimaFalha = agora;
  // True only for the failure that starts the lockout: with a limit of 10, the tenth returns true,
  // and an eleventh from a check already under way neither extends it nor reports it again.
  if (!regra.podeBloquear || c.bloqueadoAte != Instante{} || c.falhas < regra.bloqueio) return false;
  c.bloqueadoAte = agora + limites_.janelaBloqueio;
  return true;
}

void LimitadorLogin::RegistrarFalha(const std::string& ip, const std::string& usuario) {
  const Instante agora = Agora();
  const auto segundos = static_cast<long long>(limites_.janelaBloqueio.count());
  bool bloqueouUsuario = false;
  bool bloqueouIP = false;
  {
    // The lock is released before the log is written, so logging does not hold up other tries.
    std::unique_lock escrita(mutex_);
    // Across addresses the name is only held back, never locked out.
    Contar(porUsuario_, usuario, {limites_.falhasLivresUsuario, 0, false}, agora);
    bloqueouUsuario = Contar(porIPUsuario_, ChaveIPUsuario(ip, usuario), RegraUsuario(usuario), agora);
    // The master's failures count towards locking the address too; the exemption applies only when
    // his own try is judged.
    if (!ip.empty()) bloqueouIP = Contar(porIP_, ip, RegraIP(true), agora);
  }
  if (bloqueouUsuario) {
    core::AddLog("Login do usuário %s pelo IP %s bloqueado por %d segundos após %d tentativas sem sucesso.", usuario,
                 ip, segundos, limites_.falhasBloqueioUsuario);
  }
  if (bloqueouIP) {
    core::AddLog("Logins do IP %s bloqueados por %d segundos após %d tentativas sem sucesso.", ip, segundos,
                 limites_.falhasBloqueioIP);
  }
}

void LimitadorLogin::RegistrarSucesso(const std::string& ip, const std::string& usuario) {
  std::unique_lock escrita(mutex_);
  // This lifts the delay for the name everywhere, but its counts from other addresses stay.
  porUsuario_.erase(usuario);
  porIPUsuario_.erase(ChaveIPUsuario(ip, usuario));
}

}  // namespace kvt::server::http

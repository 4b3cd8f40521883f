/*
 * Keeps log-in sessions in memory, indexed by id and also by user and by user plus address, with
 * lists ordered by last use that drive expiry and eviction. Abrir creates an ordinary session.
 * Entrar keeps one hidden session per identical log-in and answers with a signed pending id, which
 * Usar turns into a session of its own on first use, through Reclamar. One mutex guards the maps
 * and lists; the helpers that change them do not lock, so their caller must hold it. There is no
 * timer: expired sessions go when a later call sweeps them.
 */
#include "server/http/sessoes.h"

#include <sodium.h>

#include <array>
#include <cstring>
#include <utility>

#include "core/text/format.h"

namespace kvt::server::http {
namespace {

// A pending id: its own number, the hidden session's number and a keyed
// hash of both, in URL-safe Base64 (no "," nor "=" to clash with the
// Pragma header). The key, made at each start and never shown, is what
// makes it unforgeable; the numbers make each one different.
constexpr std::size_t kProprioPendente = sizeof(std::uint64_t);
constexpr std::size_t kNumeroPendente = sizeof(std::uint64_t);
constexpr std::size_t kMarcaPendente = 16;
// 8 + 8 + 16 = 32 bytes, which become 43 characters of unpadded Base64.
constexpr std::size_t kBytesPendente = kProprioPendente + kNumeroPendente + kMarcaPendente;

// Calling this repeatedly is fine: sodium_init returns 1 when the library is already initialised,
// and only a negative result is a failure.
void IniciarSodium() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium não pôde ser iniciada");
}

std::string Aleatorio(std::size_t bytes) {
  std::string texto(bytes, '\0');
  randombytes_buf(texto.data(), texto.size());
  return texto;
}

std::string Base64(const unsigned char* bytes, std::size_t tamanho) {
  std::string texto(sodium_base64_encoded_len(tamanho, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(texto.data(), texto.size(), bytes, tamanho, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  // The encoded length counts the terminating NUL, so the text is cut back to its real end: 18
  // bytes reserve 25 characters and leave 24.
  texto.resize(std::strlen(texto.c_str()));
  return texto;
}

void Marcar(const std::string& chave, const unsigned char* dados, std::size_t tamanho, unsigned char* marca) {
  crypto_generichash(marca, kMarcaPendente, dados, tamanho, reinterpret_cast<const unsigned char*>(chave.data()),
                     chave.size());
}

// The "#" is outside the URL-safe Base64 alphabet, so this key cannot equal a generated id, and
// fins_ can hold both kinds.
std::string ChaveFimPendente(std::uint64_t numero) { return "#" + std::to_string(numero); }

}  // namespace

std::string NovoIdSessao() {
  IniciarSodium();
  std::array<unsigned char, 18> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  // 18 bytes: 24 characters, no padding.
  return Base64(bytes.data(), bytes.size());
}

Sessoes::Sessoes(Relogio relogio) : relogio_(std::move(relogio)) {
  IniciarSodium();
  // The keys are drawn per object: proofs and pending ids made by one Sessoes mean nothing to
  // another or after a restart.
  chaveProva_ = Aleatorio(crypto_generichash_KEYBYTES);
  chavePendentes_ = Aleatorio(crypto_generichash_KEYBYTES);
}

// Returns raw hash bytes, not text: they may contain NULs and are always the same length, which
// the key built in Entrar relies on.
std::string Sessoes::ProvaSenha(const std::string& senha) const {
  std::array<unsigned char, crypto_generichash_BYTES> saida{};
  crypto_generichash(saida.data(), saida.size(), reinterpret_cast<const unsigned char*>(senha.data()), senha.size(),
                     reinterpret_cast<const unsigned char*>(chaveProva_.data()), chaveProva_.size());
  return std::string(reinterpret_cast<const char*>(saida.data()), saida.size());
}

std::string Sessoes::NovoPendente(std::uint64_t numero) const {
  std::array<unsigned char, kBytesPendente> bytes{};
  // The atomic counter lets Entrar call this without the mutex; relaxed order is enough because
  // only distinct values matter.
  const std::uint64_t proprio = emitidos_.fetch_add(1, std::memory_order_relaxed);
  // Written lowest byte first whatever the machine's order, as LerPendente reads it: the number
  // 258 gives 2, 1, 0, 0 and so on.
  for (std::size_t i = 0; i < kProprioPendente; ++i) bytes[i] = static_cast<unsigned char>(proprio >> (8 * i));
  for (std::size_t i = 0; i < kNumeroPendente; ++i) {
    bytes[kProprioPendente + i] = static_cast<unsigned char>(numero >> (8 * i));
  }
  Marcar(chavePendentes_, bytes.data(), kProprioPendente + kNumeroPendente,
         bytes.data() + kProprioPendente + kNumeroPendente);
  return Base64(bytes.data(), bytes.size());
}

// Accepts only text that decodes to exactly 32 bytes with a matching mark. Success proves that
// this object issued the id, not that its hidden session still exists: callers must look the
// number up.
std::optional<Sessoes::Pendente> Sessoes::LerPendente(const std::string& id) const {
  std::array<unsigned char, kBytesPendente> bytes{};
  std::size_t tamanho = 0;
  if (sodium_base642bin(bytes.data(), bytes.size(), id.data(), id.size(), nullptr, &tamanho, nullptr,
                        sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
      tamanho != kBytesPendente) {
    return std::nullopt;
  }
  std::array<unsigned char, kMarcaPendente> marca{};
  Marcar(chavePendentes_, bytes.data(), kProprioPendente + kNumeroPendente, marca.data());
  if (sodium_memcmp(marca.data(), bytes.data() + kProprioPendente + kNumeroPendente, kMarcaPendente) != 0) {
    return std::nullopt;
  }
  Pendente p;
  for (std::size_t i = 0; i < kNumeroPendente; ++i) {
    p.numero |= std::uint64_t{bytes[kProprioPendente + i]} << (8 * i);
  }
  return p;
}

bool Sessoes::SenhaConfere(const Sessao& sessao, const std::string& senha) const {
  const std::string prova = ProvaSenha(senha);
  // The size check keeps the comparison within bounds, and makes a session opened without a
  // password, whose proof is empty, match no password at all, not even an empty one.
  return sessao.provaSenha.size() == prova.size() &&
         sodium_memcmp(sessao.provaSenha.data(), prova.data(), prova.size()) == 0;
}

void Sessoes::GuardarSenha(const std::string& id, const std::string& senha) {
  std::string prova = ProvaSenha(senha);
  std::lock_guard lock(mutex_);
  // Only the session stored under exactly this id changes; an unknown id, or a pending one not yet
  // claimed, is ignored.
  if (const auto it = porId_.find(id); it != porId_.end()) it->second.sessao.provaSenha = std::move(prova);
}

std::chrono::steady_clock::time_point Sessoes::Agora() const {
  return relogio_ ? relogio_() : std::chrono::steady_clock::now();
}

std::string Sessoes::ChaveDono(int usuarioId, const std::string& ip) {
  // The user as the log-in found it, never the name as typed: no spelling
  // of a name is another owner.
  return std::to_string(usuarioId) + '\n' + ip;
}

// Undoes everything Inserir and Entrar registered. The list nodes go first, while the entry still
// holds their iterators; erasing from porId_ comes last because e and s refer into it. Emptied
// lists are removed, so a list found in porDono_ or porUsuario_ has at least one session.
void Sessoes::Apagar(std::unordered_map<std::string, Entrada>::iterator it) {
  Entrada& e = it->second;
  const Sessao& s = e.sessao;
  ordem_.erase(e.naOrdem);
  if (const auto dono = porDono_.find(ChaveDono(s.usuarioId, s.ip)); dono != porDono_.end()) {
    dono->second.erase(e.naOrdemDono);
    if (dono->second.empty()) porDono_.erase(dono);
  }
  if (const auto usuario = porUsuario_.find(s.usuarioId); usuario != porUsuario_.end()) {
    usuario->second.erase(e.naOrdemUsuario);
    if (usuario->second.empty()) porUsuario_.erase(usuario);
  }
  if (e.numero != 0) {
    ocultas_.erase(e.chaveCredencial);
    ocultasPorNumero_.erase(e.numero);
  }
  porId_.erase(it);
}

void Sessoes::Tocar(Entrada& e, std::chrono::steady_clock::time_point agora) {
  e.ultimoUso = agora;
  e.usada = true;
  // Splicing moves the node without invalidating the stored iterators, so the entry needs no
  // update. The same move in all three lists keeps their last element the least recently used.
  ordem_.splice(ordem_.begin(), ordem_, e.naOrdem);
  Ordem& dono = porDono_[ChaveDono(e.sessao.usuarioId, e.sessao.ip)];
  dono.splice(dono.begin(), dono, e.naOrdemDono);
  Ordem& usuario = porUsuario_[e.sessao.usuarioId];
  usuario.splice(usuario.begin(), usuario, e.naOrdemUsuario);
}

void Sessoes::RemoverVencidas(std::chrono::steady_clock::time_point agora) {
  // The least recently used are at the end: only the expired ones are looked at.
  while (!ordem_.empty()) {
    const auto it = porId_.find(ordem_.back());
    // The time is read before the lock, so it can be slightly older than ultimoUso; the negative
    // difference then counts as not expired.
    if (agora - it->second.ultimoUso < kTempoOcioso) break;
    Apagar(it);
  }
}

// The list must not be empty. It must not be used after the call either, since Apagar destroys it
// when its last session goes.
void Sessoes::DespejarMaisAntiga(const Ordem& ordem) {
  const auto it = porId_.find(ordem.back());
  // A session handed out and not used yet belongs to a program that has
  // not come back: it is not taken from it.
  if (!it->second.usada) {
    throw SessoesEsgotadas(core::Format(
        "O usuário %s já tem sessões demais abertas; a mais antiga ainda não foi usada. Tente entrar de novo mais tarde.",
        it->second.sessao.usuarioNome));
  }
  Apagar(it);
}

// Each limit is checked before inserting, so dropping one session leaves room for exactly one. The
// user's list is looked up afresh after each eviction, because the previous one may have shrunk or
// vanished. May throw SessoesEsgotadas.
void Sessoes::AbrirEspaco(int usuarioId, const std::string& dono) {
  if (const auto d = porDono_.find(dono); d != porDono_.end() && d->second.size() >= kMaximoPorDono) {
    DespejarMaisAntiga(d->second);
  }
  if (const auto u = porUsuario_.find(usuarioId); u != porUsuario_.end() && u->second.size() >= kMaximoPorUsuario) {
    DespejarMaisAntiga(u->second);
  }
  if (porId_.size() < kMaximo) return;
  // Another user's session is never dropped for this one.
  const auto u = porUsuario_.find(usuarioId);
  if (u == porUsuario_.end()) {
    throw SessoesEsgotadas(
        core::Format("O servidor já tem %d sessões abertas, o máximo. Tente entrar de novo mais tarde.",
                     static_cast<long long>(kMaximo)));
  }
  DespejarMaisAntiga(u->second);
}

// The id must not be in porId_ yet, or the old entry's list nodes would be left behind. New
// sessions go to the front of the lists as the most recent.
Sessoes::Entrada& Sessoes::Inserir(Sessao s, std::chrono::steady_clock::time_point agora, bool usada) {
  const std::string id = s.id;
  const std::string dono = ChaveDono(s.usuarioId, s.ip);
  // Must come before the references below are taken: an eviction can erase these very lists. If it
  // throws, nothing of the new session has been stored.
  AbrirEspaco(s.usuarioId, dono);
  Ordem& porDono = porDono_[dono];
  Ordem& porUsuario = porUsuario_[s.usuarioId];
  Entrada& e = porId_[id];
  e.sessao = std::move(s);
  e.ultimoUso = agora;
  e.usada = usada;
  e.naOrdem = ordem_.insert(ordem_.begin(), id);
  e.naOrdemDono = porDono.insert(porDono.begin(), id);
  e.naOrdemUsuario = porUsuario.insert(porUsuario.begin(), id);
  return e;
}

// Turns a pending id into an ordinary session: the id's number leads to the hidden session, whose
// data is copied under the pending id itself. Later calls to Usar then find it directly in porId_.
std::optional<Sessao> Sessoes::Reclamar(const std::string& id, std::chrono::steady_clock::time_point agora,
                                        bool* nova) {
  const std::optional<Pendente> pendente = LerPendente(id);
  if (!pendente) return std::nullopt;
  const auto numero = ocultasPorNumero_.find(pendente->numero);
  if (numero == ocultasPorNumero_.end()) return std::nullopt;
  const auto oculta = porId_.find(numero->second);
  // Once: a session that came of it and ended does not come back.
  if (oculta->second.reclamadas.contains(id)) return std::nullopt;
  Sessao s = oculta->second.sessao;
  s.id = id;
  // The log-in that opened the hidden session was logged with this id.
  if (nova) *nova = id != oculta->second.primeiroPendente;
  // Room is made first: it may take the hidden session itself.
  Sessao aberta = Inserir(std::move(s), agora, true).sessao;
  // Looked up again because making room may have evicted the hidden session; then there is nothing
  // to mark.
  if (const auto ainda = ocultasPorNumero_.find(pendente->numero); ainda != ocultasPorNumero_.end()) {
    const auto it = porId_.find(ainda->second);
    it->second.reclamadas.insert(id);
    // Bounds the set of claimed ids. Sessions already claimed stay open, but pending ids still
    // unclaimed stop working, and the next identical log-in creates another hidden session.
    if (it->second.reclamadas.size() >= kMaximoReclamadas) Apagar(it);
  }
  return aberta;
}

// Returns a copy, usable after the lock is released, and renews the idle time. Claiming a pending
// id needs room like any new session, so this can throw SessoesEsgotadas.
std::optional<Sessao> Sessoes::Usar(const std::string& id, bool* aberta) {
  const auto agora = Agora();
  if (aberta) *aberta = false;
  std::lock_guard lock(mutex_);
  const auto it = porId_.find(id);
  if (it == porId_.end()) {
    // Expired hidden sessions go first: their pending ids with them.
    RemoverVencidas(agora);
    return Reclamar(id, agora, aberta);
  }
  // A hidden session's own id is never handed out: nobody brings it.
  if (it->second.numero != 0) return std::nullopt;
  // An idle time of exactly kTempoOcioso already counts as expired, as in RemoverVencidas.
  if (agora - it->second.ultimoUso >= kTempoOcioso) {
    Apagar(it);
    return std::nullopt;
  }
  Tocar(it->second, agora);
  return it->second.sessao;
}

Sessao Sessoes::Entrar(int usuarioId, const std::string& usuarioNome, const std::string& ip, const std::string& senha,
                       const std::string& credencial, bool* nova) {
  const auto agora = Agora();
  std::string prova = ProvaSenha(senha);
  // No address nor credential holds a NUL; the proof is of fixed length.
  const std::string chave = std::to_string(usuarioId) + '\0' + credencial + '\0' + ip + '\0' + prova;
  Sessao s;
  std::uint64_t numero = 0;
  {
    std::lock_guard lock(mutex_);
    RemoverVencidas(agora);
    const auto oculta = ocultas_.find(chave);
    if (nova) *nova = oculta == ocultas_.end();
    if (oculta != ocultas_.end()) {
      Entrada& e = porId_.at(oculta->second);
      // A repeated log-in renews the hidden session, so the pending ids issued earlier live longer
      // too.
      Tocar(e, agora);
      s = e.sessao;
      numero = e.numero;
    } else {
      // Stored as used, so that it can be evicted; marked unused, it would make DespejarMaisAntiga
      // throw. The proof can be moved because chave already holds a copy.
      Entrada& e = Inserir({NovoIdSessao(), usuarioId, usuarioNome, ip, std::move(prova), credencial}, agora, true);
      // A number other than 0 is what marks the entry as hidden in the other methods.
      e.numero = numero = proximoNumero_++;
      e.chaveCredencial = chave;
      e.primeiroPendente = NovoPendente(numero);
      ocultas_.emplace(chave, e.sessao.id);
      ocultasPorNumero_.emplace(e.numero, e.sessao.id);
      s = e.sessao;
      s.id = e.primeiroPendente;
      return s;
    }
  }
  // Made outside the lock; the hidden session's own id never leaves here.
  s.id = NovoPendente(numero);
  return s;
}

Sessao Sessoes::Abrir(int usuarioId, const std::string& usuarioNome, const std::string& ip,
                      const std::optional<std::string>& senha, const std::string& credencial) {
  const auto agora = Agora();
  std::string prova = senha ? ProvaSenha(*senha) : std::string();
  Sessao s{NovoIdSessao(), usuarioId, usuarioNome, ip, std::move(prova), credencial};
  std::lock_guard lock(mutex_);
  RemoverVencidas(agora);
  // Stored as unused: until the first Usar it cannot be evicted to make room, though it still
  // expires when idle.
  return Inserir(std::move(s), agora, false).sessao;
}

// Records no reason, so Fim learns nothing from it. A claimed id ended here stays in the hidden
// session's set and cannot be claimed again.
void Sessoes::Encerrar(const std::string& id) {
  std::lock_guard lock(mutex_);
  if (const auto it = porId_.find(id); it != porId_.end()) Apagar(it);
}

void Sessoes::LembrarFim(const std::string& id, FimSessao motivo) {
  // Only a new id joins the queue, so it appears there once; a repeated one gets the new reason
  // but keeps its place. The oldest are forgotten beyond the limit.
  if (fins_.insert_or_assign(id, motivo).second) ordemFins_.push_back(id);
  while (ordemFins_.size() > kMaximoFinsLembrados) {
    fins_.erase(ordemFins_.front());
    ordemFins_.pop_front();
  }
}

std::size_t Sessoes::EncerrarSessoesDoUsuario(int usuarioId, std::optional<FimSessao> motivo) {
  std::lock_guard lock(mutex_);
  const auto usuario = porUsuario_.find(usuarioId);
  if (usuario == porUsuario_.end()) return 0;
  // A copy, because Apagar removes nodes from the original and destroys it with the last one.
  const Ordem ids = usuario->second;
  for (const std::string& id : ids) {
    const auto it = porId_.find(id);
    // A hidden session's end is filed under its number, so any pending id made from it finds the
    // reason: number 7 is stored as "#7". The returned count includes hidden sessions.
    if (motivo) LembrarFim(it->second.numero != 0 ? ChaveFimPendente(it->second.numero) : id, *motivo);
    Apagar(it);
  }
  return ids.size();
}

// Only looks: it neither renews the session nor checks expiry. A pending id without a session of
// its own gets the name from its hidden session.
std::optional<std::string> Sessoes::NomeDoUsuario(const std::string& id) {
  const std::optional<Pendente> pendente = LerPendente(id);
  std::lock_guard lock(mutex_);
  auto it = porId_.find(id);
  if (it != porId_.end() && it->second.numero != 0) return std::nullopt;
  if (it == porId_.end() && pendente) {
    const auto numero = ocultasPorNumero_.find(pendente->numero);
    if (numero != ocultasPorNumero_.end()) it = porId_.find(numero->second);
  }
  if (it == porId_.end()) return std::nullopt;
  return it->second.sessao.usuarioNome;
}

std::optional<FimSessao> Sessoes::Fim(const std::string& id) {
  const std::optional<Pendente> pendente = LerPendente(id);
  std::lock_guard lock(mutex_);
  // A reason stored under the id itself wins over the one stored for its hidden session.
  if (const auto it = fins_.find(id); it != fins_.end()) return it->second;
  if (pendente) {
    if (const auto it = fins_.find(ChaveFimPendente(pendente->numero)); it != fins_.end()) return it->second;
  }
  return std::nullopt;
}

// Counts hidden sessions too, and expired ones not swept yet.
std::size_t Sessoes::Quantidade() {
  std::lock_guard lock(mutex_);
  return porId_.size();
}

}  // namespace kvt::server::http

#include "server/http/sessoes.h"

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace kvt::server::http {
namespace {

// Expired sessions are swept at most this often.
constexpr std::chrono::seconds kIntervaloLimpeza{60};

}  // namespace

std::string NovoIdSessao() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium não pôde ser iniciada");
  std::array<unsigned char, 18> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  // URL-safe Base64 of 18 bytes: 24 characters, no padding, no separators
  // that would clash with the Pragma header's "," and "=".
  std::array<char, 32> texto{};
  sodium_bin2base64(texto.data(), texto.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  return texto.data();
}

Sessoes::Sessoes(Relogio relogio) : relogio_(std::move(relogio)) {}

std::chrono::steady_clock::time_point Sessoes::Agora() const {
  return relogio_ ? relogio_() : std::chrono::steady_clock::now();
}

std::string Sessoes::ChaveDono(int usuarioId, const std::string& nome, const std::string& ip) {
  return std::to_string(usuarioId) + '\n' + nome + '\n' + ip;
}

void Sessoes::Apagar(std::unordered_map<std::string, Entrada>::iterator it) {
  const Sessao& s = it->second.sessao;
  const auto dono = porDono_.find(ChaveDono(s.usuarioId, s.usuarioNome, s.ip));
  if (dono != porDono_.end() && dono->second == s.id) porDono_.erase(dono);
  porId_.erase(it);
}

void Sessoes::RemoverVencidas(std::chrono::steady_clock::time_point agora) {
  if (agora - ultimaLimpeza_ < kIntervaloLimpeza && porId_.size() < kMaximo) return;
  ultimaLimpeza_ = agora;
  for (auto it = porId_.begin(); it != porId_.end();) {
    auto proximo = std::next(it);
    if (agora - it->second.ultimoUso >= kTempoOcioso) Apagar(it);
    it = proximo;
  }
  while (porId_.size() >= kMaximo) {
    auto maisAntiga = porId_.begin();
    for (auto it = porId_.begin(); it != porId_.end(); ++it) {
      if (it->second.ultimoUso < maisAntiga->second.ultimoUso) maisAntiga = it;
    }
    Apagar(maisAntiga);
  }
}

std::optional<Sessao> Sessoes::Usar(const std::string& id) {
  const auto agora = Agora();
  std::lock_guard lock(mutex_);
  const auto it = porId_.find(id);
  if (it == porId_.end()) return std::nullopt;
  if (agora - it->second.ultimoUso >= kTempoOcioso) {
    Apagar(it);
    return std::nullopt;
  }
  it->second.ultimoUso = agora;
  return it->second.sessao;
}

Sessao Sessoes::Abrir(int usuarioId, const std::string& usuarioNome, const std::string& ip, bool* nova) {
  const auto agora = Agora();
  std::lock_guard lock(mutex_);
  RemoverVencidas(agora);
  const std::string dono = ChaveDono(usuarioId, usuarioNome, ip);
  if (const auto d = porDono_.find(dono); d != porDono_.end()) {
    const auto it = porId_.find(d->second);
    if (it != porId_.end() && agora - it->second.ultimoUso < kTempoOcioso) {
      it->second.ultimoUso = agora;
      if (nova) *nova = false;
      return it->second.sessao;
    }
  }
  Sessao s{NovoIdSessao(), usuarioId, usuarioNome, ip};
  porId_[s.id] = Entrada{s, agora};
  porDono_[dono] = s.id;
  if (nova) *nova = true;
  return s;
}

void Sessoes::Encerrar(const std::string& id) {
  std::lock_guard lock(mutex_);
  if (const auto it = porId_.find(id); it != porId_.end()) Apagar(it);
}

void Sessoes::EncerrarSessoesDoUsuario(int usuarioId, const std::string& exceto) {
  std::lock_guard lock(mutex_);
  for (auto it = porId_.begin(); it != porId_.end();) {
    auto proximo = std::next(it);
    if (it->second.sessao.usuarioId == usuarioId && it->first != exceto) Apagar(it);
    it = proximo;
  }
}

std::size_t Sessoes::Quantidade() {
  std::lock_guard lock(mutex_);
  return porId_.size();
}

}  // namespace kvt::server::http

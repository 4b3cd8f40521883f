#include "server/http/sessoes.h"

#include <sodium.h>

#include <array>
#include <stdexcept>
#include <utility>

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

Sessoes::Sessoes(Relogio relogio) : relogio_(std::move(relogio)) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium não pôde ser iniciada");
  chaveProva_.resize(crypto_generichash_KEYBYTES);
  randombytes_buf(chaveProva_.data(), chaveProva_.size());
}

std::string Sessoes::ProvaSenha(const std::string& senha) const {
  std::array<unsigned char, crypto_generichash_BYTES> saida{};
  crypto_generichash(saida.data(), saida.size(), reinterpret_cast<const unsigned char*>(senha.data()), senha.size(),
                     reinterpret_cast<const unsigned char*>(chaveProva_.data()), chaveProva_.size());
  return std::string(reinterpret_cast<const char*>(saida.data()), saida.size());
}

bool Sessoes::SenhaConfere(const Sessao& sessao, const std::string& senha) const {
  const std::string prova = ProvaSenha(senha);
  return sessao.provaSenha.size() == prova.size() &&
         sodium_memcmp(sessao.provaSenha.data(), prova.data(), prova.size()) == 0;
}

void Sessoes::GuardarSenha(const std::string& id, const std::string& senha) {
  std::string prova = ProvaSenha(senha);
  std::lock_guard lock(mutex_);
  if (const auto it = porId_.find(id); it != porId_.end()) it->second.sessao.provaSenha = std::move(prova);
}

std::chrono::steady_clock::time_point Sessoes::Agora() const {
  return relogio_ ? relogio_() : std::chrono::steady_clock::now();
}

std::string Sessoes::ChaveDono(int usuarioId, const std::string& nome, const std::string& ip) {
  return std::to_string(usuarioId) + '\n' + nome + '\n' + ip;
}

void Sessoes::Apagar(std::unordered_map<std::string, Entrada>::iterator it) {
  const Sessao& s = it->second.sessao;
  if (const auto dono = porDono_.find(ChaveDono(s.usuarioId, s.usuarioNome, s.ip)); dono != porDono_.end()) {
    dono->second.erase(s.id);
    if (dono->second.empty()) porDono_.erase(dono);
  }
  porId_.erase(it);
}

void Sessoes::LimitarDono(const std::string& dono) {
  const auto ids = porDono_.find(dono);
  if (ids == porDono_.end() || ids->second.size() < kMaximoPorDono) return;
  // The one never used by its id goes before any in use, the oldest first.
  const auto ordem = [](const Entrada& e) { return std::pair(e.usadaPeloId, e.ultimoUso); };
  auto sai = porId_.end();
  for (const std::string& id : ids->second) {
    const auto it = porId_.find(id);
    if (it != porId_.end() && (sai == porId_.end() || ordem(it->second) < ordem(sai->second))) sai = it;
  }
  if (sai != porId_.end()) Apagar(sai);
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
  it->second.usadaPeloId = true;
  return it->second.sessao;
}

Sessao Sessoes::Abrir(int usuarioId, const std::string& usuarioNome, const std::string& ip,
                      const std::optional<std::string>& senha, const std::string& credencial) {
  const auto agora = Agora();
  std::string prova = senha ? ProvaSenha(*senha) : std::string();
  Sessao s{NovoIdSessao(), usuarioId, usuarioNome, ip, std::move(prova), credencial};
  const std::string dono = ChaveDono(usuarioId, usuarioNome, ip);
  std::lock_guard lock(mutex_);
  RemoverVencidas(agora);
  LimitarDono(dono);
  porId_[s.id] = Entrada{s, agora};
  porDono_[dono].insert(s.id);
  return s;
}

void Sessoes::Encerrar(const std::string& id) {
  std::lock_guard lock(mutex_);
  if (const auto it = porId_.find(id); it != porId_.end()) Apagar(it);
}

std::size_t Sessoes::EncerrarSessoesDoUsuario(int usuarioId) {
  std::lock_guard lock(mutex_);
  std::size_t encerradas = 0;
  for (auto it = porId_.begin(); it != porId_.end();) {
    auto proximo = std::next(it);
    if (it->second.sessao.usuarioId == usuarioId) {
      Apagar(it);
      ++encerradas;
    }
    it = proximo;
  }
  return encerradas;
}

std::size_t Sessoes::Quantidade() {
  std::lock_guard lock(mutex_);
  return porId_.size();
}

}  // namespace kvt::server::http

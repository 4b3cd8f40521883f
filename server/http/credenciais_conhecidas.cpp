/*
 * Answers a repeated log-in by comparing keyed hashes held in a map by user name. Conferir trusts
 * an entry only while Vale finds it in agreement with the row passed in, and otherwise has Rever
 * drop it; Guardar puts in a new one. The map is guarded by mutex_, while Marca reads only the key
 * filled in by the constructor and takes no lock.
 */
#include "server/http/credenciais_conhecidas.h"

#include <mutex>
#include <shared_mutex>
#include <stdexcept>

namespace kvt::server::http {

CredenciaisConhecidas::CredenciaisConhecidas() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium não pôde ser iniciada");
  crypto_generichash_keygen(chaveProcesso_.data());
}

std::string CredenciaisConhecidas::Marca(std::initializer_list<std::string_view> partes) const {
  std::array<unsigned char, crypto_generichash_BYTES> saida{};
  crypto_generichash_state estado;
  crypto_generichash_init(&estado, chaveProcesso_.data(), chaveProcesso_.size(), saida.size());
  const unsigned char separador = 0;
  for (const std::string_view parte : partes) {
    crypto_generichash_update(&estado, reinterpret_cast<const unsigned char*>(parte.data()), parte.size());
    // Keeps the boundaries between parts in the hash: without it "1","23" and "12","3" would both
    // feed "123" and give the same mark.
    crypto_generichash_update(&estado, &separador, 1);
  }
  crypto_generichash_final(&estado, saida.data(), saida.size());
  return std::string(reinterpret_cast<const char*>(saida.data()), saida.size());
}

std::string CredenciaisConhecidas::MarcaCredencial(int chave, std::string_view armazenado,
                                                   std::string_view digest) const {
  return Marca({std::to_string(chave), armazenado, digest});
}

bool CredenciaisConhecidas::Vale(const Verificador& v, const Linha& linha) {
  return linha.ativo && v.chave == linha.chave && v.armazenado == linha.armazenado;
}

CredenciaisConhecidas::Resultado CredenciaisConhecidas::Conferir(const std::string& nome, const Linha& linha,
                                                                 const std::string& marca) {
  {
    std::shared_lock leitura(mutex_);
    const auto it = porNome_.find(nome);
    if (it == porNome_.end()) return Resultado::Ausente;
    if (Vale(it->second, linha)) {
      // In constant time: how much of it matched tells nothing.
      const std::string& conhecida = it->second.marca;
      // sodium_memcmp reads the same number of bytes from both sides, so the sizes must be found
      // equal first.
      return conhecida.size() == marca.size() && sodium_memcmp(marca.data(), conhecida.data(), marca.size()) == 0
                 ? Resultado::Confere
                 : Resultado::NaoConfere;
    }
  }
  // Called after the shared lock's block has ended: Rever locks mutex_ itself, and a thread still
  // holding it would deadlock.
  Rever(nome, &linha);
  return Resultado::Ausente;
}

void CredenciaisConhecidas::Guardar(const std::string& nome, const Linha& linha, std::string marca) {
  if (!linha.ativo || linha.chave <= 0) return;
  Verificador v{linha.chave, std::string(linha.armazenado), std::move(marca)};
  std::unique_lock escrita(mutex_);
  // With 10000 names held, a new one empties the map and is then stored alone; a name already
  // there is just overwritten.
  if (porNome_.size() >= kMaximoUsuarios && !porNome_.contains(nome)) porNome_.clear();
  porNome_[nome] = std::move(v);
}

void CredenciaisConhecidas::Rever(const std::string& nome, const Linha* linha) {
  const auto vencido = [&] {
    const auto it = porNome_.find(nome);
    return it != porNome_.end() && (!linha || !Vale(it->second, *linha));
  };
  {
    // Every row read looks: written only when a verifier goes.
    std::shared_lock leitura(mutex_);
    if (!vencido()) return;
  }
  std::unique_lock escrita(mutex_);
  // Looked up again because another thread may have replaced or erased the entry between the two
  // locks.
  if (vencido()) porNome_.erase(nome);
}

void CredenciaisConhecidas::Limpar() {
  std::unique_lock escrita(mutex_);
  porNome_.clear();
}

}  // namespace kvt::server::http

/*
 * Holds a secret in memory allocated by libsodium, each object owning its own block. Definir and
 * move assignment call Limpar first, so the old block is released before another takes its place;
 * an empty secret is a null pointer with size zero.
 */
#include "nfe/services/ssl/senha_protegida.h"

#include <sodium.h>

#include <cstring>
#include <new>
#include <utility>

namespace kvt::nfe {

TSenhaProtegida::~TSenhaProtegida() { Limpar(); }

TSenhaProtegida::TSenhaProtegida(const TSenhaProtegida& outra) { Definir(outra.Valor()); }

TSenhaProtegida& TSenhaProtegida::operator=(const TSenhaProtegida& outra) {
  // Definir frees the current block before reading its argument, so copying an object onto itself
  // would read freed memory.
  if (this != &outra) Definir(outra.Valor());
  return *this;
}

// The source is left empty, so its destructor does not free the same block again.
TSenhaProtegida::TSenhaProtegida(TSenhaProtegida&& outra) noexcept
    : dados_(std::exchange(outra.dados_, nullptr)), tamanho_(std::exchange(outra.tamanho_, 0)) {}

TSenhaProtegida& TSenhaProtegida::operator=(TSenhaProtegida&& outra) noexcept {
  if (this != &outra) {
    Limpar();
    dados_ = std::exchange(outra.dados_, nullptr);
    tamanho_ = std::exchange(outra.tamanho_, 0);
  }
  return *this;
}

void TSenhaProtegida::Definir(std::string_view valor) {
  Limpar();
  if (valor.empty()) return;
  if (sodium_init() < 0) throw std::bad_alloc();
  // sodium_malloc locks the pages and sodium_free zeroes them.
  dados_ = static_cast<char*>(sodium_malloc(valor.size()));
  if (dados_ == nullptr) throw std::bad_alloc();
  std::memcpy(dados_, valor.data(), valor.size());
  // Set last, so a failed allocation leaves an empty secret.
  tamanho_ = valor.size();
}

void TSenhaProtegida::Limpar() {
  if (dados_ != nullptr) sodium_free(dados_);
  dados_ = nullptr;
  tamanho_ = 0;
}

bool TSenhaProtegida::operator==(std::string_view valor) const {
  // Sizes are compared first because sodium_memcmp reads tamanho_ bytes from both sides, in a time
  // that does not depend on where they differ. Two empty values match without handing it the null
  // pointer.
  return valor.size() == tamanho_ && (tamanho_ == 0 || sodium_memcmp(dados_, valor.data(), tamanho_) == 0);
}

}  // namespace kvt::nfe

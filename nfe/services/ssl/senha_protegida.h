#pragma once
// A secret the server must use in clear (a certificate password or PIN, a
// proxy password, the NFC-e security code), kept in memory that is locked
// against swapping and zeroed when released. It is never written to a
// settings file or a log; only the code that uses it reads it.

#include <cstddef>
#include <string>
#include <string_view>

namespace kvt::nfe {

class TSenhaProtegida {
 public:
  TSenhaProtegida() = default;
  explicit TSenhaProtegida(std::string_view valor) { Definir(valor); }
  ~TSenhaProtegida();
  TSenhaProtegida(const TSenhaProtegida& outra);
  TSenhaProtegida& operator=(const TSenhaProtegida& outra);
  TSenhaProtegida(TSenhaProtegida&& outra) noexcept;
  TSenhaProtegida& operator=(TSenhaProtegida&& outra) noexcept;

  // Replaces the secret; the old memory is zeroed first.
  void Definir(std::string_view valor);
  void Limpar();
  bool Vazia() const { return tamanho_ == 0; }
  // The secret itself, valid until the next change.
  std::string_view Valor() const { return {dados_, tamanho_}; }
  bool operator==(std::string_view valor) const;

 private:
  char* dados_ = nullptr;
  std::size_t tamanho_ = 0;
};

}  // namespace kvt::nfe

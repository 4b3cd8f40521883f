#pragma once
// The passwords the server has seen to be right, kept as fast verifiers: for
// each user, a keyed hash (a key made at start, never stored) of the digest
// that last logged in, with the stored value it was checked against. A
// later log-in whose digest gives the same hash is right without the slow
// hash, so it never waits behind guesses at its name for room to hash; a
// digest that gives another hash, while the stored value is the same, is
// wrong. A verifier holds only while the user's row still has that key,
// that stored value and is active: a changed password, a user disabled or
// deleted forgets it at the next look at the row. Only a log-in checked by
// the slow hash makes one, so a flood of made-up names or guesses adds none.
// A log-in computes its credential's mark (Marca) once and hands it to every
// step that asks about it: the one keyed hash a remembered log-in costs.

#include <array>
#include <cstddef>
#include <initializer_list>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include <sodium.h>

namespace kvt::server::http {

class CredenciaisConhecidas {
 public:
  // Users remembered at most (one each); beyond, all are forgotten at once.
  static constexpr std::size_t kMaximoUsuarios = 10000;

  CredenciaisConhecidas();

  // What a user's row says now.
  struct Linha {
    int chave = 0;
    std::string_view armazenado;  // the stored Argon2id hash
    bool ativo = false;
  };
  // Confere: the digest is the one that logged in; NaoConfere: another,
  // while the password stays the same (a wrong one); Ausente: nothing known
  // of this user's password now.
  enum class Resultado { Confere, NaoConfere, Ausente };
  // `marca`: MarcaCredencial of the row and the digest tried.
  Resultado Conferir(const std::string& nome, const Linha& linha, const std::string& marca);
  // The digest of `marca` was just checked right against the row's stored hash.
  void Guardar(const std::string& nome, const Linha& linha, std::string marca);
  // The row was read again: a verifier it no longer backs goes (`linha`
  // null: the name has no user now).
  void Rever(const std::string& nome, const Linha* linha);
  void Limpar();

  // A keyed hash of the parts (each ended by a NUL), under the process's
  // key: what is remembered of a credential is never its digest, nor a
  // value anyone could compute from a guess without the key.
  std::string Marca(std::initializer_list<std::string_view> partes) const;
  // The mark of a digest tried against a user's row (key and stored value).
  std::string MarcaCredencial(int chave, std::string_view armazenado, std::string_view digest) const;

 private:
  struct Verificador {
    int chave = 0;
    std::string armazenado;
    std::string marca;
  };
  static bool Vale(const Verificador& v, const Linha& linha);

  std::array<unsigned char, crypto_generichash_KEYBYTES> chaveProcesso_{};
  // Read by every log-in under a shared lock; written when a verifier is
  // made or goes.
  std::shared_mutex mutex_;
  std::unordered_map<std::string, Verificador> porNome_;
};

}  // namespace kvt::server::http

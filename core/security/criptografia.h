#pragma once
// The system's password digest and how its result is kept at rest.
//
// Clients and the login compute the same 255-character digest of a
// password; the database keeps only an Argon2id hash of that digest, so a
// stolen users table gives neither passwords nor digests that would log in.

#include <string>
#include <string_view>

namespace kvt::core {

class TCriptografia {
 public:
  // Default alphabet: the ten digits and the 26 upper-case letters.
  static constexpr std::string_view kAlfabetoPadrao = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  static constexpr std::size_t kTamanhoDigest = 255;

  // `alfabeto` is the deployment's alphabet (setting "AlfabetoSenha"); it
  // must be the same wherever digests are made and compared.
  explicit TCriptografia(std::string alfabeto = std::string(kAlfabetoPadrao));

  // The 255-character digest. The text is UTF-8; characters are counted as
  // UTF-16 code units, as the client programs count them.
  std::string Criptografar(std::string_view texto) const;
  // Kept for callers of the old interface: the digest cannot be reversed.
  static std::string Descriptografar(std::string_view texto) { return std::string(texto); }

 private:
  char ObterCaractereAlfabeto(long long indice) const;
  std::string alfabeto_;
};

// Stored form of an access key (a digest): an Argon2id hash string.
std::string HashChaveAcesso(std::string_view digest);
// True when the digest matches the stored value. A stored value that is not
// an Argon2id hash is an old plain digest: compared in constant time, and
// `precisaAtualizar` is set so that the caller stores its hash instead.
bool VerificarChaveAcesso(std::string_view armazenado, std::string_view digest, bool* precisaAtualizar = nullptr);
bool EHashChaveAcesso(std::string_view armazenado);

}  // namespace kvt::core

#pragma once
// Secrets the server must use in clear (SMTP and certificate passwords, a
// database password in the settings) are kept sealed at rest: encrypted
// and authenticated with the process's secrets key (libsodium secretbox, a
// random nonce per value) and stored as a prefixed Base64 text. Anything
// that needs the clear value opens it here; nothing else ever sees it.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kvt::core {

// Marks a sealed text, so that a value stored before sealing existed is
// told apart from a sealed one.
inline constexpr std::string_view kPrefixoSelado = "kvtselo1:";

using ChaveSegredos = std::array<unsigned char, 32>;

// Characters of the sealed form of a clear value of at most `caracteres`
// characters (UTF-8, four bytes each at worst): the width a column needs.
constexpr int TamanhoSelado(int caracteres) {
  const int bytes = 24 + 16 + 4 * caracteres;  // nonce, tag, text
  return static_cast<int>(kPrefixoSelado.size()) + 4 * ((bytes + 2) / 3);
}

bool ESegredoSelado(std::string_view texto);

// Seal and open with a given key. Opening a text that is not sealed, or
// sealed with another key, raises std::runtime_error (never showing it).
std::string SelarSegredo(std::string_view claro, const ChaveSegredos& chave);
std::string AbrirSegredo(std::string_view selado, const ChaveSegredos& chave);

// The process's key, set once at the service's start (before any request);
// read-only afterwards.
void DefinirChaveSegredos(std::optional<ChaveSegredos> chave);
bool ChaveSegredosDefinida();

// Seal and open with the process's key; without one they raise
// std::runtime_error naming the setting "ArquivoChaveSegredos".
std::string SelarSegredo(std::string_view claro);
std::string AbrirSegredo(std::string_view selado);
// A value that may have been kept in clear (a setting an operator typed):
// opened when sealed, else as it is.
std::string AbrirSeSelado(std::string_view valor);

// The key file: exactly 32 bytes. Reading a file of another size raises
// std::runtime_error; a missing file answers nothing.
std::optional<ChaveSegredos> LerArquivoChaveSegredos(const std::string& arquivo);
// Writes a new random key readable by the owner only (mode 0600), replacing
// the file when `substituir`, else failing when it exists.
ChaveSegredos CriarArquivoChaveSegredos(const std::string& arquivo, bool substituir = false);

}  // namespace kvt::core

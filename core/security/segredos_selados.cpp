/*
 * Seals and opens short secrets with a 32-byte key, and reads or creates the file that holds it.
 * The overloads without a key take a copy of the process's key and pass it to the ones that do the
 * work, so DefinirChaveSegredos must have run with a key before them. Reading or creating the key
 * file does not install the key: the caller hands the result to DefinirChaveSegredos. The
 * process's key is shared state, reached only under one mutex.
 */
#include "core/security/segredos_selados.h"

#include <sodium.h>

#include <cstring>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "core/files/arquivo_comum.h"
#include "core/files/arquivos_privados.h"
#include "core/files/gravacao_arquivo.h"
#include "core/text/format.h"

namespace kvt::core {
namespace {

constexpr int kBase64 = sodium_base64_VARIANT_ORIGINAL;

void IniciarSodium() {
  static const bool pronto = sodium_init() >= 0;
  if (!pronto) throw std::runtime_error("libsodium não pôde ser iniciada");
}

std::mutex& TravaChave() {
  static std::mutex trava;
  return trava;
}

std::optional<ChaveSegredos>& ChaveProcesso() {
  static std::optional<ChaveSegredos> chave;
  return chave;
}

// Answers a copy taken under the lock, so sealing and opening run after the lock is released and a
// later DefinirChaveSegredos cannot change the key halfway through.
ChaveSegredos ChaveExigida() {
  const std::lock_guard<std::mutex> trava(TravaChave());
  if (!ChaveProcesso()) {
    throw std::runtime_error("Não há chave de segredos carregada (configuração ArquivoChaveSegredos).");
  }
  return *ChaveProcesso();
}

[[noreturn]] void FalhaAbertura() {
  // The text is never echoed: it may be a secret stored in clear.
  throw std::runtime_error("Não foi possível abrir um segredo selado: valor inválido ou outra chave de segredos.");
}

}  // namespace

bool ESegredoSelado(std::string_view texto) { return texto.starts_with(kPrefixoSelado); }

std::string SelarSegredo(std::string_view claro, const ChaveSegredos& chave) {
  IniciarSodium();
  // The box is laid out as nonce, tag, then ciphertext, and AbrirSegredo relies on that order. A
  // 5-byte secret takes 24 + 16 + 5 = 45 bytes, which is 60 Base64 characters, or 69 with the
  // prefix.
  std::vector<unsigned char> caixa(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + claro.size());
  unsigned char* nonce = caixa.data();
  // A nonce must not repeat under one key, so each call draws a new one; sealing the same text
  // twice gives different results, and sealed values cannot be compared for equality.
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(claro.data()),
                        claro.size(), nonce, chave.data());
  std::string base64(sodium_base64_encoded_len(caixa.size(), kBase64), '\0');
  sodium_bin2base64(base64.data(), base64.size(), caixa.data(), caixa.size(), kBase64);
  // sodium_base64_encoded_len counts the terminator, which must not stay inside the stored text.
  base64.resize(std::strlen(base64.c_str()));
  return std::string(kPrefixoSelado) + base64;
}

std::string AbrirSegredo(std::string_view selado, const ChaveSegredos& chave) {
  IniciarSodium();
  if (!ESegredoSelado(selado)) FalhaAbertura();
  const std::string_view base64 = selado.substr(kPrefixoSelado.size());
  if (base64.empty()) FalhaAbertura();
  // Decoded bytes are always fewer than their Base64 characters, so this size is enough; `tamanho`
  // receives the real count.
  std::vector<unsigned char> caixa(base64.size());
  std::size_t tamanho = 0;
  // With no end pointer given, the decoder fails on trailing characters it cannot parse. The
  // minimum length must hold before the subtractions below, which are unsigned and would wrap to a
  // huge size.
  if (sodium_base642bin(caixa.data(), caixa.size(), base64.data(), base64.size(), nullptr, &tamanho, nullptr,
                        kBase64) != 0 ||
      tamanho < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
    FalhaAbertura();
  }
  const unsigned char* nonce = caixa.data();
  const std::size_t cifrado = tamanho - crypto_secretbox_NONCEBYTES;
  std::string claro(cifrado - crypto_secretbox_MACBYTES, '\0');
  // The tag is checked before anything is decrypted, so another key or a single altered byte ends
  // here and never yields a wrong clear text.
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(claro.data()), nonce + crypto_secretbox_NONCEBYTES,
                                 cifrado, nonce, chave.data()) != 0) {
    FalhaAbertura();
  }
  return claro;
}

// An empty optional removes the key, after which the overloads without a key throw.
void DefinirChaveSegredos(std::optional<ChaveSegredos> chave) {
  const std::lock_guard<std::mutex> trava(TravaChave());
  ChaveProcesso() = chave;
}

bool ChaveSegredosDefinida() {
  const std::lock_guard<std::mutex> trava(TravaChave());
  return ChaveProcesso().has_value();
}

std::string SelarSegredo(std::string_view claro) { return SelarSegredo(claro, ChaveExigida()); }

std::string AbrirSegredo(std::string_view selado) { return AbrirSegredo(selado, ChaveExigida()); }

// A clear value passes through without needing a key; only a sealed one requires the process's key
// to be loaded.
std::string AbrirSeSelado(std::string_view valor) {
  return ESegredoSelado(valor) ? AbrirSegredo(valor) : std::string(valor);
}

std::optional<ChaveSegredos> LerArquivoChaveSegredos(const std::string& arquivo) {
  // Never through a link planted at its name, nor held by a FIFO there.
  std::string lido;
  try {
    if (!LerArquivoComum(arquivo, lido)) return std::nullopt;
  } catch (const ErroArquivoNaoComum& e) {
    throw std::runtime_error(Format("O arquivo de chave de segredos %s %s", arquivo, e.Motivo()));
  } catch (const std::system_error&) {
    throw std::runtime_error(Format("Não foi possível ler o arquivo de chave de segredos %s.", arquivo));
  }
  ChaveSegredos chave{};
  // The size must match exactly, since a text editor's extra newline would already make 33 bytes;
  // nothing is trimmed or padded.
  if (lido.size() != chave.size()) {
    throw std::runtime_error(
        Format("O arquivo de chave de segredos %s não tem os %d bytes de uma chave.", arquivo, chave.size()));
  }
  std::memcpy(chave.data(), lido.data(), chave.size());
  return chave;
}

ChaveSegredos CriarArquivoChaveSegredos(const std::string& arquivo, bool substituir) {
  IniciarSodium();
  ChaveSegredos chave{};
  randombytes_buf(chave.data(), chave.size());
  // Written beside the target and renamed, so a failure never leaves a
  // half key where the server would read it.
  const auto falha = [&arquivo](const std::string& causa) {
    return std::runtime_error(Format("Não foi possível criar o arquivo de chave de segredos %s: %s", arquivo, causa));
  };
  // The key opens every sealed secret: it goes only into a folder of the
  // server's own account that others cannot write.
  const std::filesystem::path pasta = std::filesystem::path(arquivo).parent_path();
  // A bare file name has an empty parent path, so the current folder is the one checked.
  if (const std::optional<std::string> motivo = PastaImpropria(pasta.empty() ? "." : pasta)) throw falha(*motivo);
  try {
    GravacaoArquivo gravacao(arquivo);
    gravacao.Escrever(std::string_view(reinterpret_cast<const char*>(chave.data()), chave.size()));
    if (substituir) {
      gravacao.Publicar();
    } else if (!gravacao.PublicarSeNovo(arquivo)) {
      throw falha("o arquivo já existe.");
    }
  } catch (const ErroGravacaoArquivo& e) {
    throw falha(e.what());
  }
  return chave;
}

}  // namespace kvt::core

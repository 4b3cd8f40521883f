#pragma once
// Who may call: Basic credentials checked against TUSUARIOS. The password's
// digest (the one clients compute) is verified against the stored Argon2id
// hash; an old plain digest still stored is replaced by its hash at the
// first successful login. Verified pairs are remembered for a while, keyed
// by the stored value and the digest, so a request does not pay the hash
// each time while a changed key invalidates them by itself. The user's row
// (key, stored value, active flag) is read again once it is a second old:
// reading it on every request would cost more than the rest of a small
// request, and a user made inactive or given a new key is refused within
// that second.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/security/criptografia.h"

namespace kvt::core {
class RequestContext;
}

namespace kvt::server::http {

struct CredenciaisBasic {
  std::string usuario;
  std::string senha;
};

// The credentials of an "Authorization: Basic ..." header, or nothing.
std::optional<CredenciaisBasic> LerCredenciaisBasic(std::string_view autorizacao);
// The "dssession" value of a Pragma header ("dssession=abc,dssessionexpires=..."), or empty.
std::string LerSessaoPragma(std::string_view pragma);

// The row a login reads.
struct UsuarioLogin {
  int chave = 0;
  std::string chaveAcesso;  // stored: Argon2id hash, or an old plain digest
  bool ativo = false;
};
std::optional<UsuarioLogin> LerUsuarioLogin(core::RequestContext& ctx, const std::string& nome);

enum class ResultadoLogin { Valido, Desconhecido, SenhaInvalida, Inativo };
const char* DescricaoResultadoLogin(ResultadoLogin resultado);

class VerificadorLogin {
 public:
  // How long a verified (stored value, digest) pair is trusted without hashing again.
  static constexpr std::chrono::minutes kValidadeVerificacao{5};
  static constexpr std::size_t kMaximoVerificacoes = 10000;
  // Argon2id takes tens of megabytes per check: only this many at once.
  static constexpr std::ptrdiff_t kHashesSimultaneos = 2;
  // How long a user's row read from the database is used for later requests.
  static constexpr std::chrono::milliseconds kValidadeLinhaUsuario{1000};
  static constexpr std::size_t kMaximoLinhas = 10000;

  explicit VerificadorLogin(std::string alfabetoSenha);

  struct Resultado {
    ResultadoLogin resultado = ResultadoLogin::Desconhecido;
    int chave = 0;
  };
  // Checks a login with a password, on the request's connection.
  Resultado Verificar(core::RequestContext& ctx, const std::string& usuario, const std::string& senha);
  // Checks that the user of a live session may still call: the row exists
  // under the same key and is active.
  Resultado Confirmar(core::RequestContext& ctx, const std::string& usuario, int chave);

  // Forgets every row and verification (after the users table changed).
  void LimparCache();

 private:
  static constexpr const char* kTabelaUsuarios = "TUSUARIOS";
  struct LinhaLida {
    std::optional<UsuarioLogin> usuario;
    std::chrono::steady_clock::time_point lida;
    std::uint64_t geracao = 0;  // of the users table when read
  };
  std::optional<UsuarioLogin> Usuario(core::RequestContext& ctx, const std::string& nome);
  void EsquecerUsuario(const std::string& nome);
  bool DigestConfere(core::RequestContext& ctx, const std::string& nome, const UsuarioLogin& u,
                     const std::string& digest);
  std::string ChaveCache(const std::string& armazenado, const std::string& digest) const;

  core::TCriptografia criptografia_;
  std::mutex mutex_;
  std::unordered_map<std::string, std::chrono::steady_clock::time_point> verificados_;
  std::unordered_map<std::string, LinhaLida> linhas_;
};

}  // namespace kvt::server::http

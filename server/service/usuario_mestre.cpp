/*
 * Gives the built-in accounts their starting state in one transaction, and repeats it whole when
 * another server's write got in the way. PrepararUsuariosInternos holds only the retry loop;
 * PrepararUmaVez clears the service account's password, then sets the master's if that is blank. A
 * generated password travels back as the return value, because the table receives only a hash of
 * its digest.
 */
#include "server/service/usuario_mestre.h"

#include <sodium.h>

#include <stdexcept>
#include <string_view>

#include "core/context/request_context.h"
#include "core/db/database_error.h"
#include "core/db/leitura_decisiva.h"
#include "core/db/transaction_scope.h"
#include "core/log/server_log.h"
#include "core/params/parametros.h"
#include "core/security/criptografia.h"
#include "core/system_tables/usuario.h"
#include "core/text/ascii.h"
#include "server/settings/configuracoes.h"

namespace kvt::server {
namespace {

// No 0/O, 1/l/I, 5/S, 8/B, Z/2: the password is read from a screen and typed.
constexpr std::string_view kLegiveis = "abcdefghijkmnpqrstuvwxyzACDEFGHJKLMNPQRTUVWXY345679";

}  // namespace

std::string GerarSenhaLegivel(std::size_t tamanho) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium não pôde ser iniciada");
  std::string senha;
  senha.reserve(tamanho);
  for (std::size_t i = 0; i < tamanho; ++i) {
    // A plain remainder of a 32-bit number by the 51 characters would slightly favour the first
    // ones; randombytes_uniform gives each the same chance.
    senha += kLegiveis[randombytes_uniform(static_cast<std::uint32_t>(kLegiveis.size()))];
  }
  return senha;
}

namespace {

std::optional<std::string> PrepararUmaVez(core::RequestContext& ctx, const TINIWS& ini) {
  core::db::Connection& conexao = ctx.Conexao();
  core::db::TransactionScope transacao(conexao);

  core::Parametros chaveServico;
  chaveServico.Add("CHAVE").SetInteger(core::TBD_Usuario::kChaveServico);
  // The IS NOT NULL condition leaves the row untouched once it is cleared, so later starts write
  // nothing here.
  conexao.Execute("UPDATE TUSUARIOS SET TCHAVEACESSO = NULL WHERE CHAVE = :CHAVE AND TCHAVEACESSO IS NOT NULL",
                  &chaveServico);

  core::Parametros chaveMestre;
  chaveMestre.Add("CHAVE").SetInteger(core::TBD_Usuario::kChaveMestre);
  if (!core::db::ExisteDecisivo(conexao, "SELECT COUNT(*) FROM TUSUARIOS WHERE CHAVE = :CHAVE", &chaveMestre)) {
    core::AddLog("O usuário mestre (chave %d) não existe no banco de dados.", core::TBD_Usuario::kChaveMestre);
    // The service account's update belongs to this transaction, so the early exits commit as well.
    transacao.Commit();
    return std::nullopt;
  }
  const std::string atual = conexao.ScalarText("SELECT TCHAVEACESSO FROM TUSUARIOS WHERE CHAVE = :CHAVE", &chaveMestre);
  // Blanks count as no password. Once one is set, later changes to SenhaInicialMestre or
  // UsuarioMestre have no effect here.
  if (!core::Trim(atual).empty()) {
    transacao.Commit();
    return std::nullopt;
  }

  const bool gerada = ini.SenhaInicialMestre.empty();
  const std::string senha = gerada ? GerarSenhaLegivel() : ini.SenhaInicialMestre;
  const std::string digest = core::TCriptografia(ini.AlfabetoSenha).Criptografar(senha);
  core::Parametros p;
  p.Add("CHAVEACESSO").SetText(core::HashChaveAcesso(digest));
  p.Add("CHAVE").SetInteger(core::TBD_Usuario::kChaveMestre);
  std::string sql = "UPDATE TUSUARIOS SET TCHAVEACESSO = :CHAVEACESSO WHERE CHAVE = :CHAVE";
  if (!ini.UsuarioMestre.empty()) {
    // The setting names the master as any door names a user.
    const core::NomeUsuario nome = core::NomeUsuarioLivre(ctx, core::TBD_Usuario::kChaveMestre, ini.UsuarioMestre);
    p.Add("NOME").SetText(nome.gravado);
    p.Add("NOME_NORMAL").SetText(nome.comparado);
    p.Add("ESQUELETO").SetText(nome.esqueleto);
    sql =
        "UPDATE TUSUARIOS SET TCHAVEACESSO = :CHAVEACESSO, TDESCRICAO = :NOME, TNOME_NORMAL = :NOME_NORMAL, "
        "TNOME_ESQUELETO = :ESQUELETO, TNOME_NORMAL_DE = :NOME WHERE CHAVE = :CHAVE";
  }
  conexao.Execute(sql, &p);
  // The password is handed out only after the commit, so the operator is not shown one that a
  // failed try discarded.
  transacao.Commit();
  if (!gerada) return std::nullopt;
  core::AddLog("Senha inicial do usuário mestre gerada.");
  return senha;
}

// Servers starting together on one database prepare the same rows: the
// one that waited for another's write meets a conflict, and trying again
// finds that work done.
constexpr int kTentativas = 3;

}  // namespace

std::optional<std::string> PrepararUsuariosInternos(core::RequestContext& ctx, const TINIWS& ini) {
  for (int tentativa = 1;; ++tentativa) {
    try {
      return PrepararUmaVez(ctx, ini);
    } catch (const core::db::DatabaseError& e) {
      // Only a lock conflict is tried again, each time in a new transaction; the third conflict,
      // like any other database error, goes to the caller.
      if (!e.ConflitoBloqueio() || tentativa == kTentativas) throw;
    }
  }
}

}  // namespace kvt::server

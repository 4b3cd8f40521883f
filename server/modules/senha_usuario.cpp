#include "server/modules/senha_usuario.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "core/context/request_context.h"
#include "core/db/transaction_scope.h"
#include "core/db/trava_linha.h"
#include "core/enums/tipos_cadastro.h"
#include "core/errors/excecoes_web_service.h"
#include "core/params/parametros.h"
#include "core/security/criptografia.h"
#include "core/system_tables/usuario.h"
#include "core/tables/alteracoes_tabelas.h"
#include "core/tables/escrita_generica.h"
#include "core/tables/sql_nomeado.h"
#include "core/text/utf8.h"
#include "server/settings/configuracoes_globais.h"

namespace kvt::server {
namespace {

constexpr const char* kSomenteMestre = "Somente o usuário mestre pode alterar a senha de outro usuário.";
constexpr const char* kAlteradaPorOutra = "A senha foi alterada por outra chamada; entre de novo.";

struct SenhasPedidas {
  std::string atual;
  std::string nova;
};

std::string TextoDoCorpo(const nlohmann::json& senhas, const char* nome) {
  const auto it = senhas.find(nome);
  if (it == senhas.end() || it->is_null()) return {};
  if (!it->is_string()) throw core::TExcecoesWebService("O valor de %s deve ser um texto.", nome);
  return it->get<std::string>();
}

SenhasPedidas LerSenhas(const nlohmann::json& senhas) {
  if (!senhas.is_object()) {
    throw core::TExcecoesWebService("O corpo deve ser um objeto {\"SenhaAtual\": \"...\", \"NovaSenha\": \"...\"}.");
  }
  return {TextoDoCorpo(senhas, "SenhaAtual"), TextoDoCorpo(senhas, "NovaSenha")};
}

struct UsuarioSenha {
  int chave = 0;
  std::string chaveAcesso;
};

// The row a login by that name reads.
std::optional<UsuarioSenha> LerUsuario(core::RequestContext& ctx, std::string_view nome) {
  core::Parametros p;
  p.ParamByName("USUARIO").SetText(std::string(nome));
  const core::TKVTClientDataSet linhas = core::ConsultarClasseMetodo(ctx, "TBD_Usuario.SQLGetLoginUsuario", &p);
  if (linhas.IsEmpty()) return std::nullopt;
  return UsuarioSenha{linhas.GetInt("CHAVE"), linhas.GetStr("TCHAVEACESSO")};
}

}  // namespace

bool UpdateAlterarSenha(core::RequestContext& ctx, std::string_view usuario, const nlohmann::json& senhas) {
  const SenhasPedidas pedido = LerSenhas(senhas);
  // A copy: the caller's session changes when the password is its own.
  const core::UsuarioServidor chamador = ctx.Usuario();
  const bool mestre = chamador.Id == core::TBD_Usuario::kChaveMestre;
  const std::optional<UsuarioSenha> alvo = LerUsuario(ctx, usuario);
  const bool proprio = alvo && alvo->chave == chamador.Id;
  // Whether another user exists is the master's business only.
  if (!proprio && !mestre) throw core::TExcecoesWebService(kSomenteMestre);
  if (!alvo) throw core::TExcecoesWebService("O usuário %s não existe.", core::TextoParaMensagem(usuario));
  if (alvo->chave == core::TBD_Usuario::kChaveServico) {
    throw core::TExcecoesWebService("O usuário de serviço não entra com senha.");
  }

  const core::TCriptografia criptografia(INIWS()->AlfabetoSenha);
  // The digest of an empty text, or of one longer than it can hold, is all
  // zeros: such a password would let in whoever types any other like it.
  const std::string digest = criptografia.Criptografar(pedido.nova);
  if (digest.find_first_not_of('0') == std::string::npos) {
    throw core::TExcecoesWebService("A nova senha deve ter de 1 a 255 caracteres.");
  }
  // The slow hashes run before the row is locked, and without a place
  // among the database calls.
  ctx.LiberarConexao();
  if (proprio && !ctx.ConferirSenhaAtual(alvo->chaveAcesso, criptografia.Criptografar(pedido.atual))) {
    throw core::TExcecoesWebService("A senha atual não confere.");
  }
  const std::string novaChave = core::HashChaveAcesso(digest);

  // Under the row's lock, the stored value must still be the one checked
  // (and, for a reset, the one the master saw): of two changes at once, the
  // second refuses instead of overwriting the first.
  core::db::TransactionScope transacao(ctx.Conexao());
  // A user the master just made has no stored value (NULL), read as empty.
  const core::db::RowSet linha = core::db::TravarLinha(ctx.Conexao(), core::TBD_Usuario::kTabela,
                                                       "COALESCE(TCHAVEACESSO, '')", alvo->chave);
  if (linha.IsEmpty()) throw core::TExcecoesWebService("O usuário %s não existe.", core::TextoParaMensagem(usuario));
  if (linha.AsText(0, 0) != alvo->chaveAcesso) throw core::TExcecoesWebService(kAlteradaPorOutra);
  core::Parametros p;
  p.ParamByName("CHAVEACESSO").SetText(novaChave);
  p.ParamByName("CHAVE").SetInteger(alvo->chave);
  p.ParamByName("ANTIGA").SetText(alvo->chaveAcesso);
  const std::string sql =
      "UPDATE TUSUARIOS SET TCHAVEACESSO = :CHAVEACESSO WHERE CHAVE = :CHAVE AND COALESCE(TCHAVEACESSO, '') = :ANTIGA";
  if (ctx.Conexao().Execute(sql, &p) != 1) throw core::TExcecoesWebService(kAlteradaPorOutra);
  // The audit names the change, never the value.
  core::GravarAuditoriaGeral(ctx, chamador.Id, chamador.IP, core::laAlteracao, core::TBD_Usuario::kTabela, alvo->chave,
                             sql, nullptr);
  transacao.Commit();
  core::NotificarAlteracao(core::TBD_Usuario::kTabela);
  ctx.EncerrarSessoesDoUsuario(alvo->chave, novaChave);
  return true;
}

}  // namespace kvt::server

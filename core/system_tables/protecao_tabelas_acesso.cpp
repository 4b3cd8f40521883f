/*
 * Decides who may write the access tables and keeps the two built-in accounts active. The right to
 * write is checked before the write, from the table's name and the caller's group. The accounts
 * are protected twice: a deletion by key is refused outright, and a guard compares the number of
 * active accounts before and after the writes, which also catches changes that name no key.
 */
#include "core/system_tables/protecao_tabelas_acesso.h"

#include "core/context/request_context.h"
#include "core/db/leitura_decisiva.h"
#include "core/errors/excecoes_web_service.h"
#include "core/params/parametros.h"
#include "core/system_tables/permissoes.h"
#include "core/system_tables/usuario.h"
#include "core/tables/registro_tabelas.h"
#include "core/text/ascii.h"

namespace kvt::core {
namespace {

constexpr const char* kContaInterna =
    "O usuário mestre e o usuário de serviço não podem ser excluídos nem desativados.";

bool EUsuarios(std::string_view tabela) { return EqualsIgnoreAsciiCase(TrimView(tabela), TBD_Usuario::kTabela); }

// The result runs from 0 to 2, and an account that is missing or inactive is simply not counted.
std::int64_t ContasInternasAtivas(RequestContext& ctx) {
  Parametros p;
  p.ParamByName("MESTRE").SetInteger(TBD_Usuario::kChaveMestre);
  p.ParamByName("SERVICO").SetInteger(TBD_Usuario::kChaveServico);
  // Both active is the count that needs no confirming: a missed row could
  // only make it smaller.
  return db::LerDecisivo(
      ctx.Conexao(),
      [&] {
        return ctx.Conexao().ScalarInteger(
            "SELECT COUNT(*) FROM TUSUARIOS WHERE CHAVE IN (:MESTRE, :SERVICO) AND LATIVO = 'T'", &p);
      },
      [](std::int64_t ativas) { return ativas == 2; });
}

}  // namespace

bool AdministraAcessos(RequestContext& ctx) {
  const int usuario = ctx.Usuario().Id;
  // The master user is accepted by key alone, with no query, so no group setting can lock him out.
  if (usuario == TBD_Usuario::kChaveMestre) return true;
  Parametros p;
  p.ParamByName("USUARIO").SetInteger(usuario);
  // The inner join drops a user without a group, who therefore has no right here.
  return db::ExisteDecisivo(ctx.Conexao(),
                            "SELECT COUNT(*) FROM TUSUARIOS U\r\n"
                            "  JOIN TGRUPOSPERMISSOES G ON G.CHAVE = U.NCHGRUPOPERMISSOES\r\n"
                            " WHERE U.CHAVE = :USUARIO AND G.LCONTROLE_TOTAL = 'T'",
                            &p);
}

bool ETabelaAcesso(std::string_view tabela) {
  return EUsuarios(tabela) || EqualsIgnoreAsciiCase(TrimView(tabela), TBD_GruposPermissoes::kTabela) ||
         EncontrarAreaPermissao(tabela) != nullptr || Tabelas().TabelaReservada(tabela);
}

void ExigirDireitoTabelaAcesso(RequestContext& ctx, std::string_view tabela) {
  // The table is tested first, so a write into any other table passes without reading the caller's
  // group.
  if (!ETabelaAcesso(tabela) || AdministraAcessos(ctx)) return;
  throw TExcecoesWebService(
      "Somente o usuário mestre ou um usuário de grupo com controle total pode alterar a tabela %s.",
      UpperAscii(TrimView(tabela)));
}

void RecusarExclusaoContaInterna(std::string_view tabela, int chave) {
  if (EUsuarios(tabela) && (chave == TBD_Usuario::kChaveMestre || chave == TBD_Usuario::kChaveServico)) {
    throw TExcecoesWebService(kContaInterna);
  }
}

void GuardaContasInternas::Observar(std::string_view tabela) {
  // Only the first call for the users' table counts. A recount after a write would take the
  // reduced number as the baseline and hide the loss.
  if (!ativasAntes_ && EUsuarios(tabela)) ativasAntes_ = ContasInternasAtivas(ctx_);
}

void GuardaContasInternas::Confirmar() const {
  // The comparison is with the earlier count, not with 2: going from 2 to 1 raises, but an account
  // already inactive (1 before, 1 after) does not block other writes. If Observar never met the
  // users' table, nothing is queried.
  if (ativasAntes_ && ContasInternasAtivas(ctx_) < *ativasAntes_) throw TExcecoesWebService(kContaInterna);
}

}  // namespace kvt::core

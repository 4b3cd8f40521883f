/*
 * Builds the queries that list account groups and walk their tree, and guards the tree against
 * cycles when a group is updated. The tree lives in NCHGRUPOCONTAPAI, which is null for a top
 * group. Registrar ties the queries to their names and attaches ConsistirUpdate as the update
 * hook.
 */
#include "finance/groups/grupo_conta.h"

#include <nlohmann/json.hpp>

#include "core/context/request_context.h"
#include "core/db/leitura_decisiva.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/campo_delta.h"
#include "core/json/parametros_json.h"
#include "core/params/parametros_sql.h"
#include "core/sql/montagem_sql.h"
#include "core/tables/registro_tabelas.h"

namespace kvt::finance {
namespace {

using core::NomeParametro;
using core::Parametro;

}  // namespace

std::string TBD_GrupoConta::SQLPesquisa() {
  return "SELECT CHAVE, TCODIGO, TDESCRICAO, NTIPO FROM TGRUPOCONTA\r\n" + MontarFiltroPesquisa().ComWhere();
}

std::string TBD_GrupoConta::SQLContaValida() {
  core::RedefinirInteiros(ParametrosSql(), {"GRUPO_CONTA"});
  // Counts the direct subgroups only, so 0 means that nothing hangs below GRUPO_CONTA.
  return "SELECT COUNT(CHAVE) FROM TGRUPOCONTA\r\n" + MontarFiltroParametros([](const Parametro& p) -> std::string {
           return NomeParametro(p, "GRUPO_CONTA") ? "NCHGRUPOCONTAPAI = :GRUPO_CONTA" : "";
         });
}

std::string TBD_GrupoConta::SQLDadosGruposContasFilhos() {
  std::string filtro;
  const Parametro* pai = ParametrosSql().FindParam("GRUPO_PAI");
  // The parameter's presence decides, not its value. Top groups need IS NULL, since a comparison
  // with a null parameter would match no row.
  if (pai) {
    core::AdicionarCondicaoSQL(filtro, "NCHGRUPOCONTAPAI = :GRUPO_PAI");
  } else {
    core::AdicionarCondicaoSQL(filtro, "NCHGRUPOCONTAPAI IS NULL");
  }
  return "SELECT CHAVE, TCODIGO || ' - ' || TDESCRICAO GRUPOCONTA, NTIPO FROM TGRUPOCONTA\r\n" + filtro +
         core::MontarOrdenacaoSQL("NTIPO", false);
}

std::string TBD_GrupoConta::SQLListaGrupoConta() {
  core::RedefinirLogicosTexto(ParametrosSql(), {"ATIVO"});
  for (Parametro& p : ParametrosSql()) {
    // TIPO is rewritten as text, but a null one is left alone so that it stays null.
    if (NomeParametro(p, "TIPO") && !p.IsNull()) p.SetText(p.value.AsText());
  }
  // Top groups report parent 0 in place of null, and the ordering by PAI then groups the rows by
  // parent, with codes in order inside each.
  return "SELECT G.CHAVE, G.TCODIGO || ' - ' || G.TDESCRICAO GRUPOCONTA, COALESCE(G.NCHGRUPOCONTAPAI, 0) PAI,\r\n"
         "       G.LEXIGIR_OBSERVACAO, G.TLEGENDA_OBSERVACAO\r\n"
         "  FROM TGRUPOCONTA G\r\n" +
         MontarFiltroParametros([](const Parametro& p) -> std::string {
           if (NomeParametro(p, "ATIVO")) return "G.LATIVO = :ATIVO";
           if (NomeParametro(p, "TIPO")) return "G.NTIPO = :TIPO";
           return "";
         }) +
         core::MontarOrdenacaoSQL("PAI, G.TCODIGO", false);
}

// Leaves out the group itself but not its subgroups; choosing one of those is refused later by
// ConsistirUpdate.
std::string TBD_GrupoConta::SQLListaGrupoContaPai() {
  return "SELECT CHAVE, TCODIGO || ' - ' || TDESCRICAO GRUPOCONTA FROM TGRUPOCONTA\r\n"
         " WHERE LATIVO = 'T' AND NTIPO = :TIPO AND CHAVE <> :GRUPOCONTA\r\n"
         " ORDER BY TCODIGO, NCHGRUPOCONTAPAI";
}

bool TBD_GrupoConta::ConsistirUpdate(core::RequestContext& ctx, int chave, nlohmann::ordered_json& delta) {
  const core::Parametros campos = core::ParametrosDoDelta(delta);
  const Parametro* pai = campos.FindParam("NCHGRUPOCONTAPAI");
  // An update that doesn't touch the parent, or that clears it, cannot close a cycle.
  if (!pai || pai->IsNull()) return true;
  core::Parametros p;
  p.ParamByName("PAI").SetInteger(core::InteiroDoDelta(delta, "NCHGRUPOCONTAPAI"));
  p.ParamByName("GRUPO").SetInteger(chave);
  // The new parent's line of ancestors, itself included, must not hold the group.
  const std::int64_t ciclo =
      core::db::InteiroDecisivo(ctx.Conexao(),
                                "WITH RECURSIVE ANCESTRAIS AS (\r\n"
                                "  SELECT G.CHAVE, G.NCHGRUPOCONTAPAI FROM TGRUPOCONTA G WHERE G.CHAVE = :PAI\r\n"
                                "  UNION ALL\r\n"
                                "  SELECT G.CHAVE, G.NCHGRUPOCONTAPAI FROM TGRUPOCONTA G\r\n"
                                "   INNER JOIN ANCESTRAIS A ON G.CHAVE = A.NCHGRUPOCONTAPAI)\r\n"
                                "SELECT COUNT(*) FROM ANCESTRAIS WHERE CHAVE = :GRUPO",
                                &p);
  // With 1 above 2 above 3, moving 1 below 3 walks 3, 2, 1, finds 1 and is refused; moving 3 below
  // 1 walks only 1 and passes. A group named as its own parent is found in the first row. The
  // climb ends at a top group, whose null parent joins nothing.
  if (ciclo > 0) {
    throw core::TExcecoesWebService(
        "Um grupo de contas não pode ser subordinado a si mesmo nem a um de seus subgrupos.");
  }
  return true;
}

void TBD_GrupoConta::Registrar(core::RegistroTabelas& registro) {
  using G = TBD_GrupoConta;
  core::GanchosEscrita ganchos;
  // This assignment is what connects the cycle check to updates of the table.
  ganchos.ConsistirUpdate = &TBD_GrupoConta::ConsistirUpdate;
  registro.Registrar<G>()
      .Ganchos(std::move(ganchos))
      .Sql("SQLContaValida", &G::SQLContaValida)
      .Sql("SQLDadosGruposContasFilhos", &G::SQLDadosGruposContasFilhos)
      .Sql("SQLListaGrupoConta", &G::SQLListaGrupoConta)
      .Sql("SQLListaGrupoContaPai", &G::SQLListaGrupoContaPai);
}

}  // namespace kvt::finance

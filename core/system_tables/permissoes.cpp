/*
 * Answers whether a user holds a right and registers the classes of the group and area tables. A
 * check resolves the table and the flag against the fixed lists first, then joins user, group and
 * area row in one query and reads a single number from it. The area classes share one type, and
 * the descriptor each is registered with tells them apart.
 */
#include "core/system_tables/permissoes.h"

#include "core/context/request_context.h"
#include "core/errors/excecoes_web_service.h"
#include "core/system_tables/usuario.h"
#include "core/tables/registro_tabelas.h"
#include "core/text/ascii.h"
#include "core/text/format.h"
#include "core/text/utf8.h"

namespace kvt::core {

bool Permissoes(RequestContext& ctx, std::string_view tabela, std::string_view campo, int usuario) {
  const AreaPermissao* area = EncontrarAreaPermissao(tabela);
  if (!area) throw TExcecoesWebService("Tabela de permissões inválida: %s", TextoParaMensagem(tabela));
  const std::string_view flag = area->Flag(campo);
  if (flag.empty()) {
    // The message can print the table as the list spells it, since it was found, but the flag is
    // still the caller's text and goes through TextoParaMensagem.
    throw TExcecoesWebService("Permissão inválida para a tabela %s: %s", area->tabela, TextoParaMensagem(campo));
  }

  // Table and flag come from the lists above, never from the caller's text.
  // A group holds one row per area; should it hold more, the first one decides.
  const std::string sql = Format(
      "SELECT CASE WHEN COALESCE(G.LCONTROLE_TOTAL, 'F') = 'T' THEN 1\r\n"
      "WHEN U.CHAVE = :MESTRE THEN 1\r\n"
      "ELSE COALESCE(P.%s, 0) END\r\n"
      "FROM TUSUARIOS U\r\n"
      "LEFT JOIN TGRUPOSPERMISSOES G ON G.CHAVE = U.NCHGRUPOPERMISSOES\r\n"
      "LEFT JOIN %s P ON P.NCHGRUPOPERMISSOES = G.CHAVE\r\n"
      "WHERE U.CHAVE = :USUARIO\r\n"
      "ORDER BY P.CHAVE",
      flag, area->tabela);
  Parametros parametros;
  parametros.ParamByName("MESTRE").SetInteger(TBD_Usuario::kChaveMestre);
  parametros.ParamByName("USUARIO").SetInteger(usuario);
  // Only exactly 1 grants the right. Both joins are LEFT, so a user without a group still yields a
  // row, whose NULL flag COALESCE turns into 0, while a full-control group gets 1 even with no
  // area row.
  return ctx.Conexao().ScalarInteger(sql, &parametros) == 1;
}

std::string TBD_GruposPermissoes::SQLListaGrupoPermissoes() {
  return "SELECT CHAVE, TDESCRICAO FROM TGRUPOSPERMISSOES";
}

std::string TBD_PermissoesArea::SQLObterPermissoesGrupo() {
  // GRUPO is compared as a whole number whatever type the caller gave it.
  for (Parametro& p : ParametrosSql()) {
    // The converted value replaces the parameter's own, so this must run before the filter below
    // that binds :GRUPO; a NULL is left as it is.
    if (EqualsIgnoreAsciiCase(p.name, "GRUPO") && !p.IsNull()) p.SetInteger(p.value.AsInteger());
  }
  return MontarSelect("*") + MontarFiltroParametros([](const Parametro& p) -> std::string {
           return EqualsIgnoreAsciiCase(p.name, "GRUPO") ? "NCHGRUPOPERMISSOES = :GRUPO" : "";
         });
}

void RegistrarPermissoes(RegistroTabelas& registro) {
  registro.Registrar<TBD_GruposPermissoes>().Sql("SQLListaGrupoPermissoes",
                                                 &TBD_GruposPermissoes::SQLListaGrupoPermissoes);
  for (const AreaPermissao& area : AreasPermissao()) {
    // The factory keeps a reference to the area and uses it whenever it builds an object, so the
    // list behind AreasPermissao must outlive the registry.
    registro
        .Adicionar(std::string(area.classe), std::string(area.tabela),
                   [&area](RequestContext& ctx) -> std::unique_ptr<TBaseTabelasBD> {
                     return std::make_unique<TBD_PermissoesArea>(ctx, area);
                   })
        .Sql("SQLObterPermissoesGrupo", &TBD_PermissoesArea::SQLObterPermissoesGrupo);
  }
}

}  // namespace kvt::core

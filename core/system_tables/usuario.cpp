#include "core/system_tables/usuario.h"

#include <nlohmann/json.hpp>

#include "core/context/request_context.h"
#include "core/db/connection.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/campo_delta.h"
#include "core/sql/montagem_sql.h"
#include "core/tables/registro_tabelas.h"
#include "core/text/utf8.h"

namespace kvt::core {
namespace {

// Written only by the password method, never by the generic writes.
constexpr const char* kChaveAcesso = "TCHAVEACESSO";

std::string CondicaoPesquisa(const Parametro& p) {
  if (p.name == "ATIVO" && p.value.AsBoolean()) return "COALESCE(U.LATIVO, 'F') = 'T'";
  return {};
}

std::string CondicaoObterChave(const Parametro& p) {
  if (p.name == "USUARIO") return "TDESCRICAO = :USUARIO";
  if (p.name == "CHAVE") return "CHAVE <> :CHAVE";
  return {};
}

// One user per name, whatever its case and trailing blanks (a log-in drops
// them): a second is refused naming the one that has it. Checked before the
// write, and again when the index IUSUARIOS_NOME_UNICO refuses a write that
// raced another; a database whose older rows repeat a name lacks that index
// until they are settled, and then this check alone keeps new ones out.
void ExigirNomeUsuarioLivre(RequestContext& ctx, int chave, const nlohmann::ordered_json& delta) {
  const Parametros campos = ParametrosDoDelta(delta);
  const Parametro* nome = campos.FindParam("TDESCRICAO");
  if (!nome || nome->IsNull()) return;
  const std::string texto = nome->value.AsText();
  Parametros p;
  p.ParamByName("NOME").SetText(texto);
  p.ParamByName("CHAVE").SetInteger(chave);
  const db::RowSet outro = ctx.Conexao().Query(
      "SELECT FIRST 1 CHAVE, TDESCRICAO FROM TUSUARIOS\r\n"
      " WHERE UPPER(TRIM(TRAILING FROM TDESCRICAO)) = UPPER(TRIM(TRAILING FROM CAST(:NOME AS VARCHAR(255))))\r\n"
      "   AND CHAVE <> :CHAVE ORDER BY CHAVE",
      &p);
  if (outro.RecordCount() == 0) return;
  throw TExcecoesWebService(
      "O nome %s já é do usuário %s (código %d): dois usuários não podem ter o mesmo nome, nem com outras "
      "maiúsculas ou espaços no fim.",
      TextoParaMensagem(texto), outro.AsText(0, 1), outro.AsInteger(0, 0));
}

}  // namespace

std::string TBD_Usuario::SQLCadastro() {
  // The service account is never listed.
  std::string sql = TBaseTabelasBD::SQLCadastro();
  AdicionarCondicaoSQL(sql, "CHAVE > 0");
  return sql;
}

std::string TBD_Usuario::SQLPesquisa() {
  return "SELECT U.CHAVE, U.TDESCRICAO, G.TDESCRICAO GRUPO\r\n"
         "  FROM TUSUARIOS U\r\n"
         "  LEFT JOIN TGRUPOSPERMISSOES G ON G.CHAVE = U.NCHGRUPOPERMISSOES\r\n" +
         MontarFiltroParametros(MontarFiltroPesquisa(), CondicaoPesquisa);
}

std::string TBD_Usuario::SQLDescricao() { return "SELECT TDESCRICAO FROM TUSUARIOS WHERE CHAVE = :CHAVE"; }

std::string TBD_Usuario::SQLListaUsuarios() {
  return "SELECT CHAVE, TDESCRICAO FROM TUSUARIOS WHERE LATIVO = 'T' ORDER BY TDESCRICAO";
}

std::string TBD_Usuario::SQLObterChaveUsuario() {
  // Both parameters compare as text, as the clients send them.
  for (Parametro& p : ParametrosSql()) {
    if (p.name == "USUARIO" || p.name == "CHAVE") p.SetText(p.value.AsText());
  }
  return "SELECT U.CHAVE FROM TUSUARIOS U\r\n" + MontarFiltroParametros(CondicaoObterChave);
}

std::string TBD_Usuario::SQLGetChaveSenhaUsuario() {
  return "SELECT U.CHAVE, U.TCHAVEACESSO\r\n"
         "  FROM TUSUARIOS U\r\n"
         " WHERE U.TDESCRICAO = :USUARIO";
}

std::string TBD_Usuario::SQLGetLoginUsuario() {
  // A database whose older rows repeat a name keeps them until they are
  // settled: the oldest row wins, every time.
  return "SELECT U.CHAVE, U.TDESCRICAO, U.TCHAVEACESSO, U.LATIVO, COALESCE(G.LCONTROLE_TOTAL, 'F') AS "
         "LCONTROLE_TOTAL\r\n"
         "  FROM TUSUARIOS U\r\n"
         "  LEFT JOIN TGRUPOSPERMISSOES G ON G.CHAVE = U.NCHGRUPOPERMISSOES\r\n"
         " WHERE U.TDESCRICAO = :USUARIO\r\n"
         " ORDER BY U.CHAVE";
}

std::string TBD_Usuario::SQLGetUsuarioByFuncionario() {
  return "SELECT U.* FROM TUSUARIOS U WHERE U.NCHFUNCIONARIO = :FUNCIONARIO";
}

void TBD_Usuario::Registrar(RegistroTabelas& registro) {
  GanchosEscrita ganchos;
  ganchos.ConsistirInsert = [](RequestContext& ctx, nlohmann::ordered_json& delta) {
    ExigirNomeUsuarioLivre(ctx, 0, delta);
    return true;
  };
  ganchos.ConsistirUpdate = [](RequestContext& ctx, int chave, nlohmann::ordered_json& delta) {
    ExigirNomeUsuarioLivre(ctx, chave, delta);
    return true;
  };
  ganchos.ChaveUnicaViolada = &ExigirNomeUsuarioLivre;
  registro.Registrar<TBD_Usuario>()
      .Ganchos(std::move(ganchos))
      .Secreta(kChaveAcesso)
      .Sql("SQLDescricao", &TBD_Usuario::SQLDescricao)
      .Sql("SQLListaUsuarios", &TBD_Usuario::SQLListaUsuarios)
      .Sql("SQLObterChaveUsuario", &TBD_Usuario::SQLObterChaveUsuario)
      .Sql("SQLGetChaveSenhaUsuario", &TBD_Usuario::SQLGetChaveSenhaUsuario)
      .Sql("SQLGetLoginUsuario", &TBD_Usuario::SQLGetLoginUsuario)
      .Sql("SQLGetUsuarioByFuncionario", &TBD_Usuario::SQLGetUsuarioByFuncionario);
}

}  // namespace kvt::core

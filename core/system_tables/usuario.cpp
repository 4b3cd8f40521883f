#include "core/system_tables/usuario.h"

#include "core/sql/montagem_sql.h"
#include "core/tables/registro_tabelas.h"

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
  // Names are not unique in the table: the oldest row wins, every time.
  return "SELECT U.CHAVE, U.TCHAVEACESSO, U.LATIVO, COALESCE(G.LCONTROLE_TOTAL, 'F') AS LCONTROLE_TOTAL\r\n"
         "  FROM TUSUARIOS U\r\n"
         "  LEFT JOIN TGRUPOSPERMISSOES G ON G.CHAVE = U.NCHGRUPOPERMISSOES\r\n"
         " WHERE U.TDESCRICAO = :USUARIO\r\n"
         " ORDER BY U.CHAVE";
}

std::string TBD_Usuario::SQLGetUsuarioByFuncionario() {
  return "SELECT U.* FROM TUSUARIOS U WHERE U.NCHFUNCIONARIO = :FUNCIONARIO";
}

void TBD_Usuario::Registrar(RegistroTabelas& registro) {
  registro.Registrar<TBD_Usuario>()
      .Secreta(kChaveAcesso)
      .Sql("SQLDescricao", &TBD_Usuario::SQLDescricao)
      .Sql("SQLListaUsuarios", &TBD_Usuario::SQLListaUsuarios)
      .Sql("SQLObterChaveUsuario", &TBD_Usuario::SQLObterChaveUsuario)
      .Sql("SQLGetChaveSenhaUsuario", &TBD_Usuario::SQLGetChaveSenhaUsuario)
      .Sql("SQLGetLoginUsuario", &TBD_Usuario::SQLGetLoginUsuario)
      .Sql("SQLGetUsuarioByFuncionario", &TBD_Usuario::SQLGetUsuarioByFuncionario);
}

}  // namespace kvt::core

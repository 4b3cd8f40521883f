#include "core/system_tables/usuario.h"

#include <nlohmann/json.hpp>

#include "core/security/criptografia.h"
#include "core/tables/registro_tabelas.h"
#include "core/json/campo_delta.h"
#include "core/sql/montagem_sql.h"

namespace kvt::core {
namespace {

constexpr const char* kChaveAcesso = "TCHAVEACESSO";

// The access key of a delta becomes the hash of the digest it carries; an
// empty one in an update keeps the stored key.
void ProtegerChaveAcesso(nlohmann::ordered_json& delta, bool atualizacao) {
  if (delta.size() < 2 || !delta[1].is_object()) return;
  nlohmann::ordered_json& campos = delta[1];
  for (auto it = campos.begin(); it != campos.end(); ++it) {
    if (!EqualsIgnoreAsciiCase(it.key(), kChaveAcesso)) continue;
    nlohmann::ordered_json& par = it.value();
    if (!par.is_array() || par.empty()) return;
    const std::string digest = par[0].is_string() ? par[0].get<std::string>() : std::string();
    if (digest.empty()) {
      if (atualizacao) {
        campos.erase(it);
      } else {
        par[0] = nullptr;
      }
    } else if (!EHashChaveAcesso(digest)) {
      par[0] = HashChaveAcesso(digest);
    }
    return;
  }
}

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
  return "SELECT U.CHAVE, U.TCHAVEACESSO, U.LATIVO\r\n"
         "  FROM TUSUARIOS U\r\n"
         " WHERE U.TDESCRICAO = :USUARIO\r\n"
         " ORDER BY U.CHAVE";
}

std::string TBD_Usuario::SQLGetUsuarioByFuncionario() {
  return "SELECT U.* FROM TUSUARIOS U WHERE U.NCHFUNCIONARIO = :FUNCIONARIO";
}

void TBD_Usuario::Registrar(RegistroTabelas& registro) {
  GanchosEscrita ganchos;
  ganchos.ConsistirInsert = [](RequestContext&, nlohmann::ordered_json& delta) {
    ProtegerChaveAcesso(delta, false);
    return true;
  };
  ganchos.ConsistirUpdate = [](RequestContext&, int, nlohmann::ordered_json& delta) {
    ProtegerChaveAcesso(delta, true);
    return true;
  };
  registro.Registrar<TBD_Usuario>()
      .Secreta(kChaveAcesso)
      .Ganchos(std::move(ganchos))
      .Sql("SQLDescricao", &TBD_Usuario::SQLDescricao)
      .Sql("SQLListaUsuarios", &TBD_Usuario::SQLListaUsuarios)
      .Sql("SQLObterChaveUsuario", &TBD_Usuario::SQLObterChaveUsuario)
      .Sql("SQLGetChaveSenhaUsuario", &TBD_Usuario::SQLGetChaveSenhaUsuario)
      .Sql("SQLGetLoginUsuario", &TBD_Usuario::SQLGetLoginUsuario)
      .Sql("SQLGetUsuarioByFuncionario", &TBD_Usuario::SQLGetUsuarioByFuncionario);
}

}  // namespace kvt::core

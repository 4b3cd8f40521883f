#include "core/system_tables/usuario.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

#include "core/context/request_context.h"
#include "core/db/connection.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/campo_delta.h"
#include "core/sql/montagem_sql.h"
#include "core/system_tables/nome_usuario.h"
#include "core/tables/registro_tabelas.h"
#include "core/text/ascii.h"
#include "core/text/utf8.h"

namespace kvt::core {
namespace {

// Written only by the password method, never by the generic writes.
constexpr const char* kChaveAcesso = "TCHAVEACESSO";
constexpr const char* kNome = "TDESCRICAO";
constexpr const char* kNomeNormal = "TNOME_NORMAL";
constexpr const char* kEsqueleto = "TNOME_ESQUELETO";
constexpr const char* kNomeNormalDe = "TNOME_NORMAL_DE";
// The columns the server computes beside a name, and the mark of an older
// repeat that only an upgrade or the start sets: never what a client sends.
constexpr const char* kColunasDoServidor[] = {kNomeNormal, kEsqueleto, kNomeNormalDe, "NCHREPETIDO_ATUALIZACAO"};

std::string CondicaoPesquisa(const Parametro& p) {
  if (p.name == "ATIVO" && p.value.AsBoolean()) return "COALESCE(U.LATIVO, 'F') = 'T'";
  return {};
}

std::string CondicaoObterChave(const Parametro& p) {
  if (p.name == "USUARIO") return "TNOME_NORMAL = :USUARIO";
  if (p.name == "CHAVE") return "CHAVE <> :CHAVE";
  return {};
}

// A name looked up is compared as stored names are.
void NomeParaBusca(Parametro* p) {
  if (p) p->SetText(NomeUsuarioBuscado(p->value.AsText()));
}

// The oldest user other than `chave` whose name reads as one with these
// forms (the same compared form, or the same skeleton): key and name.
std::optional<std::pair<int, std::string>> OutroComONome(RequestContext& ctx, int chave, const std::string& comparado,
                                                         const std::string& esqueleto) {
  Parametros p;
  p.ParamByName("NOME").SetText(comparado);
  p.ParamByName("ESQUELETO").SetText(esqueleto);
  p.ParamByName("CHAVE").SetInteger(chave);
  const db::RowSet outro = ctx.Conexao().Query(
      "SELECT FIRST 1 CHAVE, TDESCRICAO FROM TUSUARIOS WHERE (TNOME_NORMAL = :NOME OR TNOME_ESQUELETO = :ESQUELETO) "
      "AND CHAVE <> :CHAVE ORDER BY CHAVE",
      &p);
  if (outro.RecordCount() == 0) return std::nullopt;
  return std::pair<int, std::string>(static_cast<int>(outro.AsInteger(0, 0)), outro.AsText(0, 1));
}

// The refusal of a name another user has, naming that user, or nothing.
void RecusarNomeDeOutro(RequestContext& ctx, int chave, const std::string& enviado, const std::string& comparado) {
  const auto outro = OutroComONome(ctx, chave, comparado, NomeUsuarioEsqueleto(comparado));
  if (!outro) return;
  throw TExcecoesWebService(
      "O nome %s já é do usuário %s (código %d): dois usuários não podem ter nomes que se leem iguais, nem com "
      "outras maiúsculas, espaços ou formas das mesmas letras, nem com letras de outra escrita que se parecem com "
      "elas.",
      TextoParaMensagem(enviado), TextoParaMensagem(outro->second), outro->first);
}

// A write the index refused raced one that took the name first: the
// sentence names that user. The delta holds the name already normalised.
void NomeRecusadoPeloIndice(RequestContext& ctx, int chave, const nlohmann::ordered_json& delta) {
  const Parametros valores = ParametrosDoDelta(delta);
  const Parametro* nome = valores.FindParam(kNome);
  if (!nome || nome->IsNull()) return;
  const std::string texto = nome->value.AsText();
  RecusarNomeDeOutro(ctx, chave, texto, NomeUsuarioComparado(texto));
}

}  // namespace

bool NomeUsuarioDeOutro(RequestContext& ctx, int chave, std::string_view nome) {
  const std::string comparado = NomeUsuarioBuscado(nome);
  return OutroComONome(ctx, chave, comparado, NomeUsuarioEsqueleto(comparado)).has_value();
}

NomeUsuario NomeUsuarioLivre(RequestContext& ctx, int chave, std::string_view nome) {
  NomeUsuario forma = NomeUsuarioParaGravar(nome);
  RecusarNomeDeOutro(ctx, chave, std::string(nome), forma.comparado);
  return forma;
}

namespace {

bool ColunaDoServidor(const std::string& coluna) {
  return std::any_of(std::begin(kColunasDoServidor), std::end(kColunasDoServidor),
                     [&](const char* c) { return EqualsIgnoreAsciiCase(coluna, c); });
}

// The generic writes' check of the name a delta writes: stored as a person
// reads it, with the forms it is compared by and the name they were
// computed from beside it (the server's columns, whatever a client sends
// there: the database refuses a name written without them), and refused
// when another user has it. The indexes IUSUARIOS_NOME_NORMAL and
// IUSUARIOS_NOME_ESQUELETO back the check against writes that raced it;
// they leave aside only the older repeats an upgrade listed, which this
// check still sees.
void ConsistirNomeDoDelta(RequestContext& ctx, int chave, nlohmann::ordered_json& delta) {
  nlohmann::ordered_json* campos = CamposDoDelta(delta);
  if (!campos) return;
  for (auto it = campos->begin(); it != campos->end();) {
    it = ColunaDoServidor(it.key()) ? campos->erase(it) : std::next(it);
  }
  nlohmann::ordered_json* nome = CampoDoDelta(delta, kNome);
  if (!nome) return;
  const Parametros valores = ParametrosDoDelta(delta);
  const Parametro* enviado = valores.FindParam(kNome);
  if (!enviado || enviado->IsNull()) {
    for (const char* coluna : {kNomeNormal, kEsqueleto, kNomeNormalDe}) {
      (*campos)[coluna] = nlohmann::ordered_json::array({nullptr, 1, 0});
    }
    return;
  }
  const NomeUsuario forma = NomeUsuarioLivre(ctx, chave, enviado->value.AsText());
  (nome->is_array() && !nome->empty() ? (*nome)[0] : *nome) = forma.gravado;
  (*campos)[kNomeNormal] = nlohmann::ordered_json::array({forma.comparado, 1, 0});
  (*campos)[kEsqueleto] = nlohmann::ordered_json::array({forma.esqueleto, 1, 0});
  (*campos)[kNomeNormalDe] = nlohmann::ordered_json::array({forma.gravado, 1, 0});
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
  // Both parameters compare as text, as the clients send them; the name as
  // a person reads it.
  for (Parametro& p : ParametrosSql()) {
    if (p.name == "CHAVE") p.SetText(p.value.AsText());
    if (p.name == "USUARIO") NomeParaBusca(&p);
  }
  return "SELECT U.CHAVE FROM TUSUARIOS U\r\n" + MontarFiltroParametros(CondicaoObterChave);
}

std::string TBD_Usuario::SQLGetChaveSenhaUsuario() {
  NomeParaBusca(ParametrosSql().FindParam("USUARIO"));
  return "SELECT U.CHAVE, U.TCHAVEACESSO\r\n"
         "  FROM TUSUARIOS U\r\n"
         " WHERE U.TNOME_NORMAL = :USUARIO";
}

std::string TBD_Usuario::SQLGetLoginUsuario() {
  // A name is found as a person reads it. A database whose older rows
  // repeat a name keeps them until they are settled: the oldest row wins,
  // every time.
  NomeParaBusca(ParametrosSql().FindParam("USUARIO"));
  return "SELECT U.CHAVE, U.TDESCRICAO, U.TCHAVEACESSO, U.LATIVO, COALESCE(G.LCONTROLE_TOTAL, 'F') AS "
         "LCONTROLE_TOTAL\r\n"
         "  FROM TUSUARIOS U\r\n"
         "  LEFT JOIN TGRUPOSPERMISSOES G ON G.CHAVE = U.NCHGRUPOPERMISSOES\r\n"
         " WHERE U.TNOME_NORMAL = :USUARIO\r\n"
         " ORDER BY U.CHAVE";
}

std::string TBD_Usuario::SQLGetUsuarioByFuncionario() {
  return "SELECT U.* FROM TUSUARIOS U WHERE U.NCHFUNCIONARIO = :FUNCIONARIO";
}

void TBD_Usuario::Registrar(RegistroTabelas& registro) {
  GanchosEscrita ganchos;
  ganchos.ConsistirInsert = [](RequestContext& ctx, nlohmann::ordered_json& delta) {
    ConsistirNomeDoDelta(ctx, 0, delta);
    return true;
  };
  ganchos.ConsistirUpdate = [](RequestContext& ctx, int chave, nlohmann::ordered_json& delta) {
    ConsistirNomeDoDelta(ctx, chave, delta);
    return true;
  };
  ganchos.ChaveUnicaViolada = &NomeRecusadoPeloIndice;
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

#include "server/modules/dados_genericos.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <optional>
#include <vector>

#include "core/context/request_context.h"
#include "core/db/catalogue.h"
#include "core/db/transaction_scope.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/dataset_json.h"
#include "core/json/leitura_ordenada.h"
#include "core/sql/lexico_sql.h"
#include "core/system_tables/protecao_tabelas_acesso.h"
#include "core/tables/alteracoes_tabelas.h"
#include "core/tables/escrita_generica.h"
#include "core/tables/protecao_escrita.h"
#include "core/tables/registro_tabelas.h"
#include "core/tables/sql_nomeado.h"
#include "core/text/ascii.h"
#include "server/modules/sql_executado.h"

namespace kvt::server {
namespace {

using nlohmann::ordered_json;
using core::LerTokensSql;
using core::TokenSql;

core::Parametros LerParametros(std::string_view parametrosJson) {
  const std::optional<ordered_json> json = core::LerJsonOrdenado(parametrosJson);
  if (!json) throw core::TExcecoesWebService("Os parâmetros não são um JSON válido.");
  return core::ParametrosDoJson(*json);
}

// The secret columns a read must not show: those of the named class's
// table and those of every table its SQL text reads (a join with the users'
// table brings the users' access key along).
class Segredos {
 public:
  Segredos(const core::ClasseTabela& classe, std::string_view sql, const core::db::Catalogue& catalogo) {
    Juntar(classe.NomeTabela());
    const std::vector<TokenSql> tokens = LerTokensSql(sql);
    std::vector<std::string> tabelas;
    for (const TokenSql& t : tokens) {
      // The catalogue's sorted lookup sorts out the few words that are tables.
      if (!t.ENome() || !catalogo.FindTable(t.texto)) continue;
      if (std::find(tabelas.begin(), tabelas.end(), t.texto) != tabelas.end()) continue;
      tabelas.push_back(t.texto);
      Juntar(t.texto);
    }
    if (nomes_.empty()) return;
    for (const TokenSql& t : tokens) {
      if (t.ENome() && Contem(t.texto)) textoUsaSegredo_ = true;
    }
  }
  bool Contem(std::string_view coluna) const {
    for (const std::string& s : nomes_) {
      if (core::EqualsIgnoreAsciiCase(s, coluna)) return true;
    }
    return false;
  }
  bool Vazio() const { return nomes_.empty(); }

  // A column is judged by where it comes from, not by the name the select
  // list gives it ("TCHAVEACESSO AS X" is still the access key). A computed
  // column of a text that names a secret may be built from it, so it goes
  // too; and a column named like a secret goes whatever it holds. Every
  // column comes from a table the text names, whose secrets are all known.
  bool Oculta(const core::db::FieldDef& campo) const {
    if (nomes_.empty()) return false;
    if (Contem(campo.name)) return true;
    if (campo.relation.empty()) return textoUsaSegredo_;
    return Contem(campo.origin);
  }

 private:
  void Juntar(std::string_view tabela) {
    for (const std::string& s : core::Tabelas().ColunasSecretasDaTabela(tabela)) {
      if (!Contem(s)) nomes_.push_back(s);
    }
  }
  std::vector<std::string> nomes_;
  bool textoUsaSegredo_ = false;
};

// The rows without the secret columns (copied only when one is there).
void RemoverColunasSecretas(const Segredos& segredos, core::db::RowSet& linhas) {
  std::vector<std::size_t> manter;
  for (std::size_t c = 0; c < linhas.FieldCount(); ++c) {
    if (!segredos.Oculta(linhas.Field(c))) manter.push_back(c);
  }
  if (manter.size() == linhas.FieldCount()) return;
  core::db::RowSet filtradas;
  for (const std::size_t c : manter) filtradas.AddField(linhas.Field(c));
  filtradas.ReserveRows(linhas.RecordCount());
  for (std::size_t r = 0; r < linhas.RecordCount(); ++r) {
    const std::size_t nova = filtradas.AppendRow();
    for (std::size_t i = 0; i < manter.size(); ++i) filtradas.SetValue(nova, i, linhas.GetValue(r, manter[i]));
  }
  linhas = std::move(filtradas);
}

// The named SQL with the caller's parameters, once the names the caller
// sent passed the same checks for a read and for a command: its secret
// columns are known. (A search condition and the columns of
// SQLValorCampoTabela are checked by the text's own methods.)
struct SqlConferido {
  core::SqlPreparado sql;
  Segredos segredos;
};
SqlConferido PrepararConferido(core::RequestContext& ctx, std::string_view classeMetodo,
                               const core::Parametros& parametros) {
  const core::ClasseTabela& classe = core::Tabelas().DefineClasse(core::SepararClasseMetodo(classeMetodo).classe);
  core::SqlPreparado sql = core::PrepararClasseMetodo(ctx, classeMetodo, &parametros);
  Segredos segredos(classe, sql.sql, *ctx.Catalogo());
  return {std::move(sql), std::move(segredos)};
}

// A command that names the tables of users or rights writes them, as far as
// anyone can tell from outside: only those allowed to change them may run
// it, and it may not take the built-in accounts away. Answers the tables
// named, whose memories (the log-in's) are told once it committed.
std::vector<std::string> ConferirComandoTabelasAcesso(core::RequestContext& ctx, std::string_view sql,
                                                      core::GuardaContasInternas& contasInternas) {
  std::vector<std::string> tabelas;
  for (const TokenSql& t : LerTokensSql(sql)) {
    if (!t.ENome() || !core::ETabelaAcesso(t.texto)) continue;
    core::ExigirDireitoTabelaAcesso(ctx, t.texto);
    contasInternas.Observar(t.texto);
    tabelas.push_back(core::UpperAscii(core::TrimView(t.texto)));
  }
  return tabelas;
}

// The text of a read is built in one buffer sized from the previous read's,
// so that a steady run of reads of one shape grows no buffer step by step. A
// large report once does not make every later small read reserve as much.
constexpr std::size_t kReservaMaxima = 1 << 20;
std::atomic<std::size_t> g_tamanhoUltimaLeitura{0};

// The rows' weight while they were read is the bound's first look; the
// text built is its last, on the very bytes that go out.
std::string TextoDaLeitura(core::db::RowSet& linhas, int quantidadeRegistros, bool inverter,
                           std::string_view classeMetodo) {
  std::string json;
  json.reserve(std::min(g_tamanhoUltimaLeitura.load(std::memory_order_relaxed), kReservaMaxima));
  core::AppendDataSetJson(json, linhas, quantidadeRegistros, inverter);
  core::ConferirTamanhoResposta(json.size(), classeMetodo, core::kPecaMenosRegistros);
  g_tamanhoUltimaLeitura.store(json.size() + json.size() / 8, std::memory_order_relaxed);
  return json;
}

}  // namespace

std::string ConsultarDados(core::RequestContext& ctx, std::string_view classeMetodo, std::string_view parametrosJson,
                           int quantidadeRegistros, bool inverter) {
  const core::Parametros parametros = LerParametros(parametrosJson);
  // Opened before the SQL text is built: a stored report script is handed
  // out only inside a read-only transaction.
  core::db::TransactionScope leitura(ctx.Conexao(), core::db::TransactionMode::ReadOnly);
  const SqlConferido conferido = PrepararConferido(ctx, classeMetodo, parametros);
  core::db::RowSet linhas = core::ConsultarSqlPreparado(ctx, conferido.sql, {quantidadeRegistros, inverter});
  leitura.Commit();
  // A read of its own needs the database no more: the connection, and its
  // place among the requests working on the database, go back before the
  // text is built.
  if (leitura.OwnsTransaction()) ctx.LiberarConexao();
  RemoverColunasSecretas(conferido.segredos, linhas);
  return TextoDaLeitura(linhas, quantidadeRegistros, inverter, conferido.sql.nome.Texto());
}

void ExecutarDados(core::RequestContext& ctx, std::string_view classeMetodo, std::string_view parametrosJson) {
  const core::Parametros parametros = LerParametros(parametrosJson);
  // Before the class builds its text: a statement clients do not execute
  // runs none of its code.
  const InstrucaoCliente& instrucao = InstrucaoDoCliente(classeMetodo);
  const SqlConferido conferido = PrepararConferido(ctx, classeMetodo, parametros);
  core::db::TransactionScope transacao(ctx.Conexao());
  core::GuardaContasInternas contasInternas(ctx);
  const std::vector<std::string> tabelasAcesso = ConferirComandoTabelasAcesso(ctx, conferido.sql.sql, contasInternas);
  ConferirInstrucaoCliente(ctx, instrucao, conferido.sql);
  core::ExecutarSqlPreparado(ctx, conferido.sql);
  AuditarInstrucaoCliente(ctx, instrucao, conferido.sql);
  contasInternas.Confirmar();
  transacao.Commit();
  for (const std::string& tabela : tabelasAcesso) core::NotificarAlteracao(tabela);
}

rest::ResultadoRest GetDados(core::RequestContext& ctx, std::string_view classeMetodo, std::string_view parametrosJson,
                             bool executar, int quantidadeRegistros, bool inverter) {
  if (executar) {
    ExecutarDados(ctx, classeMetodo, parametrosJson);
    return rest::ResultadoRest::Nulo();
  }
  return rest::ResultadoRest::Json(ConsultarDados(ctx, classeMetodo, parametrosJson, quantidadeRegistros, inverter));
}

int AcceptInserirDados(core::RequestContext& ctx, rest::CorpoRequisicao delta) {
  return core::InserirDados(ctx, core::LerDelta(ctx, delta.texto));
}

bool UpdateAtualizarDados(core::RequestContext& ctx, int chave, rest::CorpoRequisicao delta) {
  return core::AtualizarDados(ctx, chave, core::LerDelta(ctx, delta.texto), /*semDepoisUpdate=*/false);
}

bool CancelExcluirDados(core::RequestContext& ctx, std::string_view classe, int chave) {
  return core::ExcluirDados(ctx, classe, chave, /*porObjeto=*/true);
}

}  // namespace kvt::server

// The dependants of a row about to be deleted, deleted or moved to another
// row one by one through the generic delete and update: each passes the
// checks a client's own delete or update of it would pass (rights, state
// columns, finished documents, closed periods, the audit trail) and writes
// its audit row, in one transaction with the rest. Rows that others still
// refer to are left to the engine's foreign keys, as a client's delete is.

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "core/context/request_context.h"
#include "core/db/catalogue.h"
#include "core/db/leitura_decisiva.h"
#include "core/db/transaction_scope.h"
#include "core/db/trava_linha.h"
#include "core/enums/tipos_cadastro.h"
#include "core/errors/excecao_conflito.h"
#include "core/errors/excecoes_web_service.h"
#include "core/system_tables/protecao_tabelas_acesso.h"
#include "core/tables/colunas_estado.h"
#include "core/tables/documentos_fechados.h"
#include "core/tables/escrita_generica.h"
#include "core/tables/protecao_escrita.h"
#include "core/tables/registro_tabelas.h"
#include "core/text/ascii.h"
#include "core/text/format.h"
#include "core/types/tipos.h"

namespace kvt::core {
namespace {

// A column of another table that refers to the row.
struct Referencia {
  std::string tabela;
  std::string coluna;
};

// Foreign keys that point at the table's primary key and do not cascade.
std::vector<Referencia> Referencias(RequestContext& ctx, std::string_view tabela) {
  Parametros p;
  p.ParamByName("TABELA").SetText(UpperAscii(TrimView(tabela)));
  const db::RowSet linhas = ctx.Conexao().Query(
      "SELECT (SELECT I.RDB$FIELD_NAME FROM RDB$INDEX_SEGMENTS I, RDB$RELATION_CONSTRAINTS R "
      "WHERE I.RDB$INDEX_NAME = R.RDB$INDEX_NAME AND R.RDB$CONSTRAINT_NAME = REF.RDB$CONSTRAINT_NAME) COLUNA, "
      "(SELECT R.RDB$RELATION_NAME FROM RDB$RELATION_CONSTRAINTS R WHERE R.RDB$CONSTRAINT_NAME = "
      "REF.RDB$CONSTRAINT_NAME) TABELA "
      "FROM RDB$RELATION_CONSTRAINTS RC, RDB$REF_CONSTRAINTS REF "
      "WHERE RC.RDB$RELATION_NAME = :TABELA AND RC.RDB$CONSTRAINT_NAME = REF.RDB$CONST_NAME_UQ "
      "AND RC.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' AND REF.RDB$DELETE_RULE <> 'CASCADE'",
      &p);
  std::vector<Referencia> out;
  for (std::size_t r = 0; r < linhas.RecordCount(); ++r) {
    out.push_back({Trim(linhas.AsText(r, 1)), Trim(linhas.AsText(r, 0))});
  }
  return out;
}

// The rows that refer to `chave`, by their keys. Names from the database's
// own metadata, the key a parameter. A table without a key column has no
// row the generic writes can name: its rows are answered as one key 0.
std::vector<int> LinhasQueReferem(RequestContext& ctx, const Referencia& ref, int chave) {
  Parametros p;
  p.ParamByName("CHAVE").SetInteger(chave);
  const db::TableInfo* info = ctx.Catalogo()->FindTable(ref.tabela);
  if (!info || !info->FindColumn("CHAVE")) {
    const std::string contagem = Format("SELECT COUNT(*) FROM %s WHERE %s = :CHAVE", ref.tabela, ref.coluna);
    return db::ExisteDecisivo(ctx.Conexao(), contagem, &p) ? std::vector<int>{0} : std::vector<int>{};
  }
  const db::RowSet linhas = db::ConsultaDecisiva(
      ctx.Conexao(), Format("SELECT CHAVE FROM %s WHERE %s = :CHAVE ORDER BY CHAVE", ref.tabela, ref.coluna), &p);
  std::vector<int> out;
  out.reserve(linhas.RecordCount());
  for (std::size_t r = 0; r < linhas.RecordCount(); ++r) out.push_back(static_cast<int>(linhas.AsInteger(r, 0)));
  return out;
}

// A table without a key column has no row the generic writes can name.
void ExigirLinhasComChave(const Referencia& ref, int linha, int chave) {
  if (linha == 0) {
    throw TExcecoesWebService(
        "Os registros da tabela %s que se referem ao registro %d não podem ser excluídos nem transferidos: a "
        "tabela não tem chave.",
        ref.tabela, chave);
  }
}

// Runs one row's write; a refusal names the row and the table before its
// reason. Conflicts with other clients and engine errors go on as they are:
// a conflict stays one, answered 409 or run again by the dispatcher.
template <typename Escrita>
void NaLinha(const Referencia& ref, int linha, const char* acao, const char* recusa, Escrita&& escrita) {
  bool ok = false;
  try {
    ok = escrita();
  } catch (const TExcecaoConflito&) {
    throw;
  } catch (const TExcecoesWebService& e) {
    throw TExcecoesWebService("O registro %d da tabela %s não pode ser %s: %s", linha, ref.tabela, acao, e.what());
  }
  if (!ok) throw TExcecoesWebService("O registro %d da tabela %s não pode ser %s: %s", linha, ref.tabela, acao, recusa);
}

// A table no class writes (a link between rows) has no class checks; its
// table's own still apply, and the write is audited as the generic one.
bool AtualizarSemClasse(RequestContext& ctx, const std::string& tabela, int linha,
                        const nlohmann::ordered_json& campos) {
  ExigirDireitoTabelaAcesso(ctx, tabela);
  ConferirTabelaEstado(ctx, tabela);
  ConferirColunasEstado(ctx, tabela, linha, campos);
  ConferirDocumentoDaEscrita(ctx, tabela, linha, campos);
  Parametros parametros;
  const std::string sql = SQLUpdate(tabela, linha, campos, parametros);
  if (ctx.Conexao().Execute(sql, &parametros) == 0) return false;
  const auto& usuario = ctx.Usuario();
  GravarAuditoriaGeral(ctx, usuario.Id, usuario.IP, laAlteracao, tabela, linha, sql, &parametros);
  return true;
}

bool ExcluirSemClasse(RequestContext& ctx, const std::string& tabela, int linha) {
  ConferirTabelaEstado(ctx, tabela);
  ConferirExclusao(ctx, tabela, linha);
  const std::string sql = SQLDelete(tabela, linha);
  if (ctx.Conexao().Execute(sql) == 0) return false;
  const auto& usuario = ctx.Usuario();
  GravarAuditoriaGeral(ctx, usuario.Id, usuario.IP, laExclusao, tabela, linha, sql, nullptr);
  return true;
}

void Transferir(RequestContext& ctx, const Referencia& ref, int linha, int destino) {
  nlohmann::ordered_json campos = nlohmann::ordered_json::object();
  campos[ref.coluna] = nlohmann::ordered_json::array({std::to_string(destino), tdpInteger, 0});
  const ClasseTabela* classe = Tabelas().EncontrarPorTabela(ref.tabela);
  NaLinha(ref, linha, "transferido", "a alteração foi recusada.", [&] {
    if (!classe) return AtualizarSemClasse(ctx, ref.tabela, linha, campos);
    return AtualizarDados(ctx, linha, nlohmann::ordered_json::array({{{"ClasseServidor", classe->Nome()}}, campos}));
  });
}

void Excluir(RequestContext& ctx, const Referencia& ref, int linha) {
  const ClasseTabela* classe = Tabelas().EncontrarPorTabela(ref.tabela);
  NaLinha(ref, linha, "excluído", "o registro não foi encontrado.", [&] {
    return classe ? ExcluirDados(ctx, classe->Nome(), linha, false) : ExcluirSemClasse(ctx, ref.tabela, linha);
  });
}

struct Exclusao {
  Referencia ref;
  int linha;
};

// The record and the one its dependants move to are locked, in key order,
// before the dependants are listed: two merges of the same records at once
// (one into the other and back) run one after the other, the second listing
// what the first left, and neither waits for a row the other holds.
void TravarRegistroEDestino(RequestContext& ctx, std::string_view tabela, int chave, int destino) {
  const db::TableInfo* info = ctx.Catalogo()->FindTable(tabela);
  // A view has no row of its own to lock, nor dependants.
  if (!info || info->isView || !info->FindColumn("CHAVE")) return;
  db::TravarLinhasEmOrdem(ctx.Conexao(), {{info->name, chave}, {info->name, destino}});
}

}  // namespace

bool ControlarExclusaoRelacionados(RequestContext& ctx, std::string_view tabela, int chave, bool excluirRelacionados,
                                   int chaveTransferir) {
  db::TransactionScope transacao(ctx.Conexao());
  TravarRegistroEDestino(ctx, tabela, chave, chaveTransferir);
  std::vector<Exclusao> exclusoes;
  for (const Referencia& ref : Referencias(ctx, tabela)) {
    const std::vector<int> linhas = LinhasQueReferem(ctx, ref, chave);
    if (linhas.empty()) continue;
    if (!excluirRelacionados && chaveTransferir == 0) {
      transacao.Rollback();
      return false;
    }
    ExigirLinhasComChave(ref, linhas.front(), chave);
    for (const int linha : linhas) {
      if (excluirRelacionados) {
        // Two foreign keys of a table may name the same row.
        const bool repetida = std::any_of(exclusoes.begin(), exclusoes.end(), [&](const Exclusao& e) {
          return e.ref.tabela == ref.tabela && e.linha == linha;
        });
        if (!repetida) exclusoes.push_back({ref, linha});
      } else {
        Transferir(ctx, ref, linha, chaveTransferir);
      }
    }
  }
  for (const Exclusao& e : exclusoes) Excluir(ctx, e.ref, e.linha);
  transacao.Commit();
  return true;
}

}  // namespace kvt::core

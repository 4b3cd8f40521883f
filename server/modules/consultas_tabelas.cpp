/*
 * Answers small questions about tables that callers name, and writes free audit entries. Where a
 * name ends up in SQL text, it is first looked up in the catalogue by TabelaConhecida and
 * ColunaConhecida, and the catalogue's spelling is used from there on; values travel as
 * parameters. Methods that read or write rows open a transaction scope and end it explicitly once
 * the work succeeded, so an exception leaves before the commit.
 */
#include "server/modules/consultas_tabelas.h"

#include "core/context/request_context.h"
#include "core/db/catalogue.h"
#include "core/db/leitura_decisiva.h"
#include "core/db/transaction_scope.h"
#include "core/enums/tipos_cadastro.h"
#include "core/errors/excecoes_web_service.h"
#include "core/system_tables/usuario.h"
#include "core/tables/colunas_secretas.h"
#include "core/tables/escrita_generica.h"
#include "core/tables/registro_tabelas.h"
#include "core/text/ascii.h"
#include "core/text/format.h"
#include "core/text/utf8.h"

namespace kvt::server {
namespace {

// The result is a reference into the catalogue, which is why the catalogue is handed back too: the
// caller must keep that pointer as long as it uses the table. Views are refused with the same
// message as unknown names.
const core::db::TableInfo& TabelaConhecida(core::RequestContext& ctx, std::string_view tabela,
                                           std::shared_ptr<const core::db::Catalogue>& catalogo) {
  catalogo = ctx.Catalogo();
  const core::db::TableInfo* info = catalogo->FindTable(core::TrimView(tabela));
  if (!info || info->isView) {
    throw core::TExcecoesWebService("A tabela %s não existe no banco de dados.", core::TextoParaMensagem(tabela));
  }
  return *info;
}

// The reference belongs to the table passed in and lives no longer than its catalogue.
const core::db::ColumnInfo& ColunaConhecida(const core::db::TableInfo& tabela, std::string_view coluna) {
  const core::db::ColumnInfo* info = tabela.FindColumn(core::TrimView(coluna));
  if (!info) {
    throw core::TExcecoesWebService("O campo %s não pertence à tabela %s.", core::TextoParaMensagem(coluna),
                                    tabela.name);
  }
  return *info;
}

// Rows of the audit trail (tables of classes the generic writes refuse)
// that refer to the record.
bool TemDependentesInternos(core::RequestContext& ctx, const core::db::Catalogue& catalogo,
                            const core::db::TableInfo& tabela, int chave) {
  for (const core::db::ForeignKeyInfo* fk : catalogo.ForeignKeysTo(tabela.name)) {
    const core::ClasseTabela* classe = core::Tabelas().EncontrarPorTabela(fk->table);
    // Only tables of internal classes count here. The record is known by one key value, so a
    // foreign key over several columns cannot be matched and is passed over.
    if (!classe || !classe->SomenteInterna() || fk->columns.size() != 1) continue;
    core::Parametros p;
    p.ParamByName("CHAVE").SetInteger(chave);
    // Both names come from the catalogue, as the database spells them.
    const std::string sql = core::Format("SELECT COUNT(*) FROM %s WHERE %s = :CHAVE", fk->table, fk->columns[0]);
    if (core::db::ExisteDecisivo(ctx.Conexao(), sql, &p)) return true;
  }
  return false;
}

}  // namespace

bool ValidarDescricaoRepetida(core::RequestContext& ctx, std::string_view tabela, int chave,
                              std::string_view descricao, std::string_view campoDescricao) {
  std::shared_ptr<const core::db::Catalogue> catalogo;
  const core::db::TableInfo& info = TabelaConhecida(ctx, tabela, catalogo);
  const core::db::ColumnInfo& campo = ColunaConhecida(info, campoDescricao);
  // The answer tells whether a guess equals a stored value.
  core::RecusarColunaSecreta(info.name, campo.name);
  // Called for its check alone: the query below leaves out the record's own row by CHAVE, so a
  // table without that column is refused before any SQL runs.
  ColunaConhecida(info, "CHAVE");
  core::Parametros p;
  p.ParamByName("CHAVE").SetInteger(chave);
  p.ParamByName("DESCRICAO").SetText(std::string(descricao));
  core::db::TransactionScope leitura(ctx.Conexao(), core::db::TransactionMode::ReadOnly);
  // Both sides are catalogue or class names, so the way the caller wrote the table does not decide
  // the branch.
  if (info.name == core::TBD_Usuario::kTabela && campo.name == "TDESCRICAO") {
    // A user's name repeats as its writes find it: as a person reads it.
    const bool deOutro = core::NomeUsuarioDeOutro(ctx, chave, descricao);
    leitura.Commit();
    return !deOutro;
  }
  const std::string sql = core::Format(
      "SELECT COUNT(*) FROM %s WHERE CHAVE <> :CHAVE AND UPPER(%s) = UPPER(:DESCRICAO)", info.name, campo.name);
  // Checking key 5 with "Azul" while row 9 holds "AZUL" counts 1 and answers false; row 5 itself
  // never counts. A key no row has yet compares against the whole table.
  const std::int64_t repetidas = core::db::InteiroDecisivo(ctx.Conexao(), sql, &p);
  leitura.Commit();
  return repetidas == 0;
}

int ObterChave(core::RequestContext& ctx, std::string_view tabela) {
  std::shared_ptr<const core::db::Catalogue> catalogo;
  const core::db::TableInfo& info = TabelaConhecida(ctx, tabela, catalogo);
  // The generator's name is the table's with its first letter replaced by GN: TEMPRESAS needs
  // GNEMPRESAS. The length test comes first because an empty name would make substr throw and a
  // single letter would leave a bare "GN".
  if (info.name.size() < 2 || !catalogo->FindGenerator("GN" + info.name.substr(1))) {
    throw core::TExcecoesWebService("A tabela %s não tem gerador de chaves.", info.name);
  }
  return core::ObterProximaChave(ctx, info.name);
}

bool ControlarExclusao(core::RequestContext& ctx, std::string_view tabela, int chave, bool excluirRelacionados,
                       int chaveTransferir) {
  std::shared_ptr<const core::db::Catalogue> catalogo;
  const core::db::TableInfo& info = TabelaConhecida(ctx, tabela, catalogo);
  core::db::TransactionScope transacao(ctx.Conexao());
  // Audit rows matter only when dependants are to be deleted or moved; a plain question skips this
  // query. The test shares the transaction with the deletion and precedes it, so nothing has been
  // touched when it refuses.
  if ((excluirRelacionados || chaveTransferir != 0) && TemDependentesInternos(ctx, *catalogo, info, chave)) {
    throw core::TExcecoesWebService("O registro %d da tabela %s tem registros de auditoria, que não podem ser "
                                    "excluídos nem transferidos.", chave, info.name);
  }
  const bool ok = core::ControlarExclusaoRelacionados(ctx, info.name, chave, excluirRelacionados, chaveTransferir);
  // A false answer is a normal result here, not an exception, so the scope is told the outcome
  // instead of being committed outright.
  transacao.Finish(ok);
  return ok;
}

// Answered from the class registry alone, without a request or a query; blanks around the name are
// dropped.
std::string ObterNomeTabelaClasse(std::string_view classe) {
  return core::Tabelas().DefineClasse(core::TrimView(classe)).NomeTabela();
}

void GravarAuditoria(core::RequestContext& ctx, std::string_view estacao, int tipoLog, int chaveTabela,
                     std::string_view detalhes) {
  // Only the audit kinds the system knows have a description to write.
  if (tipoLog < 0 || tipoLog >= core::EnumCount<core::TLogAuditoria>()) {
    throw core::TExcecoesWebService("Tipo de auditoria inválido: %d.", tipoLog);
  }
  core::db::TransactionScope transacao(ctx.Conexao());
  // The user is taken from the request, so a caller chooses the station, kind, key and details but
  // cannot sign the entry as somebody else.
  core::GravarAuditoriaGeral(ctx, ctx.Usuario().Id, estacao, tipoLog, "", chaveTabela, detalhes, nullptr);
  transacao.Commit();
}

}  // namespace kvt::server

#pragma once
// Report queries kept in the database: a script is a stored SQL text
// (TSCRIPTSSQL) with typed parameters (TPARAMETROS_SCRIPTSQL) and labelled
// result columns (TCAMPOS_SCRIPTSQL). Clients run one through the generic
// read of "TBD_ScriptSQL.SQLScript" with SCRIPT = the script's key and the
// values of its parameters under their names.
//
// A stored text comes from users, so it runs only as a query: SQLScript
// refuses to give it unless a read-only transaction is open on the request's
// connection (the generic read opens one; execute mode does not) and unless
// the text is a SELECT (or WITH ... SELECT) that only reads (see
// conferencia_script.h). Only the master user or a user of a group with
// full control stores or changes scripts, their parameters and columns.

#include <string>

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {

class RegistroTabelas;

class TBD_ScriptSQL : public TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_ScriptSQL";
  static constexpr const char* kTabela = "TSCRIPTSSQL";
  explicit TBD_ScriptSQL(RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}

  std::string SQLListaScriptsDisponiveis();
  // The stored text of script SCRIPT, with the passed values of its declared
  // parameters converted to the declared types.
  std::string SQLScript();
};

class TBD_ParametrosScriptSQL : public TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_ParametrosScriptSQL";
  static constexpr const char* kTabela = "TPARAMETROS_SCRIPTSQL";
  explicit TBD_ParametrosScriptSQL(RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}

  std::string SQLObterParametrosScript();
};

class TBD_CamposScriptSQL : public TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_CamposScriptSQL";
  static constexpr const char* kTabela = "TCAMPOS_SCRIPTSQL";
  explicit TBD_CamposScriptSQL(RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}

  std::string SQLObterCamposScript();
  // The key of one result column of a script (SCRIPT, CAMPO), the column
  // name compared without regard to case.
  std::string SQLChaveCampoScript();
};

// True when the text, read as the engine reads it past blanks, comments and
// opening parentheses, starts with SELECT or WITH.
bool EConsultaSQL(std::string_view sql);

void RegistrarScriptsRelatorio(RegistroTabelas& registro);

}  // namespace kvt::core

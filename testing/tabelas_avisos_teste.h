#pragma once
// The real schema with, for tests only, the tables of the later business
// areas that the notice queries read (avisos/tabelas_areas_seguintes.sql):
// each created only when the schema lacks it.

#include "core/db/connection.h"
#include "testing/test_database.h"

namespace kvt::teste {

// Runs the script on the database: each CREATE TABLE of a table the
// database does not have yet, committed by itself.
void CriarTabelasAvisosQueFaltam(core::db::Connection& conexao);

// The real schema plus those tables.
TestSchema EsquemaRealComTabelasAvisos();

}  // namespace kvt::teste

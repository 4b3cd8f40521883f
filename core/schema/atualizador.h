#pragma once
// Brings a database's schema up to date at start: reads its version (the
// number of the last script applied), applies every later script in order
// and records each one in TCONTROLE_ATUALIZACAO. Each script, the key
// generator and trigger of a table it creates, and its version row commit
// together, so a failure leaves the database at the last whole script and
// the next start resumes there. Servers starting together on one database
// upgrade it one at a time: the upgrade holds a database lock, and the
// version is read again once it is held. A database with scripts this
// binary does not know is refused. Last, under the same lock, the users'
// names are folded again by this server's Unicode library, as every start
// does (core/system_tables/nomes_usuarios_redobrados.h).

#include <string>
#include <vector>

#include "core/db/connection.h"
#include "core/schema/repetidos_atualizacao.h"
#include "core/schema/schema_scripts.h"

namespace kvt::core {

class Progresso;

struct ResultadoAtualizacao {
  bool sucesso = false;
  int versaoInicial = 0;
  int versaoFinal = 0;
  std::string erro;  // the message logged when a script failed
  // What the upgrade found breaking the rules it brings (listed, see
  // repetidos_atualizacao.h), and the sentence that tells the operator,
  // already logged; empty when nothing was found.
  std::vector<RepetidosEncontrados> repetidos;
  std::string avisoRepetidos;
};

ResultadoAtualizacao AtualizarBancoDados(db::Connection& conexao, const std::string& estacao, Progresso& progresso,
                                         const std::vector<SchemaScript>& scripts = SchemaScripts());

// The database's version: 0 for a database without the version table.
int VersaoBancoDados(db::Connection& conexao);

// True while scripts are being applied.
bool AtualizandoBD();

// The texts the runner adds after a table-creating script.
std::string SQLCriarGerador(const std::string& gerador);
std::string SQLCriarTrigger(const std::string& trigger, const std::string& gerador, const std::string& tabela);
// The table a script creates (it must start with CREATE TABLE), or empty.
std::string TabelaCriadaPor(std::string_view script);

}  // namespace kvt::core

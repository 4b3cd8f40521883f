#pragma once
// What a stored report script may do when it runs: read. Its text comes
// from users, and a read-only transaction does not stop everything: a
// generator moves outside any transaction, a procedure or function may
// move one or write in a transaction of its own, and a condition that
// compares a secret column reveals it through the rows it lets through
// even when the column is never shown. So before it runs, a script is
// refused when its text, read as the engine reads it (and also as the
// engine receives it, parameters turned into "?"), is not certain or
// names GEN_ID, NEXT VALUE FOR, EXECUTE (procedures, blocks, dynamic
// statements), a procedure, function or package of the database, a secret
// column of any table, "*" over a table that has secret columns, or a
// second statement after a ";".

#include <string_view>

namespace kvt::core {

namespace db {
class Connection;
}

// Raises TExcecoesWebService naming why the script may not run.
void ConferirScriptSomenteLeitura(db::Connection& conexao, std::string_view sql);

}  // namespace kvt::core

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
//
// A script keeps nothing between users either: pooled connections serve
// one user after another, so a script never sets a context variable
// (RDB$SET_CONTEXT, in any namespace). And what the engine tells about
// itself (the monitoring tables MON$, which show other users' statements
// with their literals, the security tables SEC$ and the SYSTEM context
// namespace, which gives the database's path) is read only by scripts run
// by the master user or a user of a group with full control; others may
// read the USER_SESSION and USER_TRANSACTION namespaces, named by a plain
// literal.

#include <string_view>

namespace kvt::core {

class RequestContext;

// Raises TExcecoesWebService naming why the script may not run for the
// request's caller.
void ConferirScriptSomenteLeitura(RequestContext& ctx, std::string_view sql);

}  // namespace kvt::core

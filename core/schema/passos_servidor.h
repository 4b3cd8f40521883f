#pragma once
// Schema steps the server computes, for what SQL cannot (the Unicode forms
// of users' names). Such a step's file starts with the line
// "-- passo do servidor: <name>", and the rest of it says in a comment what
// the step does; the runner calls the function registered under that name
// in the step's transaction, beside its version row.

#include <functional>
#include <optional>

#include "core/db/connection.h"
#include "core/schema/schema_scripts.h"

namespace kvt::core {

using PassoServidor = std::function<void(db::Connection&)>;

// The function of a step whose first line names one, or nothing. A name
// this binary does not know raises std::runtime_error.
std::optional<PassoServidor> PassoDoServidor(const SchemaScript& script);

}  // namespace kvt::core

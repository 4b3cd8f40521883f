#pragma once
// The database schema as an ordered list of scripts, one statement each,
// embedded in the binary from the numbered files of schema/. Script n is
// element n - 1; a database's version is the number of its last script.
//
// A seed step is a script whose first line is "-- semente: <file>", a
// ";"-separated file with a header line, named from the repository's root:
// its statement (an INSERT whose parameters are named after the header's
// columns, upper-cased) runs once per record, prepared once, and every
// record commits together with the step's version row.
//
// A step whose first line is "-- repetidos: ..." lists rows a rule finds
// repeated (repetidos_atualizacao.h); one whose first line is
// "-- passo do servidor: ..." is computed by the server (passos_servidor.h).

#include <string_view>
#include <vector>

namespace kvt::core {

struct SchemaScript {
  std::string_view fileName;
  std::string_view sql;
  // The seed's records (header first); empty for a plain script.
  std::string_view csv = {};
};

const std::vector<SchemaScript>& SchemaScripts();

}  // namespace kvt::core

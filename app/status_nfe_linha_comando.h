#pragma once
// The NF-e status of the tax authority from the command line, as an
// operator checks the set-up: the default company's certificate and state,
// the environment of "BaseTeste".

#include <iosfwd>

namespace kvt::server {
struct TINIWS;
}

namespace kvt::app {

// Asks the status service of the default company's state (the company
// marked default, else the lowest key) with its certificate; prints cStat,
// xMotivo and tMed. Exit code 0 only when the service answers 107.
int StatusNFe(const server::TINIWS& ini, std::ostream& saida);

}  // namespace kvt::app

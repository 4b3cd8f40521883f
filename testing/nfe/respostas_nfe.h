#pragma once
// Answers of the tax authorities in their official layouts, for the tests
// and benchmarks of the message readers.

#include <string>
#include <string_view>

namespace kvt::teste::respostas {

// One protNFe of layout 4.00, without a namespace declaration: it takes
// the answer's.
std::string ProtNFe(std::string_view chave, int cStat, std::string_view nProt);

// A retConsReciNFe of a processed batch (cStat 104) with `protocolos`
// authorisations, of keys and protocol numbers 1, 2, ...
std::string RetConsReciNFe(int protocolos);

}  // namespace kvt::teste::respostas

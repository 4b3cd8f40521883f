#pragma once
// A supplier's NF-e XML turned into an open goods receipt: the document is
// read (no DTD, size-limited), its signature must verify, its signer be
// its emitter under the configured hierarchy, and it must carry an
// authorisation the authority confirms (or is stored marked not confirmed,
// when the authority cannot be asked); under a lock of the note, the supplier,
// its address, the products with their NCM, state rate, fiscal operation
// and unit are found or registered, then the receipt and one item per
// document item are written, in one transaction.

#include <string>
#include <string_view>

namespace kvt::core {
class RequestContext;
}

namespace kvt::commerce {

// The new receipt's key. Raises the REST error of each refusal (unreadable
// or unsigned document, one already received from that supplier, another
// recipient, a save refused) and writes nothing then.
int ImportarXMLNFe(core::RequestContext& ctx, int empresa, std::string_view xml);

// Registers only the document's products that are not found; false (and
// nothing written) for a document without items.
bool CadastrarProdutosXMLNFe(core::RequestContext& ctx, int empresa, std::string_view xml);

// The buyer's entry CFOP of a supplier's exit CFOP: a first digit 5, 6 or
// 7 becomes 1, 2 or 3 ("5405" gives "1405"); any other code is kept.
std::string CFOPEntrada(std::string_view cfop);

}  // namespace kvt::commerce

#pragma once
// The supplier of an imported note: found by its CPF/CNPJ, or registered
// from the note itself, with its category and its commercial address as
// the note's enderEmit gives it (street, number, complement, district,
// city with its IBGE code, state, postal code, phone). The postal-code
// service only completes what the note lacks; when it cannot be reached
// the supplier is registered with what the note says.

#include <string>

namespace kvt::core {
class RequestContext;
}
namespace kvt::nfe {
struct TEmit;
}

namespace kvt::commerce {

// The supplier's key, found by `documento` (the formatted CPF/CNPJ) or
// registered from `emit`, in the caller's transaction.
int LocalizarCadastrarFornecedor(core::RequestContext& ctx, const nfe::TEmit& emit, const std::string& documento);

// The postal code as the lookup asks it: its eight digits, leading zeros kept.
std::string CEPOitoDigitos(int cep);

}  // namespace kvt::commerce

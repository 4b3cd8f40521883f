#pragma once
// The commerce area's one registration entry point: fiscal tables,
// products and prices, stocks and their journal. Called once at start, like
// every area's.

namespace kvt::rest {
struct Registros;
}

namespace kvt::commerce {

void RegistrarComercio(rest::Registros& registros);

}  // namespace kvt::commerce

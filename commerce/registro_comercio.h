#pragma once
// The commerce area's one registration entry point: fiscal tables,
// products and prices, stocks and their journal, services and the people
// of a document, sales orders and the orders' handler in finance. Called
// once at start, like every area's.

namespace kvt::rest {
struct Registros;
}

namespace kvt::commerce {

void RegistrarComercio(rest::Registros& registros);

}  // namespace kvt::commerce

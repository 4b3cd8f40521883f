#pragma once
// Every method of the served modules that takes a JSON body, over HTTP: an
// object of 200,000 names is refused (an error, or the method's own [false]
// or [0]) in time that grows with its size, not with its square. Each method's answer to it is held against its answer to
// an object of 1,000 names, as a ratio, with room for any loaded machine (a
// reading that looked every name up among those before it would take tens
// of thousands of times as long). Returns how many methods were tried.

namespace kvt::rest {
class RegistroModulos;
}

namespace kvt::teste {

class ClienteRest;

int ConferirCorposDeMuitosNomes(ClienteRest& rest, const rest::RegistroModulos& modulos);

}  // namespace kvt::teste

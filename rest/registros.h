#pragma once
// What an area's one registration entry point fills at start: the table
// classes and the server modules it brings. The program passes the
// process's registries; tests and benchmarks may pass their own.

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::rest {

class RegistroModulos;

struct Registros {
  core::RegistroTabelas& tabelas;
  RegistroModulos& modulos;
};

}  // namespace kvt::rest

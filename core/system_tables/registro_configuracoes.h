#pragma once
// Registers the company configuration classes, the permission classes and
// the stored report script classes.

namespace kvt::core {

class RegistroTabelas;

void RegistrarTabelasConfiguracoes(RegistroTabelas& registro);

}  // namespace kvt::core

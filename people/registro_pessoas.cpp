#include "people/registro_pessoas.h"

#include "people/companies/empresa.h"
#include "people/places/bairros.h"
#include "people/places/cidades.h"
#include "people/places/complementos_enderecos.h"
#include "people/places/estados.h"
#include "people/places/paises.h"
#include "rest/registros.h"

namespace kvt::people {

void RegistrarPessoas(rest::Registros& registros) {
  core::RegistroTabelas& tabelas = registros.tabelas;
  TBD_Paises::Registrar(tabelas);
  TBD_Estados::Registrar(tabelas);
  TBD_Cidades::Registrar(tabelas);
  TBD_Bairros::Registrar(tabelas);
  TBD_ComplementosEnderecos::Registrar(tabelas);
  TBD_Empresa::Registrar(tabelas);
}

}  // namespace kvt::people

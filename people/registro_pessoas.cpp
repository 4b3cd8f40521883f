#include "people/registro_pessoas.h"

#include "people/companies/empresa.h"
#include "people/places/bairros.h"
#include "people/places/cidades.h"
#include "people/places/complementos_enderecos.h"
#include "people/places/estados.h"
#include "people/places/paises.h"

namespace kvt::people {

void RegistrarTabelasPessoas(core::RegistroTabelas& registro) {
  TBD_Paises::Registrar(registro);
  TBD_Estados::Registrar(registro);
  TBD_Cidades::Registrar(registro);
  TBD_Bairros::Registrar(registro);
  TBD_ComplementosEnderecos::Registrar(registro);
  TBD_Empresa::Registrar(registro);
}

}  // namespace kvt::people

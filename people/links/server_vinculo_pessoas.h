#pragma once
// The server module that links two persons.

#include "rest/server_methods.h"

namespace kvt::rest {
struct Registros;
}

namespace kvt::people {

class TdmServerVinculoPessoas : public rest::TServerMethods {
 public:
  static constexpr const char* kNome = "TdmServerVinculoPessoas";
  using rest::TServerMethods::TServerMethods;

  // Links the person to the linked person with the link type (POST
  // "VinculaPessoas") and answers the new link's key, 0 when the save was
  // refused. A link that exists already, or a person or type that does not,
  // is refused with its message and nothing is written.
  int UpdateVinculaPessoas(int chavePessoas, int chaveTipoVinculo, int chavePessoasVinculada);

  static void Registrar(rest::Registros& registros);
};

}  // namespace kvt::people

#pragma once
// The server module of the documents each category of person must present.

#include <nlohmann/json_fwd.hpp>

#include "rest/server_methods.h"

namespace kvt::rest {
struct Registros;
}

namespace kvt::people {

class TdmServerDocumentosPessoas : public rest::TServerMethods {
 public:
  static constexpr const char* kNome = "TdmServerDocumentosPessoas";
  using rest::TServerMethods::TServerMethods;

  // Says for each category whether it requires the document type (POST
  // "RelacionarTiposDocPessoaCategoriasObrigatorio"): element i of the
  // array is the answer for category i, true or false (or a number, 0
  // false). All in one transaction: an element that is not a Boolean
  // changes nothing.
  bool UpdateRelacionarTiposDocPessoaCategoriasObrigatorio(int chaveTipoDocPessoa, const nlohmann::json& categorias);

  static void Registrar(rest::Registros& registros);
};

}  // namespace kvt::people

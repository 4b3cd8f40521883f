#include "core/text/endereco.h"

#include <string>

#include "core/text/ascii.h"

namespace kvt::core {

TTipoLogradouro ObterTipoLogradouro(std::string_view endereco) {
  const std::string upper = UpperAscii(endereco);
  if (upper.find(UpperAscii("Praça")) != std::string::npos) return tlPraca;
  if (upper.find(UpperAscii("Avenida")) != std::string::npos) return tlAvenida;
  return tlRua;
}

}  // namespace kvt::core

#include "core/errors/excecoes_web_service.h"

#include <nlohmann/json.hpp>

namespace kvt::core {

std::string CorpoErroJson(const std::string& mensagem) {
  // Invalid UTF-8 from outside text is replaced rather than refused: an error
  // reply must always go out.
  return nlohmann::json{{"erro", mensagem}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string TExcecoesWebService::Json() const { return CorpoErroJson(what()); }

std::string TExcecoesWebService::NulosVisiveis(std::string mensagem) {
  constexpr std::string_view kMarca = "[caractere nulo]";
  for (std::size_t pos = mensagem.find('\0'); pos != std::string::npos; pos = mensagem.find('\0', pos)) {
    mensagem.replace(pos, 1, kMarca);
    pos += kMarca.size();
  }
  return mensagem;
}

}  // namespace kvt::core

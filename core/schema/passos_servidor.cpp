/*
 * Finds the server function a schema step asks for by comparing the name on its first line with a
 * fixed table. A script without the header yields nothing, and the runner goes on to try it as
 * another kind of step.
 */
#include "core/schema/passos_servidor.h"

#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "core/system_tables/nome_usuario.h"
#include "core/system_tables/nomes_usuarios_redobrados.h"
#include "core/text/ascii.h"
#include "core/text/format.h"

namespace kvt::core {
namespace {

constexpr std::string_view kCabecalho = "-- passo do servidor:";

const std::vector<std::pair<std::string_view, void (*)(db::Connection&)>>& Passos() {
  static const std::vector<std::pair<std::string_view, void (*)(db::Connection&)>> passos{
      {"NomesUsuariosComparados", &PreencherNomesUsuariosComparados},
      {"NomesUsuariosRedobrados", &RedobrarNomesUsuarios},
  };
  return passos;
}

}  // namespace

std::optional<PassoServidor> PassoDoServidor(const SchemaScript& script) {
  const std::string_view texto = script.sql;
  if (!texto.starts_with(kCabecalho)) return std::nullopt;
  // Without a line break the count is larger than the text, and substr stops at the end.
  const std::string_view nome = TrimView(texto.substr(kCabecalho.size(), texto.find('\n') - kCabecalho.size()));
  for (const auto& [registrado, passo] : Passos()) {
    if (registrado == nome) return PassoServidor(passo);
  }
  // Raised before the runner opens the step's transaction, so no version row is written.
  throw std::runtime_error(
      Format("O passo %s pede o passo do servidor %s, que este servidor não conhece.", script.fileName, nome));
}

}  // namespace kvt::core

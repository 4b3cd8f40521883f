#include "core/errors/mensagem_excecao.h"

#include <new>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include <nlohmann/json.hpp>

#include "core/db/database_error.h"
#include "core/db/mensagem_erro_banco.h"
#include "core/log/server_log.h"

namespace kvt::core {
namespace {

constexpr const char* kErroInterno = "Erro interno do servidor.";

// Texts the C++ library writes: a container's or a string's bounds, a bad
// cast or access. They say nothing a client can correct.
bool DaBibliotecaPadrao(std::string_view texto) {
  for (const std::string_view prefixo : {"basic_string", "vector", "map::at", "unordered_map", "array::at", "bitset",
                                         "deque", "std::", "bad ", "string_view::"}) {
    if (texto.starts_with(prefixo)) return true;
  }
  return false;
}

}  // namespace

std::string MensagemDaExcecao(const std::exception& e) {
  if (const auto* banco = dynamic_cast<const db::DatabaseError*>(&e)) {
    if (banco->DoMotor()) AddLog("Erro do banco de dados: %s", banco->what());
    return db::MensagemParaCliente(*banco).texto;
  }
  if (dynamic_cast<const std::bad_alloc*>(&e)) return "Memória insuficiente para atender a requisição.";
  if (dynamic_cast<const nlohmann::json::exception*>(&e)) return "O JSON recebido não é válido.";
  const std::string_view texto = e.what();
  const bool daBiblioteca = dynamic_cast<const std::invalid_argument*>(&e) || dynamic_cast<const std::out_of_range*>(&e);
  if (daBiblioteca && texto.starts_with("sto")) return "Um número informado não é válido ou está fora da faixa aceita.";
  if (dynamic_cast<const std::system_error*>(&e)) return kErroInterno;
  // Only our own exceptions (runtime_error and logic_error families) carry
  // messages of ours; anything else (bad_cast, bad_variant_access) and the
  // library's own texts go to the log.
  const bool nossa = dynamic_cast<const std::runtime_error*>(&e) || dynamic_cast<const std::logic_error*>(&e);
  if (!nossa || DaBibliotecaPadrao(texto)) {
    AddLog("Erro interno: %s", texto);
    return kErroInterno;
  }
  return std::string(texto);
}

}  // namespace kvt::core

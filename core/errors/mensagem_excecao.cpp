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
  if (dynamic_cast<const std::system_error*>(&e)) return "Erro interno do servidor.";
  return std::string(texto);
}

}  // namespace kvt::core

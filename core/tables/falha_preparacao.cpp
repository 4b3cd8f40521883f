/*
 * Writes one log line joining the message given to the client with the engine's text.
 */
#include "core/tables/falha_preparacao.h"

#include "core/log/server_log.h"

namespace kvt::core {

void RegistrarFalhaPreparacao(const TExcecoesWebService& erro, const db::DatabaseError& causa) {
  AddLog("%s Erro do banco de dados: %s", erro.what(), causa.what());
}

}  // namespace kvt::core

/*
 * Keeps the process's bound on the size of an answer in an atomic, so threads may read it without
 * a lock, and raises the refusal that names it.
 */
#include "core/tables/tamanho_resposta.h"

#include <atomic>

#include "core/errors/excecoes_web_service.h"

namespace kvt::core {
namespace {

std::atomic<std::size_t> g_tamanhoMaximoResposta{kTamanhoMaximoRespostaPadrao};

}  // namespace

void DefinirTamanhoMaximoResposta(std::size_t bytes) { g_tamanhoMaximoResposta.store(bytes); }

std::size_t TamanhoMaximoResposta() { return g_tamanhoMaximoResposta.load(); }

void RecusarRespostaGrande(std::string_view resposta, std::string_view comoPedirMenos) {
  // Rounds up, so that a small bound is not shown as 0 MB: 1,500,000 bytes give 2, and exactly 64
  // MB gives 64.
  const auto megabytes = static_cast<long long>((TamanhoMaximoResposta() + (std::size_t{1} << 20) - 1) >> 20);
  throw TExcecoesWebService(
      "A resposta de %s passaria do tamanho máximo de %d MB que o servidor responde (TamanhoMaximoRespostaMB). %s",
      resposta, megabytes, comoPedirMenos);
}

void ConferirTamanhoResposta(std::size_t bytes, std::string_view resposta, std::string_view comoPedirMenos) {
  // An answer of exactly the bound still passes.
  if (bytes > TamanhoMaximoResposta()) RecusarRespostaGrande(resposta, comoPedirMenos);
}

}  // namespace kvt::core

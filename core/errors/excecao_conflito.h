#pragma once
// Another client is changing the same record at this moment and the server
// could not settle it: the dispatcher answers HTTP 409 with the body
// {"erro": message}. The client may simply try again.

#include "core/errors/excecoes_web_service.h"

namespace kvt::core {

class TExcecaoConflito : public TExcecoesWebService {
 public:
  using TExcecoesWebService::TExcecoesWebService;
};

// The message of a conflict on a record the caller does not name.
inline constexpr const char* kMensagemRegistroEmAlteracao =
    "O registro está sendo alterado por outro usuário. Tente novamente em instantes.";

}  // namespace kvt::core

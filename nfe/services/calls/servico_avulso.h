#pragma once
// What the single-exchange services (registry, security code, distribution,
// notes addressed to a company, download) share beyond the NF-e service
// base: the endpoint of a given state key with the message version the
// schema folder holds for the service (the registry's 2.00 under a 4.00
// table entry, the distribution's 1.01), and the rule for the files they
// write from an answer: a name is built only from a 44-digit access key or
// a digit-only id, so that nothing an answer says can name a file
// elsewhere.

#include <string>
#include <string_view>

#include "nfe/services/calls/nfe_web_service.h"

namespace kvt::nfe {

class TNFeServicoAvulso : public TNFeWebService {
 public:
  using TNFeWebService::TNFeWebService;

 protected:
  // The service's URL for that key of the service-URL table ("AN", "SP"),
  // the configured model, environment and layout version; FPVersaoServico
  // becomes the version of the service's schema in the schema folder, else
  // the version the table gave.
  void LerURLDoEstado(const std::string& estado);
  // The message of a writer that writes its own message element around the
  // request (`raiz`): alerts raise, the request inside is checked against
  // its schema, and the whole text goes.
  std::string PedidoEmbrulhado(const TGerador& gerador, bool semAlertas, const std::string& raiz,
                               const std::string& embrulho);
  // Logs that an answer's document was left out and why.
  void RegistrarIgnorado(const std::string& descricao, const std::string& motivo);
};

// True for exactly 44 ASCII digits.
bool ChaveComoNomeDeArquivo(std::string_view chave);
// True for a text of ASCII digits only, 1 to 60 of them.
bool DigitosComoNomeDeArquivo(std::string_view texto);

}  // namespace kvt::nfe

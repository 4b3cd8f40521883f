/*
 * Sends a message through TEmail with the stored account and sender, which replace the message's
 * own, and turns a failed send into EKVTDFeException.
 */
#include "nfe/services/component/correio_dfe.h"

#include <vector>

#include "nfe/model/fiscal/excecoes_dfe.h"

namespace kvt::nfe {

void TKVTMailSmtp::Enviar(const core::MensagemEmail& mensagem) {
  core::MensagemEmail completa = mensagem;
  completa.emailOrigem = emailOrigem_;
  completa.nomeOrigem = nomeOrigem_;
  std::vector<std::string> log;
  if (!core::TEmail::Enviar(conta_, completa, &log)) {
    // The last log line serves as the reason.
    throw EKVTDFeException("Erro ao enviar e-mail: " + (log.empty() ? std::string() : log.back()));
  }
}

}  // namespace kvt::nfe

#pragma once
// The mail link of the fiscal component: what it sends a document's e-mail
// through. The server fills it with the accounts' sender (TEmail); tests may
// give their own.

#include <string>

#include "core/mail/email.h"

namespace kvt::nfe {

class TKVTMail {
 public:
  virtual ~TKVTMail() = default;
  // Sends or raises EKVTDFeException with the reason.
  virtual void Enviar(const core::MensagemEmail& mensagem) = 0;
};

// Through TEmail, from one account and sender.
class TKVTMailSmtp : public TKVTMail {
 public:
  TKVTMailSmtp(core::ContaSmtp conta, std::string emailOrigem, std::string nomeOrigem)
      : conta_(std::move(conta)), emailOrigem_(std::move(emailOrigem)), nomeOrigem_(std::move(nomeOrigem)) {}
  void Enviar(const core::MensagemEmail& mensagem) override;

 private:
  core::ContaSmtp conta_;
  std::string emailOrigem_;
  std::string nomeOrigem_;
};

}  // namespace kvt::nfe

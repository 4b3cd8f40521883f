#pragma once
// The server module of the e-mail accounts: an operator tests an account by
// sending a short message through it.

#include <string>

#include "rest/server_methods.h"

namespace kvt::server {

class TdmServerEmail : public rest::TServerMethods {
 public:
  static constexpr const char* kNome = "TdmServerEmail";
  using rest::TServerMethods::TServerMethods;

  // Sends "Teste de e-mail - <account>" through the account to the address.
  // False for an unknown account or a failed send; the attempt (who asked,
  // from where, to which host) and the sender's report lines go to the
  // server log: the client only learns whether it went. A failed send
  // answers after the whole time a test may take, so that the answer says
  // nothing about the state of the account's port; a few tests run at once.
  bool TestarEmail(int AChaveContaEmail, const std::string& AEmailDestinatario);
};

}  // namespace kvt::server

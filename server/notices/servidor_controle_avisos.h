#pragma once
// The daily notices: what fell due (controle_avisos.h) goes out by e-mail
// through the accounts and to the recipients the companies' settings name,
// and each notice the SMTP server accepted is recorded with its recipients,
// so that nothing goes twice a day. The timed job calls it once a day.

#include "rest/server_methods.h"

namespace kvt::server {

class TdmServerControleAvisos : public rest::TServerMethods {
 public:
  static constexpr const char* kNome = "TdmServerControleAvisos";
  using rest::TServerMethods::TServerMethods;

  // Sends today's notices. One call at a time in the process. An item or a
  // kind that fails is logged and the others go on; the call then ends with
  // the first error, so that the job tries again and only what was not
  // recorded goes out. A refused send is no error: it is tried again at the
  // next call. On a test database nothing is sent.
  void EnviarAvisos();
};

}  // namespace kvt::server

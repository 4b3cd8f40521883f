#include "core/db/detail/firebird_api.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/db/detail/natureza_erro.h"

namespace kvt::core::db::fb {
namespace {

// Every GDS code of a status vector, in order. Each argument is a tag and
// its value, except a counted string, which takes a length and a pointer.
std::vector<long> GdsCodes(const intptr_t* vector) {
  std::vector<long> codes;
  while (vector[0] != isc_arg_end) {
    if (vector[0] == isc_arg_gds) codes.push_back(static_cast<long>(vector[1]));
    vector += vector[0] == isc_arg_cstring ? 3 : 2;
  }
  return codes;
}

}  // namespace

Firebird::IMaster* Master() {
  static Firebird::IMaster* const master = Firebird::fb_get_master_interface();
  return master;
}

Firebird::IUtil* Util() {
  static Firebird::IUtil* const util = Master()->getUtilInterface();
  return util;
}

Firebird::IProvider* Provider() {
  static Firebird::IProvider* const provider = Master()->getDispatcher();
  return provider;
}

DatabaseError ErrorFrom(const Firebird::IStatus* status) {
  char text[4096];
  // formatStatus does not change the status; its signature just lacks const.
  auto* s = const_cast<Firebird::IStatus*>(status);
  Util()->formatStatus(text, sizeof text, s);
  std::string message(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  const intptr_t* vector = s->getErrors();
  const std::vector<long> codes = GdsCodes(vector);
  const long gds = (vector[0] == isc_arg_gds) ? static_cast<long>(vector[1]) : 0;
  const int sqlCode = static_cast<int>(isc_sqlcode(vector));
  // A schema exception raised with a text of ours ("exception N", "-NAME",
  // "-text", "-At trigger ..."): the client sees that text alone.
  if (gds == isc_except) {
    std::vector<std::string> linhas;
    for (std::size_t inicio = 0; inicio <= message.size();) {
      const std::size_t fim = std::min(message.find('\n', inicio), message.size());
      linhas.push_back(message.substr(inicio, fim - inicio));
      inicio = fim + 1;
    }
    if (linhas.size() >= 3 && linhas[2].starts_with('-')) message = linhas[2].substr(1);
  }
  DatabaseError erro(message, sqlCode, gds, detail::NaturezaDoErro(sqlCode, codes, message));
  // A schema exception's text is ours; every other is the engine's.
  if (gds != isc_except) erro.MarcarDoMotor();
  return erro;
}

}  // namespace kvt::core::db::fb

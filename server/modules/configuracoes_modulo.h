#pragma once
// The server module of the company configurations: gives every company its
// configuration rows, and answers one setting of one company as text.

#include <string>

#include "rest/server_methods.h"

namespace kvt::server {

class TdmServerConfiguracoes : public rest::TServerMethods {
 public:
  static constexpr const char* kNome = "TdmServerConfiguracoes";
  using rest::TServerMethods::TServerMethods;

  // Creates, for every company, the rows it lacks in the eight configuration
  // tables that start with defaults (travel settings are left out), each
  // company's rows in one transaction. A company that has a row in a table
  // gets no second one. True once every company has its rows; a failed save
  // raises the table's message and leaves that company without new rows.
  bool CriarConfiguracoes();

  // One column of a company's row of a configuration table, as text: empty
  // when the company has no row or the value is NULL; numbers with a point
  // as decimal separator and no thousands separator, whatever the regional
  // format; texts as stored. Only configuration classes and columns the
  // catalogue knows for their table are accepted.
  std::string GetConfiguracao(int empresa, const std::string& classeConfig, const std::string& nomeConfig);
};

}  // namespace kvt::server

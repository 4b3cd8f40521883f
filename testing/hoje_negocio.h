#pragma once
// The business clock's today and now as SQL literals, for test rows the
// server compares with its own "today". The engine's CURRENT_DATE and
// CURRENT_TIMESTAMP follow the machine's zone instead: on a machine in UTC
// they are a day ahead of Brazil's for three hours every evening.

#include <string>

namespace kvt::teste {

// DATE 'dd.mm.yyyy', moved by `dias` days.
std::string HojeSql(int dias = 0);
// TIMESTAMP 'yyyy-mm-dd hh:mm:ss'.
std::string AgoraSql();

}  // namespace kvt::teste

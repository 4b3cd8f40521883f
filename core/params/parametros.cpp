#include "core/params/parametros.h"

#include "core/sql/lexico_sql.h"
#include "core/text/ascii.h"

namespace kvt::core {

Parametro& Parametro::operator=(Value v) {
  if (type == DataType::Unknown) type = NaturalType(v.kind());
  value = std::move(v);
  return *this;
}

Parametro& Parametros::ParamByName(std::string_view name) {
  if (Parametro* found = FindParam(name)) return *found;
  return Add(std::string(name));
}

Parametro* Parametros::FindParam(std::string_view name) {
  for (Parametro& p : items_) {
    if (EqualsIgnoreAsciiCase(p.name, name)) return &p;
  }
  return nullptr;
}

const Parametro* Parametros::FindParam(std::string_view name) const {
  return const_cast<Parametros*>(this)->FindParam(name);
}

void Parametros::ComoInteiro(std::string_view name) {
  Parametro* p = FindParam(name);
  if (p && !p->IsNull()) p->SetInteger(p->value.AsInteger());
}

Parametro& Parametros::Add(std::string name) {
  Parametro& p = items_.emplace_back();
  p.name = std::move(name);
  return p;
}

std::string Parametros::ParseSQL(std::string_view sql, bool doCreate) {
  ParsedSql parsed = ParseSqlPlaceholders(sql);
  if (doCreate) {
    items_.clear();
    for (std::string& name : parsed.names) Add(std::move(name));
  }
  return std::move(parsed.sql);
}

namespace {

bool IsQuote(char c) { return c == '\'' || c == '"' || c == '`'; }

bool IsNameDelimiter(char c) {
  return c == ' ' || c == '\r' || c == '\n' || c == ')' || c == ',' || c == ';';
}

}  // namespace

ParsedSql ParseSqlPlaceholders(std::string_view sql) {
  ParsedSql out;
  out.sql.reserve(sql.size());
  std::size_t copied = 0;  // text before this position is already in out.sql
  std::size_t i = 0;
  const std::size_t n = sql.size();
  while (i < n) {
    const char c = sql[i];
    if (c == '`') {
      const std::size_t close = sql.find(c, i + 1);
      if (close == std::string_view::npos) break;  // unclosed: the rest goes unchanged
      i = close + 1;
      continue;
    }
    if (c != ':') {
      // Literals, quoted names and comments end where the engine ends them,
      // so a ":" the engine reads as text is never taken for a parameter.
      i = FimTrechoSql(sql, i);
      continue;
    }
    if (i + 1 < n && sql[i + 1] == ':') {
      out.sql.append(sql.substr(copied, i + 1 - copied));  // up to and including the first colon
      i += 2;
      copied = i;
      continue;
    }
    out.sql.append(sql.substr(copied, i - copied));
    out.sql.push_back('?');
    std::size_t start = i + 1;
    std::size_t end = start;
    if (start < n && IsQuote(sql[start])) {
      const char quote = sql[start];
      ++start;
      const std::size_t close = sql.find(quote, start);
      if (close == std::string_view::npos) {
        out.names.emplace_back(sql.substr(start));
        copied = n;
        i = n;
        break;
      }
      out.names.emplace_back(sql.substr(start, close - start));
      i = close + 1;
    } else {
      while (end < n && !IsNameDelimiter(sql[end])) ++end;
      out.names.emplace_back(sql.substr(start, end - start));
      i = end;
    }
    copied = i;
  }
  if (copied < n) out.sql.append(sql.substr(copied));
  return out;
}

}  // namespace kvt::core

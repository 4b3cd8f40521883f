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

ParsedSql ParseSqlPlaceholders(std::string_view sql) {
  // The text is read in the engine's own tokens: a ":" inside a literal, a
  // quoted name or a comment is text, and a parameter's name ends where the
  // engine's word ends (":A=1" is the parameter A).
  ParsedSql out;
  out.sql.reserve(sql.size());
  std::size_t copied = 0;  // text before this position is already in out.sql
  std::size_t i = 0;
  while (i < sql.size()) {
    const TrechoSql trecho = LerTrechoSql(sql, i);
    const bool colon = trecho.token && trecho.tipo == TokenSql::Tipo::Simbolo && sql[i] == ':';
    if (!colon) {
      i = trecho.fim;
      continue;
    }
    const TrechoSql seguinte = LerTrechoSql(sql, trecho.fim);
    if (seguinte.token && seguinte.tipo == TokenSql::Tipo::Simbolo && sql[trecho.fim] == ':') {
      out.sql.append(sql.substr(copied, trecho.fim - copied));  // "::" stands for one colon
      copied = i = seguinte.fim;
      continue;
    }
    const bool nome =
        seguinte.token && (seguinte.tipo == TokenSql::Tipo::Palavra || seguinte.tipo == TokenSql::Tipo::PalavraCitada);
    if (!nome) {  // the engine's business, as written
      i = trecho.fim;
      continue;
    }
    out.sql.append(sql.substr(copied, i - copied));
    out.sql.push_back('?');
    std::string_view escrito = sql.substr(trecho.fim, seguinte.fim - trecho.fim);
    if (seguinte.tipo == TokenSql::Tipo::PalavraCitada) {
      escrito =
          escrito.substr(1, escrito.size() >= 2 && escrito.back() == '"' ? escrito.size() - 2 : escrito.size() - 1);
    }
    out.names.emplace_back(escrito);
    copied = i = seguinte.fim;
  }
  if (copied < sql.size()) out.sql.append(sql.substr(copied));
  return out;
}

}  // namespace kvt::core

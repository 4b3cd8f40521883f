#pragma once
// Secret columns (users' access keys, certificate passwords, every column a
// table class declares secret) stay out of reach of the generic API: no
// read shows them, no caller-named column compares with them, and no
// generic write sets them. Each kind of secret has its own way in (the
// password of a user changes through the password method).

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace kvt::core {

struct TokenSql;

// True when a class of that table declares the column secret (ASCII case ignored).
bool ColunaSecretaDaTabela(std::string_view tabela, std::string_view coluna);

// The first name among the tokens (plain or in double quotes, ASCII case
// ignored) that some table declares secret, or empty. A text written by a
// client that names a secret column anywhere could compare it and reveal
// it bit by bit through the rows it lets through.
std::string ColunaSecretaNomeada(const std::vector<TokenSql>& tokens);

// Raises TExcecoesWebService when the column is secret: a method that
// compares or filters by a column its caller names must not answer
// questions about a secret one.
void RecusarColunaSecreta(std::string_view tabela, std::string_view coluna);

// The fields object of a delta about to be written into `tabela`: a sealed
// column's text is replaced by its sealed form (longer than the column's
// limit, or not a text: refused); any other secret column with a value is
// refused (TExcecoesWebService, nothing changed); an empty or null one is
// taken out, so that a client saving a row it read (which never showed the
// secret) keeps the stored value.
void RetirarColunasSecretas(std::string_view tabela, nlohmann::ordered_json& campos);

}  // namespace kvt::core

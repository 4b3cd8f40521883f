#pragma once
// A sealed secret is kept only for where it was given: an SMTP password for
// its host, port, user, TLS mode and login flag; a certificate password for
// its certificate. An update that changes one of those columns without
// sending a new secret clears the stored one, so that nobody who may edit
// the row can send the company's password to a server of his choosing.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace kvt::core {

class RequestContext;

// Declared at registration, beside the sealed column (ClasseTabela::Selada):
// the columns of `tabela` that decide where the secret of `coluna` goes.
void DeclararDestinoSegredo(std::string_view tabela, std::string_view coluna, std::vector<std::string> destino);

// The fields object of an update of row `chave` of `tabela`, secrets
// already sealed and empty ones taken out: for each sealed column whose
// destination the update changes (compared with the stored row) and to
// which it gives no new value, a null value is added.
void ApagarSegredosRedirecionados(RequestContext& ctx, std::string_view tabela, int chave,
                                  nlohmann::ordered_json& campos);

}  // namespace kvt::core

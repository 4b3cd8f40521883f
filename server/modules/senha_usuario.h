#pragma once
// The one way a user's password changes. The generic writes never set the
// access key: a client creates the user with InserirDados and then gives
// it a password here, as the master user.

#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace kvt::core {
class RequestContext;
}

namespace kvt::server {

// POST .../AlterarSenha/<user name> with {"SenhaAtual": "...", "NovaSenha": "..."}
// in the body (passwords never travel in the path, which is logged). A user
// changes his own password with the current one; the master user changes
// anyone's, and needs "SenhaAtual" only for his own. The server computes the
// digest clients compute and stores its hash, as the login checks it; the
// user's other sessions end. The service identity has no password.
bool UpdateAlterarSenha(core::RequestContext& ctx, std::string_view usuario, const nlohmann::json& senhas);

}  // namespace kvt::server

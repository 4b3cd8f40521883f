#pragma once
// The tables that decide who logs in and what each one may do: the users,
// the permission groups and the permission areas. The generic API lets any
// caller write business tables, but rows of these change only by the
// master user or a user whose group has full control, so that nobody gives
// himself rights or someone else's login. The two built-in accounts (the
// master user and the service identity) are never deleted nor deactivated,
// by anyone: the server and its timed jobs depend on them.

#include <cstdint>
#include <optional>
#include <string_view>

namespace kvt::core {

class RequestContext;

// TUSUARIOS, TGRUPOSPERMISSOES, the tables of the permission areas and
// the tables of classes registered as reserved (ClasseTabela::Reservada:
// other rights, stored report scripts), ASCII case ignored.
bool ETabelaAcesso(std::string_view tabela);

// The caller is the master user or in a group with full control.
bool AdministraAcessos(RequestContext& ctx);

// Raises TExcecoesWebService when `tabela` is one of those and the caller
// is neither the master user nor in a group with full control. The group is
// read as it stands before the caller's own write.
void ExigirDireitoTabelaAcesso(RequestContext& ctx, std::string_view tabela);

// Raises TExcecoesWebService when the row is a built-in account of the users' table.
void RecusarExclusaoContaInterna(std::string_view tabela, int chave);

// Watches writes that may change the users' table: before the first of
// them it counts the built-in accounts that are active, and Confirmar
// raises when the writes left fewer (one deleted, deactivated or given
// another key), so that their transaction rolls back. Writes into other
// tables cost nothing.
class GuardaContasInternas {
 public:
  explicit GuardaContasInternas(RequestContext& ctx) : ctx_(ctx) {}
  GuardaContasInternas(RequestContext& ctx, std::string_view tabela) : ctx_(ctx) { Observar(tabela); }

  // Called before a write into `tabela`.
  void Observar(std::string_view tabela);
  void Confirmar() const;

 private:
  RequestContext& ctx_;
  std::optional<std::int64_t> ativasAntes_;
};

}  // namespace kvt::core

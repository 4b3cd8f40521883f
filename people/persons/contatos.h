/*
 * Declares the contacts table class, which hands its name and table to the base class and adds
 * queries by owner.
 */
#pragma once
// The contact persons of a register row (TCONTATOS).

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::people {

class TBD_Contatos : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_Contatos";
  static constexpr const char* kTabela = "TCONTATOS";

  explicit TBD_Contatos(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}

  // An override, so base code that asks for the record text also gets the owner filter.
  std::string SQLCadastro() override;
  std::string SQLListaContatos();
  std::string SQLListaContatosEx();

  static void Registrar(core::RegistroTabelas& registro);
};

}  // namespace kvt::people

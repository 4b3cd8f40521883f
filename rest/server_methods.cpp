/*
 * Forwards each transaction call to the connection of the request's context, keeping no state of
 * its own about whether one is open.
 */
#include "rest/server_methods.h"

namespace kvt::rest {

bool TServerMethods::EmTransacao() const { return ctx_.Conexao().InTransaction(); }

void TServerMethods::IniciarTransacao() { ctx_.Conexao().StartTransaction(); }

void TServerMethods::FinalizarTransacao(bool commit) {
  if (commit) {
    ctx_.Conexao().Commit();
  } else {
    CancelarTransacao();
  }
}

void TServerMethods::CancelarTransacao() { ctx_.Conexao().Rollback(); }

}  // namespace kvt::rest

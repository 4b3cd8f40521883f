#pragma once
// The base of every server module: made for one call with the request's
// context (caller, connection, clock); a module that another module creates
// inside a call shares that context, so it joins the transaction open on the
// request's connection and leaves the connection to the request.

#include "core/context/request_context.h"

namespace kvt::rest {

class RegistroModulos;

class TServerMethods {
 public:
  static constexpr const char* kNome = "TServerMethods";

  explicit TServerMethods(core::RequestContext& ctx) : ctx_(ctx) {}
  virtual ~TServerMethods() = default;
  TServerMethods(const TServerMethods&) = delete;
  TServerMethods& operator=(const TServerMethods&) = delete;

  core::RequestContext& Contexto() const { return ctx_; }

 protected:
  // The transaction of the request's connection, for modules that manage
  // one by hand (most use core::db::TransactionScope).
  bool EmTransacao() const;
  void IniciarTransacao();
  void FinalizarTransacao(bool commit);
  void CancelarTransacao();

 private:
  core::RequestContext& ctx_;
};

}  // namespace kvt::rest

#pragma once
// A document's state columns (finished, verified, closed, transmitted,
// cancelled, authorised, with the dates and numbers that go with them) are
// written only by the method that changes that state: the method also
// moves stock, posts receivables or speaks to the tax authority, and a
// mark set or cleared by hand would say that happened when it did not (or
// hide that it did). The generic writes refuse them to everyone else;
// a client that saves a whole row it read sends them unchanged, and that
// passes.

#include <span>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace kvt::core {

class RequestContext;

struct ColunaEstado {
  std::string_view tabela;
  std::string_view coluna;
  std::string_view metodo;  // the method that writes it, as clients call it
};

// Every state column, one row each.
std::span<const ColunaEstado> ColunasEstado();

// Opened by a state-changing method around the saves of its table objects:
// while it lives, the generic writes of the request take state columns.
// Server code only; no client value reaches it.
class EscritaDeEstado {
 public:
  explicit EscritaDeEstado(RequestContext& ctx);
  ~EscritaDeEstado();
  EscritaDeEstado(const EscritaDeEstado&) = delete;
  EscritaDeEstado& operator=(const EscritaDeEstado&) = delete;

 private:
  RequestContext& ctx_;
};

// Saves a table object (TInteracaoTabela::Gravar) whose state columns the
// calling method has just set.
template <typename Objeto>
bool GravarComEstado(RequestContext& ctx, Objeto& objeto) {
  const EscritaDeEstado estado(ctx);
  return objeto.Gravar();
}

// The fields object of a delta about to be written into `tabela`: an
// insert (chave 0) that gives a state column anything but its empty value
// (NULL, 0, empty text), or an update that gives one a value other than the
// stored one, raises TExcecoesWebService naming the field and its method;
// nothing is written. An update locks the row to compare, so that a finish
// running at the same moment is seen. Passes everything while an
// EscritaDeEstado is open.
void ConferirColunasEstado(RequestContext& ctx, std::string_view tabela, int chave,
                           const nlohmann::ordered_json& campos);

}  // namespace kvt::core

#pragma once
// A document's state columns (finished, verified, closed, transmitted,
// cancelled, authorised, with the dates and numbers that go with them) are
// written only by the method that changes that state: the method also
// moves stock, posts receivables or speaks to the tax authority, and a
// mark set or cleared by hand would say that happened when it did not (or
// hide that it did). The generic writes refuse them to everyone else;
// a client that saves a whole row it read sends them unchanged, and that
// passes. The same holds for the rows of a table that records a state
// (the closing of a period): only their method writes them. Each area
// registers its own, beside its table classes; core keeps the mechanism.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace kvt::core {

class RequestContext;

struct ColunaEstado {
  std::string tabela;
  std::string coluna;
  std::string metodo;  // the method that writes it, as clients call it
};

// Called by the area that owns `tabela`, at start-up: the columns are
// written only by `metodo`.
void RegistrarColunasEstado(std::string_view tabela, std::initializer_list<std::string_view> colunas,
                            std::string_view metodo);

// Every registered state column, one row each, in the order registered.
std::vector<ColunaEstado> ColunasEstado();
// Whether `coluna` of `tabela` is a registered state column.
bool ColunaDeEstado(std::string_view tabela, std::string_view coluna);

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

// A table whose every row records a state (a period's closing) and the
// method that writes it, as clients call it.
struct TabelaEstado {
  std::string tabela;
  std::string metodo;
};

// Called by the area that owns `tabela`, at start-up.
void RegistrarTabelaEstado(std::string_view tabela, std::string_view metodo);

// Every registered such table, one row each, in the order registered.
std::vector<TabelaEstado> TabelasEstado();

// A generic insert, update or delete of a row of `tabela` raises
// TExcecoesWebService naming the table and its method when the table is
// one of TabelasEstado(), whoever calls; passes while an EscritaDeEstado is
// open.
void ConferirTabelaEstado(const RequestContext& ctx, std::string_view tabela);

// The fields object of a delta about to be inserted into `tabela`: a state
// column given anything but its empty value (NULL; an empty text for a
// text; 0 for a number or key, and "F" for a flag of one character; a date
// only by NULL) raises
// TExcecoesWebService naming the field and its method; nothing is written.
// Passes everything while an EscritaDeEstado is open.
void ConferirColunasEstadoNaInsercao(RequestContext& ctx, std::string_view tabela,
                                     const nlohmann::ordered_json& campos);

// A state column a whole row sent with another value than the row stores.
struct AlteracaoEstado {
  const ColunaEstado* coluna = nullptr;
  int chave = 0;
  // Every such column came empty while the row holds a state: the row was
  // read before its method ran (a colleague finished the order since), not
  // changed by the client.
  bool lidaAntes = false;

  explicit operator bool() const { return coluna != nullptr; }
};

// The fields object of a delta about to update the row `chave` of
// `tabela`. A state column sent with the value the row stores (both empty
// counts as the same) is taken out of `campos`: the update leaves it as it
// is, so that a client that sends whole rows costs a plain read and no
// lock, and a method changing the state at the same moment keeps what it
// wrote. A delta of nothing but state columns with another value is
// refused at once (TExcecoesWebService naming the field and its method).
// Otherwise answers the first state column sent with another value, none
// when there is none; the caller refuses it with RecusarAlteracaoEstado
// after the table's own checks, so that their reason (a closed period,
// which waits for its lock; a finished document) is the one the client
// gets. Takes nothing out and answers none while an EscritaDeEstado is
// open.
AlteracaoEstado RetirarColunasEstadoGravadas(RequestContext& ctx, std::string_view tabela, int chave,
                                             nlohmann::ordered_json& campos);
// Raises TExcecoesWebService: for a row read before its method changed the
// state, that the record was finished (closed, cancelled...) since and is
// to be read again; otherwise that the column is written by its method.
[[noreturn]] void RecusarAlteracaoEstado(const AlteracaoEstado& alteracao);
// For an update the check of closed documents refused
// (documentos_fechados.h): when its state columns show the
// row was read before its method changed the state, raises that sentence
// (the record was finished since and is to be read again) in place of the
// other reason; otherwise nothing. Leaves `campos` as it is.
void RecusarSeLidaAntesDoEstado(RequestContext& ctx, std::string_view tabela, int chave,
                                const nlohmann::ordered_json& campos);

// For the doors that write a row by other means than the generic update
// (a dependant moved, an executed statement): an insert (chave 0) checked
// as ConferirColunasEstadoNaInsercao, an update refused at once when it
// gives a state column another value than the stored one.
void ConferirColunasEstado(RequestContext& ctx, std::string_view tabela, int chave,
                           const nlohmann::ordered_json& campos);

}  // namespace kvt::core

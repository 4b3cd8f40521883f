#pragma once
// What finance needs of the documents that other areas post into it, and of
// the fleet's cash boxes, as interfaces those areas register at start-up
// (finance comes before them and cannot call them directly). Each handler
// runs in the caller's request and transaction. A kind nobody registered
// gets finance's own answer: not implemented for that kind, or, for the
// cash box, no open box.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/types/date_time.h"

namespace kvt::core {
class RequestContext;
}

namespace kvt::finance {

// A document of one origin kind and its key.
struct DocumentoOrigem {
  int tipo = 0;
  int chave = 0;
};

// Rows of a document's lines: the table and the column naming the document.
struct LinhasDocumento {
  const char* tabela = nullptr;
  const char* coluna = nullptr;
  std::vector<std::string> livres;  // columns a posting does not read
};

// The handlers of one origin kind (TOrigemDocumento ordinal). Any may be
// left empty.
struct ManipuladorOrigem {
  // The document's own table (its CHAVE is the document's key) and the
  // tables of its lines: what a posting of it reads (values, quantities,
  // items, parties, dates, company). Registering the kind closes them from
  // its posting until its undo, at every door, and, without a Travar of
  // its own, locks the document by its row. Empty for a kind with no row.
  const char* tabela = nullptr;
  std::vector<std::string> livres;  // its columns a posting does not read
  std::vector<LinhasDocumento> linhas;
  // Flags the document as posted to finance or not. False when its save
  // failed; a document that does not exist raises the system's message.
  std::function<bool(core::RequestContext&, int documento, bool lancado)> MarcarLancado;
  // The kind's own steps when its posting is undone (after its accounts
  // are gone): flags, links and rows of the document's area.
  std::function<bool(core::RequestContext&, int documento)> DesfazerLancamento;
  // The parent document of a nested one (a package expense's package).
  std::function<std::optional<DocumentoOrigem>(core::RequestContext&, int documento)> DocumentoPai;
  // Whether the document still exists: undoing the posting of a document
  // that vanished only deletes its accounts, and a posting of one deleted
  // while it waited for the lock is refused. Left empty, it is its row of
  // `tabela`, or, for a kind with no row, it exists.
  std::function<bool(core::RequestContext&, int documento)> Existe;
  // The company the document belongs to, for conditions agreed in advance.
  std::function<int(core::RequestContext&, int documento)> Empresa;
  // Locks the document's row in the caller's transaction. A posting and an
  // undo of the same document take it first, so that one waits for the
  // other: an undo never misses accounts a posting adds meanwhile, nor
  // leaves a posting's accounts on a document it turned back. Left empty
  // for a kind without a row of its own (its accounts are all there is).
  // A kind with a `tabela` locks that row here: an update of the row takes
  // the same lock by its own statement (EscritaTravaODocumento).
  std::function<void(core::RequestContext&, int documento)> Travar;
  // A kind posted at most once: called in the posting's transaction before
  // its accounts are written, it locks the document and raises the kind's
  // message when it is posted already.
  std::function<void(core::RequestContext&, int documento)> ExigirNaoLancado;
};

// The user's open cash box of a trip sheet, where cash payments go.
struct CaixaAberto {
  int caixa = 0;
  int planilha = 0;
};

// A cash-box movement of a payment in cash.
struct MovimentoCaixa {
  CaixaAberto caixa;
  double dataHoraMovimentacao = 0;
  int tipoDocumentoOrigem = 0;
  int documentoOrigem = 0;
  int tipo = 0;
  double valor = 0;
  int entidade = 0;
};

// A fleet posting created for finance to post and settle at once: its key,
// its people and end date, and its vehicle's company and revenue group.
struct LancamentoFrotaCriado {
  int chave = 0;
  int empresa = 0;
  int grupoConta = 0;
  int motorista = 0;
  int cliente = 0;
  core::DateTime dataFinal;
};

// What finance uses of the fleet.
struct ServicosFrota {
  std::function<std::optional<CaixaAberto>(core::RequestContext&, int usuario)> CaixaAbertoDoUsuario;
  std::function<bool(core::RequestContext&, const MovimentoCaixa&)> LancarMovimentoCaixa;
  // Deletes the cash-box movements of a payment; refuses those of a closed box.
  std::function<bool(core::RequestContext&, int tipoDocumento, int chaveDocumento)> CancelMovimentacaoCaixaPlanilha;
  // Creates a fleet posting from the first row of a dataset JSON, flagged
  // as posted to finance; a refused save raises.
  std::function<LancamentoFrotaCriado(core::RequestContext&, const nlohmann::ordered_json& lancamento)>
      CriarLancamentoFrota;
  // The start date of a fleet posting; none when no posting has that key.
  std::function<std::optional<core::DateTime>(core::RequestContext&, int lancamento)> InicioLancamentoFrota;
};

class RegistroOrigens {
 public:
  // Replaces what was registered for the kind before; the rows its posting
  // reads are closed by the posting (core's RegistrarLinhasLancadas).
  void Registrar(int origem, ManipuladorOrigem manipulador);
  void RegistrarFrota(ServicosFrota servicos) { frota_ = std::move(servicos); }

  const ManipuladorOrigem* Encontrar(int origem) const;
  const ServicosFrota& Frota() const { return frota_; }

 private:
  std::vector<std::optional<ManipuladorOrigem>> manipuladores_;
  ServicosFrota frota_;
};

// The process's registry: filled by the areas' entry points at start,
// read-only while requests run.
RegistroOrigens& Origens();

// Flags the origin document as posted or not through its kind's handler,
// as the posting's state-changing method. Fleet use (3), fines (17),
// maintenances (8) and refuellings (26) carry a posted flag that only the
// posting and its undo write; without their handler the document cannot be
// found. Every other kind, and document 0, answers true without doing
// anything.
bool AtualizarDocumentoOrigem(core::RequestContext& ctx, int tipoDocumento, int documento, bool lancado);

// A document a client names as the origin of a posting or a condition's
// link: a kind the system knows (not tdNenhum), a key above zero, and the
// row itself where the kind's handler can tell. Raises "Documento %d
// (origem %d) não encontrado." otherwise.
void ExigirDocumentoOrigem(core::RequestContext& ctx, int tipoDocumento, int documento);

// The Travar of a kind whose document is the row of `tabela` (the
// registering area's literal) with that CHAVE.
std::function<void(core::RequestContext&, int documento)> TravarLinhaDoDocumento(const char* tabela);
// The Existe of such a kind: whether the row is there.
std::function<bool(core::RequestContext&, int documento)> LinhaDoDocumentoExiste(const char* tabela);
// Takes the document's lock through its kind's handler; nothing for a kind
// that registered none.
void TravarDocumentoOrigem(core::RequestContext& ctx, int tipoDocumento, int documento);
// Whether a write of row `documento` of `tabelaEscrita` takes, with its own
// statement, the lock TravarDocumentoOrigem takes: the table is the kind's
// own and the open transaction has not locked that row yet.
bool EscritaTravaODocumento(core::RequestContext& ctx, int tipoDocumento, int documento,
                            std::string_view tabelaEscrita);

// The message of a kind that has no handler for an operation.
inline constexpr const char* kNaoImplementadoTipoDocumento = "Não implementado para esse tipo de documento.";
inline constexpr const char* kEstornoNaoImplementado = "Estorno de lançamento não implementado.";

// The user's open cash box, none when the fleet registered no cash boxes.
std::optional<CaixaAberto> CaixaAbertoParaLancamento(core::RequestContext& ctx, int usuario);

}  // namespace kvt::finance

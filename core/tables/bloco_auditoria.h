#pragma once
// The audit header of one change and its detail rows written in one
// statement: a parameterised EXECUTE BLOCK per number of detail rows, kept
// prepared by the connection like any other text, so that an audited write
// costs one call to the engine instead of one per row and one more for the
// header's key. The rows are those the audit has always held, in the same
// order.

#include <optional>
#include <string>
#include <vector>

#include "core/types/value.h"

namespace kvt::core {

namespace db {
class Connection;
}

struct CabecalhoAuditoria {
  int usuario = 0;
  DateTime momento;
  std::string estacao;
  int tipo = 0;
  std::string descricao;
  std::string tabela;
  int chaveTabela = 0;
  Bytes detalhes;
};

struct DetalheAuditoria {
  std::string descricao;
  std::optional<Bytes> valor;  // nullopt: NULL
};

// Writes the header (its key the audit table's next generator value) and
// the details, in the connection's open transaction; answers the header's key.
int EscreverAuditoria(db::Connection& conexao, const CabecalhoAuditoria& cabecalho,
                      const std::vector<DetalheAuditoria>& detalhes);

}  // namespace kvt::core

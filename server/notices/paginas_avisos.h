#pragma once
// The e-mails of the daily notices: one HTML page and one subject per
// notice, built from the current row of its query. Text from the database
// is HTML-escaped; dates are "dd/MM/yyyy", money as the reports show it.

#include <string>
#include <string_view>
#include <vector>

#include "core/db/row_set.h"

namespace kvt::server {

struct PaginaAviso {
  std::string assunto;
  std::string pagina;
};

// The current row of each query (controle_avisos.h) as its notice.
PaginaAviso PaginaManutencao(const core::db::RowSet& linha);
PaginaAviso PaginaRevisao(const core::db::RowSet& linha);
PaginaAviso PaginaDocumentoVeiculo(const core::db::RowSet& linha);
PaginaAviso PaginaDocumentoFuncionario(const core::db::RowSet& linha);
// The greeting is the register settings' plain text; its line breaks become "<br>".
PaginaAviso PaginaAniversario(const core::db::RowSet& linha, std::string_view saudacao);

// The voucher notice gathers one block per row into one page.
std::string BlocoVoucher(const core::db::RowSet& linha);
PaginaAviso PaginaVouchers(const std::vector<std::string>& blocos);

}  // namespace kvt::server

/*
 * Writes, lists and translates the rows of one enumeration. A member's position in the identifier
 * list is its ordinal throughout: it goes into IINDICE_ITEM, orders the query and is what the two
 * converters trade for an identifier. Only GravarTabelaFixa uses the connection; the query
 * function just returns text.
 */
#include "core/fixed_tables/tabela_fixa.h"

#include "core/db/connection.h"
#include "core/params/parametros.h"
#include "core/text/ascii.h"
#include "core/text/format.h"
#include "core/types/value.h"

namespace kvt::core {

void GravarTabelaFixa(db::Connection& conexao, const EnumeracaoTabelaFixa& enumeracao,
                      std::span<const std::string_view> descricoes, bool limparTabela) {
  // The delete takes the rows of every enumeration, so when several are written in a row only the
  // first call may ask for it.
  if (limparTabela) conexao.Execute("DELETE FROM TTABELAS_FIXAS");
  const auto& ids = enumeracao.identificadores;
  for (std::size_t ordinal = 0; ordinal < ids.size(); ++ordinal) {
    // A skipped member leaves a gap instead of moving the others: texts "A", "" and "C" give rows
    // with ordinals 0 and 2.
    if (ordinal >= descricoes.size() || descricoes[ordinal].empty()) continue;
    Parametros parametros;
    parametros.ParamByName("TABELA").SetText(std::string(enumeracao.nome));
    parametros.ParamByName("ITEM_TABELA").SetText(Trim(ids[ordinal]));
    parametros.ParamByName("INDICE").SetInteger(static_cast<std::int64_t>(ordinal));
    parametros.ParamByName("DESCRICAO").SetText(std::string(descricoes[ordinal]));
    conexao.Execute(
        "INSERT INTO TTABELAS_FIXAS (TTABELA, TITEM_TABELA, IINDICE_ITEM, TDESCRICAO)\r\n"
        "VALUES (:TABELA, :ITEM_TABELA, :INDICE, :DESCRICAO)",
        &parametros);
  }
}

std::string ConsultaTabelaFixa(std::string_view nomeTipo, std::string_view filtro) {
  // The filter follows an AND, so a blank one becomes a condition that is true for each row.
  const std::string_view condicao = TrimView(filtro).empty() ? std::string_view("1=1") : filtro;
  return Format("SELECT * \r\n  FROM TTABELAS_FIXAS \r\n WHERE TTABELA = '%s'\r\n   AND %s \r\n ORDER BY IINDICE_ITEM",
                nomeTipo, condicao);
}

int OrdinalDoIdentificador(const EnumeracaoTabelaFixa& enumeracao, std::string_view texto) {
  const auto& ids = enumeracao.identificadores;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (EqualsIgnoreAsciiCase(ids[i], texto)) return static_cast<int>(i);
  }
  throw ConversionError(Format("O Parâmetro \"%s\" passado não corresponde a um Tipo Enumerado.", texto));
}

std::string IdentificadorDoOrdinal(const EnumeracaoTabelaFixa& enumeracao, int ordinal) {
  if (ordinal < 0 || static_cast<std::size_t>(ordinal) >= enumeracao.identificadores.size()) {
    throw ConversionError("O Parâmetro passado não corresponde a um inteiro ou a um Tipo Enumerado.");
  }
  return std::string(enumeracao.identificadores[static_cast<std::size_t>(ordinal)]);
}

}  // namespace kvt::core

#pragma once
// The fixed table TTABELAS_FIXAS: one row per member of each stored
// enumeration (type name, member identifier, ordinal, description), so that
// SQL and clients can show the texts of ordinals kept in integer columns.
// Other tables' SQL joins it with TTABELA = '<type name>' AND
// IINDICE_ITEM = <ordinal column>.
//
// TEnumToTabela<E> writes and lists the rows of one enumeration and converts
// between a member and its identifier.

#include <span>
#include <string>
#include <string_view>

#include "core/enums/enumeracao.h"

namespace kvt::core {

namespace db {
class Connection;
}

// One enumeration as the fixed table stores it.
struct EnumeracaoTabelaFixa {
  std::string_view nome;                            // bare type name, e.g. "TOrigemDocumento"
  std::span<const std::string_view> identificadores;  // in ordinal order
};

// Writes one row per member of the enumeration that has a description
// (a member whose description is missing or empty gets none; texts beyond
// the last member are ignored). With limparTabela every row of every
// enumeration is deleted first. No transaction is opened here: the caller's
// holds the statements. A duplicate (TTABELA, IINDICE_ITEM) raises the
// database's unique-index error.
void GravarTabelaFixa(db::Connection& conexao, const EnumeracaoTabelaFixa& enumeracao,
                      std::span<const std::string_view> descricoes, bool limparTabela);

// The query listing the enumeration's rows by ordinal. `filtro` is a
// condition written by our own code (never a client's text); empty or
// blank means every row.
std::string ConsultaTabelaFixa(std::string_view nomeTipo, std::string_view filtro);

// The ordinal of the member whose identifier is `texto` (ASCII case
// ignored); ConversionError with the system's message when none matches.
int OrdinalDoIdentificador(const EnumeracaoTabelaFixa& enumeracao, std::string_view texto);

// The identifier of the member at `ordinal`; ConversionError with the
// system's message for a value outside the enumeration.
std::string IdentificadorDoOrdinal(const EnumeracaoTabelaFixa& enumeracao, int ordinal);

template <typename E>
class TEnumToTabela {
  using Info = EnumInfo<E>;

 public:
  static constexpr EnumeracaoTabelaFixa Enumeracao() { return {Info::name, Info::identifiers}; }

  static void PopularTabelaTabelasFixas(db::Connection& conexao, std::span<const std::string_view> descricoes,
                                        bool limparTabela) {
    GravarTabelaFixa(conexao, Enumeracao(), descricoes, limparTabela);
  }
  static std::string MontarConsultaTabelaFixa(std::string_view filtro) {
    return ConsultaTabelaFixa(Info::name, filtro);
  }
  static E StrToEnum(std::string_view texto) { return static_cast<E>(OrdinalDoIdentificador(Enumeracao(), texto)); }
  static std::string EnumToStr(E membro) { return IdentificadorDoOrdinal(Enumeracao(), static_cast<int>(membro)); }
};

}  // namespace kvt::core

#pragma once
// The machinery every NF-e code conversion is built on.
//
// A coded field of the document (tpEmis "1", CST "00", tpEvento "110111")
// is held as a member of an enumeration. Each enumeration is declared once,
// as an X-macro list of (identifier, code text), so that the members, their
// identifiers and their code table can never drift apart:
//
//   #define KVT_NFE_TIPO_AMBIENTE(X) X(taProducao, "1") X(taHomologacao, "2")
//   KVT_NFE_ENUM(TnfeTipoAmbiente, KVT_NFE_TIPO_AMBIENTE)
//
// Enumerations that have no code text use a one-argument list, X(tcStr).
// Members are numbered from 0 in list order; several of these ordinals are
// stored in the database, so lists only ever grow at the end.

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "core/enums/enumeracao.h"

namespace kvt::nfe {

// One row of a code table. A table may hold a member more than once and a
// code more than once; the lookups below say which row wins.
struct CodeEntry {
  std::string_view code;
  int member;
};

// Member whose code equals `text` (ASCII letters compared without case,
// nothing trimmed); the last matching row wins. When no row matches, `ok`
// is false and the result is the member of the table's first row.
int StrToEnumerado(bool& ok, std::string_view text, std::span<const CodeEntry> table);

// Code of `member`, the last matching row winning; empty when the member is
// not in the table.
std::string EnumeradoToStr(int member, std::span<const CodeEntry> table);

// Index lookup over a plain list of codes, where the member's ordinal is the
// code's position: the first matching position wins; no match gives 0 with
// `ok` false.
int StrToIndiceEnumerado(bool& ok, std::string_view text, std::span<const std::string_view> codes);

// Code at position `index`; empty for a position outside the list.
std::string IndiceEnumeradoToStr(int index, std::span<const std::string_view> codes);

// Type name and member identifiers of an enumeration, in member order, are
// the ones every area uses: the fixed tables of the database store a member
// as its ordinal beside this identifier text (for example 0 "oeNacional").
using core::EnumCount;
using core::EnumIdentifier;
using core::EnumIdentifiers;
using core::EnumInfo;
using core::EnumTypeName;

}  // namespace kvt::nfe

// Expansion helpers of the X-macro lists.
#define KVT_NFE_MEMBER_(id, ...) id,
#define KVT_NFE_IDENTIFIER_(id, ...) std::string_view{#id},
#define KVT_NFE_CODE_ENTRY_(id, code) ::kvt::nfe::CodeEntry{code, id},
#define KVT_NFE_CODE_TEXT_(id, code) std::string_view{code},
#define KVT_NFE_COUNT_(...) +1

// Declares the enumeration `Type` (members in list order, from 0) and its
// core::EnumInfo. Works for both list shapes: X(identifier, code) and
// X(identifier). Use it directly inside `namespace kvt::nfe {` (written that
// way): it steps out to kvt::core for the EnumInfo, where that template
// lives, and back.
#define KVT_NFE_ENUM(Type, LIST)                                                                          \
  enum Type : int { LIST(KVT_NFE_MEMBER_) };                                                             \
  }                                                                                                      \
  namespace kvt::core {                                                                                  \
  template <>                                                                                            \
  struct EnumInfo<::kvt::nfe::Type> {                                                                    \
    static constexpr std::string_view name{#Type};                                                       \
    static constexpr std::array<std::string_view, 0 LIST(KVT_NFE_COUNT_)> identifiers{LIST(KVT_NFE_IDENTIFIER_)}; \
  };                                                                                                     \
  }                                                                                                      \
  namespace kvt::nfe {

// The code table of a list, in list order: {code, member} per row.
#define KVT_NFE_CODE_TABLE(LIST) \
  { LIST(KVT_NFE_CODE_ENTRY_) }

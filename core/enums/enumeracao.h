#pragma once
// The machinery the shared enumerations are declared with.
//
// Each enumeration is one X-macro list of its members in stored order, with
// the texts that belong to each member as further columns:
//
//   #define KVT_TIPO_PESSOA(X) X(tpFisica, "Física") X(tpJuridica, "Jurídica")
//   KVT_ENUM(TTipoPessoa, KVT_TIPO_PESSOA)
//   KVT_ENUM_TEXTOS(DescricoesTipoPessoa, TTipoPessoa, KVT_TIPO_PESSOA, KVT_ENUM_COLUNA_1_)
//
// Members, identifiers and text lists all come from the same list, so a
// list can never be one text short of its enumeration. Ordinals are stored
// in integer columns: lists only ever grow at the end.

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace kvt::core {

// Type name and member identifiers of an enumeration, in member order.
template <typename E>
struct EnumInfo;

template <typename E>
constexpr std::string_view EnumTypeName() {
  return EnumInfo<E>::name;
}

template <typename E>
constexpr std::span<const std::string_view> EnumIdentifiers() {
  return EnumInfo<E>::identifiers;
}

template <typename E>
constexpr int EnumCount() {
  return static_cast<int>(EnumInfo<E>::identifiers.size());
}

// Identifier of a member; empty for a value outside the enumeration.
template <typename E>
constexpr std::string_view EnumIdentifier(E member) {
  const auto index = static_cast<int>(member);
  return index >= 0 && index < EnumCount<E>() ? EnumInfo<E>::identifiers[static_cast<std::size_t>(index)]
                                              : std::string_view{};
}

}  // namespace kvt::core

// Expansion helpers of the lists.
#define KVT_ENUM_MEMBRO_(id, ...) id,
#define KVT_ENUM_IDENTIFICADOR_(id, ...) std::string_view{#id},
#define KVT_ENUM_CONTAR_(...) +1
// The text columns: the first after the identifier (the description), the second.
#define KVT_ENUM_COLUNA_1_(id, texto, ...) std::string_view{texto},
#define KVT_ENUM_COLUNA_2_(id, texto1, texto2) std::string_view{texto2},

// Declares the enumeration `Type` (members in list order, from 0) and its
// EnumInfo. Use it inside namespace kvt::core, where EnumInfo lives.
#define KVT_ENUM(Type, LIST)                                                                                        \
  enum Type : int { LIST(KVT_ENUM_MEMBRO_) };                                                                       \
  template <>                                                                                                       \
  struct EnumInfo<Type> {                                                                                           \
    static constexpr std::string_view name{#Type};                                                                  \
    static constexpr std::array<std::string_view, 0 LIST(KVT_ENUM_CONTAR_)> identifiers{                          \
        LIST(KVT_ENUM_IDENTIFICADOR_)};                                                                             \
  };

// A constant text list indexed by the enumeration: one text per member,
// taken from column COLUMN (KVT_ENUM_COLUNA_1_ or KVT_ENUM_COLUNA_2_).
#define KVT_ENUM_TEXTOS(Name, Type, LIST, COLUMN)                                              \
  inline constexpr std::array<std::string_view, static_cast<std::size_t>(::kvt::core::EnumCount<Type>())> \
      Name{LIST(COLUMN)};

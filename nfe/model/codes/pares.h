#pragma once
// Private to the conversion sources: defines the XToStr / StrToX pair of an
// enumeration over one code table.

#include "nfe/model/codes/enumerado.h"

#define KVT_NFE_DEFINE_PAIR(Name, Type, table)                                        \
  std::string Name##ToStr(Type value) { return EnumeradoToStr(value, table); }          \
  Type StrTo##Name(bool& ok, std::string_view text) {                                  \
    return static_cast<Type>(StrToEnumerado(ok, text, table));                         \
  }

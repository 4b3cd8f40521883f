#pragma once
// Reading and writing the settings' enumerations as the ordinals the
// settings files store, and the keys that hold secrets, which are never
// read from or written to a file.

#include <string_view>

#include "core/enums/enumeracao.h"
#include "nfe/model/ini/ini_memoria.h"

namespace kvt::nfe {

// The stored ordinal when it names a member; else `atual`.
template <typename E>
E LerOrdinal(const TIniMemoria& ini, std::string_view secao, std::string_view chave, E atual) {
  const long long valor = ini.LerInteiro(secao, chave, static_cast<int>(atual));
  return valor >= 0 && valor < core::EnumCount<E>() ? static_cast<E>(valor) : atual;
}

template <typename E>
void EscreverOrdinal(TIniMemoria& ini, std::string_view secao, std::string_view chave, E valor) {
  ini.EscreverInteiro(secao, chave, static_cast<int>(valor));
}

// A secret found in a settings file is left unread, and the log says so
// (naming the key, never the value): it belongs to the sealed settings.
void IgnorarSegredoNoIni(const TIniMemoria& ini, std::string_view secao, std::string_view chave);

}  // namespace kvt::nfe

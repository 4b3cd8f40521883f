#pragma once
// Private to the INI writer: the keys of one section after another, each
// value in its text form.

#include <string>
#include <string_view>
#include <utility>

#include "core/money/currency.h"
#include "core/types/date_time.h"
#include "nfe/model/document/nfe.h"
#include "nfe/model/ini/ini_memoria.h"
#include "nfe/writer/ini/nomes_ini.h"
#include "nfe/writer/ini/valores_ini.h"

namespace kvt::nfe::ini {

class EscritaIni {
 public:
  explicit EscritaIni(TIniMemoria& ini) : ini_(ini) {}

  void Secao(std::string nome) { secao_ = std::move(nome); }
  void Texto(std::string_view chave, std::string valor) { ini_.Escrever(secao_, chave, std::move(valor)); }
  void Inteiro(std::string_view chave, int valor) { Texto(chave, std::to_string(valor)); }
  void Moeda(std::string_view chave, core::Currency valor) { Texto(chave, TextoMoeda(valor)); }
  void Real(std::string_view chave, double valor) { Texto(chave, TextoReal(valor)); }
  void Data(std::string_view chave, core::DateTime valor) { Texto(chave, TextoData(valor)); }
  void DataHora(std::string_view chave, core::DateTime valor) { Texto(chave, TextoDataHora(valor)); }
  // Only a value that is set.
  void TextoSeHouver(std::string_view chave, const std::string& valor) {
    if (!valor.empty()) Texto(chave, valor);
  }

 private:
  TIniMemoria& ini_;
  std::string secao_;
};

// The groups of a note in writing order.
void GerarCabecalho(EscritaIni& e, const TNFe& nfe);  // infNFe to autXML
void GerarItem(EscritaIni& e, const TDetCollectionItem& det, int n);
void GerarImpostos(EscritaIni& e, const TDetCollectionItem& det, int n);
void GerarRodape(EscritaIni& e, const TNFe& nfe);  // totals to infNFeSupl

}  // namespace kvt::nfe::ini

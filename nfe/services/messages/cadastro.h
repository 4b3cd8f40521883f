#pragma once
// The taxpayer-register query of a state: the request ConsCad (by state
// registration, CNPJ or CPF) and its answer, whose infCons group echoes the
// query and holds one infCad group per register entry.

#include <string>
#include <vector>

#include "core/types/date_time.h"
#include "nfe/services/messages/mensagens_comum.h"

namespace kvt::nfe {

class TConsCad : public TPedidoNFe {
 public:
  std::string UF;  // two-letter state abbreviation
  // At most one is sent, in this order of precedence.
  std::string IE;
  std::string CNPJ;
  std::string CPF;
  std::string Versao;

  bool GerarXML();
};

struct TInfCadCollectionItem {
  std::string IE;
  std::string CNPJ;  // padded to 14 when shorter and not empty
  std::string CPF;   // padded to 11 when shorter and not empty
  std::string UF;
  int cSit = 0;
  int indCredNFe = 0;
  int indCredCTe = 0;
  std::string xNome;
  std::string xFant;
  std::string xRegApur;
  int CNAE = 0;
  core::DateTime dIniAtiv;
  core::DateTime dUltSit;
  core::DateTime dBaixa;
  std::string IEUnica;
  std::string IEAtual;
  std::string xLgr;
  std::string nro;
  std::string xCpl;
  std::string xBairro;
  int cMun = 0;
  std::string xMun;
  int CEP = 0;
};

class TRetConsCad : public TRespostaNFe {
 public:
  std::string versao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  std::string UF;
  std::string IE;
  // The query's echo, then those of each entry read: after a read with
  // entries, the last entry's.
  std::string CNPJ;
  std::string CPF;
  core::DateTime dhCons;
  std::string dhConsFuso;
  int cUF = 0;
  // Appended to by every read; a successful read leaves at least one item.
  std::vector<TInfCadCollectionItem> InfCad;

  bool LerXML();
};

}  // namespace kvt::nfe

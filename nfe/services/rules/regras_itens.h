#pragma once
// The pass over a note's items: each item's rules, and what the totals and
// the note-level rules that follow need of the items, gathered in the same
// pass so that a note of many items is walked once.

#include "core/money/currency.h"
#include "nfe/services/rules/regras_negocio.h"

namespace kvt::nfe {

// The items' sums, fed only by items that count in the note's total, and
// the flags any item may set.
struct ApuracaoItens {
  core::Currency vTotTrib;
  core::Currency vBC;
  core::Currency vICMS;
  core::Currency vICMSDeson;
  core::Currency vBCST;
  core::Currency vST;
  core::Currency vProd;  // service items (NCM "00") only in an adjustment note
  core::Currency vFrete;
  core::Currency vSeg;
  core::Currency vDesc;
  core::Currency vII;
  core::Currency vIPI;
  core::Currency vPIS;
  core::Currency vCOFINS;
  core::Currency vOutro;
  core::Currency vServ;  // the items' ISSQN bases
  core::Currency vFCP;
  core::Currency vFCPST;
  core::Currency vFCPSTRet;
  core::Currency vIPIDevol;
  bool FaturamentoDireto = false;   // a new vehicle billed directly by the maker
  bool Importacao = false;          // an item of an import operation (CFOP 3xxx)
  bool CombustivelOutraUF = false;  // fuel consumed in another state than the emitter's
};

// Runs every item's rules in order, appending the broken ones, and answers
// the sums and flags of the items.
ApuracaoItens ValidarRegrasItens(const ContextoRegras& contexto, ErrosRegras& erros);

}  // namespace kvt::nfe

#pragma once
// What the company configuration tables share: each company has one row
// per table, found by its company key (NCHEMPRESA). Server code opens a
// company's row with AbrirTabela<TBD_ConfiguracoesX>(ctx, chaveEmpresa):
// the object edits the existing row, or holds a new, unsaved row when the
// company has none (its company column stays empty until the caller sets
// it, and nothing is written without Gravar).

#include <string>

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {

class TBaseConfiguracao : public TBaseTabelasBD {
 public:
  using TBaseTabelasBD::TBaseTabelasBD;

  // The argument is the company key, not the configuration row's key.
  void Carregar(int chaveEmpresa) override;
  int ChaveEmpresa() const { return chaveEmpresa_; }

  // The key of the company's row (parameter EMPRESA), or no row.
  std::string SQLObterChaveConfiguracao();

 protected:
  // True for the classes whose SQLCadastro selects the row by company.
  virtual bool CadastroPorEmpresa() const { return false; }
  // SELECT * filtered by EMPRESA alone; CHAVE and the rest add nothing.
  std::string SQLCadastroPorEmpresa();

 private:
  std::string FiltroEmpresa();

  int chaveEmpresa_ = 0;
};

}  // namespace kvt::core

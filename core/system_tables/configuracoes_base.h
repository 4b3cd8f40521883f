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

  // Every configuration class maps the row's key and its company first
  // (checked at registration), so these serve all.
  int Chave() const { return GetInt(ColunaConfiguracao::Chave); }
  void SetChave(int v) { SetKey(ColunaConfiguracao::Chave, v); }
  int Empresa() const { return GetInt(ColunaConfiguracao::Empresa); }
  void SetEmpresa(int v) { SetFK(ColunaConfiguracao::Empresa, v); }
  template <std::size_t N>
  static constexpr bool ColunasDeConfiguracao(const DescricaoColuna (&colunas)[N]) {
    return N >= 2 && colunas[0].nome == "CHAVE" && colunas[1].nome == "NCHEMPRESA";
  }

  // The key of the company's row (parameter EMPRESA), or no row.
  std::string SQLObterChaveConfiguracao();

 protected:
  enum class ColunaConfiguracao { Chave, Empresa };

  // True for the classes whose SQLCadastro selects the row by company.
  virtual bool CadastroPorEmpresa() const { return false; }
  // SELECT * filtered by EMPRESA alone; CHAVE and the rest add nothing.
  std::string SQLCadastroPorEmpresa();

 private:
  std::string FiltroEmpresa();

  int chaveEmpresa_ = 0;
};

}  // namespace kvt::core

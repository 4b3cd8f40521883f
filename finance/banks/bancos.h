#pragma once
// The bank side's reference tables: banks (TBANCOS), the company's own bank
// accounts (TCONTABANCARIA: current, credit-card and investment accounts)
// and the bank operations (TOPERACAOBANCARIA), the named kinds of movement
// with an optional fee.

#include <string>

#include "core/money/currency.h"
#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::finance {

class TBD_Bancos : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_Bancos";
  static constexpr const char* kTabela = "TBANCOS";

  explicit TBD_Bancos(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}

  std::string SQLPesquisa() override;
  std::string SQLListaBancos();

  static void Registrar(core::RegistroTabelas& registro);
};

// The account's columns are reached by name: no column of its own is mapped.
class TBD_ContasBancarias : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_ContasBancarias";
  static constexpr const char* kTabela = "TCONTABANCARIA";

  explicit TBD_ContasBancarias(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}

  void Carregar(int chave) override {
    TBaseTabelasBD::Carregar(chave);
    ObterCampos(chave);
  }

  std::string SQLPesquisa() override;
  std::string SQLValorChequeEspecial();
  std::string SQLListaContasBancarias();
  std::string SQLDadosContasBancarias();

  static void Registrar(core::RegistroTabelas& registro);
};

class TBD_OperacoesBancarias : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_OperacoesBancarias";
  static constexpr const char* kTabela = "TOPERACAOBANCARIA";

  // NTIPOTAXA: 1 a percentage of the moved value, any other a fixed amount.
  static constexpr int kTaxaPercentual = 1;

  enum class Coluna { Chave, Descricao, Tipo, TipoTaxa, Taxa };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Descricao, "TDESCRICAO", core::DataType::Text, 40},
      {Coluna::Tipo, "NTIPO", core::DataType::Integer},
      {Coluna::TipoTaxa, "NTIPOTAXA", core::DataType::Integer},
      {Coluna::Taxa, "NTAXA", core::DataType::Real},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::Taxa));

  explicit TBD_OperacoesBancarias(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int Chave() const { return GetInt(Coluna::Chave); }
  void SetChave(int v) { SetKey(Coluna::Chave, v); }
  std::string Descricao() const { return GetStr(Coluna::Descricao); }
  void SetDescricao(std::string_view v) { SetStr(Coluna::Descricao, v); }
  int Tipo() const { return GetInt(Coluna::Tipo); }
  void SetTipo(int v) { SetInt(Coluna::Tipo, v); }
  int TipoTaxa() const { return GetInt(Coluna::TipoTaxa); }
  void SetTipoTaxa(int v) { SetInt(Coluna::TipoTaxa, v); }
  double Taxa() const { return GetExt(Coluna::Taxa); }
  void SetTaxa(double v) { SetExt(Coluna::Taxa, v); }

  // The bank's fee on a movement of that value, as a debit (0 or below):
  // a percentage of the value rounded to the cent, or the fixed amount.
  static core::Currency ValorTaxa(int tipoTaxa, double taxa, core::Currency valorMovimento);

  std::string SQLPesquisa() override;
  std::string SQLListaOperacoesBancarias();
  std::string SQLValorTaxa();

  static void Registrar(core::RegistroTabelas& registro);
};

}  // namespace kvt::finance

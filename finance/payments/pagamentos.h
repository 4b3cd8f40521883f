#pragma once
// The payment rows that settle accounts: received payments
// (TPAGAMENTOSRECEBIDOS, account type 1) and payments made
// (TPAGAMENTOSEFETUADOS, type 2), of one shape. NCONTA and NTIPOCONTA name
// the settled account in either ledger, since one payment may settle
// accounts of both.

#include <memory>
#include <string>
#include <string_view>

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::finance {

class TBD_Pagamentos : public core::TBaseTabelasBD {
 public:
  enum class Coluna { Chave, ChaveConta, TipoConta, TipoPagamento, ValorPagamento, ContaBancaria, Cheque, Cartao };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::ChaveConta, "NCONTA", core::DataType::Integer},
      {Coluna::TipoConta, "NTIPOCONTA", core::DataType::Integer},
      {Coluna::TipoPagamento, "NTIPOPAGAMENTO", core::DataType::Integer},
      {Coluna::ValorPagamento, "NVALOR", core::DataType::Real},
      {Coluna::ContaBancaria, "NCONTABANCARIA", core::DataType::Integer},
      {Coluna::Cheque, "LCHEQUE", core::DataType::Text, 1},
      {Coluna::Cartao, "LCARTAO", core::DataType::Text, 1},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::Cartao));

  int Chave() const { return GetInt(Coluna::Chave); }
  void SetChave(int v) { SetKey(Coluna::Chave, v); }
  int ChaveConta() const { return GetInt(Coluna::ChaveConta); }
  void SetChaveConta(int v) { SetFK(Coluna::ChaveConta, v); }
  int TipoConta() const { return GetInt(Coluna::TipoConta); }
  void SetTipoConta(int v) { SetInt(Coluna::TipoConta, v); }
  int TipoPagamento() const { return GetInt(Coluna::TipoPagamento); }
  void SetTipoPagamento(int v) { SetFK(Coluna::TipoPagamento, v); }
  double ValorPagamento() const { return GetExt(Coluna::ValorPagamento); }
  void SetValorPagamento(double v) { SetExt(Coluna::ValorPagamento, v); }
  int ContaBancaria() const { return GetInt(Coluna::ContaBancaria); }
  void SetContaBancaria(int v) { SetFK(Coluna::ContaBancaria, v); }
  bool Cheque() const { return GetBln(Coluna::Cheque); }
  void SetCheque(bool v) { SetBln(Coluna::Cheque, v); }
  bool Cartao() const { return GetBln(Coluna::Cartao); }
  void SetCartao(bool v) { SetBln(Coluna::Cartao, v); }

  std::string SQLPesquisa() override;
  std::string SQLPagamentosContas();
  std::string SQLLimparParcelasConta();

  // "TBD_PagamentosRecebidos" / "TBD_PagamentosEfetuados", with "." and the
  // method when one is given; empty for any other type.
  static std::string ClassePagamento(int tipoConta, std::string_view metodo);
  // The payment object of the type on the row of the key (a new row for 0);
  // nullptr for any other type.
  static std::unique_ptr<TBD_Pagamentos> ClassePagamento(core::RequestContext& ctx, int tipoConta, int chave);

  static void Registrar(core::RegistroTabelas& registro);

 protected:
  TBD_Pagamentos(core::RequestContext& ctx, const char* nome, const char* tabela)
      : TBaseTabelasBD(ctx, nome, tabela, kColunas) {}
};

class TBD_PagamentosRecebidos : public TBD_Pagamentos {
 public:
  static constexpr const char* kNome = "TBD_PagamentosRecebidos";
  static constexpr const char* kTabela = "TPAGAMENTOSRECEBIDOS";
  explicit TBD_PagamentosRecebidos(core::RequestContext& ctx) : TBD_Pagamentos(ctx, kNome, kTabela) {}
  std::string SQLPagamentosConta();
};

class TBD_PagamentosEfetuados : public TBD_Pagamentos {
 public:
  static constexpr const char* kNome = "TBD_PagamentosEfetuados";
  static constexpr const char* kTabela = "TPAGAMENTOSEFETUADOS";
  explicit TBD_PagamentosEfetuados(core::RequestContext& ctx) : TBD_Pagamentos(ctx, kNome, kTabela) {}
};

}  // namespace kvt::finance

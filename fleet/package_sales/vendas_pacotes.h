/*
 * Describes the tables of a package sale to the database layer: the sale itself, the rows that
 * hang from it by NCHVENDA_PACOTE_VIAGEM, and the transfers that tie two sales together. Each
 * class pairs a column enum with a constexpr description array, has the pair checked at compile
 * time, and hands its name, table and array to TBaseTabelasBD. An object is built around one
 * request context, and its SQL methods return the text of a query as a string. The registration
 * function at the end takes the registry by reference.
 */
#pragma once
// Sales of travel packages: the sale (a buyer and its companions), its
// supplements (origin 23), extras (24), refunds (27), commissions received
// from outside parties (35) and balance transfers between sales (34); the
// sale's balance statement, the personal data of contracts and passenger
// lists, and the sales payment reports (relatorios_vendas.cpp).

#include <string>
#include <string_view>

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
// A forward declaration is enough, because the registry appears here only as a reference in a
// function signature.
class RegistroTabelas;
}

namespace kvt::fleet {

// A sale points to one package and one buyer. The package cash prints the buyer's name from
// TNOME_CLIENTE for the sale, supplement, extra and transfer rows, so the name stored with the
// sale is what shows there, not the one in the entity table.
class TBD_VendasPacotesViagens : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_VendasPacotesViagens";
  static constexpr const char* kTabela = "TVENDAS_PACOTES_VIAGENS";
  // The enumerators and the rows of kColunas follow the same order, so a new column goes into both
  // at the same position.
  enum class Coluna { Chave, Cliente, NomeCliente, Pacote, Descricao, Moeda, ValorPacote, DataVenda, Empresa };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Cliente, "NCHCLIENTE", core::DataType::Integer},
      {Coluna::NomeCliente, "TNOME_CLIENTE", core::DataType::Text, 250},
      {Coluna::Pacote, "NCHPACOTE_VIAGEM", core::DataType::Integer},
      {Coluna::Descricao, "TDESCRICAO", core::DataType::Text, 256},
      {Coluna::Moeda, "NCHMOEDA", core::DataType::Integer},
      {Coluna::ValorPacote, "NVALOR_PACOTE", core::DataType::Real},
      {Coluna::DataVenda, "DDATA_VENDA", core::DataType::DateTime},
      {Coluna::Empresa, "NCHEMPRESA", core::DataType::Integer},
  };
  // Stops the build when the check rejects the array. The last enumerator is named by hand, so a
  // column appended at the end must be named here too.
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::Empresa));
  explicit TBD_VendasPacotesViagens(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  std::string SQLPesquisa() override;
  std::string SQLClienteVenda();
  std::string SQLFinanceiroCliente();
  std::string SQLDadosClientes();
  std::string SQLDadosAcompanhantes();
  std::string SQLEnderecosClientesPacote();
  std::string SQLRelatorioPessoasVendasPacotesViagens();
  // ---- sales payment reports ----
  std::string SQLRelatorioVendasPacotes();
  std::string SQLRelatorioVendasPorPacotes();
  std::string SQLRelatorioVendasPacotesPorData();
  std::string SQLRelatorioVendasPacotesPorPagamento();
};

// A supplement's receivables are found by origin 23 with this row's CHAVE in NDOCORIGEM, not by
// the key of the sale. It has its own currency, which the cash uses instead of the sale's.
class TBD_ItensVendasPacotesViagens : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_ItensVendasPacotesViagens";
  static constexpr const char* kTabela = "TITENS_VENDA_PACOTE_VIAGEM";
  // There is no quotation date among these columns, unlike those of extras and refunds. The
  // package cash therefore quotes a supplement on the competence date of its receivable.
  enum class Coluna { Chave, Venda, Descricao, Detalhes, Moeda, Valor, Suplemento, PacoteItem, Lancado };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Venda, "NCHVENDA_PACOTE_VIAGEM", core::DataType::Integer},
      {Coluna::Descricao, "TDESCRICAO", core::DataType::Text, 256},
      {Coluna::Detalhes, "MDETALHES", core::DataType::Memo},
      {Coluna::Moeda, "NCHMOEDA", core::DataType::Integer},
      {Coluna::Valor, "NVALOR", core::DataType::Real},
      {Coluna::Suplemento, "LSUPLEMENTO", core::DataType::SmallInt},
      {Coluna::PacoteItem, "NCHPACOTE_VIAGEM_ITEM", core::DataType::Integer},
      {Coluna::Lancado, "LLANCADO", core::DataType::SmallInt},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::Lancado));
  explicit TBD_ItensVendasPacotesViagens(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  std::string SQLCadastro() override;
  std::string SQLPesquisa() override;
  std::string SQLItensVendaPacote();
  std::string SQLVendaPacoteViagemOrigem();
};

// An extra carries both its currency and its quotation date, and the package cash converts it with
// that date. Its receivables hold origin 24 and this row's CHAVE.
class TBD_ExtrasVendaPacoteViagem : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_ExtrasVendaPacoteViagem";
  static constexpr const char* kTabela = "TEXTRA_VENDA_PACOTE_VIAGEM";
  enum class Coluna { Chave, Descricao, Venda, Moeda, Valor, Lancado, DataCotacao };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Descricao, "TDESCRICAO", core::DataType::Text, 250},
      {Coluna::Venda, "NCHVENDA_PACOTE_VIAGEM", core::DataType::Integer},
      {Coluna::Moeda, "NCHMOEDA", core::DataType::Integer},
      {Coluna::Valor, "NVALOR", core::DataType::Real},
      {Coluna::Lancado, "LLANCADO", core::DataType::SmallInt},
      {Coluna::DataCotacao, "DDATA_COTACAO", core::DataType::DateTime},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::DataCotacao));
  explicit TBD_ExtrasVendaPacoteViagem(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  std::string SQLCadastro() override;
  std::string SQLPesquisa() override;
  std::string SQLExtrasVendaPacoteViagem();
  std::string SQLVendaPacoteViagemOrigem();
};

// A refund is money going back to the buyer, so its account lies in TCONTASPAGAR, under origin 27,
// and the package cash negates the amount paid.
class TBD_ReembolsoVendaPacoteViagem : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_ReembolsoVendaPacoteViagem";
  static constexpr const char* kTabela = "TREEMBOLSO_VENDA_PACOTE_VIAGEM";
  // DataCotacao comes before Lancado here, the reverse of the extras: Lancado is 6 in this enum
  // and 5 in the other, so positions cannot be carried from one class to the other.
  enum class Coluna { Chave, Descricao, Venda, Moeda, Valor, DataCotacao, Lancado };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Descricao, "TDESCRICAO", core::DataType::Text, 250},
      {Coluna::Venda, "NCHVENDA_PACOTE_VIAGEM", core::DataType::Integer},
      {Coluna::Moeda, "NCHMOEDA", core::DataType::Integer},
      {Coluna::Valor, "NVALOR", core::DataType::Real},
      {Coluna::DataCotacao, "DDATA_COTACAO", core::DataType::DateTime},
      {Coluna::Lancado, "LLANCADO", core::DataType::SmallInt},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::Lancado));
  explicit TBD_ReembolsoVendaPacoteViagem(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  std::string SQLCadastro() override;
  std::string SQLPesquisa() override;
  std::string SQLListaReembolso();
  std::string SQLValorAtualReembolso();
  std::string SQLVendaPacoteViagemOrigem();
};

// The package cash has no branch for origin 35, so a commission does not enter a package's balance
// there.
class TBD_ComissoesVendaPacoteViagem : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_ComissoesVendaPacoteViagem";
  static constexpr const char* kTabela = "TCOMISSOES_VENDA_PACOTE_VIAGEM";
  // These columns hold a value but no currency, unlike those of supplements, extras and refunds.
  enum class Coluna { Chave, Terceiro, Descricao, Venda, Valor, Lancado, DataLancamento };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Terceiro, "NCHTERCEIRO", core::DataType::Integer},
      {Coluna::Descricao, "TDESCRICAO", core::DataType::Text, 250},
      {Coluna::Venda, "NCHVENDA_PACOTE_VIAGEM", core::DataType::Integer},
      {Coluna::Valor, "NVALOR", core::DataType::Real},
      {Coluna::Lancado, "LLANCADO", core::DataType::SmallInt},
      {Coluna::DataLancamento, "DDATA_LANCAMENTO", core::DataType::DateTime},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::DataLancamento));
  explicit TBD_ComissoesVendaPacoteViagem(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  std::string SQLComissoesVendaPacoteViagem();
};

// One row for each companion of a sale. The buyer is not counted here but stands in the sale's
// NCHCLIENTE, which is why the shares divide by the number of rows plus one: three companions make
// four parts.
class TBD_AcompanhantesPacotesViagem : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_AcompanhantesPacotesViagem";
  static constexpr const char* kTabela = "TACOMPANHANTES_PAC_VIAGEM";
  enum class Coluna { Chave, Venda, Acompanhante, Descricao };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Venda, "NCHVENDA_PACOTE_VIAGEM", core::DataType::Integer},
      {Coluna::Acompanhante, "NCHACOMPANHANTE", core::DataType::Integer},
      {Coluna::Descricao, "TDESCRICAO", core::DataType::Text, 250},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::Descricao));
  explicit TBD_AcompanhantesPacotesViagem(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  std::string SQLListaACompanhantes();
};

// A transfer names two sales, so the package cash can read one row twice: as an entry for the
// destination's package and as an exit for the origin's.
class TBD_TransferenciasSaldoVendaPacote : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_TransferenciasSaldoVendaPacote";
  static constexpr const char* kTabela = "TTRANSF_SALDO_VENDA_PACOTE";
  // The list describes the key and the two sales. The table has further columns that the package
  // cash reads directly in its SQL, among them NVALOR, the two currencies, the quotation date and
  // the time of the transfer.
  enum class Coluna { Chave, VendaOrigem, VendaDestino };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::VendaOrigem, "NCHVENDA_PACOTE_VIAGEM_ORIGEM", core::DataType::Integer},
      {Coluna::VendaDestino, "NCHVENDA_PACOTE_VIAGEM_DESTINO", core::DataType::Integer},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::VendaDestino));
  explicit TBD_TransferenciasSaldoVendaPacote(core::RequestContext& ctx)
      : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}
};

// Takes the registry by reference, as RegistrarPacotes does for the package tables.
void RegistrarVendasPacotes(core::RegistroTabelas& registro);

}  // namespace kvt::fleet

/*
 * Maps a payment type row to typed accessors over the generic column storage of the base table
 * class. Coluna identifies each field, kColunas gives its database name and type, and the getters
 * and setters go through that pair. The SQL builders serve lookups that do not need a loaded row.
 */
#pragma once
// Payment types (TTIPOSPAGAMENTO): cash, cheque, card, voucher ... each with
// the direction it serves (1 receipt, 2 payment), its modality, the bank
// account the money goes to, the bank operations posted when a payment is
// made and when it is reversed, and its fee.

#include <string>

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::finance {

// NMODALIDADE
inline constexpr int kModalidadeDinheiro = 0;
inline constexpr int kModalidadeCheque = 1;
// The card settlement batch writes this value as a literal in its SQL (TP.NMODALIDADE = 2), so a
// change here must be made there too.
inline constexpr int kModalidadeCartao = 2;

// NTIPO_TAXA
inline constexpr int kTaxaPercentual = 1;
inline constexpr int kTaxaValorFixo = 2;

class TBD_TiposPagamento : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_TiposPagamento";
  static constexpr const char* kTabela = "TTIPOSPAGAMENTO";

  // The order must match kColunas. A new column goes into both at the same position.
  enum class Coluna {
    ChaveTipoPagamento,
    Descricao,
    Tipo,
    Modalidade,
    OperacaoBancaria,
    OperacaoBancariaEstorno,
    ContaBancaria,
    TipoTaxa,
    Taxa,
  };
  // Not every column of the table is mapped: LATIVO, NQTD_MIN_CARACTERES_VOUCHER and
  // NCHOPERADORA_CARTAO_PADRAO appear only in the SQL text and have no accessor.
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::ChaveTipoPagamento),
      {Coluna::Descricao, "TDESCRICAO", core::DataType::Text, 40},
      {Coluna::Tipo, "NTIPO", core::DataType::Integer},
      {Coluna::Modalidade, "NMODALIDADE", core::DataType::Integer},
      {Coluna::OperacaoBancaria, "NOPERACAOBANCARIA", core::DataType::Integer},
      {Coluna::OperacaoBancariaEstorno, "NOPERACAOBANCARIA_ESTORNO", core::DataType::Integer},
      {Coluna::ContaBancaria, "NCONTABANCARIA", core::DataType::Integer},
      {Coluna::TipoTaxa, "NTIPO_TAXA", core::DataType::Integer},
      {Coluna::Taxa, "NTAXA", core::DataType::Real},
  };
  // Names the last enumerator, so a column added after Taxa must take its place here.
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::Taxa));

  explicit TBD_TiposPagamento(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int ChaveTipoPagamento() const { return GetInt(Coluna::ChaveTipoPagamento); }
  void SetChaveTipoPagamento(int v) { SetKey(Coluna::ChaveTipoPagamento, v); }
  std::string Descricao() const { return GetStr(Coluna::Descricao); }
  void SetDescricao(std::string_view v) { SetStr(Coluna::Descricao, v); }
  int Tipo() const { return GetInt(Coluna::Tipo); }
  void SetTipo(int v) { SetInt(Coluna::Tipo, v); }
  int Modalidade() const { return GetInt(Coluna::Modalidade); }
  void SetModalidade(int v) { SetInt(Coluna::Modalidade, v); }
  int OperacaoBancaria() const { return GetInt(Coluna::OperacaoBancaria); }
  // Columns that hold the key of another row are set through SetFK, and plain codes such as Tipo
  // through SetInt.
  void SetOperacaoBancaria(int v) { SetFK(Coluna::OperacaoBancaria, v); }
  int OperacaoBancariaEstorno() const { return GetInt(Coluna::OperacaoBancariaEstorno); }
  void SetOperacaoBancariaEstorno(int v) { SetFK(Coluna::OperacaoBancariaEstorno, v); }
  int ContaBancaria() const { return GetInt(Coluna::ContaBancaria); }
  void SetContaBancaria(int v) { SetFK(Coluna::ContaBancaria, v); }
  int TipoTaxa() const { return GetInt(Coluna::TipoTaxa); }
  void SetTipoTaxa(int v) { SetInt(Coluna::TipoTaxa, v); }
  double Taxa() const { return GetExt(Coluna::Taxa); }
  void SetTaxa(double v) { SetExt(Coluna::Taxa, v); }

  std::string SQLPesquisa() override;
  // This one and SQLListaTiposPagamentos read the object's parameters while building the text, so
  // set them first.
  std::string SQLLocalizarTipoPagamento();
  std::string SQLListaTiposPagamentos();
  // Takes nothing from ParametrosSql(); whoever runs the text must supply TIPO_PAGAMENTO.
  std::string SQLContaBancariaPadrao();
  std::string SQLOperadoraCartaoPadrao();

  static void Registrar(core::RegistroTabelas& registro);
};

}  // namespace kvt::finance

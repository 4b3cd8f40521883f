/*
 * Maps two cash tables onto the generic table base. The movements class pairs typed getters and
 * setters with a column list indexed by its own enum, while the justifications class passes the
 * base just its name and table. Neither keeps data members of its own: values go through the
 * base's Get and Set calls, and the SQL methods return statement text, not rows. A change to a
 * movement column therefore touches the enum, the list and the accessor pair together.
 */
#pragma once
// The cash of a trip sheet: the stored movements (withdrawals, supplies,
// the trip cash stored at closing, cash payments of finance) and the
// statement that adds the values kept on the sheet and its boxes; and the
// justifications chosen for movements and divergences.

#include <string>
#include <string_view>

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
// A forward declaration is enough here, since the registry is only taken by reference.
class RegistroTabelas;
}

namespace kvt::fleet {

class TBD_MovimentacoesCaixaPlanilhaViagem : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_MovimentacoesCaixaPlanilhaViagem";
  static constexpr const char* kTabela = "TMOV_CAIXA_PLANILHA_VIAGEM";

  // kColunas repeats these twelve in the same order, so a new column takes the same position in
  // both.
  enum class Coluna {
    Chave,
    Planilha,
    DataHoraLancamento,
    DataHoraMovimentacao,
    TipoDocumento,
    Documento,
    Tipo,
    Valor,
    Justificativa,
    Entidade,
    AuxiliarCaixaPlanilha,
    DataReferencia,
  };
  // Ties each enumerator to its database name and type; the key entry is built by ColunaChave
  // instead of being spelled out.
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Planilha, "NCHPLANILHA_VIAGEM", core::DataType::Integer},
      {Coluna::DataHoraLancamento, "DDATA_HORA_LANCAMENTO", core::DataType::DateTime},
      {Coluna::DataHoraMovimentacao, "DDATA_HORA_MOVIMENTACAO", core::DataType::DateTime},
      {Coluna::TipoDocumento, "NTIPODOCORIGEM", core::DataType::Integer},
      {Coluna::Documento, "NDOCORIGEM", core::DataType::Integer},
      {Coluna::Tipo, "NTIPO", core::DataType::Integer},
      {Coluna::Valor, "NVALOR", core::DataType::Real},
      {Coluna::Justificativa, "NCHJUSTIFICATIVA_CAIXA", core::DataType::Integer},
      {Coluna::Entidade, "NCHENTIDADE", core::DataType::Integer},
      {Coluna::AuxiliarCaixaPlanilha, "NCHAUXILIAR_PLANILHA_VIAGEM", core::DataType::Integer},
      {Coluna::DataReferencia, "DDATA_REFERENCIA", core::DataType::DateTime},
  };
  // Names the last enumerator, so a column appended after DataReferencia must replace it here too.
  // A false result stops the build.
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::DataReferencia));

  explicit TBD_MovimentacoesCaixaPlanilhaViagem(core::RequestContext& ctx)
      : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int Chave() const { return GetInt(Coluna::Chave); }
  // The key has its own setter. References to other rows use SetFK and plain numbers SetInt, so
  // keep that split when adding a column.
  void SetChave(int v) { SetKey(Coluna::Chave, v); }
  int Planilha() const { return GetInt(Coluna::Planilha); }
  void SetPlanilha(int v) { SetFK(Coluna::Planilha, v); }
  core::DateTime DataHoraLancamento() const { return GetDHr(Coluna::DataHoraLancamento); }
  void SetDataHoraLancamento(core::DateTime v) { SetDHr(Coluna::DataHoraLancamento, v); }
  core::DateTime DataHoraMovimentacao() const { return GetDHr(Coluna::DataHoraMovimentacao); }
  void SetDataHoraMovimentacao(core::DateTime v) { SetDHr(Coluna::DataHoraMovimentacao, v); }
  int TipoDocumento() const { return GetInt(Coluna::TipoDocumento); }
  void SetTipoDocumento(int v) { SetInt(Coluna::TipoDocumento, v); }
  int Documento() const { return GetInt(Coluna::Documento); }
  // Set as a plain integer, not through SetFK as Planilha and Entidade are; the number is stored
  // beside TipoDocumento.
  void SetDocumento(int v) { SetInt(Coluna::Documento, v); }
  int Tipo() const { return GetInt(Coluna::Tipo); }
  void SetTipo(int v) { SetInt(Coluna::Tipo, v); }
  // A double cannot hold most cent values exactly (0.10 is one), so compare or total these with
  // rounding in mind.
  double Valor() const { return GetExt(Coluna::Valor); }
  void SetValor(double v) { SetExt(Coluna::Valor, v); }
  int Justificativa() const { return GetInt(Coluna::Justificativa); }
  void SetJustificativa(int v) { SetFK(Coluna::Justificativa, v); }
  int Entidade() const { return GetInt(Coluna::Entidade); }
  void SetEntidade(int v) { SetFK(Coluna::Entidade, v); }
  int AuxiliarCaixaPlanilha() const { return GetInt(Coluna::AuxiliarCaixaPlanilha); }
  void SetAuxiliarCaixaPlanilha(int v) { SetFK(Coluna::AuxiliarCaixaPlanilha, v); }
  // Read and written with the Dat pair although the column is declared DateTime; the two moments
  // above use the DHr pair. Change getter and setter together.
  core::DateTime DataReferencia() const { return GetDat(Coluna::DataReferencia); }
  void SetDataReferencia(core::DateTime v) { SetDat(Coluna::DataReferencia, v); }

  std::string SQLGetMovimentacoesCaixa();
  std::string SQLGetSaldoCaixaAtual();
  std::string SQLEntidadesMovimentacoesCaixa();
  std::string SQLGetMovimentacoesByTipoDocumentoAndDocumento();
  std::string SQLGetSaldoUltimoCaixa();
  std::string SQLRecebidoMotorista();
  std::string SQLSangriasSuprimentosMotoristas();
  std::string SQLTaxasSeguroMotorista();
};

class TBD_JustificativasCaixa : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_JustificativasCaixa";
  static constexpr const char* kTabela = "TJUSTIFICATIVAS_CAIXA";
  // No column list is passed, so this class has neither a Coluna enum nor typed accessors.
  explicit TBD_JustificativasCaixa(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}
  std::string SQLPesquisa() override;
  std::string SQLListaJustificativasAberturaCaixa();
  std::string SQLListaJustificativasFechamentoCaixa();
  std::string SQLListaJustificativasSangria();
  std::string SQLListaJustificativasSuprimento();
};

void RegistrarCaixa(core::RegistroTabelas& registro);

}  // namespace kvt::fleet

/*
 * Binds six database tables to record classes over TBaseTabelasBD. The classes hold no per-object
 * data of their own: a getter or setter passes a Coluna value to the base, which keeps the field
 * contents. In four of them an enum and a constexpr column table run in parallel, and a
 * compile-time check ties the two together. The sheet is the parent record: auxiliary boxes, trips
 * and queue rows carry its key in NCHPLANILHA_VIAGEM, so the sheet needs its key before they can
 * refer to it. The SQL methods return statement text, not rows. Saving a trip also reaches the
 * queue, through static functions that run after the write.
 */
#pragma once
// Trip sheets: the dispatch record of one company for one day and period,
// with its main cash box, its auxiliary boxes (one per cashier shift), the
// trips run, the vehicles and drivers on duty (the queue) and the periods
// without a car. Times of day (NHORA_...) are fractions of a day added to
// the sheet's date; an end before its start lies on the next day.

#include <string>
#include <string_view>

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
// A forward declaration is enough because RegistrarPlanilhas takes the registry by reference. A
// source file that calls its members needs the full definition.
class RegistroTabelas;
}

namespace kvt::fleet {

// SQL of a time of day column (a fraction of a day) shown as TIME.
std::string Hora(const std::string& coluna);
// SQL that is 1 when a time lies before the sheet's first vehicle came on
// duty (after midnight, so listed after the others), else 0.
std::string OrdemHora(const std::string& coluna, const std::string& planilha);

// Closing the main box involves three separate fields: the flag, the user and the moment. Each
// setter passes on its own column alone, so a caller that sets CaixaFechdo must also set
// UsuarioFechamento and DataHoraFechamento if who and when are to be recorded.
class TBD_PlanilhasViagens : public core::TBaseTabelasBD {
 public:
  // kNome repeats the class name as text and kTabela is the name used in the database. Both go to
  // the base constructor, so renaming the C++ class does not change either string.
  static constexpr const char* kNome = "TBD_PlanilhasViagens";
  static constexpr const char* kTabela = "TPLANILHAS_VIAGENS";

  // The order here is a contract with kColunas: the enumerator's value is the position of its row.
  // Data, for example, has value 2 and is the third row. A column put in the middle must go into
  // both lists at the same place.
  enum class Coluna {
    Chave,
    Descricao,
    Data,
    TipoPeriodo,
    ValorCaixaInicial,
    FuncionarioConferenciaCaixaInicial,
    ValorCaixaFinal,
    FuncionarioConferenciaCaixaFinal,
    // The spelling of this enumerator stays within C++. SQL text has to use the column name from
    // the table below, LCAIXA_FECHADO.
    CaixaFechdo,
    UsuarioFechamento,
    DataHoraFechamento,
    Empresa,
    // The two divergences are stored amounts, not results worked out on reading. Changing
    // ValorCaixaInicial or ValorCaixaFinal later leaves them as they were, so whoever changes a
    // balance must also set the matching divergence.
    ValorDivergenciaAbertura,
    ValorDivergenciaFechamento,
    JustificativaDivergenciaAbertura,
    JustificativaDivergenciaFechamento,
  };
  // The first letters of a column name go with its type: T is text, D a date, L a flag kept as
  // SmallInt, NCH an integer key, and NVALOR an amount kept as Real. Text rows also carry a size,
  // 100 for the description and 80 for each justification. The array is static, so it outlives the
  // records built on it.
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Descricao, "TDESCRICAO", core::DataType::Text, 100},
      {Coluna::Data, "DDATA_PLANILHA", core::DataType::DateTime},
      {Coluna::TipoPeriodo, "NTIPO_PERIODO_VIAGEM", core::DataType::Integer},
      {Coluna::ValorCaixaInicial, "NVALOR_CAIXA_INICIAL", core::DataType::Real},
      {Coluna::FuncionarioConferenciaCaixaInicial, "NCHFUNCIONARIO_CONF_INICIAL", core::DataType::Integer},
      {Coluna::ValorCaixaFinal, "NVALOR_CAIXA_FINAL", core::DataType::Real},
      {Coluna::FuncionarioConferenciaCaixaFinal, "NCHFUNCIONARIO_CONF_FINAL", core::DataType::Integer},
      {Coluna::CaixaFechdo, "LCAIXA_FECHADO", core::DataType::SmallInt},
      {Coluna::UsuarioFechamento, "NCHUSUARIO_FECHAMENTO", core::DataType::Integer},
      {Coluna::DataHoraFechamento, "DDATA_HORA_FECHAMENTO", core::DataType::DateTime},
      {Coluna::Empresa, "NCHEMPRESA", core::DataType::Integer},
      {Coluna::ValorDivergenciaAbertura, "NVALOR_DIVERGENCIA_ABERTURA", core::DataType::Real},
      {Coluna::ValorDivergenciaFechamento, "NVALOR_DIVERGENCIA_FECHAMENTO", core::DataType::Real},
      {Coluna::JustificativaDivergenciaAbertura, "TJUST_DIVERGENCIA_ABERTURA", core::DataType::Text, 80},
      {Coluna::JustificativaDivergenciaFechamento, "TJUST_DIVERGENCIA_FECHAMENTO", core::DataType::Text, 80},
  };
  // The second argument names the last enumerator. When a column is appended, this argument has to
  // move to it along with the new enum value and the new row, or the check no longer describes the
  // whole list.
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::JustificativaDivergenciaFechamento));

  // The context is taken by reference and handed to the base. Being explicit, the constructor
  // keeps a RequestContext from turning silently into a record where a function expects one.
  explicit TBD_PlanilhasViagens(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int Chave() const { return GetInt(Coluna::Chave); }
  // The record's own key goes through SetKey, not through the SetInt used for ordinary numbers.
  // The other record classes with a column list do the same, and a new one should follow them.
  void SetChave(int v) { SetKey(Coluna::Chave, v); }
  std::string Descricao() const { return GetStr(Coluna::Descricao); }
  void SetDescricao(std::string_view v) { SetStr(Coluna::Descricao, v); }
  core::DateTime Data() const { return GetDat(Coluna::Data); }
  void SetData(core::DateTime v) { SetDat(Coluna::Data, v); }
  int TipoPeriodo() const { return GetInt(Coluna::TipoPeriodo); }
  void SetTipoPeriodo(int v) { SetInt(Coluna::TipoPeriodo, v); }
  double ValorCaixaInicial() const { return GetExt(Coluna::ValorCaixaInicial); }
  void SetValorCaixaInicial(double v) { SetExt(Coluna::ValorCaixaInicial, v); }
  int FuncionarioConferenciaCaixaInicial() const { return GetInt(Coluna::FuncionarioConferenciaCaixaInicial); }
  void SetFuncionarioConferenciaCaixaInicial(int v) { SetInt(Coluna::FuncionarioConferenciaCaixaInicial, v); }
  double ValorCaixaFinal() const { return GetExt(Coluna::ValorCaixaFinal); }
  void SetValorCaixaFinal(double v) { SetExt(Coluna::ValorCaixaFinal, v); }
  int FuncionarioConferenciaCaixaFinal() const { return GetInt(Coluna::FuncionarioConferenciaCaixaFinal); }
  void SetFuncionarioConferenciaCaixaFinal(int v) { SetInt(Coluna::FuncionarioConferenciaCaixaFinal, v); }
  // Flags are SmallInt in the database and bool in C++. GetBln and SetBln do the conversion, so
  // callers do not deal with the stored number.
  bool CaixaFechdo() const { return GetBln(Coluna::CaixaFechdo); }
  void SetCaixaFechdo(bool v) { SetBln(Coluna::CaixaFechdo, v); }
  int UsuarioFechamento() const { return GetInt(Coluna::UsuarioFechamento); }
  void SetUsuarioFechamento(int v) { SetFK(Coluna::UsuarioFechamento, v); }
  // This column and DDATA_PLANILHA are both declared DateTime, but this one uses GetDHr and SetDHr
  // while the sheet's date uses GetDat and SetDat. The column type does not show which pair
  // applies, so keep the pairs apart when copying an accessor.
  core::DateTime DataHoraFechamento() const { return GetDHr(Coluna::DataHoraFechamento); }
  void SetDataHoraFechamento(core::DateTime v) { SetDHr(Coluna::DataHoraFechamento, v); }
  int Empresa() const { return GetInt(Coluna::Empresa); }
  void SetEmpresa(int v) { SetFK(Coluna::Empresa, v); }
  double ValorDivergenciaAbertura() const { return GetExt(Coluna::ValorDivergenciaAbertura); }
  void SetValorDivergenciaAbertura(double v) { SetExt(Coluna::ValorDivergenciaAbertura, v); }
  double ValorDivergenciaFechamento() const { return GetExt(Coluna::ValorDivergenciaFechamento); }
  void SetValorDivergenciaFechamento(double v) { SetExt(Coluna::ValorDivergenciaFechamento, v); }
  std::string JustificativaDivergenciaAbertura() const { return GetStr(Coluna::JustificativaDivergenciaAbertura); }
  void SetJustificativaDivergenciaAbertura(std::string_view v) { SetStr(Coluna::JustificativaDivergenciaAbertura, v); }
  std::string JustificativaDivergenciaFechamento() const { return GetStr(Coluna::JustificativaDivergenciaFechamento); }
  void SetJustificativaDivergenciaFechamento(std::string_view v) {
    SetStr(Coluna::JustificativaDivergenciaFechamento, v);
  }

  // This one replaces a virtual method of the base, so code holding a TBaseTabelasBD reaches it.
  // The SQL methods after it are not overrides and need the concrete type.
  std::string SQLPesquisa() override;
  std::string SQLGetDadosPlanilha();
  std::string SQLGetPlanilhasDia();
  std::string SQLCaixaFechado();
  std::string SQLGetDataPlanilha();
  std::string SQLGetEmpresaPlanilha();
  std::string SQLListaFuncionariosPlanilha();
};

// The box has a closed flag of its own. The column is called LCAIXA_FECHADO here as in the sheet's
// table, so a query that joins the two must qualify the name, and closing one record does not set
// the flag of the other.
class TBD_AuxiliaresPlanilhaViagem : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_AuxiliaresPlanilhaViagem";
  static constexpr const char* kTabela = "TAUXILIARES_PLANILHA_VIAGEM";

  enum class Coluna {
    Chave,
    Descricao,
    // NCHFUNCIONARIO and the later NCHUSUARIO are two separate keys, an employee and a user.
    // Setting one does not fill in the other.
    Funcionario,
    Planilha,
    HoraEntrada,
    HoraSaida,
    CaixaFechado,
    Usuario,
  };
  // TDESCRICAO has size 250 here but 100 in the sheet's table, so a text that fits a box may be
  // too long for a sheet.
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Descricao, "TDESCRICAO", core::DataType::Text, 250},
      {Coluna::Funcionario, "NCHFUNCIONARIO", core::DataType::Integer},
      {Coluna::Planilha, "NCHPLANILHA_VIAGEM", core::DataType::Integer},
      {Coluna::HoraEntrada, "NHORA_ENTRADA", core::DataType::Real},
      {Coluna::HoraSaida, "NHORA_SAIDA", core::DataType::Real},
      {Coluna::CaixaFechado, "LCAIXA_FECHADO", core::DataType::SmallInt},
      {Coluna::Usuario, "NCHUSUARIO", core::DataType::Integer},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::Usuario));

  explicit TBD_AuxiliaresPlanilhaViagem(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int Chave() const { return GetInt(Coluna::Chave); }
  void SetChave(int v) { SetKey(Coluna::Chave, v); }
  std::string Descricao() const { return GetStr(Coluna::Descricao); }
  void SetDescricao(std::string_view v) { SetStr(Coluna::Descricao, v); }
  int Funcionario() const { return GetInt(Coluna::Funcionario); }
  void SetFuncionario(int v) { SetInt(Coluna::Funcionario, v); }
  int Planilha() const { return GetInt(Coluna::Planilha); }
  void SetPlanilha(int v) { SetInt(Coluna::Planilha, v); }
  // Shift times are plain fractions without a date. A shift from 0.75 (18:00) to 0.25 (06:00) ends
  // on the next day, so its length is 0.25 + 1 - 0.75 = 0.5, or twelve hours. Subtracting without
  // the added day would give -0.5.
  double HoraEntrada() const { return GetExt(Coluna::HoraEntrada); }
  void SetHoraEntrada(double v) { SetExt(Coluna::HoraEntrada, v); }
  double HoraSaida() const { return GetExt(Coluna::HoraSaida); }
  void SetHoraSaida(double v) { SetExt(Coluna::HoraSaida, v); }
  bool CaixaFechado() const { return GetBln(Coluna::CaixaFechado); }
  void SetCaixaFechado(bool v) { SetBln(Coluna::CaixaFechado, v); }
  int Usuario() const { return GetInt(Coluna::Usuario); }
  void SetUsuario(int v) { SetFK(Coluna::Usuario, v); }

  std::string SQLCadastro() override;
  std::string SQLGetAuxiliaresPLanilha();
  std::string SQLGetCaixaAberto();
  std::string SQLGetCaixaAbertoParaLancamento();
  std::string SQLGetCaixaFechado();
  std::string SQLGetSaldoUltimoCaixa();
};

// This class gives the base no column list and so has no typed accessors. To add them, declare the
// enum, the column table and its check as the other classes do, and pass the table to the base
// constructor. Trips point to this table through NCHTIPO_APURACAO_VIAGEM.
class TBD_TiposApuracaoViagem : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_TiposApuracaoViagem";
  static constexpr const char* kTabela = "TTIPOS_APURACAO_VIAGEM";
  explicit TBD_TiposApuracaoViagem(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}
  std::string SQLListaTiposApuracaoViagem();
};

// A trip names its sheet, vehicle and driver directly and has no field for the key of a queue row.
// The matching queue row therefore has to be found through those values, and changing the vehicle
// or the sheet of a trip changes which row matches.
class TBD_ViagensPlanilhaViagem : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_ViagensPlanilhaViagem";
  static constexpr const char* kTabela = "TVIAGENS_PLANILHA_VIAGEM";

  enum class Coluna {
    Chave,
    ChavePlanilha,
    Destino,
    // The driver is stored in the plain NCHFUNCIONARIO, while FuncionarioCaptacao uses
    // NCHFUNCIONARIO_CAPTACAO. Both are employee keys, so a join must pick the right one or it
    // will show the wrong person.
    Motorista,
    Veiculo,
    Valor,
    KMInicial,
    KMFinal,
    Observacoes,
    PossuiComprovante,
    FuncionarioCaptacao,
    // The toll has its own column beside NVALOR, and neither setter touches the other amount.
    ValorPedagio,
    ViagemPerdida,
    EstadoDestino,
    CidadeDestino,
    TipoApuracaoViagem,
    // This flag decides whether the trip may be deleted: Excluir keeps a trip once it is verified.
    // ChaveLancamentoFrota is a separate field, so setting the flag does not by itself link the
    // trip to a posting.
    Conferida,
    HoraInicial,
    HoraFinal,
    ChaveLancamentoFrota,
    TerminouViagem,
  };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::ChavePlanilha, "NCHPLANILHA_VIAGEM", core::DataType::Integer},
      {Coluna::Destino, "TDESTINO", core::DataType::Text, 100},
      {Coluna::Motorista, "NCHFUNCIONARIO", core::DataType::Integer},
      {Coluna::Veiculo, "NCHVEICULO", core::DataType::Integer},
      {Coluna::Valor, "NVALOR", core::DataType::Real},
      {Coluna::KMInicial, "NKM_INICIAL", core::DataType::Integer},
      {Coluna::KMFinal, "NKM_FINAL", core::DataType::Integer},
      {Coluna::Observacoes, "MOBSERVACOES", core::DataType::Memo},
      {Coluna::PossuiComprovante, "LPOSSUI_COMPROVANTE", core::DataType::SmallInt},
      {Coluna::FuncionarioCaptacao, "NCHFUNCIONARIO_CAPTACAO", core::DataType::Integer},
      {Coluna::ValorPedagio, "NVALOR_PEDAGIO", core::DataType::Real},
      {Coluna::ViagemPerdida, "LVIAGEM_PERDIDA", core::DataType::SmallInt},
      {Coluna::EstadoDestino, "NCHESTADO_DESTINO", core::DataType::Integer},
      {Coluna::CidadeDestino, "NCHCIDADE_DESTINO", core::DataType::Integer},
      {Coluna::TipoApuracaoViagem, "NCHTIPO_APURACAO_VIAGEM", core::DataType::Integer},
      {Coluna::Conferida, "LCONFERIDA", core::DataType::SmallInt},
      {Coluna::HoraInicial, "NHORA_INICIAL", core::DataType::Real},
      {Coluna::HoraFinal, "NHORA_FINAL", core::DataType::Real},
      {Coluna::ChaveLancamentoFrota, "NCHLANCAMENTO_FROTA", core::DataType::Integer},
      {Coluna::TerminouViagem, "LTERMINOU_VIAGEM", core::DataType::SmallInt},
  };
  // TerminouViagem is the end marker for this check. A column added after it must take its place
  // in this line.
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::TerminouViagem));

  explicit TBD_ViagensPlanilhaViagem(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int Chave() const { return GetInt(Coluna::Chave); }
  void SetChave(int v) { SetKey(Coluna::Chave, v); }
  int ChavePlanilha() const { return GetInt(Coluna::ChavePlanilha); }
  void SetChavePlanilha(int v) { SetFK(Coluna::ChavePlanilha, v); }
  std::string Destino() const { return GetStr(Coluna::Destino); }
  void SetDestino(std::string_view v) { SetStr(Coluna::Destino, v); }
  int Motorista() const { return GetInt(Coluna::Motorista); }
  void SetMotorista(int v) { SetFK(Coluna::Motorista, v); }
  int Veiculo() const { return GetInt(Coluna::Veiculo); }
  void SetVeiculo(int v) { SetFK(Coluna::Veiculo, v); }
  double Valor() const { return GetExt(Coluna::Valor); }
  void SetValor(double v) { SetExt(Coluna::Valor, v); }
  int KMInicial() const { return GetInt(Coluna::KMInicial); }
  void SetKMInicial(int v) { SetInt(Coluna::KMInicial, v); }
  int KMFinal() const { return GetInt(Coluna::KMFinal); }
  void SetKMFinal(int v) { SetInt(Coluna::KMFinal, v); }
  std::string Observacoes() const { return GetStr(Coluna::Observacoes); }
  // Notes are a Memo column, which has no size in the table. They are written with SetMemo instead
  // of SetStr, although they are read with GetStr like other text.
  void SetObservacoes(std::string_view v) { SetMemo(Coluna::Observacoes, v); }
  bool PossuiComprovante() const { return GetBln(Coluna::PossuiComprovante); }
  void SetPossuiComprovante(bool v) { SetBln(Coluna::PossuiComprovante, v); }
  int FuncionarioCaptacao() const { return GetInt(Coluna::FuncionarioCaptacao); }
  void SetFuncionarioCaptacao(int v) { SetFK(Coluna::FuncionarioCaptacao, v); }
  double ValorPedagio() const { return GetExt(Coluna::ValorPedagio); }
  void SetValorPedagio(double v) { SetExt(Coluna::ValorPedagio, v); }
  bool ViagemPerdida() const { return GetBln(Coluna::ViagemPerdida); }
  void SetViagemPerdida(bool v) { SetBln(Coluna::ViagemPerdida, v); }
  int EstadoDestino() const { return GetInt(Coluna::EstadoDestino); }
  void SetEstadoDestino(int v) { SetFK(Coluna::EstadoDestino, v); }
  int CidadeDestino() const { return GetInt(Coluna::CidadeDestino); }
  void SetCidadeDestino(int v) { SetFK(Coluna::CidadeDestino, v); }
  int TipoApuracaoViagem() const { return GetInt(Coluna::TipoApuracaoViagem); }
  void SetTipoApuracaoViagem(int v) { SetFK(Coluna::TipoApuracaoViagem, v); }
  bool Conferida() const { return GetBln(Coluna::Conferida); }
  void SetConferida(bool v) { SetBln(Coluna::Conferida, v); }
  // A trip that starts at 0.9375 (22:30) and ends at 0.0625 (01:30) lasts 0.0625 + 1 - 0.9375 =
  // 0.125 of a day, three hours. Comparing the two numbers alone would put the end before the
  // start.
  double HoraInicial() const { return GetExt(Coluna::HoraInicial); }
  void SetHoraInicial(double v) { SetExt(Coluna::HoraInicial, v); }
  double HoraFinal() const { return GetExt(Coluna::HoraFinal); }
  void SetHoraFinal(double v) { SetExt(Coluna::HoraFinal, v); }
  int ChaveLancamentoFrota() const { return GetInt(Coluna::ChaveLancamentoFrota); }
  void SetChaveLancamentoFrota(int v) { SetFK(Coluna::ChaveLancamentoFrota, v); }
  // The end of a trip is a flag of its own because 0.0 is a valid time, midnight, so a zero in
  // HoraFinal does not prove that the trip is still running. Setting HoraFinal does not set this
  // flag.
  bool TerminouViagem() const { return GetBln(Coluna::TerminouViagem); }
  void SetTerminouViagem(bool v) { SetBln(Coluna::TerminouViagem, v); }

  // A verified trip is part of a fleet posting and stays; any other goes
  // with the payment-condition documents linked to it.
  bool Excluir(bool excluirRelacionados = false) override;

  std::string SQLCadastro() override;
  std::string SQLGetMaxKMPlanilha();
  std::string SQLGetViagensPlanilha();
  std::string SQLGetFila();
  std::string SQLRelatorioViagensPerdidas();
  std::string SQLLocalizarViagemPorNumeroVoucher();
  std::string SQLVouchersViagens();

  // After a trip is written, its vehicle's place in the queue follows it.
  static bool DepoisInsert(core::RequestContext& ctx, int chave);
  // Being static, this has no record object to read from: it gets the context and the key of the
  // trip, so the trip's values must come from the row already saved. Calling it before the write
  // would work on the old values.
  static bool DepoisUpdate(core::RequestContext& ctx, int chave);
};

// One row covers a vehicle and driver for a whole spell of duty: entry, break, shower, exit and
// the items handed back. Times and flags are separate fields, and Ativo reads the flags alone.
// Writing HoraSaidaReal without setting Saida therefore leaves the row active.
class TBD_VeiculosMotoristasPlanilhaViagem : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_VeiculosMotoristasPlanilhaViagem";
  static constexpr const char* kTabela = "TVEIC_MOT_PLANILHA_VIAGEM";

  // The order follows the column table and not the course of a shift: Entrada stands near the end,
  // far from Saida. Sorting the names by meaning would break the match with kColunas.
  enum class Coluna {
    Chave,
    ChavePlanilha,
    Veiculo,
    Motorista,
    Descricao,
    // Planned and actual times are kept side by side, and neither replaces the other. A planned
    // entry of 0.25 (06:00) and an actual one of about 0.2604 (06:15) differ by 0.0104 of a day,
    // which times 1440 is 15 minutes.
    HoraEntradaTabela,
    HoraEntradaReal,
    HoraSaidaIntervalo,
    HoraVoltaIntervalo,
    IntervaloFora,
    HoraSaidaTabela,
    HoraSaidaReal,
    DevolveuRecibo,
    DevolveuMaquinaCartao,
    DevolveuRadio,
    DevolveuTroco,
    // This is a yes or no flag about a key handed back. It has nothing to do with Chave, the
    // integer that identifies the row.
    DevolveuChave,
    Ducha,
    SaiuIntervalo,
    RetornouIntervalo,
    Saida,
    MaquinaCartao,
    DuchaRetorno,
    HoraDuchaInicio,
    HoraDuchaFim,
    Entrada,
    PosicaoFila,
  };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::ChavePlanilha, "NCHPLANILHA_VIAGEM", core::DataType::Integer},
      {Coluna::Veiculo, "NCHVEICULO", core::DataType::Integer},
      {Coluna::Motorista, "NCHFUNCIONARIO", core::DataType::Integer},
      {Coluna::Descricao, "TDESCRICAO", core::DataType::Text, 250},
      {Coluna::HoraEntradaTabela, "NHORA_ENTRADA_TABELA", core::DataType::Real},
      {Coluna::HoraEntradaReal, "NHORA_ENTRADA_REAL", core::DataType::Real},
      {Coluna::HoraSaidaIntervalo, "NHORA_SAIDA_INTERVALO", core::DataType::Real},
      {Coluna::HoraVoltaIntervalo, "NHORA_VOLTA_INTERVALO", core::DataType::Real},
      {Coluna::IntervaloFora, "LINTERVALO_FORA", core::DataType::SmallInt},
      {Coluna::HoraSaidaTabela, "NHORA_SAIDA_TABELA", core::DataType::Real},
      {Coluna::HoraSaidaReal, "NHORA_SAIDA_REAL", core::DataType::Real},
      {Coluna::DevolveuRecibo, "LDEVOLVEU_RECIBO", core::DataType::SmallInt},
      {Coluna::DevolveuMaquinaCartao, "LDEVOLVEU_MAQ_CARTAO", core::DataType::SmallInt},
      {Coluna::DevolveuRadio, "LDEVOLVEU_RADIO", core::DataType::SmallInt},
      {Coluna::DevolveuTroco, "LDEVOLVEU_TROCO", core::DataType::SmallInt},
      {Coluna::DevolveuChave, "LDEVOLVEU_CHAVE", core::DataType::SmallInt},
      {Coluna::Ducha, "LDUCHA", core::DataType::SmallInt},
      {Coluna::SaiuIntervalo, "LSAIU_INTERVALO", core::DataType::SmallInt},
      {Coluna::RetornouIntervalo, "LRETORNOU_INTERVALO", core::DataType::SmallInt},
      {Coluna::Saida, "LSAIDA", core::DataType::SmallInt},
      {Coluna::MaquinaCartao, "TMAQUINA_CARTAO", core::DataType::Text, 50},
      {Coluna::DuchaRetorno, "LDUCHA_RETORNO", core::DataType::SmallInt},
      {Coluna::HoraDuchaInicio, "NHORA_DUCHA_INICIO", core::DataType::Real},
      {Coluna::HoraDuchaFim, "NHORA_DUCHA_FIM", core::DataType::Real},
      {Coluna::Entrada, "LENTRADA", core::DataType::SmallInt},
      {Coluna::PosicaoFila, "NPOSICAO_FILA", core::DataType::Integer},
  };
  // PosicaoFila must stay the last enumerator for this check to hold as written. A new column goes
  // after it in both lists and is then named here.
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::PosicaoFila));

  explicit TBD_VeiculosMotoristasPlanilhaViagem(core::RequestContext& ctx)
      : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int Chave() const { return GetInt(Coluna::Chave); }
  void SetChave(int v) { SetKey(Coluna::Chave, v); }
  int ChavePlanilha() const { return GetInt(Coluna::ChavePlanilha); }
  void SetChavePlanilha(int v) { SetFK(Coluna::ChavePlanilha, v); }
  int Veiculo() const { return GetInt(Coluna::Veiculo); }
  void SetVeiculo(int v) { SetFK(Coluna::Veiculo, v); }
  int Motorista() const { return GetInt(Coluna::Motorista); }
  void SetMotorista(int v) { SetFK(Coluna::Motorista, v); }
  std::string Descricao() const { return GetStr(Coluna::Descricao); }
  void SetDescricao(std::string_view v) { SetStr(Coluna::Descricao, v); }
  double HoraEntradaTabela() const { return GetExt(Coluna::HoraEntradaTabela); }
  void SetHoraEntradaTabela(double v) { SetExt(Coluna::HoraEntradaTabela, v); }
  double HoraEntradaReal() const { return GetExt(Coluna::HoraEntradaReal); }
  void SetHoraEntradaReal(double v) { SetExt(Coluna::HoraEntradaReal, v); }
  double HoraSaidaIntervalo() const { return GetExt(Coluna::HoraSaidaIntervalo); }
  void SetHoraSaidaIntervalo(double v) { SetExt(Coluna::HoraSaidaIntervalo, v); }
  double HoraVoltaIntervalo() const { return GetExt(Coluna::HoraVoltaIntervalo); }
  void SetHoraVoltaIntervalo(double v) { SetExt(Coluna::HoraVoltaIntervalo, v); }
  bool IntervaloFora() const { return GetBln(Coluna::IntervaloFora); }
  void SetIntervaloFora(bool v) { SetBln(Coluna::IntervaloFora, v); }
  double HoraSaidaTabela() const { return GetExt(Coluna::HoraSaidaTabela); }
  void SetHoraSaidaTabela(double v) { SetExt(Coluna::HoraSaidaTabela, v); }
  double HoraSaidaReal() const { return GetExt(Coluna::HoraSaidaReal); }
  void SetHoraSaidaReal(double v) { SetExt(Coluna::HoraSaidaReal, v); }
  bool DevolveuRecibo() const { return GetBln(Coluna::DevolveuRecibo); }
  void SetDevolveuRecibo(bool v) { SetBln(Coluna::DevolveuRecibo, v); }
  bool DevolveuMaquinaCartao() const { return GetBln(Coluna::DevolveuMaquinaCartao); }
  void SetDevolveuMaquinaCartao(bool v) { SetBln(Coluna::DevolveuMaquinaCartao, v); }
  bool DevolveuRadio() const { return GetBln(Coluna::DevolveuRadio); }
  void SetDevolveuRadio(bool v) { SetBln(Coluna::DevolveuRadio, v); }
  bool DevolveuTroco() const { return GetBln(Coluna::DevolveuTroco); }
  void SetDevolveuTroco(bool v) { SetBln(Coluna::DevolveuTroco, v); }
  bool DevolveuChave() const { return GetBln(Coluna::DevolveuChave); }
  void SetDevolveuChave(bool v) { SetBln(Coluna::DevolveuChave, v); }
  bool Ducha() const { return GetBln(Coluna::Ducha); }
  void SetDucha(bool v) { SetBln(Coluna::Ducha, v); }
  // Ativo reads this flag together with RetornouIntervalo. With Entrada set and Saida clear, true
  // here and false there means on a break, so not active; once both are true the row is active
  // again. There is one pair of flags per row, so a second break shows only if RetornouIntervalo
  // is cleared first.
  bool SaiuIntervalo() const { return GetBln(Coluna::SaiuIntervalo); }
  void SetSaiuIntervalo(bool v) { SetBln(Coluna::SaiuIntervalo, v); }
  bool RetornouIntervalo() const { return GetBln(Coluna::RetornouIntervalo); }
  void SetRetornouIntervalo(bool v) { SetBln(Coluna::RetornouIntervalo, v); }
  // Once this is true, Ativo is false whatever the break flags say.
  bool Saida() const { return GetBln(Coluna::Saida); }
  void SetSaida(bool v) { SetBln(Coluna::Saida, v); }
  std::string MaquinaCartao() const { return GetStr(Coluna::MaquinaCartao); }
  // The text names the card machine, while its return is recorded in DevolveuMaquinaCartao.
  // Setting that flag does not clear the text, so a filled name does not mean that the machine is
  // still out.
  void SetMaquinaCartao(std::string_view v) { SetStr(Coluna::MaquinaCartao, v); }
  bool DuchaRetorno() const { return GetBln(Coluna::DuchaRetorno); }
  void SetDuchaRetorno(bool v) { SetBln(Coluna::DuchaRetorno, v); }
  double HoraDuchaInicio() const { return GetExt(Coluna::HoraDuchaInicio); }
  void SetHoraDuchaInicio(double v) { SetExt(Coluna::HoraDuchaInicio, v); }
  double HoraDuchaFim() const { return GetExt(Coluna::HoraDuchaFim); }
  void SetHoraDuchaFim(double v) { SetExt(Coluna::HoraDuchaFim, v); }
  // Ativo needs this flag before anything else, so a row with only a planned entry time does not
  // yet count as on duty.
  bool Entrada() const { return GetBln(Coluna::Entrada); }
  void SetEntrada(bool v) { SetBln(Coluna::Entrada, v); }
  int PosicaoFila() const { return GetInt(Coluna::PosicaoFila); }
  // This sets the number of this row alone. It does not shift the other vehicles, so giving a row
  // a position already in use leaves two rows with the same number until the order is put right.
  void SetPosicaoFila(int v) { SetInt(Coluna::PosicaoFila, v); }

  // Columns beyond the field list, by name.
  static constexpr const char* kPontoCaptacao = "NPONTO_CAPTACAO_PASSAGEIRO";
  // These two columns have no Coluna value, so the typed getters and setters cannot reach them and
  // the order check does not cover them. Code must refer to them by these constants, which keeps
  // the spelling in one place.
  static constexpr const char* kObservacaoFila = "TOBSERVACAO_FILA";

  // On duty, not gone, not on a break.
  bool Ativo() const { return Entrada() && !Saida() && (!SaiuIntervalo() || RetornouIntervalo()); }

  std::string SQLCadastro() override;
  std::string SQLGetVeiculosMotoristasPlanilha();
  std::string SQLGetVeiculosMotoristasSemanaPassada();
  std::string SQLGetMarcacoesPontoPlanilha();
  std::string SQLGetUltimaPosicaoFila();
  std::string SQLGetVeiculoMotoristaPosicaoFila();
  // Like its neighbours, this returns the statement as text. The queue does not change until the
  // caller runs it.
  std::string SQLModificarPosicaoFila();
  std::string SQLAcertarOrdemFila();
  std::string SQLGetChaveVeiculoMotorista();

  // The key here is that of the queue row, unlike the function of the same name in the trip class,
  // which gets a trip's key. Both are plain ints, so the compiler will not notice if they are
  // swapped.
  static bool DepoisInsert(core::RequestContext& ctx, int chave);
  static bool DepoisUpdate(core::RequestContext& ctx, int chave);
};

// Like TBD_TiposApuracaoViagem, this class works without a column list, so its fields have no
// typed access here. It does replace SQLCadastro of the base, which the other class does not.
class TBD_PeriodoSemCarro : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_PeriodoSemCarro";
  static constexpr const char* kTabela = "TPERIODO_SEM_CARRO";
  explicit TBD_PeriodoSemCarro(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}
  std::string SQLCadastro() override;
  std::string SQLGetListaPeriodoSemCarro();
  std::string SQLRelatorioPeriodoSemCarro();
};

// The registry is passed by non-const reference and belongs to the caller. It must exist before
// this call, and the call must come before anything looks these tables up in it.
void RegistrarPlanilhas(core::RegistroTabelas& registro);

}  // namespace kvt::fleet

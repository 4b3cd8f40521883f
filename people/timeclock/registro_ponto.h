/*
 * Maps three time-clock tables to classes over a common table base, which holds the record and its
 * parameters. The accessors read and write one column each through an enumerator, and the column
 * list gives that enumerator its database name and type. The SQL methods build query texts for the
 * same object's parameters, and the static registration makes class and queries available by name.
 * A closing and its punches are joined by the closing's key, kept in each punch.
 */
#pragma once
// Time records: punches (TPONTOS_FUNCIONARIOS), the closing of a period
// (TFECHAMENTO_PONTO), whose totals feed the hour bank, and imported
// time-clock files (TARQUIVOS_PORT_1510).

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::people {

// One punch of an employee at a company. It carries two dates: the instant of the clock and the
// day it counts for.
class TBD_RegistroPonto : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_RegistroPonto";
  static constexpr const char* kTabela = "TPONTOS_FUNCIONARIOS";

  // The order must match kColunas. A new column goes into both at the same place, and if it
  // becomes the last one, the static_assert below must name it.
  enum class Coluna {
    chave,
    chUsuario,
    chFuncionario,
    dataHoraPonto,
    chFechamentoPonto,
    Desconsiderado,
    TipoRegistro,
    DataEfetiva,
    Motivo,
    Empresa,
  };
  // The number after a text type is its length: one character for the kind, 100 for the reason.
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::chave),
      {Coluna::chUsuario, "NCHUSUARIO", core::DataType::Integer},
      {Coluna::chFuncionario, "NCHFUNCIONARIO", core::DataType::Integer},
      {Coluna::dataHoraPonto, "DDATAHORAPONTO", core::DataType::DateTime},
      {Coluna::chFechamentoPonto, "NCHFECHAMENTO_PONTO", core::DataType::Integer},
      {Coluna::Desconsiderado, "LDESCONSIDERADO", core::DataType::SmallInt},
      {Coluna::TipoRegistro, "NTIPO_REGISTRO", core::DataType::Text, 1},
      {Coluna::DataEfetiva, "DDATA_EFETIVA", core::DataType::DateTime},
      {Coluna::Motivo, "TMOTIVO", core::DataType::Text, 100},
      {Coluna::Empresa, "NCHEMPRESA", core::DataType::Integer},
  };
  // Stops the build when list and enumeration fall out of step, which would otherwise make an
  // accessor reach the wrong column.
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::Empresa));

  explicit TBD_RegistroPonto(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int chave() const { return GetInt(Coluna::chave); }
  void Setchave(int v) { SetKey(Coluna::chave, v); }
  int chUsuario() const { return GetInt(Coluna::chUsuario); }
  void SetchUsuario(int v) { SetFK(Coluna::chUsuario, v); }
  int chFuncionario() const { return GetInt(Coluna::chFuncionario); }
  void SetchFuncionario(int v) { SetFK(Coluna::chFuncionario, v); }
  core::DateTime dataHoraPonto() const { return GetDHr(Coluna::dataHoraPonto); }
  void SetdataHoraPonto(core::DateTime v) { SetDHr(Coluna::dataHoraPonto, v); }
  // The column is null while no closing holds the punch, and the removal queries rely on that null
  // to tell open punches from closed ones.
  int chFechamentoPonto() const { return GetInt(Coluna::chFechamentoPonto); }
  void SetchFechamentoPonto(int v) { SetFK(Coluna::chFechamentoPonto, v); }
  // A disregarded punch stays in the table but is left out of the sheet's query; null there counts
  // as not disregarded.
  bool Desconsiderado() const { return GetBln(Coluna::Desconsiderado); }
  void SetDesconsiderado(bool v) { SetBln(Coluna::Desconsiderado, v); }
  // The queries read a missing kind as 'I', a punch included by hand, and leave 'D' out of the
  // sheet.
  std::string TipoRegistro() const { return GetStr(Coluna::TipoRegistro); }
  void SetTipoRegistro(std::string_view v) { SetStr(Coluna::TipoRegistro, v); }
  // For a night shift this can be the day before the clock's date: an out-punch at 05:00 on the
  // 2nd may count for the 1st. The sheet selects by this day.
  core::DateTime DataEfetiva() const { return GetDat(Coluna::DataEfetiva); }
  void SetDataEfetiva(core::DateTime v) { SetDat(Coluna::DataEfetiva, v); }
  std::string Motivo() const { return GetStr(Coluna::Motivo); }
  void SetMotivo(std::string_view v) { SetStr(Coluna::Motivo, v); }
  int Empresa() const { return GetInt(Coluna::Empresa); }
  void SetEmpresa(int v) { SetFK(Coluna::Empresa, v); }

  // These methods also change the types of the object's parameters, so the parameters must be
  // filled in before the call and the text run with them afterwards.
  std::string SQLRegistroPontoFuncionario();
  std::string SQlPeriodoFechado();
  std::string SQLRemoverMarcacoesPeriodo();
  std::string SQLRemoverMarcacoesImportacao();
  std::string SQLSaldoHoras();

  static void Registrar(core::RegistroTabelas& registro);
};

// One closed period of an employee at a company, with the totals the hour bank adds up.
class TBD_FechamentoPonto : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_FechamentoPonto";
  static constexpr const char* kTabela = "TFECHAMENTO_PONTO";

  // Kept in the order of kColunas, as in the punch class.
  enum class Coluna {
    chave,
    chUsuario,
    dataInicio,
    dataTermino,
    ArquivoPortario1510,
    Funcionario,
    TotalHorasExtras,
    TotalHorasFaltas,
    Empresa,
  };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::chave),
      {Coluna::chUsuario, "NCHUSUARIO", core::DataType::Integer},
      {Coluna::dataInicio, "DDATAINICIO", core::DataType::DateTime},
      {Coluna::dataTermino, "DDATATERMINO", core::DataType::DateTime},
      {Coluna::ArquivoPortario1510, "NCHARQUIVO_PORT_1510", core::DataType::Integer},
      {Coluna::Funcionario, "NCHFUNCIONARIO", core::DataType::Integer},
      {Coluna::TotalHorasExtras, "NTOTAL_HORAS_EXTRAS", core::DataType::Real},
      {Coluna::TotalHorasFaltas, "NTOTAL_HORAS_FALTAS", core::DataType::Real},
      {Coluna::Empresa, "NCHEMPRESA", core::DataType::Integer},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::Empresa));

  explicit TBD_FechamentoPonto(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int chave() const { return GetInt(Coluna::chave); }
  void Setchave(int v) { SetKey(Coluna::chave, v); }
  int chUsuario() const { return GetInt(Coluna::chUsuario); }
  void SetchUsuario(int v) { SetFK(Coluna::chUsuario, v); }
  core::DateTime dataInicio() const { return GetDat(Coluna::dataInicio); }
  void SetdataInicio(core::DateTime v) { SetDat(Coluna::dataInicio, v); }
  // The last day is part of the period, so queries that compare it with a punch's time go up to
  // the following midnight.
  core::DateTime dataTermino() const { return GetDat(Coluna::dataTermino); }
  void SetdataTermino(core::DateTime v) { SetDat(Coluna::dataTermino, v); }
  int ArquivoPortario1510() const { return GetInt(Coluna::ArquivoPortario1510); }
  void SetArquivoPortario1510(int v) { SetFK(Coluna::ArquivoPortario1510, v); }
  int Funcionario() const { return GetInt(Coluna::Funcionario); }
  void SetFuncionario(int v) { SetFK(Coluna::Funcionario, v); }
  // Totals are day fractions, not hours: 1.5 stands for 36 hours. The balance is the sum of this
  // column less the sum of the missing hours.
  double TotalHorasExtras() const { return GetExt(Coluna::TotalHorasExtras); }
  void SetTotalHorasExtras(double v) { SetExt(Coluna::TotalHorasExtras, v); }
  double TotalHorasFaltas() const { return GetExt(Coluna::TotalHorasFaltas); }
  void SetTotalHorasFaltas(double v) { SetExt(Coluna::TotalHorasFaltas, v); }
  int Empresa() const { return GetInt(Coluna::Empresa); }
  void SetEmpresa(int v) { SetFK(Coluna::Empresa, v); }

  // Needs the closing's key as a parameter, so the closing's record must have its key before its
  // punches are marked.
  std::string SQLFecharPeriodo();
  std::string SQLPeriodoFechado();

  static void Registrar(core::RegistroTabelas& registro);
};

class TBD_ArquivosPortaria1510 : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_ArquivosPortaria1510";
  static constexpr const char* kTabela = "TARQUIVOS_PORT_1510";

  // Passes no column list to the base, unlike the other two classes, and so offers no accessors of
  // its own.
  explicit TBD_ArquivosPortaria1510(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}

  static void Registrar(core::RegistroTabelas& registro);
};

}  // namespace kvt::people

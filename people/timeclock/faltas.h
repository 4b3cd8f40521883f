/*
 * Declares the table classes through which absences, reasons and breast-feeding periods are
 * reached. The absence class describes its columns and offers typed getters and setters over them,
 * while the other two pass just a name and a table to the base. The SQL methods return query text
 * with named parameters, which the caller fills before the text is built, and Registrar makes a
 * class and its queries known to the registry.
 */
#pragma once
// Absences (TFALTAS_FUNCIONARIOS) with their reasons (TMOTIVOS_FALTA), and
// breast-feeding periods (TPERIODO_AMAMENTACAO), which shorten the day.

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::people {

class TBD_FaltasFuncionarios : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_FaltasFuncionarios";
  static constexpr const char* kTabela = "TFALTAS_FUNCIONARIOS";

  // The order must match kColunas, since the enumerators stand for its entries.
  enum class Coluna {
    Chave,
    Funcionario,
    MotivoFalta,
    Empresa,
    DataInicial,
    DataFinal,
    // Decides which day check sees the row: false or null goes to SQLVerificarFaltaPonto, true to
    // SQLVerificarHorasAusentesPonto.
    PorPeriodoHoras,
    HoraInicial,
    HoraFinal
  };
  // The names are those of the database, LPOR_PERIDO_HORAS included, so their spelling must not be
  // tidied here. A new column needs an enumerator and an entry at the same position.
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Funcionario, "NCHFUNCIONARIO", core::DataType::Integer},
      {Coluna::MotivoFalta, "NCHMOTIVO_FALTA", core::DataType::Integer},
      {Coluna::Empresa, "NCHEMPRESA", core::DataType::Integer},
      {Coluna::DataInicial, "DDATAFALTA_INICIAL", core::DataType::DateTime},
      {Coluna::DataFinal, "DDATAFALTA_FINAL", core::DataType::DateTime},
      {Coluna::PorPeriodoHoras, "LPOR_PERIDO_HORAS", core::DataType::SmallInt},
      {Coluna::HoraInicial, "NHORA_INICIAL", core::DataType::Real},
      {Coluna::HoraFinal, "NHORA_FINAL", core::DataType::Real},
  };
  // Stops the build when the enum and the table fall out of step. It names the last enumerator, so
  // a column added after HoraFinal must take its place here.
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::HoraFinal));

  explicit TBD_FaltasFuncionarios(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int Chave() const { return GetInt(Coluna::Chave); }
  void SetChave(int v) { SetKey(Coluna::Chave, v); }
  int Funcionario() const { return GetInt(Coluna::Funcionario); }
  void SetFuncionario(int v) { SetFK(Coluna::Funcionario, v); }
  int MotivoFalta() const { return GetInt(Coluna::MotivoFalta); }
  void SetMotivoFalta(int v) { SetFK(Coluna::MotivoFalta, v); }
  int Empresa() const { return GetInt(Coluna::Empresa); }
  void SetEmpresa(int v) { SetFK(Coluna::Empresa, v); }
  core::DateTime DataInicial() const { return GetDat(Coluna::DataInicial); }
  void SetDataInicial(core::DateTime v) { SetDat(Coluna::DataInicial, v); }
  // The last day of the absence, itself included: an absence of one day has the same date at both
  // ends.
  core::DateTime DataFinal() const { return GetDat(Coluna::DataFinal); }
  void SetDataFinal(core::DateTime v) { SetDat(Coluna::DataFinal, v); }
  bool PorPeriodoHoras() const { return GetBln(Coluna::PorPeriodoHoras); }
  void SetPorPeriodoHoras(bool v) { SetBln(Coluna::PorPeriodoHoras, v); }
  // Times of day, kept as fractions of a day in DOUBLE PRECISION columns.
  double HoraInicial() const { return GetExt(Coluna::HoraInicial); }
  // Takes a fraction of a day, not hours: 13:30 is 0.5625.
  void SetHoraInicial(double v) { SetExt(Coluna::HoraInicial, v); }
  double HoraFinal() const { return GetExt(Coluna::HoraFinal); }
  void SetHoraFinal(double v) { SetExt(Coluna::HoraFinal, v); }

  std::string SQLPesquisa() override;
  // Needs FUNCIONARIO and DATA_FALTA in ParametrosSql(); AUX_DATA_FALTA is filled in by the
  // method.
  std::string SQLVerificarFaltaPonto();
  // Takes the same parameters as SQLVerificarFaltaPonto.
  std::string SQLVerificarHorasAusentesPonto();

  static void Registrar(core::RegistroTabelas& registro);
};

class TBD_MotivosFalta : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_MotivosFalta";
  static constexpr const char* kTabela = "TMOTIVOS_FALTA";

  explicit TBD_MotivosFalta(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}

  std::string SQLListaMotivosFalta();

  static void Registrar(core::RegistroTabelas& registro);
};

class TBD_PeriodoAmamentacao : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_PeriodoAmamentacao";
  static constexpr const char* kTabela = "TPERIODO_AMAMENTACAO";

  explicit TBD_PeriodoAmamentacao(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}

  std::string SQLPesquisa() override;
  // Needs FUNCIONARIO and the two moments DATA_INICIAL and DATA_FINAL.
  std::string SQLFuncionarioAmamentando();

  static void Registrar(core::RegistroTabelas& registro);
};

}  // namespace kvt::people

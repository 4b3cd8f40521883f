/*
 * Looks up holidays by day, month and, for movable ones, year. DataEFeriado runs SQLDataEFeriado
 * through the registry by name, so Registrar must have run first and the two names must agree.
 */
#include "people/timeclock/feriados.h"

#include "core/tables/registro_tabelas.h"
#include "core/tables/sql_nomeado.h"

namespace kvt::people {

std::string TBD_Feriados::SQLPesquisa() {
  // DATA is text such as 25/12, five characters at most. The sort uses the numeric columns, as the
  // text would put 1/12 before 2/1.
  return "SELECT CHAVE, TDESCRICAO, CAST(NDIAFERIADO || '/' || NMESFERIADO AS VARCHAR(5)) DATA FROM TFERIADOS\r\n" +
         MontarFiltroPesquisa().ComWhere() + "\r\n ORDER BY NMESFERIADO, NDIAFERIADO";
}

std::string TBD_Feriados::SQLDataEFeriado() {
  core::Parametros& p = ParametrosSql();
  // DATA must be set beforehand; DIA, MES and ANO are derived from it and overwrite what the
  // caller put there.
  const core::DateParts dia = p.ParamByName("DATA").value.AsDateTime().Date();
  p.ParamByName("DIA").SetInteger(dia.day);
  p.ParamByName("MES").SetInteger(dia.month);
  p.ParamByName("ANO").SetInteger(dia.year);
  return "SELECT F.CHAVE, F.NTIPO_FERIADO, F.TDESCRICAO FROM TFERIADOS F\r\n"
         " WHERE F.NDIAFERIADO = :DIA AND F.NMESFERIADO = :MES\r\n"
         "   AND (COALESCE(F.LFIXO, 0) = 1 OR F.NANOFERIADO = :ANO)\r\n"
         " ORDER BY F.CHAVE";
}

bool TBD_Feriados::DataEFeriado(core::RequestContext& ctx, core::DateTime data, std::string& descricaoFeriado) {
  // Cleared first, so no earlier description survives a day that is no holiday.
  descricaoFeriado.clear();
  core::Parametros p;
  p.ParamByName("DATA").SetDate(data.DatePart());
  core::TKVTClientDataSet feriados = core::ConsultarClasseMetodo(ctx, "TBD_Feriados.SQLDataEFeriado", &p);
  if (feriados.IsEmpty()) return false;
  feriados.First();
  descricaoFeriado = feriados.GetStr("TDESCRICAO");
  return true;
}

void TBD_Feriados::Registrar(core::RegistroTabelas& registro) {
  registro.Registrar<TBD_Feriados>().Sql("SQLDataEFeriado", &TBD_Feriados::SQLDataEFeriado);
}

}  // namespace kvt::people

#include "finance/commissions/fechamento_comissao.h"

#include "core/params/parametros_sql.h"
#include "finance/commissions/comissoes.h"
#include "core/sql/montagem_sql.h"
#include "core/tables/registro_tabelas.h"

namespace kvt::finance {

using core::NomeParametro;
using core::Parametro;

namespace {

constexpr const char* kFechamentoComDetalhes =
    "SELECT FC.CHAVE, FC.DDATA_FECHAMENTO, DC.NORIGEM_DOCUMENTO, DC.NCHAVE_DOCUMENTO, DC.DDATA_COMISSAO,\r\n"
    "       DC.NVALOR_BASE, DC.NVALOR_COMISSAO\r\n"
    "  FROM TFECHAMENTO_COMISSAO FC\r\n"
    "  LEFT JOIN TDETALHES_COMISSAO DC ON DC.NCHFECHAMENTO_COMISSAO = FC.CHAVE\r\n";

// The parameters of the fleet lists: whole days, and no employee filter
// (0) when none is given.
void ParametrosListaFrota(core::Parametros& p) {
  core::RedefinirInteiros(p, {"EMPRESA", "FUNCIONARIO"});
  for (Parametro& param : p) {
    if (param.IsNull()) continue;
    if (NomeParametro(param, "DATA_INI") || NomeParametro(param, "DATA_FIM")) {
      param.SetDate(param.value.AsDateTime());
    }
  }
  if (!p.FindParam("FUNCIONARIO")) p.ParamByName("FUNCIONARIO").SetInteger(0);
}

}  // namespace

std::string TBD_FechamentoComissao::SQLPesquisa() {
  core::RedefinirInteiros(ParametrosSql(), {"CHAVE_FECHAMENTO"});
  return kFechamentoComDetalhes + MontarFiltroParametros(MontarFiltroPesquisa(), [](const Parametro& p) {
           return std::string(NomeParametro(p, "CHAVE_FECHAMENTO") ? "FC.CHAVE = :CHAVE_FECHAMENTO" : "");
         });
}

std::string TBD_FechamentoComissao::SQLRelatorioComissaoFrota() {
  core::RedefinirInteiros(ParametrosSql(), {"CHAVE_FECHAMENTO"});
  return std::string(kFechamentoComDetalhes) + " WHERE FC.CHAVE = :CHAVE_FECHAMENTO\r\n ORDER BY DC.DDATA_COMISSAO";
}

std::string TBD_FechamentoComissao::SQLRelatorioComissaoSimplificadoFrota() {
  core::RedefinirInteiros(ParametrosSql(), {"CHAVE_FECHAMENTO"});
  return "SELECT FC.DDATA_FECHAMENTO, FC.DDATA_FECHAMENTO DDATA_COMISSAO, DC.NORIGEM_DOCUMENTO,\r\n"
         "       SUM(DC.NVALOR_BASE) NVALOR_BASE, SUM(DC.NVALOR_COMISSAO) NVALOR_COMISSAO\r\n"
         "  FROM TFECHAMENTO_COMISSAO FC\r\n"
         "  JOIN TDETALHES_COMISSAO DC ON DC.NCHFECHAMENTO_COMISSAO = FC.CHAVE\r\n"
         " WHERE FC.CHAVE = :CHAVE_FECHAMENTO\r\n"
         " GROUP BY FC.DDATA_FECHAMENTO, DC.NORIGEM_DOCUMENTO";
}

std::string TBD_FechamentoComissao::SQLComissaoCaptacaoFrota() {
  ParametrosListaFrota(ParametrosSql());
  ExigirProcedimentoFrota(Contexto(), "PRC_FROTA_COMISSAO_CAPTACAO");
  return "SELECT CHAVE, TIPO, DATA, VALOR_BASE, PERCENTUAL_COMISSAO, VALOR_COMISSAO\r\n"
         "  FROM PRC_FROTA_COMISSAO_CAPTACAO(:EMPRESA, :DATA_INI, :DATA_FIM, :FUNCIONARIO)\r\n"
         " ORDER BY DATA, CHAVE";
}

std::string TBD_FechamentoComissao::SQLComissaoFixa() {
  ParametrosListaFrota(ParametrosSql());
  ExigirProcedimentoFrota(Contexto(), "PRC_COMISSOES_SUPERV_MOTORISTAS");
  return "SELECT CHAVE, TIPO, DATA, VALOR_BASE, PERCENTUAL_COMISSAO, VALOR_COMISSAO\r\n"
         "  FROM PRC_COMISSOES_SUPERV_MOTORISTAS(:EMPRESA, :DATA_INI, :DATA_FIM, :FUNCIONARIO)\r\n"
         " ORDER BY DATA, CHAVE";
}

std::string TBD_FechamentoComissao::SQLRelatorioComissaoCaptacoaFrota() {
  ParametrosListaFrota(ParametrosSql());
  ExigirProcedimentoFrota(Contexto(), "PRC_FROTA_COMISSAO_CAPTACAO");
  return "SELECT NCHFUNCIONARIO, TDESCRICAO_FUNCIONARIO, SUM(VALOR_BASE) VALOR_BASE,\r\n"
         "       PERCENTUAL_COMISSAO PERC_COMISSAO, SUM(VALOR_COMISSAO) VALOR_COMISSAO\r\n"
         "  FROM PRC_FROTA_COMISSAO_CAPTACAO(:EMPRESA, :DATA_INI, :DATA_FIM, :FUNCIONARIO)\r\n"
         " GROUP BY NCHFUNCIONARIO, TDESCRICAO_FUNCIONARIO, PERCENTUAL_COMISSAO\r\n"
         " ORDER BY TDESCRICAO_FUNCIONARIO";
}

std::string TBD_DetalhesFechamentoComissao::SQLPesquisa() {
  core::RedefinirInteiros(ParametrosSql(), {"CHAVE_FECHAMENTO"});
  return "SELECT DC.NORIGEM_DOCUMENTO, DC.NCHAVE_DOCUMENTO, DC.DDATA_COMISSAO, DC.NVALOR_BASE, DC.NVALOR_COMISSAO,\r\n"
         "       DC.NCHFECHAMENTO_COMISSAO\r\n"
         "  FROM TDETALHES_COMISSAO DC\r\n" +
         MontarFiltroParametros(MontarFiltroPesquisa(), [](const Parametro& p) {
           return std::string(NomeParametro(p, "CHAVE_FECHAMENTO") ? "DC.NCHFECHAMENTO_COMISSAO = :CHAVE_FECHAMENTO"
                                                                    : "");
         });
}

void TBD_FechamentoComissao::Registrar(core::RegistroTabelas& registro) {
  using F = TBD_FechamentoComissao;
  registro.Registrar<F>()
      .Sql("SQLRelatorioComissaoFrota", &F::SQLRelatorioComissaoFrota)
      .Sql("SQLRelatorioComissaoSimplificadoFrota", &F::SQLRelatorioComissaoSimplificadoFrota)
      .Sql("SQLComissaoCaptacaoFrota", &F::SQLComissaoCaptacaoFrota)
      .Sql("SQLComissaoFixa", &F::SQLComissaoFixa)
      .Sql("SQLRelatorioComissaoCaptacoaFrota", &F::SQLRelatorioComissaoCaptacoaFrota);
}

void TBD_DetalhesFechamentoComissao::Registrar(core::RegistroTabelas& registro) {
  registro.Registrar<TBD_DetalhesFechamentoComissao>();
}

}  // namespace kvt::finance

#include "fleet/registers/cadastros_frota.h"

#include "core/params/parametros_sql.h"
#include "core/sql/montagem_sql.h"
#include "core/tables/registro_tabelas.h"
#include "fleet/parametros_frota.h"

namespace kvt::fleet {

using core::RedefinirInteiros;

namespace {

// "SELECT CHAVE, TDESCRICAO FROM <tabela>" and the search condition.
std::string PesquisaSimples(const core::TBaseTabelasBD& obj) {
  return "SELECT CHAVE, TDESCRICAO FROM " + obj.NomeTabela() + "\r\n" + obj.MontarFiltroPesquisa().ComWhere();
}

constexpr const char* kMultas =
    "SELECT M.CHAVE, M.NCHENTIDADE, E.TDESCRICAO DESCRICAO_ENTIDADE, M.TDESCRICAO, M.NCHTIPO_MULTA,\r\n"
    "       TM.TDESCRICAO DESCRICAO_TIPO_MULTA, M.TNUMERO_MULTA, M.DDATA_MULTA, M.NPONTUACAO_MULTA, M.NVALOR_MULTA,\r\n"
    "       DECODE(COALESCE(M.LLANCADA_FINANCEIRO, 0), 1, 'Sim', 'Não') LANCADA\r\n"
    "  FROM TMULTAS M\r\n"
    "  JOIN TTTIPOS_MULTA TM ON TM.CHAVE = M.NCHTIPO_MULTA\r\n"
    "  JOIN TENTIDADES E ON E.CHAVE = M.NCHENTIDADE\r\n";

}  // namespace

std::string TBD_TiposMulta::SQLPesquisa() {
  DefinirAliasTabela("TM");
  return "SELECT TM.CHAVE, TM.TDESCRICAO FROM TTTIPOS_MULTA TM\r\n" + MontarFiltroPesquisa().ComWhere();
}

std::string TBD_TiposMulta::SQLListaTiposMulta() {
  return "SELECT CHAVE, TDESCRICAO, NPONTUACAO, NVALOR FROM TTTIPOS_MULTA ORDER BY TDESCRICAO";
}

std::string TBD_Multas::SQLPesquisa() {
  DefinirAliasTabela("M");
  const core::FiltroPesquisa pesquisa = MontarFiltroPesquisa();
  RedefinirInteiros(ParametrosSql(), {"CHAVE_ENTIDADE"});
  std::string sql = std::string(kMultas) + " WHERE M.NCHENTIDADE = :CHAVE_ENTIDADE\r\n";
  return sql + pesquisa.ComAnd() + core::MontarOrdenacaoSQL("M.DDATA_MULTA", false);
}

std::string TBD_Multas::SQLMultasEntidade() {
  RedefinirInteiros(ParametrosSql(), {"CHAVE_ENTIDADE"});
  return std::string(kMultas) + " WHERE M.NCHENTIDADE = :CHAVE_ENTIDADE\r\n ORDER BY M.DDATA_MULTA";
}

std::string TBD_MarcasVeiculos::SQLPesquisa() { return PesquisaSimples(*this); }
std::string TBD_MarcasVeiculos::SQLListaMarcas() {
  return "SELECT CHAVE, TDESCRICAO FROM TMARCAS_VEICULOS ORDER BY TDESCRICAO";
}

std::string TBD_ModelosVeiculos::SQLPesquisa() { return PesquisaSimples(*this); }
std::string TBD_ModelosVeiculos::SQLListaModelos() {
  RedefinirInteiros(ParametrosSql(), {"MARCA"});
  return "SELECT CHAVE, TDESCRICAO FROM TMODELOS_VEICULOS WHERE NCHMARCA_VEICULO = :MARCA ORDER BY TDESCRICAO";
}

std::string TBD_ImpressorasNF::SQLListaImpressorasCupomDescontoFrota() {
  return "SELECT CHAVE, TDESCRICAO FROM TIMPRESSORASNF WHERE COALESCE(LCUPOM_DESCONTO_FROTA, 0) = 1 ORDER BY 2";
}
std::string TBD_ImpressorasNF::SQLListaImpressorasCupomBrindeFrota() {
  return "SELECT CHAVE, TDESCRICAO FROM TIMPRESSORASNF WHERE COALESCE(LCUPOM_BRINDE_FROTA, 0) = 1 ORDER BY 2";
}

std::string TBD_PontosCaptacaoPassageiros::SQLPesquisa() { return PesquisaSimples(*this); }
std::string TBD_PontosCaptacaoPassageiros::SQLListaPontoCaptacao() {
  return "SELECT CHAVE, TDESCRICAO FROM TPONTOS_CAPTACAO_PASSAGEIROS ORDER BY TDESCRICAO";
}

std::string TBD_MotivosCancelamentoViagem::SQLPesquisa() { return PesquisaSimples(*this); }
std::string TBD_MotivosCancelamentoViagem::SQLListaMotivos() {
  return "SELECT CHAVE, TDESCRICAO FROM TMOTIVOS_CANCELAMENTO_VIAGEM ORDER BY TDESCRICAO";
}

std::string TBD_ComissaoFaixaDesconto::SQLPesquisa() { return PesquisaSimples(*this); }
std::string TBD_ComissaoFaixaDesconto::SQLListaComissaoFaixaDesconto() {
  return "SELECT CHAVE, TDESCRICAO FROM TCOMISSAO_FAIXA_DESCONTO ORDER BY TDESCRICAO";
}

std::string TBD_FaixaDescontoComissao::SQLLista() {
  RedefinirInteiros(ParametrosSql(), {"COMISSAO_FAIXA_DESCONTO"});
  return "SELECT CHAVE, NPERCENTUAL_DE, NPERCENTUAL_ATE, NPERCENTUAL_COMISSAO FROM TFAIXAS_DESCONTO_COMISSAO\r\n"
         " WHERE NCHCOMISSAO_FAIXA_DESCONTO = :COMISSAO_FAIXA_DESCONTO ORDER BY NPERCENTUAL_DE";
}

std::string TBD_LancamentoContaCorrenteMotorista::SQLLancamentosDoMotorista() {
  core::Parametros& p = ParametrosSql();
  RedefinirInteiros(p, {"ENTIDADE"});
  RedefinirDatas(p, {"DATA_INI", "DATA_FIM"});
  return "SELECT C.CHAVE, C.TDESCRICAO, C.NVALOR, C.DDATA_MOVIMENTACAO FROM TLANC_CC_MOTORISTA C\r\n"
         " WHERE C.NCHENTIDADE = :ENTIDADE AND C.DDATA_MOVIMENTACAO >= :DATA_INI\r\n"
         "   AND C.DDATA_MOVIMENTACAO < :DATA_FIM + 1\r\n"
         " ORDER BY C.DDATA_MOVIMENTACAO";
}

void RegistrarCadastrosFrota(core::RegistroTabelas& registro) {
  registro.Registrar<TBD_TiposMulta>().Sql("SQLListaTiposMulta", &TBD_TiposMulta::SQLListaTiposMulta);
  registro.Registrar<TBD_Multas>().Sql("SQLMultasEntidade", &TBD_Multas::SQLMultasEntidade);
  registro.Registrar<TBD_MarcasVeiculos>().Sql("SQLListaMarcas", &TBD_MarcasVeiculos::SQLListaMarcas);
  registro.Registrar<TBD_ModelosVeiculos>().Sql("SQLListaModelos", &TBD_ModelosVeiculos::SQLListaModelos);
  registro.Registrar<TBD_ImpressorasNF>()
      .Sql("SQLListaImpressorasCupomDescontoFrota", &TBD_ImpressorasNF::SQLListaImpressorasCupomDescontoFrota)
      .Sql("SQLListaImpressorasCupomBrindeFrota", &TBD_ImpressorasNF::SQLListaImpressorasCupomBrindeFrota);
  registro.Registrar<TBD_PontosCaptacaoPassageiros>().Sql("SQLListaPontoCaptacao",
                                                          &TBD_PontosCaptacaoPassageiros::SQLListaPontoCaptacao);
  registro.Registrar<TBD_MotivosCancelamentoViagem>().Sql("SQLListaMotivos",
                                                          &TBD_MotivosCancelamentoViagem::SQLListaMotivos);
  registro.Registrar<TBD_ComissaoFaixaDesconto>().Sql("SQLListaComissaoFaixaDesconto",
                                                      &TBD_ComissaoFaixaDesconto::SQLListaComissaoFaixaDesconto);
  registro.Registrar<TBD_FaixaDescontoComissao>().Sql("SQLLista", &TBD_FaixaDescontoComissao::SQLLista);
  registro.Registrar<TBD_LancamentoContaCorrenteMotorista>().Sql(
      "SQLLancamentosDoMotorista", &TBD_LancamentoContaCorrenteMotorista::SQLLancamentosDoMotorista);
}

}  // namespace kvt::fleet

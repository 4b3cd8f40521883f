// The smaller fleet registers and the driver commission schemes, written
// through the generic data API and read back through their lists over
// HTTP as the clients read them: the order, the filters, what inner joins
// leave out, and a period whose last day is given with a time of day.

#include <gtest/gtest.h>

#include <string>

#include "fleet/tests/frota_teste.h"

namespace kvt::fleet::testes {
namespace {

using nlohmann::json;

class CadastrosFrotaTest : public FrotaServidorTeste {
 protected:
  // One column of the rows of a named SQL, joined by "|".
  std::string Coluna(const std::string& classeMetodo, const json& parametros, const std::string& coluna) {
    std::string texto;
    for (const auto& linha : Linhas(classeMetodo, parametros)) {
      const auto& valor = linha[coluna];
      texto += (texto.empty() ? "" : "|") + (valor.is_string() ? valor.get<std::string>() : valor.dump());
    }
    return texto;
  }
};

TEST_F(CadastrosFrotaTest, EachRegisterListsItsRowsInItsOrderAndFilter) {
  const int volvo = Inserir("TBD_MarcasVeiculos", {{"TDESCRICAO", "Volvo"}});
  const int mercedes = Inserir("TBD_MarcasVeiculos", {{"TDESCRICAO", "Mercedes"}});
  Inserir("TBD_ModelosVeiculos", {{"TDESCRICAO", "FM"}, {"NCHMARCA_VEICULO", volvo}});
  Inserir("TBD_ModelosVeiculos", {{"TDESCRICAO", "FH"}, {"NCHMARCA_VEICULO", volvo}});
  Inserir("TBD_MotivosCancelamentoViagem", {{"TDESCRICAO", "Desistência"}, {"LINATIVO", 1}});
  Inserir("TBD_MotivosCancelamentoViagem", {{"TDESCRICAO", "Clima"}, {"LINATIVO", 0}});
  Inserir("TBD_ImpressorasNF", {{"TDESCRICAO", "Caixa"}, {"LCUPOM_BRINDE_FROTA", 1}});
  Inserir("TBD_ImpressorasNF", {{"TDESCRICAO", "Balcão"}, {"LCUPOM_DESCONTO_FROTA", 1}});
  Inserir("TBD_ImpressorasNF", {{"TDESCRICAO", "Escritório"}});
  Inserir("TBD_PontosCaptacaoPassageiros", {{"TDESCRICAO", "Rodoviária"}, {"NVALOR_MINIMO_POSICAO_FILA", 20.0}});
  Inserir("TBD_PontosCaptacaoPassageiros", {{"TDESCRICAO", "Aeroporto"}});
  const int velocidade =
      Inserir("TBD_TiposMulta", {{"TDESCRICAO", "Velocidade"}, {"NPONTUACAO", 5}, {"NVALOR", 195.23}});
  const int motorista = NovoMotorista("Motorista");
  const int radar = Inserir("TBD_Multas", {{"TDESCRICAO", "Radar"},
                                           {"NCHENTIDADE", motorista},
                                           {"NCHTIPO_MULTA", velocidade},
                                           {"DDATA_MULTA", "05/03/2025"}});
  // Posted, as only the posting flags it.
  Executar("UPDATE TMULTAS SET LLANCADA_FINANCEIRO = 1 WHERE CHAVE = " + std::to_string(radar));
  // A fine whose type is unknown stays out of the lists.
  Inserir("TBD_Multas", {{"TDESCRICAO", "Sem tipo"}, {"NCHENTIDADE", motorista}, {"DDATA_MULTA", "01/03/2025"}});
  const int esquema = Inserir("TBD_ComissaoFaixaDesconto", {{"TDESCRICAO", "Motoristas"}});
  for (const double de : {10.0, 0.0}) {
    Inserir("TBD_FaixaDescontoComissao", {{"NCHCOMISSAO_FAIXA_DESCONTO", esquema},
                                          {"NPERCENTUAL_DE", de},
                                          {"NPERCENTUAL_ATE", de + 10},
                                          {"NPERCENTUAL_COMISSAO", 5.0}});
  }
  for (const auto& [texto, momento] : {std::pair{"Vale", "2025-03-31 18:00"}, std::pair{"Adiantamento", "2025-03-01"},
                                       std::pair{"Abril", "2025-04-01"}}) {
    InserirLinha("TLANC_CC_MOTORISTA", "TDESCRICAO, NCHENTIDADE, NVALOR, DDATA_MOVIMENTACAO",
                 std::string("'") + texto + "', " + std::to_string(motorista) + ", -50, '" + momento + "'");
  }

  struct Caso {
    const char* classeMetodo;
    json parametros;
    const char* coluna;
    const char* esperado;
  } casos[] = {
      {"TBD_MarcasVeiculos.SQLListaMarcas", json::object(), "TDESCRICAO", "Mercedes|Volvo"},
      {"TBD_ModelosVeiculos.SQLListaModelos", {{"MARCA", volvo}}, "TDESCRICAO", "FH|FM"},
      {"TBD_ModelosVeiculos.SQLListaModelos", {{"MARCA", mercedes}}, "TDESCRICAO", ""},
      {"TBD_ModelosVeiculos.SQLListaModelos", json::object(), "TDESCRICAO", ""},
      {"TBD_MotivosCancelamentoViagem.SQLListaMotivos", json::object(), "TDESCRICAO", "Clima|Desistência"},
      {"TBD_ImpressorasNF.SQLListaImpressorasCupomDescontoFrota", json::object(), "TDESCRICAO", "Balcão"},
      {"TBD_ImpressorasNF.SQLListaImpressorasCupomBrindeFrota", json::object(), "TDESCRICAO", "Caixa"},
      {"TBD_PontosCaptacaoPassageiros.SQLListaPontoCaptacao", json::object(), "TDESCRICAO", "Aeroporto|Rodoviária"},
      {"TBD_TiposMulta.SQLListaTiposMulta", json::object(), "NPONTUACAO", "5"},
      {"TBD_Multas.SQLMultasEntidade", {{"CHAVE_ENTIDADE", motorista}}, "TDESCRICAO", "Radar"},
      {"TBD_Multas.SQLMultasEntidade", {{"CHAVE_ENTIDADE", motorista}}, "LANCADA", "Sim"},
      {"TBD_Multas.SQLPesquisa", {{"CHAVE_ENTIDADE", motorista}}, "DESCRICAO_TIPO_MULTA", "Velocidade"},
      {"TBD_ComissaoFaixaDesconto.SQLListaComissaoFaixaDesconto", json::object(), "TDESCRICAO", "Motoristas"},
      {"TBD_FaixaDescontoComissao.SQLLista", {{"COMISSAO_FAIXA_DESCONTO", esquema}}, "NPERCENTUAL_DE", "0|10"},
      // The last day given with a time of day still counts whole.
      {"TBD_LancamentoContaCorrenteMotorista.SQLLancamentosDoMotorista",
       {{"ENTIDADE", motorista}, {"DATA_INI", "01/03/2025"}, {"DATA_FIM", "31/03/2025 10:00:00"}},
       "TDESCRICAO",
       "Adiantamento|Vale"},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(Coluna(c.classeMetodo, c.parametros, c.coluna), c.esperado) << c.classeMetodo << " " << c.coluna;
  }
}

}  // namespace
}  // namespace kvt::fleet::testes

// A newcomer's mistakes over HTTP, each answered with a sentence that says
// what was wrong and what to type: a key that names no document (never a
// bare false), a date whose slashes split the path, a date that does not
// exist, an amount with a thousands separator, a decimal point in a delta.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/registro_aplicacao.h"
#include "rest/registro_modulos.h"
#include "testing/rest/cliente_rest.h"
#include "testing/rest/servidor_real.h"

namespace kvt::app {
namespace {

// The server with every module the program serves, registered as the
// program registers them, once a process and before any fixture's own.
class MensagensChamadasTest : public teste::TesteServidorReal {
 protected:
  static void SetUpTestSuite() { RegistrarAplicacao(); }
  const rest::RegistroModulos& Modulos() const override { return rest::Modulos(); }
};

struct ChamadaRecusada {
  const char* classe;
  const char* metodo;
  std::vector<std::string> segmentos;
  std::string erro;
  std::string corpo = {};  // a POST method's JSON body
};

void ExpectRecusa(teste::ClienteRest& rest, const ChamadaRecusada& c) {
  SCOPED_TRACE(std::string(c.classe) + "/" + c.metodo);
  const teste::RespostaRest r = rest.Chamar(c.classe, c.metodo, c.segmentos, c.corpo);
  EXPECT_EQ(r.status, 500) << r.corpo;
  EXPECT_EQ(r.Erro(), c.erro) << r.corpo;
}

TEST_F(MensagensChamadasTest, AKeyThatNamesNoDocumentIsSaidSoInsteadOfFalse) {
  const ChamadaRecusada casos[] = {
      {"TdmServerPedidoVenda", "FinalizarVenda", {"999"}, "Pedido de venda Nº 999 não encontrado."},
      {"TdmServerPedidoVenda", "EstornarVendaFinalizada", {"999"}, "Pedido de venda Nº 999 não encontrado."},
      {"TdmServerPedidoVenda", "AplicarDescontoPedido", {"999", "0", "10"}, "Pedido de venda Nº 999 não encontrado."},
      {"TdmServerPedidoVenda",
       "AplicarDescontoItem",
       {"999", "0", "10"},
       "Item de pedido de venda Nº 999 não encontrado."},
      {"TdmServerPedidoVenda",
       "AplicarDescontoServico",
       {"999", "0", "10"},
       "Serviço de pedido de venda Nº 999 não encontrado."},
      {"TdmServerPedidoVenda", "ExcluirItemPedido", {"999"}, "Item de pedido de venda Nº 999 não encontrado."},
      {"TdmServerPedidoVenda", "ExcluirServicoPedido", {"999"}, "Serviço de pedido de venda Nº 999 não encontrado."},
      {"TdmServerRecebimentoProdutos",
       "AplicarDescontoRecebimento",
       {"999", "0", "10"},
       "Recebimento de produtos Nº 999 não encontrado."},
      {"TdmServerRecebimentoProdutos",
       "VincularCondicaoPagamento",
       {"999", "1"},
       "Recebimento de produtos Nº 999 não encontrado."},
      {"TdmServerRecebimentoProdutos",
       "ExcluirItemRecebimento",
       {"999"},
       "Item de recebimento de produtos Nº 999 não encontrado."},
      {"TdmServerDevolucoes", "ExcluirItemDevolucao", {"999"}, "Item de devolução Nº 999 não encontrado."},
      {"TdmServerCartoes", "CancelFatura", {"999"}, "Fatura de cartão Nº 999 não encontrada."},
      {"TdmServerMovimentacoesBancarias",
       "ExcluirMovimentacao",
       {"999", "", "0"},
       "Movimentação bancária 999 não encontrada."},
      {"TdmServerMovimentacoesBancarias",
       "UpdateEstornarTransferencia",
       {"999"},
       "Movimentação bancária 999 não encontrada."},
      {"TdmServerMovimentacoesBancarias",
       "GetMovimentacaoETransferencia",
       {"999"},
       "Movimentação bancária 999 não encontrada."},
      {"TdmServerMovimentacoesBancarias",
       "EstornarMovimentacaoCartao",
       {"1", "999", "10/03/2025"},
       "Parcela de cartão 999 não encontrada."},
      {"TdmServerCheques", "UpdateEstornaUltimaMovimentacao", {"999"}, "Cheque 999 não encontrado."},
      {"TdmServerFrota", "AtualizarKMVeiculo", {"999", "1000"}, "Veículo 999 não encontrado."},
      {"TdmServerFrota",
       "AlterarPosicaoFilaPlanilha",
       {"999", "true"},
       "Veículo e motorista da planilha 999 não encontrado."},
      {"TdmServerFrota",
       "UpdateObservacaoFila",
       {"999", "Volta às 10h"},
       "Veículo e motorista da planilha 999 não encontrado."},
      {"TdmServerFrota",
       "UpdatePontoCaptacaoFila",
       {"999", "0"},
       "Veículo e motorista da planilha 999 não encontrado."},
      // An empty list of days answers false, but only for an employee that is there.
      {"TdmServerFuncionarios",
       "UpdateInserirDiasEscala",
       {"999", "1", "30/12/1899 08:00:00", "30/12/1899 17:00:00"},
       "Funcionário 999 não encontrado.",
       "[]"},
  };
  for (const ChamadaRecusada& c : casos) ExpectRecusa(rest(), c);
}

TEST_F(MensagensChamadasTest, ARefusedDateOrAmountSaysWhatToType) {
  const std::string data =
      ": escreva uma data existente no formato dd/mm/aaaa, com as barras como %2F no caminho (10%2F03%2F2025).";
  const ChamadaRecusada casos[] = {
      // 10/03/2025 sent with its slashes as they are: four segments.
      {"TdmServerFinanceiro",
       "ProximoVencimento",
       {"10", "03", "2025", "30"},
       "O argumento 1 ('10') não é um valor válido para o método" + data},
      {"TdmServerFinanceiro",
       "ProximoVencimento",
       {"31/02/2025", "30"},
       "O argumento 1 ('31/02/2025') não é um valor válido para o método" + data},
      {"TdmServerMovimentacoesBancarias",
       "UpdateTransferenciaBancaria",
       {"1", "1", "2", "1.500,50", "10/03/2025", "0"},
       "O argumento 4 ('1.500,50') não é um valor válido para o método: os milhares são escritos sem separador "
       "(1500,50)."},
      {"TdmServerMovimentacoesBancarias",
       "UpdateTransferenciaBancaria",
       {"1", "1", "2", "1500.50", "10/03/2025", "0"},
       "O argumento 4 ('1500.50') não é um valor válido para o método: o separador decimal é ','."},
      {"TdmServerFinanceiro",
       "ProximoVencimento",
       {"10/03/2025", "3\xE2\x80\xAE"},
       "O argumento 2 ('3\\u202E') não é um valor válido para o método."},
  };
  for (const ChamadaRecusada& c : casos) ExpectRecusa(rest(), c);

  // The same mistakes inside a delta, where values travel as text too.
  struct CasoDelta {
    std::string classe;
    std::string campos;  // as the delta carries them
    std::string erro;
  };
  const CasoDelta deltas[] = {
      {"TBD_Cidades", R"("TDESCRICAO":["Campinas",1,80],"NVALOR_PEDAGIO":["8.75", 2, 0])",
       "O valor '8.75' do campo NVALOR_PEDAGIO não é um número válido: o separador decimal é ','."},
      {"TBD_Cidades", R"("TDESCRICAO":["Campinas",1,80],"NVALOR_PEDAGIO":["8.75", 1, 10])",
       "Erro de conversão no parâmetro NVALOR_PEDAGIO: '8.75' não é um valor de ponto flutuante válido: o separador "
       "decimal é ','"},
      {"TBD_Cidades", R"("TDESCRICAO":["Campinas",1,80],"NVALOR_PEDAGIO":["1.500,50", 2, 0])",
       "O valor '1.500,50' do campo NVALOR_PEDAGIO não é um número válido: os milhares são escritos sem separador "
       "(1500,50)."},
      {"TBD_RecebimentoProdutos", R"("TDESCRICAO":["Fornecedor",1,250],"DDHRECEBIMENTO":["31/02/2025", 1, 20])",
       "Erro de conversão no parâmetro DDHRECEBIMENTO: '31/02/2025' não é uma data e hora válida: escreva uma data "
       "existente no formato dd/mm/aaaa ou dd/mm/aaaa hh:mm:ss"},
  };
  for (const CasoDelta& c : deltas) {
    SCOPED_TRACE(c.campos);
    const teste::RespostaRest r = rest().Chamar("TServerMethods", "AcceptInserirDados", {},
                                                R"([{"ClasseServidor":")" + c.classe + R"("},{)" + c.campos + "}]");
    EXPECT_EQ(r.status, 500) << r.corpo;
    EXPECT_EQ(r.Erro(), c.erro) << r.corpo;
  }
}

// Text in another encoding, or a number past what its argument holds: the
// answer names the encoding or the range, not only that something was wrong.
TEST_F(MensagensChamadasTest, AnotherEncodingOrANumberPastItsRangeIsNamed) {
  // The master's password with its last letter in Latin-1 ("é" as one byte).
  teste::ClienteRest latin1(Porta(), kUsuario, "senha do mestr\xE9");
  const teste::RespostaRest login = latin1.Chamar("TServerMethods", "VersaoServidor");
  EXPECT_EQ(login.status, 401) << login.corpo;
  EXPECT_EQ(login.Erro(), "Usuário ou senha inválidos: o usuário e a senha devem ser enviados como texto em UTF-8.");

  // The place named is the character that is not JSON in UTF-8.
  const auto naoJson = [](const char* onde) {
    return std::string("O corpo da requisição não é um JSON válido (") + onde +
           "): envie-o como texto JSON em UTF-8.";
  };
  const ChamadaRecusada casos[] = {
      {"TServerMethods", "AcceptInserirDados", {}, naoJson("linha 1, coluna 54"),
       "[{\"ClasseServidor\":\"TBD_Paises\"},{\"TDESCRICAO\":[\"Jap\xE3o\",1,80]}]"},
      {"TServerMethods", "AcceptInserirDados", {}, naoJson("linha 1, coluna 2"),
       "--fronteira\r\nContent-Disposition: form-data; name=\"delta\"\r\n\r\n[]\r\n--fronteira--\r\n"},
      {"TdmServerFinanceiro",
       "ProximoVencimento",
       {"10/03/2025", "99999999999"},
       "O argumento 2 ('99999999999') não é um valor válido para o método: o número está fora do intervalo de "
       "-2147483648 a 2147483647."},
  };
  for (const ChamadaRecusada& c : casos) ExpectRecusa(rest(), c);
}

}  // namespace
}  // namespace kvt::app

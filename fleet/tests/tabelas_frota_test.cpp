// The fleet's tables and SQL texts on the real schema, read through
// GetDados over HTTP as the clients read them: every text prepares, lists
// that go into the SQL text take integers only, the database keeps the
// odometer and maintenance totals, and a verified trip stays.

#include <gtest/gtest.h>

#include <set>

#include "core/tables/base_tabelas_bd.h"
#include "core/tables/colunas_estado.h"
#include "fleet/registers/cadastros_frota.h"
#include "fleet/tests/frota_teste.h"
#include "fleet/vehicles/frota.h"

namespace kvt::fleet::testes {
namespace {

using nlohmann::json;

// Sets up rows, runs the area's queries and record writes, and checks the rows that come back or
// the state left in the database. Inserir, Atualizar and Excluir go through the table classes by
// name, Dados and Linhas run a named query with JSON parameters, and Executar and Inteiro speak
// SQL directly. Direct SQL also puts rows into states that the generic writes may not set, such as
// verified, closed or posted. The fixture adds no state of its own: keys such as planilha_ and
// empresa_ are inherited, and many tests loop over a local table of cases.
class TabelasFrotaTest : public FrotaServidorTeste {};

TEST_F(TabelasFrotaTest, EverySqlTextOfTheAreaRunsOnTheRealSchema) {
  // Shared by the queries that need nothing but a period. Dates travel as day/month/year text.
  const json periodo = {{"DATA_INI", "01/03/2025"}, {"DATA_FIM", "31/03/2025"}};
  // The class and method name in the form Dados takes it, with the parameters for that call.
  struct Caso {
    const char* classeMetodo;
    json parametros;
  };
  // Some queries appear more than once with different parameters, because an optional parameter
  // can bring in a part of the text that the other call leaves out. A query is covered only if it
  // has an entry here, so a new one needs its own, with its optional parameters filled in.
  const Caso casos[] = {
      {"TBD_Frota.SQLPesquisa", {{"ATIVOS", true}}},
      {"TBD_Frota.SQLPesquisa", {{"SITUACAO", "0,2"}, {"DONO", 0}}},
      {"TBD_Frota.SQLListaVeiculos", {{"TODOS", 1}, {"SITUACAO", "0"}}},
      {"TBD_Frota.SQLDescricaoVeiculo", {{"VEICULO", 1}}},
      {"TBD_Frota.SQLGrupoContaPadraoDespesas", {{"CARRO", 1}}},
      {"TBD_Frota.SQLGrupoContaPadraoReceitas", {{"CARRO", 1}}},
      {"TBD_Frota.SQLGrupoContaPadraoMultas", {{"CARRO", 1}}},
      {"TBD_Frota.SQLDespesasFrota",
       {{"DOC", 1},
        {"DATA_INI", "01/03/2025"},
        {"DATA_FIM", "31/03/2025"},
        {"QUITADAS", true},
        {"ABERTAS", true},
        {"VENCIDAS", true}}},
      {"TBD_Frota.SQLRelacaoCarros", {{"SITUACAO", "0,1,2"}}},
      {"TBD_Frota.SQLImpressaoLancamentoFrota", {{"LANCAMENTO_FROTA", 1}}},
      {"TBD_Frota.SQLListaCaptadores", json::object()},
      {"TBD_LancamentosFrota.SQLPesquisa", json::object()},
      {"TBD_LancamentosFrota.SQLKMfinalVeiculo", {{"VEICULO", 1}}},
      {"TBD_LancamentosFrota.SQLContaLancamento", {{"TIPO", 2}, {"DOCUMENTO", 1}}},
      {"TBD_LancamentosFrota.SQLFrotaMediaPorDia", periodo},
      {"TBD_LancamentosFrota.SQLFrotaMediaPorPeriodo", periodo},
      {"TBD_LancamentosFrota.SQLFrotaRegistroViagens",
       {{"DATA_INI", "01/03/2025"},
        {"DATA_FIM", "31/03/2025"},
        {"MOTORISTA", 1},
        {"LANCADOS", true},
        {"DEBITO", true}}},
      {"TBD_LancamentosFrota.SQLFrotaRegistroViagensSituacao", {{"SITUACAO", "4,5"}, {"NAO_LANCADOS", true}}},
      {"TBD_LancamentosFrota.SQLGetViagemPlanilha", {{"LANCAMENTO_FROTA", 1}}},
      {"TBD_LancamentosFrota.SQLLocalizarLancamentoViagem", {{"CHAVE_LANCAMENTO", 1}}},
      {"TBD_LancamentosFrota.SQLComissaoParceiros", periodo},
      {"TBD_MotivosFrota.SQLListaMotivosFrota", json::object()},
      {"TBD_PecasServicosFrota.SQLPesquisa", json::object()},
      {"TBD_ManutencoesFrota.SQLPesquisa", json::object()},
      {"TBD_ItensManutencao.SQLCadastro", {{"MANUTENCAO", 1}}},
      {"TBD_ItensManutencao.SQLListaItensManutencao", {{"MANUTENCAO", 1}}},
      {"TBD_ItensManutencao.SQLUltimoPrecoPraticado", {{"MANUTENCAO", 1}, {"PECA_SERVICO", 1}}},
      {"TBD_DocsVeiculo.SQLCadastro", {{"VEICULO", 1}}},
      {"TBD_PlanilhasViagens.SQLPesquisa", {{"ABERTO", true}}},
      {"TBD_PlanilhasViagens.SQLGetDadosPlanilha", {{"PLANILHA", 1}}},
      {"TBD_PlanilhasViagens.SQLGetPlanilhasDia", {{"DATA", "10/03/2025"}, {"EMPRESA", 1}}},
      {"TBD_PlanilhasViagens.SQLCaixaFechado", {{"PLANILHA", 1}}},
      {"TBD_PlanilhasViagens.SQLGetDataPlanilha", {{"PLANILHA", 1}}},
      {"TBD_PlanilhasViagens.SQLGetEmpresaPlanilha", {{"PLANILHA", 1}}},
      {"TBD_PlanilhasViagens.SQLListaFuncionariosPlanilha", {{"PLANILHA", 1}}},
      {"TBD_AuxiliaresPlanilhaViagem.SQLCadastro", {{"PLANILHA", 1}}},
      {"TBD_AuxiliaresPlanilhaViagem.SQLGetAuxiliaresPLanilha", {{"PLANILHA", 1}}},
      {"TBD_AuxiliaresPlanilhaViagem.SQLGetCaixaAberto", {{"PLANILHA", 1}, {"AUXILIAR", 0}}},
      {"TBD_AuxiliaresPlanilhaViagem.SQLGetCaixaAbertoParaLancamento", {{"PLANILHA", 0}, {"USUARIO", 1}}},
      {"TBD_AuxiliaresPlanilhaViagem.SQLGetCaixaFechado", {{"AUXILIAR_PLANILHA", 1}}},
      {"TBD_AuxiliaresPlanilhaViagem.SQLGetSaldoUltimoCaixa", {{"PLANILHA", 1}, {"AUXILIAR", 0}}},
      {"TBD_TiposApuracaoViagem.SQLListaTiposApuracaoViagem", json::object()},
      {"TBD_ViagensPlanilhaViagem.SQLGetMaxKMPlanilha", {{"CARRO", 1}}},
      {"TBD_ViagensPlanilhaViagem.SQLGetViagensPlanilha", {{"PLANILHA", 1}, {"MOTORISTA", 1}}},
      {"TBD_ViagensPlanilhaViagem.SQLGetFila", {{"PLANILHA", 1}}},
      {"TBD_ViagensPlanilhaViagem.SQLRelatorioViagensPerdidas",
       {{"EMPRESA", 1}, {"DATA_INICIAL", "01/03/2025"}, {"DATA_FINAL", "31/03/2025"}}},
      {"TBD_ViagensPlanilhaViagem.SQLLocalizarViagemPorNumeroVoucher", {{"NUMERO_VOUCHER", "abc"}}},
      {"TBD_ViagensPlanilhaViagem.SQLVouchersViagens",
       {{"TIPO_DATA", 2},
        {"DATA_INICIO", "01/03/2025"},
        {"DATA_FIM", "31/03/2025"},
        {"NUMERO_VOUCHER", "x"},
        {"SOMENTE_N_ENTREGUES", true}}},
      {"TBD_VeiculosMotoristasPlanilhaViagem.SQLGetVeiculosMotoristasPlanilha", {{"PLANILHA", 1}}},
      {"TBD_VeiculosMotoristasPlanilhaViagem.SQLGetVeiculosMotoristasSemanaPassada", {{"PLANILHA", 1}}},
      {"TBD_VeiculosMotoristasPlanilhaViagem.SQLGetMarcacoesPontoPlanilha",
       {{"FUNCIONARIO", 1}, {"DATA", "10/03/2025"}}},
      {"TBD_VeiculosMotoristasPlanilhaViagem.SQLGetUltimaPosicaoFila", {{"PLANILHA", 1}}},
      {"TBD_VeiculosMotoristasPlanilhaViagem.SQLGetVeiculoMotoristaPosicaoFila", {{"PLANILHA", 1}, {"POSICAO", 1}}},
      {"TBD_VeiculosMotoristasPlanilhaViagem.SQLGetChaveVeiculoMotorista",
       {{"PLANILHA", 1}, {"MOTORISTA", 1}, {"VEICULO", 1}}},
      {"TBD_PeriodoSemCarro.SQLGetListaPeriodoSemCarro", {{"PLANILHA", 1}}},
      {"TBD_PeriodoSemCarro.SQLRelatorioPeriodoSemCarro",
       {{"EMPRESA", 1}, {"DATA_INICIAL", "01/03/2025"}, {"DATA_FINAL", "31/03/2025"}}},
      {"TBD_MovimentacoesCaixaPlanilhaViagem.SQLGetMovimentacoesCaixa", {{"PLANILHA", 1}, {"AUXILIAR_PLANILHA", -1}}},
      {"TBD_MovimentacoesCaixaPlanilhaViagem.SQLGetSaldoCaixaAtual", {{"PLANILHA", 1}, {"AUXILIAR_PLANILHA", 2}}},
      {"TBD_MovimentacoesCaixaPlanilhaViagem.SQLEntidadesMovimentacoesCaixa",
       {{"PLANILHA", 1}, {"AUXILIAR_PLANILHA", -1}, {"TODOS", 1}}},
      {"TBD_MovimentacoesCaixaPlanilhaViagem.SQLGetMovimentacoesByTipoDocumentoAndDocumento",
       {{"TIPO_DOCUMENTO", 30}, {"DOCUMENTO", 1}}},
      {"TBD_MovimentacoesCaixaPlanilhaViagem.SQLGetSaldoUltimoCaixa", {{"PLANILHA", 1}}},
      {"TBD_MovimentacoesCaixaPlanilhaViagem.SQLRecebidoMotorista",
       {{"ENTIDADE", 1}, {"DATA_INI", "01/03/2025"}, {"DATA_FIM", "31/03/2025"}}},
      {"TBD_MovimentacoesCaixaPlanilhaViagem.SQLSangriasSuprimentosMotoristas",
       {{"ENTIDADE", 1}, {"DATA_INI", "01/03/2025"}, {"DATA_FIM", "31/03/2025"}}},
      {"TBD_MovimentacoesCaixaPlanilhaViagem.SQLTaxasSeguroMotorista",
       {{"ENTIDADE", 1}, {"DATA_INI", "01/03/2025"}, {"DATA_FIM", "31/03/2025"}}},
      {"TBD_JustificativasCaixa.SQLPesquisa", json::object()},
      {"TBD_JustificativasCaixa.SQLListaJustificativasAberturaCaixa", json::object()},
      {"TBD_JustificativasCaixa.SQLListaJustificativasFechamentoCaixa", json::object()},
      {"TBD_JustificativasCaixa.SQLListaJustificativasSangria", json::object()},
      {"TBD_JustificativasCaixa.SQLListaJustificativasSuprimento", json::object()},
      {"TBD_AgendamentoPassagerio.SQLPesquisa", {{"ABERTOS", true}, {"NAO_LANCADOS_FINANCEIRO", true}}},
      {"TBD_AgendamentoPassagerio.SQLRelatorioAgendamentoPeriodo",
       {{"EMPRESA", 1}, {"DATA_INI", "01/03/2025"}, {"DATA_FIM", "31/03/2025"}, {"STATUS", "0,1"}}},
      {"TBD_AgendamentoPassagerio.SQLRelatorioFinanceiroAgendamento",
       {{"DATA_DE", "01/03/2025"},
        {"DATA_ATE", "31/03/2025"},
        {"DATA_VENCIMENTO", true},
        {"CONSIDERAR_CONTAS", 0},
        {"SOMENTE_VENCIDAS", true},
        {"ENTIDADE", 1},
        {"INFO_ADICIONAL", "vip"},
        {"AGRUPAR", 2},
        {"ORDENAR", 1}}},
      {"TBD_AgendamentoPassagerio.SQLDestinosValorFixo", {{"AGENDAMENTO", 1}}},
      {"TBD_AgendamentoPassagerio.SQLImpressaoAgendamento", {{"AGENDAMENTO", 1}}},
      {"TBD_TiposMulta.SQLPesquisa", json::object()},
      {"TBD_TiposMulta.SQLListaTiposMulta", json::object()},
      {"TBD_Multas.SQLPesquisa", {{"CHAVE_ENTIDADE", 1}}},
      {"TBD_Multas.SQLMultasEntidade", {{"CHAVE_ENTIDADE", 1}}},
      {"TBD_MarcasVeiculos.SQLPesquisa", json::object()},
      {"TBD_MarcasVeiculos.SQLListaMarcas", json::object()},
      {"TBD_ModelosVeiculos.SQLPesquisa", json::object()},
      {"TBD_ModelosVeiculos.SQLListaModelos", {{"MARCA", 1}}},
      {"TBD_ImpressorasNF.SQLListaImpressorasCupomDescontoFrota", json::object()},
      {"TBD_ImpressorasNF.SQLListaImpressorasCupomBrindeFrota", json::object()},
      {"TBD_PontosCaptacaoPassageiros.SQLPesquisa", json::object()},
      {"TBD_PontosCaptacaoPassageiros.SQLListaPontoCaptacao", json::object()},
      {"TBD_MotivosCancelamentoViagem.SQLPesquisa", json::object()},
      {"TBD_MotivosCancelamentoViagem.SQLListaMotivos", json::object()},
      {"TBD_ComissaoFaixaDesconto.SQLPesquisa", json::object()},
      {"TBD_ComissaoFaixaDesconto.SQLListaComissaoFaixaDesconto", json::object()},
      {"TBD_FaixaDescontoComissao.SQLLista", {{"COMISSAO_FAIXA_DESCONTO", 1}}},
      {"TBD_ComissaoFaixaDesconto.SQLRelatorioComissaoMotoristasDetalhado", periodo},
      {"TBD_ComissaoFaixaDesconto.SQLRelatorioComissaoMotoristas",
       {{"DATA_INI", "01/03/2025"}, {"DATA_FIM", "31/03/2025"}, {"FUNCIONARIO", 1}}},
      {"TBD_AbastecimentoFrota.SQLCadastro", {{"VEICULO", 1}}},
      {"TBD_AbastecimentoFrota.SQLPesquisa", {{"NAO_LANCADO", false}}},
      {"TBD_AbastecimentoFrota.SQLListaCombustiveis", json::object()},
      {"TBD_AbastecimentoFrota.SQLAbastecimentosVeiculo",
       {{"VEICULO", 1}, {"DATA_INICIAL", "01/03/2025"}, {"DATA_FINAL", "31/03/2025"}}},
      {"TBD_AbastecimentoFrota.SQLMediaConsumoPorVeiculo",
       {{"VEICULO", 0}, {"DATA_INICIAL", "01/03/2025"}, {"DATA_FINAL", "31/03/2025"}}},
      {"TBD_LancamentoContaCorrenteMotorista.SQLLancamentosDoMotorista",
       {{"ENTIDADE", 1}, {"DATA_INI", "01/03/2025"}, {"DATA_FIM", "31/03/2025"}}},
  };
  for (const Caso& c : casos) {
    const kvt::teste::RespostaRest r = Dados(c.classeMetodo, c.parametros);
    // Just the status is checked, not the rows, so the keys of 1 serve as plain values. EXPECT
    // lets the loop go on after a failure, and the message names the query, so one run reports
    // every text that breaks.
    EXPECT_EQ(r.status, 200) << c.classeMetodo << ": " << r.corpo;
  }
}

// A list goes into the SQL text itself, so only integers and commas pass;
// anything else is refused with the parameter's name and runs nothing.
TEST_F(TabelasFrotaTest, ListParametersRefuseAnythingButIntegers) {
  // lista names the parameter under test, and outros holds whatever else the query needs to run.
  struct Caso {
    const char* classeMetodo;
    const char* lista;
    json outros;
  };
  const Caso casos[] = {
      {"TBD_Frota.SQLPesquisa", "SITUACAO", json::object()},
      {"TBD_Frota.SQLListaVeiculos", "SITUACAO", json::object()},
      {"TBD_Frota.SQLRelacaoCarros", "SITUACAO", json::object()},
      {"TBD_LancamentosFrota.SQLFrotaRegistroViagensSituacao", "SITUACAO", json::object()},
      {"TBD_AgendamentoPassagerio.SQLRelatorioAgendamentoPeriodo",
       "STATUS",
       {{"EMPRESA", 1}, {"DATA_INI", "01/03/2025"}, {"DATA_FIM", "31/03/2025"}}},
  };
  // A row for the DELETE in the list below to hit, counted at the end to prove that it did not
  // run.
  const int veiculo = NovoVeiculo("Carro");
  for (const Caso& c : casos) {
    // Three ways to be wrong: closing the parenthesis to add a condition, appending a second
    // statement, and a list that is good until its last element. The last one fails a check that
    // looks only at how the text begins.
    for (const char* ataque : {"0) OR (1=1", "0; DELETE FROM TFROTA", "1,2,x"}) {
      // A fresh copy for each attempt, so that the case's other parameters stay as they were.
      json p = c.outros;
      p[c.lista] = ataque;
      const kvt::teste::RespostaRest r = Dados(c.classeMetodo, p);
      EXPECT_EQ(r.status, 500) << c.classeMetodo << " " << ataque;
      // The status alone would not tell a refusal from an SQL error, which could also end in 500.
      // The parameter's name in the message shows that the list check was what stopped it.
      EXPECT_NE(r.Erro().find(c.lista), std::string::npos) << c.classeMetodo << ": " << r.Erro();
    }
    json p = c.outros;
    // The counterpart: a proper list passes, even with a blank after a comma, so the refusals
    // above are not due to the query or its other parameters.
    p[c.lista] = "0, 4,5";
    EXPECT_EQ(Dados(c.classeMetodo, p).status, 200) << c.classeMetodo;
  }
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TFROTA WHERE CHAVE = " + std::to_string(veiculo)), 1);
}

TEST_F(TabelasFrotaTest, ATagSearchIsBoundAndAListWithTheTagIsFound) {
  // The helper is used here just for the key of a person, who serves as the customer of both the
  // booking and the receivable.
  const int cliente = NovoMotorista("Cliente");
  Executar("INSERT INTO TLANCAMENTO_FROTA (TDESCRICAO, LLANCADO_FINANCEIRO) VALUES ('x', 'T')");
  // The highest key is taken as that of the row just inserted, which holds as long as keys rise
  // and nothing else inserts in between.
  const int lancamento = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TLANCAMENTO_FROTA"));
  // The tag sits on the booking, while the report lists receivables. The two meet in the posting:
  // the booking names it in NCHLANCAMENTO_FROTA and the receivable below in NDOCORIGEM. Without
  // either reference the tag could not lead to the account.
  Inserir("TBD_AgendamentoPassagerio", {{"NCHENTIDADE", cliente},
                                        {"TDESCRICAO", "Cliente"},
                                        {"NCHLANCAMENTO_FROTA", lancamento},
                                        {"LMARCADOR_MANUAL", 1},
                                        {"TTEXTO_MARCADOR_MANUAL", "Cliente VIP d'Ávila"}});
  Executar(
      "INSERT INTO TCONTASRECEBER (NCHENTIDADE, TDESCRICAO, NSTATUS, NVALOR, DTVENCIMENTO, NTIPODOCORIGEM, "
      "NDOCORIGEM) VALUES (" +
      std::to_string(cliente) + ", 'Viagem', 1, 10, '10.03.2025', 3, " + std::to_string(lancamento) + ")");
  // A search text and the number of rows it should find, out of the single receivable above.
  struct Caso {
    const char* texto;
    std::size_t linhas;
  };
  // "vip" finds "VIP", so case doesn't matter, and the apostrophe in "d'Ávila" is ordinary text.
  // The third would match everything if it were pasted into the SQL, but as a bound value it is
  // just a text that no tag contains. The tag has no percent sign either, so the hit for "%" shows
  // it working as a wildcard.
  for (const Caso& c : {Caso{"vip", 1}, Caso{"d'Ávila", 1}, Caso{"' OR '1'='1", 0}, Caso{"%", 1}}) {
    const auto linhas =
        Linhas("TBD_AgendamentoPassagerio.SQLRelatorioFinanceiroAgendamento", {{"INFO_ADICIONAL", c.texto}});
    EXPECT_EQ(linhas.size(), c.linhas) << c.texto;
  }
}

TEST_F(TabelasFrotaTest, AVerifiedTripStaysAndAnyOtherGoesWithItsPaymentLink) {
  const int motorista = NovoMotorista("Motorista");
  const int veiculo = NovoVeiculo("Carro");
  const int conferida = NovaViagem(veiculo, motorista, 80, 0.3);
  // Verified as the verification leaves it (the generic writes may not).
  Executar("UPDATE TVIAGENS_PLANILHA_VIAGEM SET LCONFERIDA = 1 WHERE CHAVE = " + std::to_string(conferida));
  // The delete goes through the table class, so the answer carries the message with the trip's
  // number. The count after it makes sure that the row is really still there.
  const kvt::teste::RespostaRest recusa = Excluir("TBD_ViagensPlanilhaViagem", conferida);
  EXPECT_EQ(recusa.status, 500);
  EXPECT_EQ(recusa.Erro(), "A viagem Nº " + std::to_string(conferida) + " já foi conferida e não pode ser excluída.");
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TVIAGENS_PLANILHA_VIAGEM WHERE CHAVE = " + std::to_string(conferida)), 1);

  // An unverified trip for the opposite case, linked below to a payment condition of its own.
  const int livre = NovaViagem(NovoVeiculo("Carro 2"), motorista, 40, 0.4);
  Executar("INSERT INTO TCONDICAO_PAGAMENTO_DOCUMENTO (NVALORTOTAL) VALUES (40)");
  const int documento = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TCONDICAO_PAGAMENTO_DOCUMENTO"));
  // The link points at the trip by the pair of origin 16 and the trip's key. The last check
  // searches for the same pair.
  Executar("INSERT INTO TVINCULO_DOC_COND_PAG_DOC (NCHCOND_PAGAMENTO_DOC, NORIGEM_DOCUMENTO, NDOCUMENTO) VALUES (" +
           std::to_string(documento) + ", 16, " + std::to_string(livre) + ")");
  const kvt::teste::RespostaRest ok = Excluir("TBD_ViagensPlanilhaViagem", livre);
  EXPECT_EQ(ok.status, 200) << ok.corpo;
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TVIAGENS_PLANILHA_VIAGEM WHERE CHAVE = " + std::to_string(livre)), 0);
  // The link must go with the trip, or it would be left pointing at a key that no longer exists.
  // The condition itself is not checked here.
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TVINCULO_DOC_COND_PAG_DOC WHERE NORIGEM_DOCUMENTO = 16 AND NDOCUMENTO = " +
                    std::to_string(livre)),
            0);
}

TEST_F(TabelasFrotaTest, TheOdometerOnlyRisesAndAJobIsWorthItsItems) {
  const int veiculo = NovoVeiculo("Carro");
  const std::string v = std::to_string(veiculo);
  struct Caso {
    int kmFinal;
    int esperado;
  };
  // The order of the cases matters, as each starts from the odometer the one before it left: 1000
  // sets it, 800 is lower and leaves it at 1000, and 1500 raises it again.
  for (const Caso& c : {Caso{1000, 1000}, Caso{800, 1000}, Caso{1500, 1500}}) {
    // The test never writes NKM itself, so any change in it comes from inserting the posting.
    Inserir("TBD_LancamentosFrota", {{"NCHVEICULO", veiculo}, {"NKM_FINAL", c.kmFinal}, {"NTIPO_LANCAMENTO", 1}});
    EXPECT_EQ(Inteiro("SELECT NKM FROM TFROTA WHERE CHAVE = " + v), c.esperado) << c.kmFinal;
  }

  const int job1 = Inserir("TBD_ManutencoesFrota", {{"NCHVEICULO", veiculo}, {"TDESCRICAO", "Revisão"}});
  const int job2 = Inserir("TBD_ManutencoesFrota", {{"NCHVEICULO", veiculo}, {"TDESCRICAO", "Freios"}});
  const int item1 = Inserir("TBD_ItensManutencao", {{"NCHMANUTENCAO_FROTA", job1}, {"NVALOR_TOTAL", 100.0}});
  Inserir("TBD_ItensManutencao", {{"NCHMANUTENCAO_FROTA", job1}, {"NVALOR_TOTAL", 50.5}});
  // Reads the stored total afresh on each call. The test writes items only, never this column.
  const auto valor = [this](int job) {
    return ctx().Conexao().ScalarReal("SELECT NVALOR_MANUTENCAO FROM TMANUTENCOES_FROTA WHERE CHAVE = " +
                                      std::to_string(job));
  };
  // The two items of the first job add up: 100 + 50.5 = 150.5.
  EXPECT_DOUBLE_EQ(valor(job1), 150.5);
  // Moving an item has to correct both jobs: the one it leaves drops from 150.5 to 50.5, and the
  // one it joins rises to 100. A total refreshed for the new job alone would leave the old one too
  // high. ASSERT is used because the checks that follow mean nothing if the move failed.
  ASSERT_EQ(Atualizar("TBD_ItensManutencao", item1, {{"NCHMANUTENCAO_FROTA", job2}}).status, 200);
  EXPECT_DOUBLE_EQ(valor(job1), 50.5);
  EXPECT_DOUBLE_EQ(valor(job2), 100.0);
  ASSERT_EQ(Excluir("TBD_ItensManutencao", item1).status, 200);
  // The moved item was this job's only one, so without it the total must come back down to 0.
  EXPECT_DOUBLE_EQ(valor(job2), 0.0);
}

// References written as 0 are stored as NULL, so that no key points at a
// row that cannot exist.
TEST_F(TabelasFrotaTest, ReferencesWrittenAsZeroAreStoredAsNull) {
  const int veiculo = NovoVeiculo("Carro");
  {
    // Opened with the key of an existing vehicle, so Gravar changes that row. The inner block ends
    // the record's life before the row is read back with SQL.
    const auto frota = core::AbrirTabela<TBD_Frota>(ctx(), veiculo);
    frota->SetFornecedorPadraoDespesas(0);
    frota->SetGrupoContaPadraoMultas(0);
    ASSERT_TRUE(frota->Gravar());
  }
  // Both conditions sit in one count limited to this vehicle, so the result is 1 only when both
  // references are NULL. A stored 0 in either would make it 0.
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TFROTA WHERE NCHENTIDADE_DESPESAS_PADRAO IS NULL "
                    "AND NCHGRUPOCONTA_MULTAS IS NULL AND CHAVE = " +
                    std::to_string(veiculo)),
            1);
  // Opened with key 0, which stands for a new record, so saving inserts a fine. This covers the
  // insert, where the vehicle above covered the update.
  const auto multa = core::AbrirTabela<TBD_Multas>(ctx(), 0);
  multa->SetDescricao("Velocidade");
  multa->SetVeiculo(0);
  multa->SetEntidade(0);
  multa->SetLancadaFinanceiro(true);
  // The posted flag is the posting's to write.
  ASSERT_TRUE(core::GravarComEstado(ctx(), *multa));
  // There is no key in the filter: the count runs over the whole table and relies on this being
  // the only fine in it that fits.
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TMULTAS WHERE NCHVEICULO IS NULL AND NCHENTIDADE IS NULL "
                    "AND LLANCADA_FINANCEIRO = 1"),
            1);
}

TEST_F(TabelasFrotaTest, TheLastClosedCashIsTheCompanysLatestSheetBeforeThisOne) {
  // Adds a sheet with its box closed at the given amount and returns its key. Closing takes a
  // second step, because the flag cannot go in with the insert.
  const auto planilha = [this](const char* data, int periodo, int empresa, double caixaFinal) {
    const int chave = Inserir("TBD_PlanilhasViagens", {{"TDESCRICAO", "P"},
                                                       {"DDATA_PLANILHA", data},
                                                       {"NTIPO_PERIODO_VIAGEM", periodo},
                                                       {"NCHEMPRESA", empresa},
                                                       {"NVALOR_CAIXA_FINAL", caixaFinal}});
    // Closed as closing the box leaves it (the generic writes may not).
    Executar("UPDATE TPLANILHAS_VIAGENS SET LCAIXA_FECHADO = 1 WHERE CHAVE = " + std::to_string(chave));
    return chave;
  };
  // A second company, whose sheet must not be taken for one of the company asked about.
  Executar("INSERT INTO TEMPRESAS (TDESCRICAO) VALUES ('Outra')");
  const int outra = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TEMPRESAS"));
  // Each sheet has its own amount, so a wrong choice shows which sheet was picked: 111 means the
  // period was ignored within the day before, 999 that the company was, and 333 that a later sheet
  // was taken.
  planilha("09/03/2025", 1, empresa_, 111);
  planilha("09/03/2025", 2, empresa_, 222);
  planilha("10/03/2025", 0, outra, 999);
  planilha("10/03/2025", 2, empresa_, 333);  // same day, later period: after this one
  // Gives -1 when no row comes back, an amount none of the sheets has, so an empty result can't
  // pass for a balance.
  const auto saldo = [this](int chave) {
    const auto linhas = Linhas("TBD_MovimentacoesCaixaPlanilhaViagem.SQLGetSaldoUltimoCaixa", {{"PLANILHA", chave}});
    return linhas.empty() ? -1.0 : linhas[0]["NVALOR_CAIXA_FINAL"].get<double>();
  };
  // This sheet is 10/03, morning.
  EXPECT_DOUBLE_EQ(saldo(planilha_), 222);
}

// The three flags choose sets of a vehicle's expenses and the sets are
// united: settled, open, overdue (open past due, or settled late).
TEST_F(TabelasFrotaTest, ExpenseStatusFlagsUniteTheirSets) {
  // The helper only provides the key of a person to owe the accounts to.
  const int fornecedor = NovoMotorista("Oficina");
  // Inserts one payable of 10 whose name doubles as its label in the expected sets. A null
  // quitacao becomes an unquoted NULL, meaning not settled. The origin key is fixed at 7, which is
  // the DOC the query below asks for.
  const auto conta = [&](const char* nome, int status, const char* vencimento, const char* quitacao) {
    Executar(
        std::string("INSERT INTO TCONTASPAGAR (NCHENTIDADE, TDESCRICAO, NSTATUS, NVALOR, DTVENCIMENTO, DTQUITACAO, "
                    "NTIPODOCORIGEM, NDOCORIGEM) VALUES (") +
        std::to_string(fornecedor) + ", '" + nome + "', " + std::to_string(status) + ", 10, '" + vencimento + "', " +
        (quitacao ? std::string("'") + quitacao + "'" : std::string("NULL")) + ", 2, 7)");
  };
  // One account for each situation: settled on its due day, due on the 1st and settled on the 5th,
  // open until 2099, and open since 2020. The far dates keep "not yet due" and "overdue" true
  // whatever day the test runs.
  conta("em dia", 2, "10.03.2025", "10.03.2025");
  conta("paga com atraso", 2, "01.03.2025", "05.03.2025");
  conta("a vencer", 1, "01.01.2099", nullptr);
  conta("vencida", 1, "01.01.2020", nullptr);
  // The three flags as sent to the query, and the names of the accounts expected back.
  struct Caso {
    bool quitadas, abertas, vencidas;
    std::set<std::string> contas;
  };
  // The sets overlap, as "vencida" is both open and overdue. Open and overdue together give {a
  // vencer, vencida} plus {paga com atraso, vencida}, which is three accounts and not four. With
  // no flag set nothing is filtered, so all four return rather than none.
  const Caso casos[] = {
      {true, false, false, {"em dia", "paga com atraso"}},
      {false, true, false, {"a vencer", "vencida"}},
      {false, false, true, {"paga com atraso", "vencida"}},
      {false, true, true, {"paga com atraso", "a vencer", "vencida"}},
      {true, true, false, {"em dia", "paga com atraso", "a vencer", "vencida"}},
      {false, false, false, {"em dia", "paga com atraso", "a vencer", "vencida"}},
  };
  for (const Caso& c : casos) {
    // A set, because the order of the rows isn't part of this test. It also means that an account
    // returned twice would go unnoticed here.
    std::set<std::string> contas;
    for (const auto& linha :
         Linhas("TBD_Frota.SQLDespesasFrota",
                {{"DOC", 7}, {"QUITADAS", c.quitadas}, {"ABERTAS", c.abertas}, {"VENCIDAS", c.vencidas}})) {
      contas.insert(linha["TDESCRICAO"].get<std::string>());
    }
    // On a failure the flags are printed as digits, so 011 is the case of open and overdue.
    EXPECT_EQ(contas, c.contas) << c.quitadas << c.abertas << c.vencidas;
  }
}

TEST_F(TabelasFrotaTest, APostingSearchListsTheNewestFirstWithWhatTellsPostingsApart) {
  const int veiculo = NovoVeiculo("Van");
  // The older of the two postings, and the one flagged as posted below. The other is five days
  // into March and stays unposted, so each row can be told by its date, its destination and its
  // flag.
  const int lancado = Inserir("TBD_LancamentosFrota", {{"NCHVEICULO", veiculo},
                                                       {"TDESCRICAO", "Ana"},
                                                       {"TDESTINO", "Centro"},
                                                       {"DDATA_INICIAL", "01/03/2025"},
                                                       {"NVALOR", 10.0}});
  // Posted, as only the posting flags it.
  Executar("UPDATE TLANCAMENTO_FROTA SET LLANCADO_FINANCEIRO = 'T' WHERE CHAVE = " + std::to_string(lancado));
  Inserir("TBD_LancamentosFrota", {{"NCHVEICULO", veiculo},
                                   {"TDESCRICAO", "Bia"},
                                   {"TDESTINO", "Aeroporto"},
                                   {"DDATA_INICIAL", "05/03/2025"},
                                   {"NVALOR", 20.0}});
  const auto linhas = Linhas("TBD_LancamentosFrota.SQLPesquisa", nlohmann::json::object());
  // Has to stop the test on failure, because the rows are then accessed by index.
  ASSERT_EQ(linhas.size(), 2u);
  std::vector<std::string> colunas;
  // Collects the column names in the order the row gives them. The expected list is not
  // alphabetical, so this relies on the row keeping the query's order. Adding, renaming or moving
  // a column in the search makes the comparison fail.
  for (const auto& [nome, _] : linhas[0].items()) colunas.push_back(nome);
  EXPECT_EQ(colunas, (std::vector<std::string>{"CHAVE", "DDATA_INICIAL", "VEICULO", "MOTORISTA", "TDESTINO", "NVALOR",
                                               "LANCADO_FINANCEIRO"}));
  // The posting of 05/03 comes before that of 01/03. It was also inserted last, so this doesn't
  // tell ordering by date from ordering by key.
  EXPECT_EQ(linhas[0]["TDESTINO"], "Aeroporto");
  // The flag comes back as a word to show: an unposted row reads "Não", and the one stored as 'T'
  // reads "Sim".
  EXPECT_EQ(linhas[0]["LANCADO_FINANCEIRO"], "Não");
  EXPECT_EQ(linhas[1]["LANCADO_FINANCEIRO"], "Sim");
  // The test gives just the name "Van", so the "ABC1D23" joined to it has to come from what
  // NovoVeiculo stores.
  EXPECT_EQ(linhas[1]["VEICULO"], "Van - ABC1D23");
}

TEST_F(TabelasFrotaTest, TheSheetsOfTheDayAreThoseOfTheCompanyAsked) {
  Executar("INSERT INTO TEMPRESAS (TDESCRICAO) VALUES ('Filial')");
  const int filial = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TEMPRESAS"));
  // Dated the same day as the fixture's own sheet, so that the company is what sets the two apart.
  const int daFilial = Inserir("TBD_PlanilhasViagens", {{"TDESCRICAO", "Filial"},
                                                        {"DDATA_PLANILHA", "10/03/2025"},
                                                        {"NTIPO_PERIODO_VIAGEM", 1},
                                                        {"NCHEMPRESA", filial}});
  // Returns the keys as a set, so the checks depend on which sheets are found and not on their
  // order.
  const auto chaves = [this](const nlohmann::json& p) {
    std::set<int> c;
    for (const auto& linha : Linhas("TBD_PlanilhasViagens.SQLGetPlanilhasDia", p)) c.insert(linha["CHAVE"].get<int>());
    return c;
  };
  // Leaving EMPRESA out lifts the company filter and returns the sheets of both. Asking for each
  // company in turn then shows that the filter works both ways and doesn't simply favour one of
  // them.
  EXPECT_EQ(chaves({{"DATA", "10/03/2025"}}), (std::set<int>{planilha_, daFilial}));
  EXPECT_EQ(chaves({{"DATA", "10/03/2025"}, {"EMPRESA", filial}}), (std::set<int>{daFilial}));
  EXPECT_EQ(chaves({{"DATA", "10/03/2025"}, {"EMPRESA", empresa_}}), (std::set<int>{planilha_}));
}

}  // namespace
}  // namespace kvt::fleet::testes

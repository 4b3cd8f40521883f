// The cash boxes of a trip sheet over HTTP: withdrawals and supplies in the
// user's own open box, closing the sheet's box (its checks, the trip cash
// stored once per trip), reopening and closing again, and whether an
// auxiliary box may be reopened.

#include <gtest/gtest.h>

#include "fleet/tests/lancamentos_frota_teste.h"
#include "testing/hoje_negocio.h"

namespace kvt::fleet::testes {
namespace {

// Drives a sheet's cash box through its whole life and checks the answers against the stored rows.
// SetUp ties the calling user to an employee and opens an auxiliary box for that employee, which
// is what lets the withdrawals and supplies through. The long test depends on its order: each
// refused closing is followed by the write that removes its cause, so the next call meets the next
// check. The other two tests start from the same open box and vary its owner, its state or its
// sheet.
class FechamentoCaixaTest : public LancamentosFrotaTeste {
 protected:
  void SetUp() override {
    LancamentosFrotaTeste::SetUp();
    caixa_ = NovoMotorista("Caixa");
    motorista_ = NovoMotorista("Motorista");
    veiculo_ = NovoVeiculo("Carro");
    // The caller (the master user) is the cashier.
    Executar("UPDATE TUSUARIOS SET NCHFUNCIONARIO = " + N(caixa_) + " WHERE TDESCRICAO = '" + kUsuario + "'");
    // Belongs to the employee just linked to the calling user, so movements in it pass the
    // ownership check.
    auxiliar_ = Auxiliar(planilha_, caixa_);
    sangria_ = Inserir("TBD_JustificativasCaixa", {{"TDESCRICAO", "Vale"}, {"LSANGRIA", 1}});
    suprimento_ = Inserir("TBD_JustificativasCaixa", {{"TDESCRICAO", "Reforço"}, {"LSUPRIMENTO", 1}});
  }

  // Sets no closed flag, so the box starts open. Its initial 10.00 does not enter the sheet
  // balance checked further down.
  int Auxiliar(int planilha, int funcionario) {
    return Inserir("TBD_AuxiliaresPlanilhaViagem", {{"NCHPLANILHA_VIAGEM", planilha},
                                                    {"NCHFUNCIONARIO", funcionario},
                                                    {"TDESCRICAO", "Caixa"},
                                                    {"NHORA_ENTRADA", 0.25},
                                                    {"NVALOR_CAIXA_INICIAL", 10.0}});
  }

  // The value goes as text with a decimal comma, as in "20,5". The driver is always the person of
  // the movement, which is why his key turns up as NCHENTIDADE in the stored rows.
  kvt::teste::RespostaRest Movimento(const char* metodo, int auxiliar, const std::string& valor, int justificativa,
                                     const std::string& data = "05/03/2025") {
    return Frota(metodo, {N(auxiliar), valor, N(justificativa), N(motorista_), data});
  }

  // The trip cash stored for the sheet, as "trip:value" by trip.
  std::string DinheiroViagensGuardado() {
    // The inner query sorts by trip so that the list has a fixed order to compare, for instance
    // "7:30 8:40". With no stored trip cash the result is expected to be empty text.
    return Texto(
        "SELECT LIST(NDOCORIGEM || ':' || CAST(NVALOR AS INTEGER), ' ') FROM (SELECT NDOCORIGEM, NVALOR"
        " FROM TMOV_CAIXA_PLANILHA_VIAGEM WHERE NTIPODOCORIGEM = 16 AND NCHPLANILHA_VIAGEM = " +
        N(planilha_) + " ORDER BY NDOCORIGEM)");
  }

  int caixa_ = 0;
  int motorista_ = 0;
  int veiculo_ = 0;
  int auxiliar_ = 0;
  int sangria_ = 0;
  int suprimento_ = 0;
};

TEST_F(FechamentoCaixaTest, WithdrawalSupplyCloseReopenCloseStoresTheTripCashOncePerTrip) {
  ASSERT_EQ(Movimento("UpdateLancarSangriaCaixaPlanilhaViagem", auxiliar_, "15", sangria_).corpo, "[true]");
  // A supply whose justification asks no reference date takes today's.
  ASSERT_EQ(Movimento("UpdateLancarSuprimentoCaixaPlanilhaViagem", auxiliar_, "20,5", suprimento_).corpo, "[true]");
  // Values are multiplied by ten so the half survives the integer cast: the withdrawal of 15 reads
  // 150 and the supply of 20.5 reads 205. The second number tells the direction, 2 for the
  // withdrawal and 1 for the supply.
  EXPECT_EQ(Texto("SELECT LIST(NTIPODOCORIGEM || ':' || NTIPO || ':' || CAST(NVALOR * 10 AS INTEGER) || ':' ||"
                  " NCHENTIDADE, ' ') FROM (SELECT * FROM TMOV_CAIXA_PLANILHA_VIAGEM ORDER BY CHAVE)"),
            "28:2:150:" + N(motorista_) + " 29:1:205:" + N(motorista_));
  // The withdrawal keeps the date sent with it, unlike the supply, although both calls send the
  // same one.
  EXPECT_EQ(Texto("SELECT CAST(DDATA_REFERENCIA AS DATE) FROM TMOV_CAIXA_PLANILHA_VIAGEM WHERE NTIPODOCORIGEM = 28"),
            "05/03/2025");
  EXPECT_EQ(Texto("SELECT CAST(DDATA_REFERENCIA AS DATE) FROM TMOV_CAIXA_PLANILHA_VIAGEM WHERE NTIPODOCORIGEM = 29"),
            Texto("SELECT " + teste::HojeSql() + " FROM RDB$DATABASE"));

  const int viagem1 = NovaViagem(veiculo_, motorista_, 80, 0.4);
  // The first trip still holds its vehicle: the driver takes another.
  const int viagem2 = NovaViagem(NovoVeiculo("Carro 2"), motorista_, 90, 0.5);
  // Both trips hand their cash to the same auxiliary box, 30 and 40, which are the amounts the
  // closing must store one by one.
  for (const auto& [viagem, valor] : {std::pair{viagem1, 30.0}, std::pair{viagem2, 40.0}}) {
    ASSERT_EQ(Atualizar("TBD_ViagensPlanilhaViagem", viagem,
                        {{"NVALOR_RECEBIDO_CAIXA", valor}, {"NCHAUXILIAR_PLANILHA_VIAGEM", auxiliar_}})
                  .status,
              200);
  }
  const std::string sheet = N(planilha_);
  // An open auxiliary box is reported before anything else, even though the checker and both
  // justifications are missing too.
  EXPECT_EQ(Resultado("FecharCaixaPlanilha", {sheet, ""}),
            "Favor fechar o caixa auxiliar (" + N(auxiliar_) + ") antes de fechar o caixa principal.");
  // The 185.00 typed here is the figure the closing later quotes as the system's current value.
  // The movements themselves add up to something else: 100 - 15 + 20.5 + 30 + 40 = 175.5.
  ASSERT_EQ(Atualizar("TBD_AuxiliaresPlanilhaViagem", auxiliar_,
                      {{"LCAIXA_FECHADO", 1}, {"NVALOR_CAIXA_FINAL", 185.0}, {"NHORA_SAIDA", 0.7}})
                .status,
            200);
  EXPECT_EQ(Resultado("FecharCaixaPlanilha", {sheet, ""}), "Favor informar quem conferiu o fechamento do caixa.");
  // Names the checker and declares 180.00, five below the auxiliary box's 185.00, which sets up
  // the closing divergence.
  ASSERT_EQ(Atualizar("TBD_PlanilhasViagens", planilha_,
                      {{"NCHFUNCIONARIO_CONF_FINAL", caixa_}, {"NVALOR_CAIXA_FINAL", 180.0}})
                .status,
            200);
  // No earlier sheet closed with 100: the opening needs its justification.
  EXPECT_EQ(Resultado("FecharCaixaPlanilha", {sheet, ""}),
            "Não é possível fechar o caixa porque há divergência entre o valor inicial (R$ 100,00) informado e o "
            "valor final do caixa anterior (R$ 0,00) e nenhuma justificativa foi apresentada.");
  ASSERT_EQ(Atualizar("TBD_PlanilhasViagens", planilha_, {{"TJUST_DIVERGENCIA_ABERTURA", "Primeira planilha"}}).status,
            200);
  // Three spaces count as no justification. The opening divergence is no longer reported, since
  // its reason is now on the sheet.
  EXPECT_EQ(Resultado("FecharCaixaPlanilha", {sheet, "   "}),
            "Não é possível fechar o caixa porque há divergência entre o valor final (R$ 180,00) informado e o valor "
            "atual (R$ 185,00) contido no caixa do sistema e nenhuma justificativa foi apresentada.");
  // None of the refused closings may leave trip cash behind.
  EXPECT_EQ(DinheiroViagensGuardado(), "");

  ASSERT_EQ(Resultado("FecharCaixaPlanilha", {sheet, "Faltou troco"}), "[true]");
  const std::string guardado = N(viagem1) + ":30 " + N(viagem2) + ":40";
  EXPECT_EQ(DinheiroViagensGuardado(), guardado);
  // Reads as closed, opening divergence 100 - 0 = 100, closing divergence 180 - 185 = -5, then the
  // reason given.
  EXPECT_EQ(Texto("SELECT LCAIXA_FECHADO || ':' || CAST(NVALOR_DIVERGENCIA_ABERTURA AS INTEGER) || ':' ||"
                  " CAST(NVALOR_DIVERGENCIA_FECHAMENTO AS INTEGER) || ':' || TJUST_DIVERGENCIA_FECHAMENTO"
                  " FROM TPLANILHAS_VIAGENS WHERE CHAVE = " +
                  sheet),
            "1:100:-5:Faltou troco");
  // The statement shows the stored trip cash, not the trips' too.
  double saldo = 0;
  // Each row overwrites the last, so what remains is the balance of the final row.
  for (const auto& linha : Linhas("TBD_MovimentacoesCaixaPlanilhaViagem.SQLGetSaldoCaixaAtual",
                                  {{"PLANILHA", planilha_}, {"AUXILIAR_PLANILHA", -1}})) {
    saldo = linha["NVALOR"].get<double>();
  }
  // Comes to 170.5, with the closing divergence of -5 as a movement of its own. Counting the
  // trips' cash a second time would give 240.5.
  EXPECT_DOUBLE_EQ(saldo, 100 - 15 + 20.5 + 30 + 40 - 5);

  // A box opened on a closed sheet takes no movement.
  const int tardio = Auxiliar(planilha_, caixa_);
  // The box is open and belongs to the caller, so the closed sheet is the only ground left for
  // refusing.
  EXPECT_EQ(Movimento("UpdateLancarSangriaCaixaPlanilhaViagem", tardio, "5", sangria_).Erro(),
            "O caixa da planilha (" + sheet + ") já está fechado.");
  // Must be closed before the sheet is closed again below, or that closing would stop at an open
  // auxiliary box.
  ASSERT_EQ(
      Atualizar("TBD_AuxiliaresPlanilhaViagem", tardio, {{"LCAIXA_FECHADO", 1}, {"NVALOR_CAIXA_FINAL", 185.0}}).status,
      200);

  // Reopening takes the stored trip cash away along with the flag; otherwise the next closing
  // would store it twice.
  ASSERT_EQ(Resultado("DesfazerFechamentoCaixaPlanilha", {sheet}), "[true]");
  EXPECT_EQ(DinheiroViagensGuardado(), "");
  EXPECT_EQ(Inteiro("SELECT COALESCE(LCAIXA_FECHADO, 0) FROM TPLANILHAS_VIAGENS WHERE CHAVE = " + sheet), 0);

  // The checker and the opening justification are still on the sheet, so only the closing reason
  // is sent again. The list must equal the first one, with one entry per trip.
  ASSERT_EQ(Resultado("FecharCaixaPlanilha", {sheet, "Faltou troco"}), "[true]");
  EXPECT_EQ(DinheiroViagensGuardado(), guardado);

  EXPECT_EQ(Resultado("FecharCaixaPlanilha", {"987654", ""}), "Caixa número 987654 não encontrado.");
  EXPECT_EQ(Resultado("DesfazerFechamentoCaixaPlanilha", {"987654"}), "Caixa número 987654 não encontrado.");
}

TEST_F(FechamentoCaixaTest, AWithdrawalNeedsAPositiveValueAndTheCallersOwnOpenBox) {
  // Open, but owned by the driver, whereas `fechado` below is the caller's own and closed: each
  // box breaks a single rule.
  const int alheio = Auxiliar(planilha_, motorista_);
  const int fechado = Auxiliar(planilha_, caixa_);
  ASSERT_EQ(Atualizar("TBD_AuxiliaresPlanilhaViagem", fechado, {{"LCAIXA_FECHADO", 1}}).status, 200);
  struct Caso {
    int auxiliar;
    const char* valor;
    std::string mensagem;
  } casos[] = {
      {auxiliar_, "0", "O valor deve ser maior que zero."},
      {auxiliar_, "-5", "O valor deve ser maior que zero."},
      {987654, "5", "Caixa auxiliar (987654) não encontrado."},
      {fechado, "5", "Caixa auxiliar (" + N(fechado) + ") já está fechado."},
      {alheio, "5", "O caixa auxiliar aberto (" + N(alheio) + ") não pertence ao usuário autenticado."},
  };
  // Both methods must give the same sentence for each case, even though the supply is sent a
  // withdrawal justification. The ten refused calls together may store no movement.
  for (const Caso& c : casos) {
    for (const char* metodo : {"UpdateLancarSangriaCaixaPlanilhaViagem", "UpdateLancarSuprimentoCaixaPlanilhaViagem"}) {
      EXPECT_EQ(Movimento(metodo, c.auxiliar, c.valor, sangria_).Erro(), c.mensagem) << metodo << " " << c.valor;
    }
  }
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TMOV_CAIXA_PLANILHA_VIAGEM"), 0);
}

TEST_F(FechamentoCaixaTest, ABoxMayBeReopenedWhileNoOtherBoxOfItsSheetIsOpen) {
  // A second sheet whose box stays open throughout, to show that the question is asked per sheet.
  const int outraPlanilha = Inserir("TBD_PlanilhasViagens", {{"TDESCRICAO", "Tarde"},
                                                             {"DDATA_PLANILHA", "10/03/2025"},
                                                             {"NTIPO_PERIODO_VIAGEM", 1},
                                                             {"NCHEMPRESA", empresa_}});
  const int deOutraPlanilha = Auxiliar(outraPlanilha, caixa_);
  const int fechado = Auxiliar(planilha_, caixa_);
  ASSERT_EQ(Atualizar("TBD_AuxiliaresPlanilhaViagem", fechado, {{"LCAIXA_FECHADO", 1}}).status, 200);
  // Returns the body, "[true]" or "[false]", or the error sentence when the call fails, so both
  // kinds of outcome compare as text.
  const auto pode = [this](int planilha, int auxiliar) {
    return Resultado("CaixaAuxiliarPodeSerReaberto", {N(planilha), N(auxiliar)});
  };
  // The open box of this sheet blocks the others; its own reopening and an
  // open box of another sheet do not.
  EXPECT_EQ(pode(planilha_, fechado), "[false]");
  EXPECT_EQ(pode(planilha_, auxiliar_), "[true]");
  // With this box closed no box of the sheet is open, and `fechado` turns from false to true while
  // the other sheet's box is still open.
  ASSERT_EQ(Atualizar("TBD_AuxiliaresPlanilhaViagem", auxiliar_, {{"LCAIXA_FECHADO", 1}}).status, 200);
  EXPECT_EQ(pode(planilha_, fechado), "[true]");
  (void)deOutraPlanilha;
  // An unknown sheet answers false, but an unknown box is an error: callers have to handle the two
  // differently.
  EXPECT_EQ(pode(987654, fechado), "[false]");
  EXPECT_EQ(pode(planilha_, 987654), "Caixa auxiliar (987654) não encontrado.");
  // Sets the flag by SQL, without going through the closing's checks. The same box that could be
  // reopened a moment ago now may not be, because its sheet is closed.
  Executar("UPDATE TPLANILHAS_VIAGENS SET LCAIXA_FECHADO = 1 WHERE CHAVE = " + N(planilha_));
  EXPECT_EQ(pode(planilha_, fechado), "[false]");
}

}  // namespace
}  // namespace kvt::fleet::testes

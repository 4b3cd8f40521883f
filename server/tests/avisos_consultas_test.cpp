// What each notice query finds due on a given day (the parameter HOJE),
// asked over HTTP as a client asks for any named SQL.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "server/tests/avisos_teste.h"

namespace kvt::server::testes {
namespace {

using Chaves = std::vector<std::string>;

class AvisosConsultasTest : public AvisosTest {
 protected:
  void SetUp() override {
    AvisosTest::SetUp();
    Pessoa(900, "Oficina Serra", "oficina@kvt.test", 1);
  }
};

TEST_F(AvisosConsultasTest, VehicleDocumentsAreDueFromSevenDaysBeforeTheirExpiryOncePerDay) {
  Veiculo(1, 1, 1000);
  Veiculo(2, 1, 1000);
  Veiculo(3, 1, 1000, 0, 1);                               // sold: never notified
  DocumentoVeiculo(11, 1, "Licenciamento", "2026-12-21");  // in exactly seven days
  DocumentoVeiculo(12, 1, "Seguro", "2026-12-22");         // in eight
  DocumentoVeiculo(13, 2, "Tacógrafo", "2026-12-01");      // expired, but renewed below
  DocumentoVeiculo(14, 2, "TACÓGRAFO", "2027-12-01");
  DocumentoVeiculo(15, 3, "Licenciamento", "2026-12-01");
  EXPECT_EQ(Coluna("SQLDocumentosFrota", "14/12/2026", "CHAVE"), Chaves({"11"}));
  EXPECT_EQ(Coluna("SQLDocumentosFrota", "15/12/2026", "CHAVE"), Chaves({"11", "12"}));

  // Sent this morning: hidden until midnight, due again tomorrow.
  AvisoEnviado(10, 11, 1, "2026-12-14 08:00");
  EXPECT_EQ(Coluna("SQLDocumentosFrota", "14/12/2026", "CHAVE"), Chaves{});
  EXPECT_EQ(Coluna("SQLDocumentosFrota", "15/12/2026", "CHAVE"), Chaves({"11", "12"}));
}

// A document is due only while no later one of the same name (any case)
// renews it on the same vehicle and under watch.
TEST_F(AvisosConsultasTest, OnlyTheLatestVehicleDocumentOfEachNameIsDue) {
  Veiculo(1, 1, 1000);
  Veiculo(2, 1, 1000);
  DocumentoVeiculo(21, 1, "Seguro", "2026-12-15");  // two of one date: both due
  DocumentoVeiculo(22, 1, "seguro", "2026-12-15");
  DocumentoVeiculo(23, 1, "Vistoria", "2026-12-16");  // renewed on another vehicle only
  DocumentoVeiculo(24, 2, "Vistoria", "2027-12-16");
  DocumentoVeiculo(25, 1, "Alvará", "2026-12-17");  // a later one not under watch
  DocumentoVeiculo(26, 1, "Alvará", "2027-12-17");
  Sql("UPDATE TDOCS_VEICULO SET LCONTROLAR_VENCIMENTO = 0 WHERE CHAVE = 26");
  DocumentoVeiculo(27, 1, "Extintor", "2026-12-18");  // a later one without a date
  DocumentoVeiculo(28, 1, "Extintor", "2026-12-18");
  Sql("UPDATE TDOCS_VEICULO SET DDATA_VENCIMENTO = NULL WHERE CHAVE = 28");
  DocumentoVeiculo(29, 1, "x", "2026-12-19");  // without a description, each stands alone
  DocumentoVeiculo(30, 1, "x", "2026-12-20");
  Sql("UPDATE TDOCS_VEICULO SET TDESCRICAO = NULL WHERE CHAVE IN (29, 30)");
  DocumentoVeiculo(31, 1, "Tacógrafo", "2026-12-01");  // renewed
  DocumentoVeiculo(32, 1, "TACÓGRAFO", "2026-12-02");
  DocumentoVeiculo(33, 1, "Tacógrafo", "2027-12-01");
  EXPECT_EQ(Coluna("SQLDocumentosFrota", "14/12/2026", "CHAVE"), Chaves({"21", "22", "23", "25", "27", "29", "30"}));
}

TEST_F(AvisosConsultasTest, AMaintenanceItemIsDueAtItsDistanceOrItsDateWhicheverComesFirst) {
  const struct Caso {
    const char* nome;
    int km;       // the vehicle's odometer now
    int kmAntes;  // the part's warn-before values
    int diasAntes;
    bool devido;
  } casos[] = {
      {"neither limit", 14000, 0, 0, false},
      {"past the distance", 15001, 0, 0, true},
      {"warned 1000 km before", 14001, 1000, 0, true},
      {"warned 20 days before the date", 14000, 0, 20, true},
  };
  int n = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    ++n;
    const int veiculo = 10 + n, manutencao = 100 + n, item = 200 + n, peca = 300 + n;
    Veiculo(veiculo, 1, c.km);
    Peca(peca, c.kmAntes, c.diasAntes);
    // At 10000 km on 1 December 2026: next at 15000 km or one month later (1 x 30 days).
    Manutencao(manutencao, veiculo, 0, "2026-12-01", 10000);
    ItemManutencao(item, manutencao, peca, 5000, 1, 3);
    const Chaves devidos = Coluna("SQLManutencoesFrota", "14/12/2026", "CHAVE_ITEM");
    EXPECT_EQ(std::find(devidos.begin(), devidos.end(), std::to_string(item)) != devidos.end(), c.devido);
  }
  // The period alone: 31 days after the maintenance every item is due.
  EXPECT_EQ(Coluna("SQLManutencoesFrota", "01/01/2027", "CHAVE_ITEM").size(), 4u);
}

TEST_F(AvisosConsultasTest, OnlyTheLatestMaintenanceOfAVehicleAndPartCounts) {
  Veiculo(1, 1, 16000);
  Peca(300);
  // An older maintenance with the higher distance (typed wrongly) does not
  // hide the latest one, and a notice of the latest does not bring the older back.
  Manutencao(101, 1, 0, "2026-06-01", 12000);
  ItemManutencao(201, 101, 300, 5000, 0, 0);
  Manutencao(102, 1, 0, "2026-11-01", 10000);
  ItemManutencao(202, 102, 300, 5000, 0, 0);
  EXPECT_EQ(Coluna("SQLManutencoesFrota", "14/12/2026", "CHAVE_ITEM"), Chaves({"202"}));
  EXPECT_EQ(Coluna("SQLManutencoesFrota", "14/12/2026", "KM_PROXIMA_MANUTENCAO"), Chaves({"15000"}));
  AvisoEnviado(8, 102, 202, "2026-12-14 08:00");
  EXPECT_EQ(Coluna("SQLManutencoesFrota", "14/12/2026", "CHAVE_ITEM"), Chaves{});
}

TEST_F(AvisosConsultasTest, ARevisionIsDueWithinATenthOfItsIntervalBeforeTheNextOne) {
  Veiculo(1, 1, 59000, 10000);  // revised at 50000: due above 59000
  Veiculo(2, 1, 59001, 10000);
  Veiculo(3, 1, 9000, 10000);  // never revised: due above 9000
  Veiculo(4, 1, 9001, 10000);
  Veiculo(5, 1, 99999, 0);  // no revisions
  Manutencao(101, 1, 1, "2026-01-10", 50000);
  Manutencao(102, 2, 1, "2026-01-10", 50000);
  Manutencao(103, 2, 0, "2026-02-10", 58000);  // a maintenance, not a revision
  EXPECT_EQ(Coluna("SQLRevisoesFrota", "14/12/2026", "NCHVEICULO"), Chaves({"2", "4"}));
  EXPECT_EQ(Coluna("SQLRevisoesFrota", "14/12/2026", "KM_PROXIMA_MANUTENCAO"), Chaves({"60000", "10000"}));
  AvisoEnviado(8, 0, 2, "2026-12-14 00:00");
  EXPECT_EQ(Coluna("SQLRevisoesFrota", "14/12/2026", "NCHVEICULO"), Chaves({"4"}));
}

TEST_F(AvisosConsultasTest, EmployeeDocumentsFollowTheSameRulesForTheEmployeesStillEmployed) {
  Pessoa(1, "Ana", "ana@kvt.test");
  Pessoa(2, "Bruno", "bruno@kvt.test");
  Sql("UPDATE TENTIDADES SET LFUNCIONARIO_DEMITIDO = 1 WHERE CHAVE = 2");
  DocumentoFuncionario(11, 1, 1, "ASO", "2026-12-21");
  DocumentoFuncionario(12, 1, 0, "CNH", "2026-12-22");
  DocumentoFuncionario(13, 1, 2, "Tétano", "2026-01-01");  // renewed below
  DocumentoFuncionario(14, 1, 2, "TÉTANO", "2036-01-01");
  DocumentoFuncionario(15, 1, 0, "Tétano", "2026-01-01");  // a document of the same name is another thing
  DocumentoFuncionario(16, 2, 1, "ASO", "2026-12-01");
  EXPECT_EQ(Coluna("SQLDocsExamesVacinasFuncionarios", "14/12/2026", "CHAVE"), Chaves({"11", "15"}));
}

TEST_F(AvisosConsultasTest, ClientsAreGreetedOnTheirBirthdayAndThoseOfTheTwentyNinthOnTheTwentyEighth) {
  Pessoa(1, "Ana", "ana@kvt.test", 0, "1980-12-14");
  Pessoa(2, "Firma", "firma@kvt.test", 1, "1980-12-14");  // a legal person
  Pessoa(3, "Caio", "caio@kvt.test", 0, "1990-12-14");    // not a client
  Pessoa(4, "Bia", "bia@kvt.test", 0, "2004-02-29");
  for (const int p : {1, 2, 4}) Cliente(p);
  EXPECT_EQ(Coluna("SQLAniversariantes", "14/12/2026", "CHAVE"), Chaves({"1"}));
  EXPECT_EQ(Coluna("SQLAniversariantes", "28/02/2027", "CHAVE"), Chaves({"4"}));
  EXPECT_EQ(Coluna("SQLAniversariantes", "28/02/2028", "CHAVE"), Chaves{});
  EXPECT_EQ(Coluna("SQLAniversariantes", "29/02/2028", "CHAVE"), Chaves({"4"}));
  AvisoEnviado(13, 1, 0, "2026-12-14 09:00");
  EXPECT_EQ(Coluna("SQLAniversariantes", "14/12/2026", "CHAVE"), Chaves{});
}

TEST_F(AvisosConsultasTest, AVoucherIsDueWhenItsPaymentIsExpectedByTomorrow) {
  Pessoa(1, "Motorista", "m@kvt.test");
  Voucher(1, 1, 1, "2026-12-14", 1);
  Voucher(2, 1, 1, "2026-12-14", 2);
  Voucher(3, 1, 1, "2026-12-01", 5, "2026-12-05");
  EXPECT_EQ(Coluna("SQLRecebimentoVouchersViagensFrota", "14/12/2026", "CHAVE"), Chaves({"3", "1"}));
  EXPECT_EQ(Coluna("SQLRecebimentoVouchersViagensFrota", "14/12/2026", "VALOR_TOTAL"), Chaves({"1238", "1238"}));
  AvisoEnviado(21, 1, 1, "2026-12-14 07:00");
  EXPECT_EQ(Coluna("SQLRecebimentoVouchersViagensFrota", "14/12/2026", "CHAVE"), Chaves({"3"}));
}

// Without the day, a query takes the request's own (the server's date).
TEST_F(AvisosConsultasTest, TodayIsTheRequestsDateWhenNotGiven) {
  Veiculo(1, 1, 1000);
  DocumentoVeiculo(11, 1, "Licenciamento", "2026-12-21");
  const nlohmann::ordered_json sem =
      nlohmann::ordered_json::parse(GetDados("TBD_ControleAvisos.SQLDocumentosFrota", "[{}]"));
  EXPECT_EQ(sem[1].size(), 1u);
  Hoje(2026, 12, 13);
  const nlohmann::ordered_json antes =
      nlohmann::ordered_json::parse(GetDados("TBD_ControleAvisos.SQLDocumentosFrota", "[{}]"));
  EXPECT_EQ(antes[1].size(), 0u);
}

}  // namespace
}  // namespace kvt::server::testes

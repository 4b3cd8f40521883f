/*
 * Pins the exact text that goes into an NFC-e's QR code, the consultation address beside it, the
 * 36-digit contingency key of the paper form, and the small rules on status, layout and schema.
 * The QR code tests share a fixture that gives the component a model, a CSC and its id; each test
 * then sets the QR code version, and sometimes a replacement service table, before it calls the
 * free functions, which read those settings from the component. The contingency tests start from
 * one base note and change a few fields per case. Refusals are checked by the exception's type and
 * text.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/types/date_time.h"
#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/services/component/kvt_dfe.h"
#include "nfe/services/component/qrcode_nfce.h"
#include "nfe/services/component/regras_nfe.h"

namespace kvt::nfe {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The golden texts below were computed once, apart from this code, with
// python3's hashlib: the parameters written out by hand, their bytes' hex
// by str.encode().hex(), and hashlib.sha1(parameters + CSC).hexdigest()
// upper-cased. The keys' check digits were computed there too (modulus 11,
// weights 2 to 9 from the right).
constexpr const char* kCSC = "A1B2C3D4-E5F6-4789-9ABC-DEF012345678";
// Each key has 44 digits: state 2, year and month 4, CNPJ 14, model 2, series 3, number 9,
// emission type 1, code 8, check digit 1. The emission type is therefore the 35th digit, and in
// version 2 it decides the form: 1 gives the short online text, 9 the longer offline one.
constexpr const char* kChaveRS = "43240111222333000181650010000001231123456785";         // tpEmis 1
constexpr const char* kChaveSP = "35180111222333000181650010000004561234567890";         // tpEmis 1
constexpr const char* kChaveSPOffline = "35240611222333000181650020000007899345678906";  // tpEmis 9
// The digest travels as the hex of these base64 characters, not of the bytes they encode: the
// leading "6b3D" becomes 36623344, and 28 characters become 56 hex digits.
constexpr const char* kDigest1 = "6b3DhfITiR1h3kN4Yqc7oGEcZhs=";
constexpr const char* kDigest2 = "Zm9vYmFyYmF6cXV4MTIzNDU2Nzg=";

// The parts are a wall-clock time with no offset. The -03:00 and -02:00 hidden in the expected
// dhEmi hex are added by the code under test, so a wrong offset shows up as a mismatch there and
// in the hash.
core::DateTime Momento(int ano, int mes, int dia, int hora, int minuto, int segundo) {
  return core::DateTime::FromParts({ano, mes, dia}, {hora, minuto, segundo});
}

// GoogleTest builds a new fixture for each test, so a version or service table set in one test
// does not reach the next. Inside one test the component is shared, which is why the loops set the
// version again for every case.
class QRCodeNFCe : public ::testing::Test {
 protected:
  QRCodeNFCe() {
    componente_.Configuracoes().Geral().SetModeloDF(moNFCe);
    componente_.Configuracoes().Geral().SetCSC(kCSC);
    // The id is given unpadded: version 1 texts carry it as cIdToken=000001, version 2 texts as
    // plain 1.
    componente_.Configuracoes().Geral().SetIdCSC("1");
    // Collects what the component logs, so that a test can search the lines for the CSC.
    componente_.OnGerarLog = [this](const std::string& linha, bool&) { log_.push_back(linha); };
  }

  TKVTDFe componente_;
  std::vector<std::string> log_;
};

TEST_F(QRCodeNFCe, MatchesTheIndependentlyComputedTexts) {
  struct Caso {
    const char* nome;
    TnfeVersaoQrCode versao;
    int cUF;
    TnfeTipoAmbiente ambiente;
    const char* chave;
    const char* destinatario;
    core::DateTime emissao;
    // Held as plain doubles and turned into Currency at the call; the texts then show two
    // decimals, so 10.0 is expected as 10.00.
    double vNF, vICMS;
    const char* digest;
    const char* esperado;
  };
  // The first case's recipient has blanks around it and must come out trimmed, while an empty
  // recipient drops the cDest parameter altogether. The second case asks for veqr000 but expects
  // nVersao=100, because layout 4.00 raises version 0 to 1. In version 2 the fields after p= are
  // key, version, environment, then day, total and digest if offline, then the CSC id and the
  // hash; recipient, time of day and vICMS are left out.
  const Caso casos[] = {
      {"version 1 with a recipient, upper-case hex", veqr100, 43, taHomologacao, kChaveRS, " 12345678909 ",
       Momento(2024, 1, 15, 10, 30, 45), 123.45, 12.34, kDigest1,
       "https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx?chNFe=43240111222333000181650010000001231123456785"
       "&nVersao=100&tpAmb=2&cDest=12345678909&dhEmi=323032342D30312D31355431303A33303A34352D30333A3030"
       "&vNF=123.45&vICMS=12.34&digVal=366233446866495469523168336B4E34597163376F4745635A68733D"
       "&cIdToken=000001&cHashQRCode=E94D42BFED694CD4BBDDFB50DC27ADECE337F76B"},
      // São Paulo writes its hex in lower case; the offset is the one in
      // force on the day of issue (daylight-saving time then), not today's.
      {"version 1 in SP on a daylight-saving date, no recipient", veqr000, 35, taProducao, kChaveSP, "",
       Momento(2018, 1, 10, 8, 5, 9), 10.0, 0.0, kDigest2,
       "https://www.nfce.fazenda.sp.gov.br/NFCeConsultaPublica/Paginas/ConsultaQRCode.aspx?chNFe="
       "35180111222333000181650010000004561234567890&nVersao=100&tpAmb=1&dhEmi="
       "323031382d30312d31305430383a30353a30392d30323a3030&vNF=10.00&vICMS=0.00&digVal="
       "5a6d3976596d4679596d4636635856344d54497a4e4455324e7a673d&cIdToken=000001"
       "&cHashQRCode=92328042FA76CB25BD87251C9FC59B9D91568115"},
      {"version 2 online: key, version and environment only", veqr200, 43, taHomologacao, kChaveRS, "12345678909",
       Momento(2024, 1, 15, 10, 30, 45), 123.45, 12.34, kDigest1,
       "https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx?p=43240111222333000181650010000001231123456785|2|2|1|"
       "13048B3697436110578363B6810019AA096605CA"},
      {"version 2 offline: day, total and digest too", veqr200, 35, taProducao, kChaveSPOffline, "",
       Momento(2024, 6, 7, 23, 59, 59), 1234.56, 99.0, kDigest2,
       "https://www.nfce.fazenda.sp.gov.br/NFCeConsultaPublica/Paginas/ConsultaQRCode.aspx?p="
       "35240611222333000181650020000007899345678906|2|1|07|1234.56|"
       "5a6d3976596d4679596d4636635856344d54497a4e4455324e7a673d|1|9B4A69F2ADB178BCC1680CC4095A5A37CD32AA20"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    componente_.Configuracoes().Geral().SetVersaoQRCode(caso.versao);
    // The last argument is the layout version. It matters as much as the setting above, since a
    // layout below 4.00 overrides the QR code version.
    EXPECT_EQ(GetURLQRCode(componente_, caso.cUF, caso.ambiente, caso.chave, caso.destinatario, caso.emissao,
                           core::Currency(caso.vNF), core::Currency(caso.vICMS), caso.digest, 4.0),
              caso.esperado);
  }
  // The CSC may enter the hash but must not be readable in the log.
  for (const std::string& linha : log_) EXPECT_THAT(linha, Not(HasSubstr(kCSC)));
}

TEST_F(QRCodeNFCe, LayoutsBefore400UseVersionZeroWhateverTheSettingSays) {
  // The setting asks for version 2, yet layout 3.10 must still give the parameter form with
  // cHashQRCode.
  componente_.Configuracoes().Geral().SetVersaoQRCode(veqr200);
  const std::string texto =
      GetURLQRCode(componente_, 43, taHomologacao, kChaveRS, "12345678909", Momento(2024, 1, 15, 10, 30, 45),
                   core::Currency(123.45), core::Currency(12.34), kDigest1, 3.10);
  // Comparing the hash is enough: it is taken over the parameters and the CSC, so the same value
  // as in the first golden text means the same parameters, nVersao=100 included.
  EXPECT_THAT(texto, HasSubstr("cHashQRCode=E94D42BFED694CD4BBDDFB50DC27ADECE337F76B"));
}

TEST_F(QRCodeNFCe, AnAddressWithItsOwnQueryIsJoinedNotRepeated) {
  // The section name is model, state and environment, here state 43 in homologation. Version 1 has
  // no key of its own and falls back to the unversioned address; version 2 finds the _2.00 one.
  componente_.Configuracoes().WebServices().SetParams(
      "[NFCe_RS_H]\n"
      "URL-QRCode=https://qr.example.test/consulta?tipo=1\n"
      "URL-QRCode_2.00=https://qr.example.test/consulta?p=\n");
  componente_.Configuracoes().Geral().SetVersaoQRCode(veqr100);
  // The address already has a question mark, so the parameters must follow with an ampersand. The
  // hash equals the golden one for the shipped address, because the address is not part of the
  // hashed text.
  EXPECT_EQ(GetURLQRCode(componente_, 43, taHomologacao, kChaveRS, "12345678909", Momento(2024, 1, 15, 10, 30, 45),
                         core::Currency(123.45), core::Currency(12.34), kDigest1, 4.0),
            "https://qr.example.test/consulta?tipo=1&chNFe=43240111222333000181650010000001231123456785"
            "&nVersao=100&tpAmb=2&cDest=12345678909&dhEmi=323032342D30312D31355431303A33303A34352D30333A3030"
            "&vNF=123.45&vICMS=12.34&digVal=366233446866495469523168336B4E34597163376F4745635A68733D"
            "&cIdToken=000001&cHashQRCode=E94D42BFED694CD4BBDDFB50DC27ADECE337F76B");
  componente_.Configuracoes().Geral().SetVersaoQRCode(veqr200);
  // The address already ends in "?p=", which must not be added a second time. The recipient is
  // empty here, yet the hash matches the golden text made with one, as the online form does not
  // carry it.
  EXPECT_EQ(GetURLQRCode(componente_, 43, taHomologacao, kChaveRS, "", Momento(2024, 1, 15, 10, 30, 45),
                         core::Currency(123.45), core::Currency(12.34), kDigest1, 4.0),
            "https://qr.example.test/consulta?p=43240111222333000181650010000001231123456785|2|2|1|"
            "13048B3697436110578363B6810019AA096605CA");
}

// A key that is not valid would give a QR code of the wrong form (a wrong
// check digit read as emission type 0, the online form for an offline
// note) or of no note at all: refused before anything is built.
TEST_F(QRCodeNFCe, AnInvalidKeyMakesNoQRCode) {
  const std::string offline = kChaveSPOffline;
  // The valid key ends in 6, so replacing that digit with 5 keeps the length at 44 and breaks just
  // the check digit; the next two miss the length by one either way.
  const std::string casos[] = {
      offline.substr(0, 43) + "5",  // wrong check digit
      offline.substr(0, 43),        // 43 digits
      offline + "1",                // 45 digits
      "",
  };
  for (const std::string& chave : casos) {
    SCOPED_TRACE(chave);
    // The refusal must not depend on the version, since both forms carry the key.
    for (const TnfeVersaoQrCode versao : {veqr100, veqr200}) {
      componente_.Configuracoes().Geral().SetVersaoQRCode(versao);
      try {
        GetURLQRCode(componente_, 35, taProducao, chave, "", Momento(2024, 6, 7, 12, 0, 0), core::Currency(10),
                     core::Currency(0), kDigest1, 4.0);
        // Reached when no exception came. It records the failure without leaving the test, so the
        // remaining keys and versions still run.
        ADD_FAILURE() << "built";
      } catch (const EKVTNFeException& e) {
        // The key is quoted exactly as it was passed, so the empty one gives a message with an
        // empty pair of quotes.
        EXPECT_EQ(std::string(e.what()), "Chave \"" + chave + "\" inválida: o QR Code da NFC-e não é gerado.");
      }
    }
  }
}

TEST_F(QRCodeNFCe, WithoutTheSecurityCodeNothingIsMadeUp) {
  struct Caso {
    const char* nome;
    const char* csc;
    const char* idCSC;
  };
  const Caso casos[] = {{"no CSC", "", "1"}, {"no IdCSC", kCSC, ""}, {"neither", "", ""}};
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // A fresh component is needed because the fixture's already has both values set.
    TKVTDFe componente;
    std::vector<std::string> log;
    componente.OnGerarLog = [&log](const std::string& linha, bool&) { log.push_back(linha); };
    componente.Configuracoes().Geral().SetCSC(caso.csc);
    // For an empty id the setter is not called at all, so the component keeps whatever it starts
    // with. The pointer is dereferenced, so a case must give "" and not null.
    if (*caso.idCSC != '\0') componente.Configuracoes().Geral().SetIdCSC(caso.idCSC);
    for (const TnfeVersaoQrCode versao : {veqr100, veqr200}) {
      componente.Configuracoes().Geral().SetVersaoQRCode(versao);
      try {
        // The key is a valid one, so the refusal can come from the missing CSC or id and not from
        // the key check.
        GetURLQRCode(componente, 35, taProducao, kChaveSPOffline, "", Momento(2024, 6, 7, 12, 0, 0),
                     core::Currency(1.0), core::Currency(), kDigest2, 4.0);
        ADD_FAILURE() << "a QR code without CSC";
      } catch (const EKVTDFeException& e) {
        EXPECT_THAT(e.what(), HasSubstr("CSC e IdCSC devem ser informados para NFC-e"));
      }
    }
    // Without this the loop below would pass on an empty log and prove nothing. The case that
    // matters most is "no IdCSC", where the CSC is set and could be written out.
    ASSERT_FALSE(log.empty());
    for (const std::string& linha : log) EXPECT_THAT(linha, Not(HasSubstr(kCSC)));
  }
}

TEST_F(QRCodeNFCe, ConsultationAddressFollowsTheQRCodeVersion) {
  struct Caso {
    TnfeVersaoQrCode versao;
    int cUF;
    TnfeTipoAmbiente ambiente;
    double layout;
    const char* esperado;
  };
  // The replacement table tells the versioned and unversioned keys apart.
  componente_.Configuracoes().WebServices().SetParams(
      "[NFCe_PR_P]\n"
      "URL-ConsultaNFCe=http://consulta.example.test/v0\n"
      "URL-ConsultaNFCe_2.00=http://consulta.example.test/v2\n"
      "[NFCe_SP_H]\n"
      "URL-ConsultaNFCe=https://sp.example.test/consulta\n");
  // With veqr200, layout 4.00 finds the _2.00 key, but layout 3.10 drops to version 0 and so to
  // the unversioned one. The last section has no _2.00 key, so version 2 falls back to the address
  // without a version.
  const Caso casos[] = {
      {veqr200, 41, taProducao, 4.0, "http://consulta.example.test/v2"},
      {veqr100, 41, taProducao, 4.0, "http://consulta.example.test/v0"},
      {veqr200, 41, taProducao, 3.10, "http://consulta.example.test/v0"},
      {veqr200, 35, taHomologacao, 4.0, "https://sp.example.test/consulta"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(std::to_string(caso.cUF) + " " + VersaoQrCodeToStr(caso.versao));
    componente_.Configuracoes().Geral().SetVersaoQRCode(caso.versao);
    EXPECT_EQ(GetURLConsultaNFCe(componente_, caso.cUF, caso.ambiente, caso.layout), caso.esperado);
  }
}

// Uses a suite name of its own because GoogleTest does not let TEST and TEST_F share one. No
// SetParams is called, so the addresses come from the built-in table.
TEST(QRCodeNFCeTabela, ConsultationAddressComesFromTheShippedTable) {
  TKVTDFe componente;
  componente.Configuracoes().Geral().SetVersaoQRCode(veqr200);
  EXPECT_EQ(GetURLConsultaNFCe(componente, 35, taProducao, 4.0), "https://www.nfce.fazenda.sp.gov.br/consulta");
  EXPECT_EQ(GetURLConsultaNFCe(componente, 41, taHomologacao, 4.0), "http://www.fazenda.pr.gov.br/nfce/consulta");
}

// Base note for the contingency keys: outgoing, with both municipalities set to different states
// so that a test can see which one was taken. Its total is 1234.56, it has ICMS and no ST.
TNFe NotaContingencia() {
  TNFe nota;
  nota.Ide.tpNF = tnSaida;
  nota.Ide.tpEmis = teFSDA;
  nota.Ide.dEmi = core::DateTime::FromDate(2024, 3, 7);
  nota.Emit.EnderEmit.cMun = 4106902;
  nota.Dest.CNPJCPF = "11222333000181";
  nota.Dest.EnderDest.cMun = 3550308;
  nota.Dest.EnderDest.UF = "SP";
  nota.Total.ICMSTot.vNF = core::Currency(1234.56);
  nota.Total.ICMSTot.vICMS = core::Currency(10.0);
  return nota;
}

TEST(ChaveContingencia, BuildsTheKeyOfThePaperForm) {
  // Check digits computed apart from this code with python3: the sum of
  // each digit times the weights 43298765432987654329876543298765432,
  // modulus 11; 0 below 2, else 11 minus it.
  struct Caso {
    const char* nome;
    void (*ajustar)(TNFe&);
    const char* esperado;
  };
  // The key is state 2, emission type 1, CNPJ or CPF 14, total in cents 14, ICMS flag 1, ST flag
  // 1, day 2, check digit 1. The unchanged note reads 35 5 11222333000181 00000000123456 1 2 07 0:
  // a flag is 1 when the amount is present and 2 when it is zero.
  const Caso casos[] = {
      {"outgoing: the recipient's state", [](TNFe&) {}, "355112223330001810000000012345612070"},
      {"abroad",
       [](TNFe& n) {
         // A recipient abroad gives state 99 and fourteen zeros for the id, even though the note
         // still holds a CNPJ. The digits 9, 9, 9, 9, 2, 1, 3, 1 that remain beside the zeros
         // weigh 205 in total, 205 mod 11 is 7, and 11 minus 7 gives the check digit 4.
         n.Dest.EnderDest.UF = "EX";
         n.Ide.tpEmis = teNormal;
         n.Ide.dEmi = core::DateTime::FromDate(2024, 3, 31);
         n.Total.ICMSTot.vNF = core::Currency(0.99);
         n.Total.ICMSTot.vICMS = core::Currency();
         n.Total.ICMSTot.vST = core::Currency(0.5);
       },
       "990000000000000000000000000009921314"},
      {"incoming: the emitter's state; a CPF padded; the widest total",
       [](TNFe& n) {
         n.Ide.tpNF = tnEntrada;
         n.Ide.tpEmis = teSVCRS;
         n.Ide.dEmi = core::DateTime::FromDate(2024, 3, 1);
         n.Dest.CNPJCPF = " 12345678909 ";
         // One cent is 100 units, so this is 99999999999999 cents, the largest total that fits the
         // key's 14 digits.
         n.Total.ICMSTot.vNF = core::Currency::FromUnits(99999999999999LL * 100);
         n.Total.ICMSTot.vICMS = core::Currency();
       },
       "417000123456789099999999999999922018"},
      {"an emission type the form does not carry gives 0",
       [](TNFe& n) {
         n.Ide.tpEmis = teOffLine;
         n.Ide.dEmi = core::DateTime::FromDate(2024, 3, 15);
         n.Total.ICMSTot.vNF = core::Currency(10.0);
         n.Total.ICMSTot.vICMS = core::Currency();
       },
       "350112223330001810000000000100022151"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    TNFe nota = NotaContingencia();
    caso.ajustar(nota);
    const std::string chave = GerarChaveContingencia(nota);
    EXPECT_EQ(chave, caso.esperado);
    // Feeds the first 35 digits back in, so the function that computes the digit and the one that
    // builds the key must agree. Subtracting '0' turns the last character into its number.
    EXPECT_EQ(CalcularDigitoChaveContingencia(chave.substr(0, 35)), chave.back() - '0');
  }
}

TEST(ChaveContingencia, RefusesWhatWouldPrintAnotherKey) {
  struct Caso {
    const char* nome;
    void (*ajustar)(TNFe&);
    const char* mensagem;
  };
  const Caso casos[] = {
      {"a total of 15 digits in cents",
       [](TNFe& n) { n.Total.ICMSTot.vNF = core::Currency::FromUnits(100000000000000LL * 100); },
       "Valor total da nota inválido para a chave de contingência"},
      {"a negative total", [](TNFe& n) { n.Total.ICMSTot.vNF = core::Currency(-1.0); },
       "Valor total da nota inválido para a chave de contingência"},
      {"no municipality", [](TNFe& n) { n.Dest.EnderDest.cMun = 0; },
       "Código do município inválido para a chave de contingência: 0"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    TNFe nota = NotaContingencia();
    caso.ajustar(nota);
    try {
      GerarChaveContingencia(nota);
      ADD_FAILURE() << "no error";
    } catch (const EKVTDFeException& e) {
      EXPECT_THAT(e.what(), HasSubstr(caso.mensagem));
    }
  }
}

TEST(ChaveContingencia, ANonDigitInTheBodyCountsAsZero) {
  // The weighted sum is 331, which leaves 1 modulo 11; a remainder below 2 gives 0. The X further
  // down stands where the first text has a 0, so both sums are equal.
  EXPECT_EQ(CalcularDigitoChaveContingencia("35511222333000181000000001234561207"), 0);
  EXPECT_EQ(CalcularDigitoChaveContingencia("35511222333000181000000001234561207"),
            CalcularDigitoChaveContingencia("355112223330001810000000012345612X7"));
}

TEST(RegrasNFe, StatusLayoutAndSchemaHelpers) {
  struct Cstat {
    int cStat;
    bool confirmada, cancelada;
  };
  // The confirmed group takes in 110, 301, 302 and 303 beside 100 and 150, and the cancelled group
  // is 101, 151 and 155. The last three codes belong to neither, so "not confirmed" must not be
  // read as "cancelled".
  for (const Cstat& c :
       {Cstat{100, true, false}, Cstat{110, true, false}, Cstat{150, true, false}, Cstat{301, true, false},
        Cstat{302, true, false}, Cstat{303, true, false}, Cstat{101, false, true}, Cstat{151, false, true},
        Cstat{155, false, true}, Cstat{102, false, false}, Cstat{135, false, false}, Cstat{217, false, false}}) {
    SCOPED_TRACE(c.cStat);
    EXPECT_EQ(CstatConfirmada(c.cStat), c.confirmada);
    EXPECT_EQ(CstatProcessado(c.cStat), c.confirmada);
    EXPECT_EQ(CstatCancelada(c.cStat), c.cancelada);
  }

  struct Autorizacao {
    TnfeVersaoDF versao;
    TnfeModeloDF modelo;
    int uf;
    bool esperado;
  };
  // Layout 4.00 gives true even for the NFC-e in state 13, the one combination that is false in
  // 3.10. Layouts below 3.10 give false for both models.
  for (const Autorizacao& a : {Autorizacao{ve310, moNFCe, 13, false}, Autorizacao{ve310, moNFe, 13, true},
                               Autorizacao{ve310, moNFCe, 35, true}, Autorizacao{ve400, moNFCe, 13, true},
                               Autorizacao{ve300, moNFe, 35, false}, Autorizacao{ve300, moNFCe, 13, false},
                               Autorizacao{ve200, moNFe, 43, false}}) {
    SCOPED_TRACE(VersaoDFToStr(a.versao) + " " + ModeloDFToStr(a.modelo) + " " + std::to_string(a.uf));
    EXPECT_EQ(EhAutorizacao(a.versao, a.modelo, a.uf), a.esperado);
  }

  struct Ajuste {
    TnfeVersaoQrCode qr;
    TnfeVersaoDF layout;
    TnfeVersaoQrCode esperado;
  };
  // In layout 4.00 version 0 is raised to 1 and the others stay; below 4.00 the result is version
  // 0 whatever was asked.
  for (const Ajuste& a :
       {Ajuste{veqr000, ve400, veqr100}, Ajuste{veqr100, ve400, veqr100}, Ajuste{veqr200, ve400, veqr200},
        Ajuste{veqr200, ve310, veqr000}, Ajuste{veqr100, ve200, veqr000}}) {
    SCOPED_TRACE(VersaoQrCodeToStr(a.qr) + " " + VersaoDFToStr(a.layout));
    EXPECT_EQ(AjustarVersaoQRCode(a.qr, a.layout), a.esperado);
  }

  struct Schema {
    const char* xml;
    TSchemaNFe esperado;
  };
  // For an event the type decides, with blanks around it ignored. An event with another type, or
  // with none, counts as a correction letter, and a text that matches nothing falls back to the
  // note's schema.
  const Schema schemas[] = {
      {"<NFe><infNFe Id=\"NFe1\"/></NFe>", schNfe},
      {"<cancNFe><infCanc/></cancNFe>", schcancNFe},
      {"<inutNFe><infInut/></inutNFe>", schInutNFe},
      {"<evento><infEvento><tpEvento> 110111 </tpEvento></infEvento></evento>", schEnvEventoCancNFe},
      {"<evento><infEvento><tpEvento>210200</tpEvento></infEvento></evento>", schEnvConfRecebto},
      {"<evento><infEvento><tpEvento>210240</tpEvento></infEvento></evento>", schEnvConfRecebto},
      {"<evento><infEvento><tpEvento>110140</tpEvento></infEvento></evento>", schEnvEPEC},
      {"<evento><infEvento><tpEvento>110110</tpEvento></infEvento></evento>", schEnvCCe},
      {"<evento><infEvento/></evento>", schEnvCCe},
      // The note wins over an event inside the same text.
      {"<x><infNFe/><infEvento><tpEvento>110111</tpEvento></infEvento></x>", schNfe},
      {"<consStatServ/>", schNfe},
  };
  for (const Schema& s : schemas) {
    SCOPED_TRACE(s.xml);
    EXPECT_EQ(IdentificaSchema(s.xml), s.esperado);
  }

  // The schema file of a layout's request, in the shipped schema folder.
  TKVTDFe componente;
  struct Arquivo {
    TLayOut layout;
    double versao;
    const char* nome;
  };
  for (const Arquivo& a : {Arquivo{LayNfeConsulta, 4.0, "/consSitNFe_v4.00.xsd"},
                           Arquivo{LayNfeStatusServico, 3.10, "/consStatServ_v3.10.xsd"}}) {
    SCOPED_TRACE(a.nome);
    // Compares just the end, so the test does not depend on where the schema folder lies. The
    // version is written with two decimals, 3.10 and not 3.1.
    EXPECT_THAT(GerarNomeArqSchema(componente, a.layout, a.versao), ::testing::EndsWith(a.nome));
  }
}

}  // namespace
}  // namespace kvt::nfe

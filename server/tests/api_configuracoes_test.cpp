// The configuration module as the dispatcher calls it: the rows every
// company is given, and one setting of one company read as text.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <future>
#include <stdexcept>
#include <string>

#include "core/types/regional.h"
#include "server/tests/api_teste.h"

namespace kvt::server::testes {
namespace {

// Checks through REST calls that CriarConfiguracoes leaves one row per company in each table
// listed here, and that GetConfiguracao hands back one column of one company's row as text. The
// fixture prepares companies, rows and constraints through ctx(), sends the calls through
// Configuracoes, and then counts what they left in the tables. New companies are numbered upward
// from primeira_, and the expected totals rest on a schema that starts with a single company. The
// same list drives every count, so changing which tables CriarConfiguracoes fills means changing
// it and the totals 7 and 6 below.
const char* const kTabelasCriadas[] = {"TCONFIGFINANCEIRO", "TCONFIGCADASTROS", "TCONFIGFUNCIONARIOS",
                                       "TCONFIGFROTA",      "TCONFIGIMPRESSORAS", "TCONFIGESTOQUE",
                                       "TCONFIGVENDAS",     "TCONFIGCOMPRAS"};

class ApiConfiguracoesTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    // The base SetUp has to run first, since Contar needs the test's database. The tests build the
    // keys of their own companies by adding to this one.
    primeira_ = static_cast<int>(Contar("SELECT MIN(CHAVE) FROM TEMPRESAS"));
  }

  // Writes no configuration row, so the new company is one that CriarConfiguracoes still has to
  // serve.
  void NovaEmpresa(int chave) {
    ctx().Conexao().Execute("INSERT INTO TEMPRESAS (CHAVE, TDESCRICAO) VALUES (" + std::to_string(chave) +
                            ", 'Empresa de teste')");
  }
  // A count rather than a yes or no, so that a duplicated row (2) fails a test just as a missing
  // one (0) does.
  std::int64_t LinhasDa(int empresa, const std::string& tabela) {
    return Contar("SELECT COUNT(*) FROM " + tabela + " WHERE NCHEMPRESA = " + std::to_string(empresa));
  }
  std::int64_t TodasAsLinhas() {
    std::int64_t total = 0;
    for (const char* t : kTabelasCriadas) total += Contar(std::string("SELECT COUNT(*) FROM ") + t);
    return total;
  }

  // The reply body of TdmServerConfiguracoes/<nome>.
  std::string Configuracoes(const std::string& nome, const std::vector<std::string>& segmentos = {}) {
    // A refused call leaves here as kvt::teste::ErroRest with the status and the server's message,
    // which the failure tests catch.
    return rest().Get("TdmServerConfiguracoes", nome, segmentos).CorpoOuErro();
  }
  std::string Configuracao(int empresa, const std::string& classe, const std::string& coluna) {
    // The reply is a JSON array holding the value. Reading it as a string throws for a JSON number
    // or null, so a setting sent in another type fails the test.
    const std::string corpo = Configuracoes("GetConfiguracao", {std::to_string(empresa), classe, coluna});
    return nlohmann::json::parse(corpo)[0].get<std::string>();
  }

  int primeira_ = 0;
};

TEST_F(ApiConfiguracoesTest, EveryCompanyGetsItsRowsOnceWithTheirDefaults) {
  EXPECT_EQ(Configuracoes("CriarConfiguracoes"), "[true]");
  for (const char* t : kTabelasCriadas) EXPECT_EQ(LinhasDa(primeira_, t), 1) << t;

  // A second company, one of whose tables already has its row.
  NovaEmpresa(primeira_ + 1);
  // The 7.5 marks this row, so that the count by value below can tell a kept row from one replaced
  // by defaults.
  ctx().Conexao().Execute("INSERT INTO TCONFIGFROTA (NCHEMPRESA, NTAXI_VALOR_BANDEIRADA) VALUES (" +
                          std::to_string(primeira_ + 1) + ", 7.5)");
  const std::int64_t antes = TodasAsLinhas();
  EXPECT_EQ(Configuracoes("CriarConfiguracoes"), "[true]");
  // Nine rows stood before the call, eight of the first company and the marked one; the seven
  // tables the second company still lacked bring them to 16.
  EXPECT_EQ(TodasAsLinhas(), antes + 7);
  for (const char* t : kTabelasCriadas) EXPECT_EQ(LinhasDa(primeira_ + 1, t), 1) << t;
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TCONFIGFROTA WHERE NTAXI_VALOR_BANDEIRADA = 7.5"), 1);

  // Running again changes nothing.
  EXPECT_EQ(Configuracoes("CriarConfiguracoes"), "[true]");
  EXPECT_EQ(TodasAsLinhas(), antes + 7);

  const std::string empresa = " WHERE NCHEMPRESA = " + std::to_string(primeira_ + 1);
  EXPECT_EQ(Contar("SELECT NQTDCASASDECIMAIS FROM TCONFIGFINANCEIRO" + empresa), 2);
  // Packs four flags into one number, a decimal digit each: 1100 means the first two are 1 and the
  // last two 0. A NULL flag would make the whole sum NULL, so an unset flag cannot pass for a 0.
  EXPECT_EQ(Contar("SELECT LCPF_CNPJ_OBRIGATORIO * 1000 + LRG_IE_OBRIGATORIO * 100 + LTELEFONE_OBRIGATORIO * 10 + "
                   "LEMAIL_OBRIGATORIO FROM TCONFIGCADASTROS" + empresa),
            1100);
  EXPECT_EQ(Contar("SELECT NDIAINICIOPERIODO FROM TCONFIGFUNCIONARIOS" + empresa), 1);
  // Every other column of a new row is empty.
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TCONFIGVENDAS" + empresa + " AND LQUITAR_CONTA_PEDIDO_VENDA IS NULL"), 1);
}

TEST_F(ApiConfiguracoesTest, TwoRunsAtTheSameMomentGiveEachCompanyOneRowPerTable) {
  for (int i = 1; i <= 5; ++i) NovaEmpresa(primeira_ + i);
  ctx().LiberarConexao();
  // Each run builds its own client, so the two threads share no REST session of the fixture.
  auto rodar = [this] {
    kvt::teste::ClienteRest proprio(Porta(), kUsuario, kSenha);
    return proprio.Get("TdmServerConfiguracoes", "CriarConfiguracoes").corpo == "[true]";
  };
  // Without launch::async the library may put the run off until get(), and the two would then
  // follow one another instead of overlapping.
  auto outra = std::async(std::launch::async, rodar);
  EXPECT_TRUE(rodar());
  EXPECT_TRUE(outra.get());
  for (const char* t : kTabelasCriadas) {
    // Lists the companies that have more than one row. This alone would accept missing rows, so
    // the total is checked too: five new companies and the first make 6.
    EXPECT_EQ(Contar(std::string("SELECT COUNT(*) FROM (SELECT NCHEMPRESA FROM ") + t +
                     " GROUP BY NCHEMPRESA HAVING COUNT(*) > 1)"),
              0)
        << t;
    EXPECT_EQ(Contar(std::string("SELECT COUNT(*) FROM ") + t), 6) << t;
  }
}

TEST_F(ApiConfiguracoesTest, ACompanyWhoseSaveFailsGetsNoRowAtAllAndTheTableIsNamed) {
  NovaEmpresa(primeira_ + 1);
  // Sales rows of the second company are refused by the database.
  ctx().Conexao().Execute("ALTER TABLE TCONFIGVENDAS ADD CONSTRAINT CK_TESTE_VENDAS CHECK (NCHEMPRESA <> " +
                          std::to_string(primeira_ + 1) + ")");
  ctx().LiberarConexao();  // the next call sees the constraint

  // FAIL() leaves the test at once, so the counts below are reached only after the expected error.
  try {
    Configuracoes("CriarConfiguracoes");
    FAIL() << "the refused row must fail the call";
  } catch (const kvt::teste::ErroRest& e) {
    EXPECT_EQ(e.Status(), 500);
    EXPECT_STREQ(e.what(), "Ocorreu um erro ao criar as configurações de venda.");
  }
  // The call answered 500, yet the first company keeps its rows: work is kept or undone company by
  // company, not for the whole call.
  for (const char* t : kTabelasCriadas) {
    EXPECT_EQ(LinhasDa(primeira_, t), 1) << t;      // the first company was done before
    EXPECT_EQ(LinhasDa(primeira_ + 1, t), 0) << t;  // nothing half-made for the second
  }
}

TEST_F(ApiConfiguracoesTest, ASettingComesBackAsPlainTextWhateverTheRegionalFormat) {
  // With a decimal comma in force, a value written in the regional format would come back as
  // 1234,5 and be caught. Under a decimal point the test would prove nothing, so it stops here.
  ASSERT_EQ(core::Regional().decimalSeparator, ',');
  Configuracoes("CriarConfiguracoes");
  const std::string empresa = " WHERE NCHEMPRESA = " + std::to_string(primeira_);
  ctx().Conexao().Execute("UPDATE TCONFIGFROTA SET NTAXI_VALOR_BANDEIRADA = 1234.5, NTAXI_BI_VALOR = 1234567.25, "
                          "TDEST_EMAIL_MANUT_FROTA = 'a.b@x.com, c,d 1.234,5', LTAXI = 1, NQTD_DIAS_VALIDADE_ORC_VIAGEM = 30" +
                          empresa);
  // The e-mail text holds commas and points that look like a number, to show that text passes
  // through untouched. NULL comes back as an empty string, the same reply as for a company without
  // a row.
  const struct {
    const char* coluna;
    const char* esperado;
  } casos[] = {
      {"NTAXI_VALOR_BANDEIRADA", "1234.5"},
      {"NTAXI_BI_VALOR", "1234567.25"},
      {"ntaxi_valor_bandeirada", "1234.5"},  // names are found whatever their case
      {"NQTD_DIAS_VALIDADE_ORC_VIAGEM", "30"},
      {"TDEST_EMAIL_MANUT_FROTA", "a.b@x.com, c,d 1.234,5"},
      {"LTAXI", "1"},
      {"NTAXI_BII_VALOR", ""},  // NULL
  };
  for (const auto& c : casos) {
    EXPECT_EQ(Configuracao(primeira_, "TBD_ConfiguracoesFrota", c.coluna), c.esperado) << c.coluna;
  }
  EXPECT_EQ(Configuracao(primeira_, "TBD_ConfiguracoesFinanceiro", "NQTDCASASDECIMAIS"), "2");
  // A company without a row.
  EXPECT_EQ(Configuracao(primeira_ + 50, "TBD_ConfiguracoesFrota", "NTAXI_VALOR_BANDEIRADA"), "");
  // Travel settings are read too, though no row is created for them.
  EXPECT_EQ(Configuracao(primeira_, "TBD_ConfiguracoesViagens", "LREL_CAIXAS_AGRUPAR_NAO_EXC"), "0");
}

TEST_F(ApiConfiguracoesTest, OnlyConfigurationClassesAndTheirOwnColumnsAreRead) {
  // The refusals go from an unknown class, to a known class that holds no settings, to columns
  // outside the class's own table. The last name starts with a real column, so the name must be
  // matched whole.
  const struct {
    const char* classe;
    const char* coluna;
    const char* mensagem;
  } casos[] = {
      {"TBD_Nada", "CHAVE", "A classe 'TBD_Nada' não foi encontrada ou pode não estar registrada."},
      {"TBD_Usuario", "TCHAVEACESSO", "A classe TBD_Usuario não é uma classe de configurações."},
      {"TBD_ConfiguracoesFrota", "TCHAVEACESSO", "O campo TCHAVEACESSO não pertence à tabela TCONFIGFROTA."},
      {"TBD_ConfiguracoesFrota", "", "O campo  não pertence à tabela TCONFIGFROTA."},
      {"TBD_ConfiguracoesFrota", "CHAVE FROM TUSUARIOS --",
       "O campo CHAVE FROM TUSUARIOS -- não pertence à tabela TCONFIGFROTA."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.classe + std::string(" / ") + c.coluna);
    try {
      Configuracao(primeira_, c.classe, c.coluna);
      // ADD_FAILURE, unlike FAIL, lets the loop go on to the remaining cases.
      ADD_FAILURE() << "accepted";
    } catch (const kvt::teste::ErroRest& e) {
      EXPECT_EQ(e.Status(), 500);
      EXPECT_STREQ(e.what(), c.mensagem);
    }
  }
}

}  // namespace
}  // namespace kvt::server::testes

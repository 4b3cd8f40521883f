// Closing an employee's commission over HTTP with the client library: the
// closing, its details sharing the commission to the cent, the payable in
// finance and the one-off commission it pays, all undone with the payable;
// the checks that refuse a closing and leave nothing; the value bands.

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "finance/commissions/server_comissao.h"
#include "finance/origins/origens_documento.h"
#include "finance/tests/pagamento_teste.h"
#include "testing/hoje_negocio.h"

namespace kvt::finance::testes {
namespace {

// Drives the closing of an employee's commission through REST calls and checks the outcome by
// querying the test database. Before each test the fixture builds a job role, an account group, an
// employee, two value bands and an authorised one-off commission, and the keys it keeps are what
// Fechar and Estado put into their calls and queries. The first two tests compare the string from
// Estado, which shows the closing, its details, the payable and the one-off at once. The list
// tests seed their own postings or orders and compare the text that named list queries return.
class ComissoesTest : public PagamentoTeste {
 protected:
  // The order follows the keys: the role's commission row needs the role and the group, the
  // employee needs the role, and the one-off commission that Avulsa inserts last needs the
  // employee.
  void SetUp() override {
    PagamentoTeste::SetUp();
    // Other tests clear the process's origin handlers after them.
    RegistrarDesfazerFechamentoComissao(Origens());
    cargo_ = banco().Inserir("TCARGOS_FUNCIONARIOS", "TDESCRICAO, NTIPOCOMISSAO", "'Motorista', 4");
    grupo_ = banco().Inserir("TGRUPOCONTA", "TDESCRICAO, TCODIGO, NTIPO, LATIVO", "'Comissões', '2.1', 2, 'T'");
    // The group set here is the one the first test expects on the payable, where Estado prints it
    // beside the employee.
    banco().Executar("INSERT INTO TCOMISSOES_CARGOS (NCHCARGO_FUNCIONARIO, NTIPOCOMISSAO, NCHGRUPO_CONTA) VALUES (" +
                     std::to_string(cargo_) + ", 4, " + std::to_string(grupo_) + ")");
    funcionario_ =
        banco().Inserir("TENTIDADES", "TDESCRICAO, NCHCARGO_FUNCIONARIO", "'Funcionário', " + std::to_string(cargo_));
    banco().Executar("INSERT INTO TCONFIGFINANCEIRO (NCHEMPRESA, NTIPOPAGAMENTOPADRAO_COMISSAO) VALUES (" +
                     std::to_string(c_.empresa) + ", " + std::to_string(c_.dinheiroPagar) + ")");
    // The first band pays a flat 10 and the second, below, 5 % of the value, as LPERCENTUAL 'F'
    // and 'T' choose. Nothing is stored between 200 and 200.01, a gap that the band test probes
    // with 200.004.
    banco().Executar(
        "INSERT INTO TFAIXA_COMISSAO (NVALOR_DE, NVALOR_ATE, NCOMISSAO, LPERCENTUAL) VALUES (0, 200, 10, 'F')");
    banco().Executar(
        "INSERT INTO TFAIXA_COMISSAO (NVALOR_DE, NVALOR_ATE, NCOMISSAO, LPERCENTUAL) VALUES (200.01, 500, 5, 'T')");
    avulsa_ = Avulsa(1);
  }
  // Inserts a one-off commission of 250 dated today for the fixture's employee and returns its
  // key. The amount lies in the second band, so an authorised one is listed with 250 × 5 % = 12.5;
  // passing 0 gives one that a closing must refuse.
  int Avulsa(int autorizada) {
    return banco().Inserir("TCOMISSOES_AVULSAS",
                           "NCHEMPRESA, NCHFUNCIONARIO, DDATA_COMISSAO, NVALOR_COMISSAO, LAUTORIZADO",
                           std::to_string(c_.empresa) + ", " + std::to_string(funcionario_) + ", " + teste::HojeSql() + ", 250, " +
                               std::to_string(autorizada));
  }
  // Amounts travel as text with a decimal comma, and the details go as the request body, not as an
  // argument. The percentage is fixed at 2,5 here: a closing of kind 2 is expected to store it,
  // one of kind 4 to store 0.00.
  kvt::teste::RespostaRest Fechar(int tipo, const std::string& base, const std::string& comissao,
                                  const std::string& detalhes) {
    return rest().Chamar("TdmServerComissao", "UpdateFecharComissao",
                         {std::to_string(c_.empresa), std::to_string(funcionario_), std::to_string(cargo_),
                          std::to_string(tipo), base, "2,5", comissao},
                         detalhes);
  }
  // The 5 is the origin that Estado filters payables by, and fechamento is the closing's key,
  // which the payable holds in NDOCORIGEM. The call goes to the finance module, so undoing the
  // closing itself relies on the handler registered in SetUp.
  kvt::teste::RespostaRest Desfazer(int fechamento) {
    return rest().Chamar("TdmServerFinanceiro", "DesfazerLancamentoFinanceiro",
                         {"5", std::to_string(fechamento), "2", "true"});
  }
  // Closing, its details and payable, and the one-off commission's closing.
  std::string Estado() {
    // Four parts split by ' | ': closings as base/commission/percentage/kind, details as
    // origin:document:share:percentage in key order, payables of origin 5 as
    // value:employee:group:document, and the state of avulsa_. LIST over no rows gives null, which
    // COALESCE turns into '-', so with nothing closed the text is '- | - | - | open'. Amounts are
    // cast to two decimals to keep floating-point digits out of the comparison, and the newest
    // closing's key is printed as 'closing' because it isn't known in advance.
    return banco().Texto(
        "SELECT COALESCE((SELECT LIST(CAST(FC.NVALORTOTAL_BASE AS NUMERIC(18, 2)) || '/' || "
        "CAST(FC.NVALORTOTAL_COMISSAO "
        "AS NUMERIC(18, 2)) || '/' || CAST(FC.NPERCENTUAL AS NUMERIC(18, 2)) || '/' || FC.NTIPOCOMISSAO, ' ') FROM "
        "TFECHAMENTO_COMISSAO FC), '-') || ' | ' || "
        "COALESCE((SELECT LIST(V, ' ') FROM (SELECT DC.NORIGEM_DOCUMENTO || ':' || DC.NCHAVE_DOCUMENTO || ':' || "
        "CAST(DC.NVALOR_COMISSAO AS NUMERIC(18, 2)) || ':' || CAST(DC.NPERCENTUAL AS NUMERIC(18, 2)) V FROM "
        "TDETALHES_COMISSAO DC ORDER BY "
        "DC.CHAVE)), '-') || ' | ' || COALESCE((SELECT LIST(CAST(CP.NVALOR AS NUMERIC(18, 2)) || ':' || "
        "CP.NCHENTIDADE || ':' || CP.NGRUPOCONTA || ':' || IIF(CP.NDOCORIGEM = (SELECT MAX(CHAVE) FROM "
        "TFECHAMENTO_COMISSAO), 'closing', CP.NDOCORIGEM), ' ') FROM TCONTASPAGAR CP WHERE CP.NTIPODOCORIGEM = 5), "
        "'-') || ' | ' || COALESCE((SELECT IIF(NCHFECHAMENTO_COMISSAO IS NULL, 'open', 'paid') FROM "
        "TCOMISSOES_AVULSAS WHERE CHAVE = " +
        std::to_string(avulsa_) + "), '?') FROM RDB$DATABASE");
  }
  // The highest key is the newest closing, so read it while that closing still exists: Desfazer
  // removes the row.
  int Fechamento() { return static_cast<int>(banco().Inteiro("SELECT MAX(CHAVE) FROM TFECHAMENTO_COMISSAO")); }

  // Keys returned by the inserts in SetUp, 0 only until it has run. Estado reports the state of
  // avulsa_ alone; a test that creates another one-off has to check that one separately.
  int cargo_ = 0, grupo_ = 0, funcionario_ = 0, avulsa_ = 0;
};

// The stages share one test because each needs the state left by the one before: list, close,
// refuse the repeat, undo, close again. The last closing uses the same details as the first, so it
// can pass only if the undo released both document 900 and the one-off.
TEST_F(ComissoesTest, ACommissionWithAOneOffOneClosedAndUndone) {
  // A lambda because the list is read again after each stage. Both ends of the period are the
  // current moment, and the one-off dated today is still expected in it. Column 5, counted from 0,
  // holds the commission worked out from the band.
  const auto lista = [&] {
    return banco().Coluna("TBD_ComissoesAvulsas.SQLComissoesAvulsasFaixa",
                          {{"EMPRESA", c_.empresa},
                           {"FUNCIONARIO", funcionario_},
                           {"DATA_INI", core::Value::Timestamp(ctx().Agora())},
                           {"DATA_FIM", core::Value::Timestamp(ctx().Agora())}},
                          5);
  };
  // 250.00 falls in the 5 % band.
  EXPECT_EQ(lista(), "12,5");
  // The commission of 50 is shared by base: 50 × 600 / 1000 = 30 for document 900 and 50 × 400 /
  // 1000 = 20 for the one-off. The one-off's own value of 250 plays no part in this; its base is
  // the 400 given here.
  const std::string detalhes = DetalhesComissao({{3, 900, "600"}, {6, avulsa_, "400"}}).dump();
  const kvt::teste::RespostaRest r = Fechar(4, "1000", "50", detalhes);
  ASSERT_EQ(r.status, 200) << r.corpo;
  EXPECT_EQ(r.json, nlohmann::json::array({true}));
  // The 2,5 that Fechar sends is expected as 0.00 on the closing and on both details, since this
  // isn't the fixed-percentage kind. The payable is a single one for the whole 50.00.
  const std::string fechado = "1000.00/50.00/0.00/4 | 3:900:30.00:0.00 6:" + std::to_string(avulsa_) +
                              ":20.00:0.00 | 50.00:" + std::to_string(funcionario_) + ":" + std::to_string(grupo_) +
                              ":closing | paid";
  EXPECT_EQ(Estado(), fechado);
  // A one-off tied to a closing is no longer open, so the list drops it until the undo brings it
  // back.
  EXPECT_EQ(lista(), "");
  const int fechamento = Fechamento();
  EXPECT_EQ(banco().Coluna("TBD_FechamentoComissao.SQLRelatorioComissaoSimplificadoFrota",
                           {{"CHAVE_FECHAMENTO", fechamento}}, 4),
            "30|20");

  // The same document again, for the same employee and kind: refused whole.
  const kvt::teste::RespostaRest outra = Fechar(4, "600", "10", DetalhesComissao({{3, 900, "600"}}).dump());
  EXPECT_EQ(outra.Erro(), "O documento 900 (origem 3) já faz parte de um fechamento de comissão.");
  // The base of 600 matched its single detail, so the repeated document was the only reason left
  // to refuse. The unchanged string shows that the refused call added no second closing, detail or
  // payable.
  EXPECT_EQ(Estado(), fechado);

  // Undoing the payable deletes the closing and opens its documents again.
  const kvt::teste::RespostaRest desfeito = Desfazer(fechamento);
  ASSERT_EQ(desfeito.status, 200) << desfeito.corpo;
  EXPECT_EQ(Estado(), "- | - | - | open");
  EXPECT_EQ(lista(), "12,5");
  ASSERT_EQ(Fechar(4, "1000", "50", detalhes).status, 200);
  EXPECT_EQ(Estado().substr(0, 21), "1000.00/50.00/0.00/4 ");
}

// Each case breaks one rule and keeps the others, so the message tells which rule stopped it. The
// state is checked once after the loop, where anything a refused call had left would still show,
// and before the valid closing at the end, which does leave rows.
TEST_F(ComissoesTest, ARefusedClosingLeavesNothing) {
  const int naoAutorizada = Avulsa(0);
  // 600 + 399,98 = 999,98 misses the base of 1000 by two cents and is refused, while the three
  // times 333,33 at the end of the test miss it by one cent and pass. A one-off that isn't
  // authorised and a key that doesn't exist get the same wording.
  struct Caso {
    std::string base, detalhes, erro;
  } casos[] = {
      {"0", DetalhesComissao({{3, 1, "0"}}).dump(), "O valor base do fechamento de comissão deve ser maior que zero."},
      {"-5", DetalhesComissao({{3, 1, "-5"}}).dump(), "O valor base do fechamento de comissão deve ser maior que zero."},
      {"1000", DetalhesComissao({{3, 1, "600"}, {3, 2, "399,98"}}).dump(),
       "A soma dos valores base dos documentos (999,98) difere do valor base do fechamento de comissão (1.000,00)."},
      {"400", DetalhesComissao({{6, naoAutorizada, "400"}}).dump(),
       "A comissão avulsa " + std::to_string(naoAutorizada) +
           " não está em aberto, não foi autorizada ou não é desse funcionário."},
      {"400", DetalhesComissao({{6, 999999, "400"}}).dump(),
       "A comissão avulsa 999999 não está em aberto, não foi autorizada ou não é desse funcionário."},
  };
  for (const Caso& c : casos) {
    const kvt::teste::RespostaRest r = Fechar(4, c.base, "50", c.detalhes);
    EXPECT_EQ(r.status, 500) << c.erro;
    EXPECT_EQ(r.Erro(), c.erro);
  }
  // A body cut off in the middle of its JSON has to fail as well; only the status is checked, not
  // the text.
  EXPECT_EQ(Fechar(4, "100", "5", "[{\"NORIGEM\": ").status, 500);
  EXPECT_EQ(Estado(), "- | - | - | open");

  // Bases within a cent of the total pass; the shares add up exactly, and
  // a fixed-percentage closing keeps its percentages.
  const kvt::teste::RespostaRest r =
      Fechar(2, "1000", "100", DetalhesComissao({{3, 1, "333,33"}, {3, 2, "333,33"}, {3, 3, "333,33"}}).dump());
  ASSERT_EQ(r.status, 200) << r.corpo;
  // Each share is 100 × 333.33 / 1000 = 33.333, and three times 33.33 would add up to 99.99, so
  // the last detail carries 33.34 and the sum is 100.00. The 70 characters compared stop before
  // the payable.
  EXPECT_EQ(Estado().substr(0, 70), "1000.00/100.00/2.50/2 | 3:1:33.33:2.50 3:2:33.33:2.50 3:3:33.34:2.50 |");
}

TEST_F(ComissoesTest, TheBandCommissionOfAValue) {
  struct Caso {
    core::Value valor, fator;
    std::string comissao;
  } casos[] = {
      {250.0, 1, "12,5"}, {200.0, 1, "10"},           {200.004, 1, "10"},        {200.01, 1, "10,0005"}, {600.0, 1, ""},
      {300.0, 2, "10"},   {0.0, core::Value(), "10"}, {50.0, core::Value(), ""},  // no factor: every band is 0 to 0
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(banco().Coluna("TBD_FaixaComissao.SQLObterValorComissao",
                             {{"VALOR_BASE", c.valor}, {"FATOR_FAIXA", c.fator}}, 0),
              c.comissao)
        << c.valor.AsText() << " x " << c.fator.AsText();
  }
}

// The lists over the fleet's postings.
TEST_F(ComissoesTest, TheFleetListsOverTheFleetsPostings) {
  // Each employee gets a job role of its own, because the kind and the fixed percentage are stored
  // for the role: sharing one would give all three the same rule.
  const auto funcionario = [&](const char* nome, int tipo, const char* percentual) {
    const int cargo =
        banco().Inserir("TCARGOS_FUNCIONARIOS", "TDESCRICAO, NTIPOCOMISSAO", "'Cargo', " + std::to_string(tipo));
    banco().Executar(
        "INSERT INTO TCOMISSOES_CARGOS (NCHCARGO_FUNCIONARIO, NTIPOCOMISSAO, NPERC_FIXO_COMISSAO) "
        "VALUES (" +
        std::to_string(cargo) + ", " + std::to_string(tipo) + ", " + percentual + ")");
    return banco().Inserir("TENTIDADES", "TDESCRICAO, NCHCARGO_FUNCIONARIO",
                           std::string("'") + nome + "', " + std::to_string(cargo));
  };
  const int motorista = funcionario("Motorista", 1, "0");
  const int supervisor = funcionario("Supervisor", 2, "5");
  const int captador = funcionario("Captador", 3, "10");
  // The partner's percentage is kept on the entity itself, not on a job role, and lowers the net
  // value of a posting that names the partner.
  const int parceiro = banco().Inserir("TENTIDADES", "TDESCRICAO, NPERC_COMISSAO_PARCEIRO", "'Parceiro', 10");
  // SetUp's bands stop at 500. Without this third one the net 800 of posting 901 and the 700 of
  // 904 would fall outside every band.
  banco().Executar(
      "INSERT INTO TFAIXA_COMISSAO (NVALOR_DE, NVALOR_ATE, NCOMISSAO, LPERCENTUAL) VALUES (500.01, 1000, 2, 'T')");
  // Postings are inserted without a company, so the vehicle decides it: vehicle 1 belongs to the
  // tested company and vehicle 2, below, to another.
  banco().Executar("INSERT INTO TFROTA (CHAVE, TDESCRICAO, NCHEMPRESA) VALUES (1, 'Ônibus', " +
                   std::to_string(c_.empresa) + ")");
  const int outraEmpresa = banco().Inserir("TEMPRESAS", "TDESCRICAO", "'Outra empresa'");
  // An item always names its product and unit.
  const std::string produtoUnidade =
      std::to_string(banco().Inserir("TPRODUTOS", "TDESCRICAO", "'Mala'")) + ", " +
      std::to_string(banco().Inserir("TUNIDADES_MEDIDA", "TDESCRICAO, TUNIDADE", "'Unidade', 'UN'"));
  banco().Executar("INSERT INTO TFROTA (CHAVE, TDESCRICAO, NCHEMPRESA) VALUES (2, 'Outra', " +
                   std::to_string(outraEmpresa) + ")");
  // All postings share one driver and one capturing employee, so the lists differ by their own
  // filters and not by who is named. Value and toll are SQL text, which lets a call pass NULL for
  // a toll.
  const auto lancamento = [&](int chave, int veiculo, const char* valor, const char* pedagio, int comParceiro,
                              const char* lancado) {
    banco().Executar(
        "INSERT INTO TLANCAMENTO_FROTA (CHAVE, NCHFUNCIONARIO, NCHVEICULO, DDATA_INICIAL, NVALOR, LLANCADO_FINANCEIRO, "
        "NCHFUNCIONARIO_CAPTACAO, NVALOR_PEDAGIO, NCHPARCEIRO_INDICACAO) VALUES (" +
        std::to_string(chave) + ", " + std::to_string(motorista) + ", " + std::to_string(veiculo) + ", " + teste::HojeSql() + ", " +
        valor + ", '" + lancado + "', " + std::to_string(captador) + ", " + pedagio + ", " +
        (comParceiro ? std::to_string(parceiro) : std::string("NULL")) + ")");
  };
  // The partner's 10 % is counted on the gross 1000, not on the 900 left after the toll, hence
  // 1000 - 100 - 100.
  lancamento(901, 1, "1000", "100", 1, "T");  // net 1000 - 100 - 10 % = 800
  lancamento(902, 1, "500", "NULL", 0, "T");  // net 500 less its trip's fees
  lancamento(903, 1, "300", "NULL", 0, "F");  // not posted
  lancamento(904, 2, "700", "NULL", 0, "T");  // another company's vehicle
  // The trip of 902 has a payment condition with 6.00 and 4.00 of fees.
  banco().Executar("INSERT INTO TVIAGENS_PLANILHA_VIAGEM (CHAVE, NCHLANCAMENTO_FROTA) VALUES (77, 902)");
  // The fees are reached in steps: posting 902, its trip 77, the link row with origin 16 and
  // document 77, the condition, and the instalment whose 6 and 4 bring 500 down to 490.
  const int condicao = banco().Inserir("TCONDICAO_PAGAMENTO_DOCUMENTO", "NVALORTOTAL", "500");
  banco().Executar(
      "INSERT INTO TPARCELAS_COND_PAGAMENTO_DOC (NCHCOND_PAGAMENTO_DOC, NVALOR_TAXA_OP_CARTAO, "
      "NVALOR_TAXA_TIPO_PAG) VALUES (" +
      std::to_string(condicao) + ", 6, 4)");
  banco().Executar(
      "INSERT INTO TVINCULO_DOC_COND_PAG_DOC (NORIGEM_DOCUMENTO, NDOCUMENTO, NCHCOND_PAGAMENTO_DOC) "
      "VALUES (16, 77, " +
      std::to_string(condicao) + ")");

  const auto lista = [&](const char* metodo, int funcionarioLista, std::size_t coluna) {
    // No FUNCIONARIO given is every employee, as 0 is.
    return banco().Coluna(metodo,
                          {{"EMPRESA", c_.empresa},
                           {"DATA_INI", core::Value::Timestamp(ctx().Agora())},
                           {"DATA_FIM", core::Value::Timestamp(ctx().Agora())},
                           {funcionarioLista ? "FUNCIONARIO" : "NENHUM", funcionarioLista}},
                          coluna);
  };
  // The company's two posted trips are worth 800 and 490 net. Capturing at 10 % gives 80 and 49,
  // the fixed 5 % gives 40 and 24.5, and the totals are 1290 and 129. Posting 903 appears nowhere.
  // Posting 904 counts only in the lists that ignore the company: 700 × 2 % = 14 by band, and 800
  // + 490 + 700 = 1990, of which 5 % is 99.5.
  struct Caso {
    const char* metodo;
    int funcionario;
    std::size_t coluna;
    std::string valores;
  } casos[] = {
      {"TBD_FechamentoComissao.SQLComissaoCaptacaoFrota", captador, 0, "901|902"},
      {"TBD_FechamentoComissao.SQLComissaoCaptacaoFrota", captador, 5, "80|49"},
      {"TBD_FechamentoComissao.SQLComissaoCaptacaoFrota", motorista, 0, ""},
      {"TBD_FechamentoComissao.SQLComissaoFixa", 0, 5, "40|24,5"},
      {"TBD_FechamentoComissao.SQLRelatorioComissaoCaptacoaFrota", 0, 2, "1290"},
      {"TBD_FechamentoComissao.SQLRelatorioComissaoCaptacoaFrota", 0, 4, "129"},
      {"TBD_FaixaComissao.SQLComissoesPorFaixaMotoristas", 0, 3, "1290"},
      {"TBD_FaixaComissao.SQLComissoesPorFaixaMotoristas", 0, 4, "40,5"},  // 800 × 2 % + 490 × 5 %
      // The driver's own trips in every company.
      {"TBD_FaixaComissao.SQLComissaoFaixa", motorista, 4, "800|490|700"},
      {"TBD_FaixaComissao.SQLComissaoFaixa", motorista, 5, "16|24,5|14"},
      // Every company's trips: this report takes no company.
      {"TBD_FechamentoComissao.SQLRelatorioComissaoFixa", 0, 2, "1990"},
      {"TBD_FechamentoComissao.SQLRelatorioComissaoFixa", 0, 4, "99,5"},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(lista(c.metodo, c.funcionario, c.coluna), c.valores) << c.metodo << " " << c.coluna;
  }
  EXPECT_EQ(lista("TBD_FechamentoComissao.SQLComissaoFixa", supervisor, 0), "901|902");

  // A posting closed for the capturing employee leaves that list only.
  const std::string detalhes = DetalhesComissao({{3, 901, "800"}}).dump();
  // Called directly because Fechar would send the fixture's own employee, role and percentage.
  // This closing is for the capturing employee: kind 3, 10 % of 800.
  const kvt::teste::RespostaRest r =
      rest().Chamar("TdmServerComissao", "UpdateFecharComissao",
                    {std::to_string(c_.empresa), std::to_string(captador), "0", "3", "800", "10", "80"}, detalhes);
  ASSERT_EQ(r.status, 200) << r.corpo;
  EXPECT_EQ(lista("TBD_FechamentoComissao.SQLComissaoCaptacaoFrota", captador, 0), "902");
  EXPECT_EQ(lista("TBD_FechamentoComissao.SQLComissaoFixa", supervisor, 0), "901|902");
  // Closed once in any closing, a trip leaves the supervisors' sums.
  EXPECT_EQ(lista("TBD_FechamentoComissao.SQLRelatorioComissaoFixa", 0, 2), "1190");
}

// The sales-order tables the product and service lists read, made here
// only where the commerce area's own are not there yet.
constexpr const char* kTabelasVendaTeste = R"(EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'TPEDIDO_VENDA')) THEN
    EXECUTE STATEMENT 'CREATE TABLE TPEDIDO_VENDA (CHAVE INTEGER NOT NULL PRIMARY KEY, NCHEMPRESA INTEGER,
      LVENDA_FINALIZADA SMALLINT, DDHPEDIDO_VENDA TIMESTAMP)';
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'TITENS_PEDIDO_VENDA')) THEN
    EXECUTE STATEMENT 'CREATE TABLE TITENS_PEDIDO_VENDA (CHAVE INTEGER NOT NULL PRIMARY KEY,
      NCHPEDIDO_VENDA INTEGER, NCHPRODUTO INTEGER, NCHUNIDADE_MEDIDA INTEGER, TDESCRICAO VARCHAR(200),
      NVALOR_TOTAL DOUBLE PRECISION)';
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'TSERVICOS_PEDIDO_VENDA')) THEN
    EXECUTE STATEMENT 'CREATE TABLE TSERVICOS_PEDIDO_VENDA (CHAVE INTEGER NOT NULL PRIMARY KEY,
      NCHPEDIDO_VENDA INTEGER, TDESCRICAO VARCHAR(200), NVALOR_TOTAL DOUBLE PRECISION)';
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'TVENDEDORES_DOCUMENTO')) THEN
    EXECUTE STATEMENT 'CREATE TABLE TVENDEDORES_DOCUMENTO (CHAVE INTEGER NOT NULL PRIMARY KEY,
      NORIGEM_DOCUMENTO INTEGER, NDOCUMENTO INTEGER, NCHVENDEDOR INTEGER)';
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'TEXECUTORES_SERVICO')) THEN
    EXECUTE STATEMENT 'CREATE TABLE TEXECUTORES_SERVICO (CHAVE INTEGER NOT NULL PRIMARY KEY,
      NORIGEM_DOCUMENTO INTEGER NOT NULL, NCHSERVICO_DOCUMENTO INTEGER NOT NULL, NCHENTIDADE_SERVICO INTEGER)';
END)";

// Items sold and services executed in finished orders of the company and
// period, each once: an order some closing already pays is left out.
TEST_F(ComissoesTest, TheProductAndServiceListsOfSalesOrders) {
  // Has to run before the inserts below, which name these tables. The block creates them through
  // EXECUTE STATEMENT because Firebird's procedural language has no CREATE TABLE of its own.
  banco().Executar(kTabelasVendaTeste);
  const auto funcionario = [&](const char* nome, int tipo, const char* percentual) {
    const int cargo =
        banco().Inserir("TCARGOS_FUNCIONARIOS", "TDESCRICAO, NTIPOCOMISSAO", "'Cargo', " + std::to_string(tipo));
    banco().Executar(
        "INSERT INTO TCOMISSOES_CARGOS (NCHCARGO_FUNCIONARIO, NTIPOCOMISSAO, NPERC_FIXO_COMISSAO) VALUES (" +
        std::to_string(cargo) + ", " + std::to_string(tipo) + ", " + percentual + ")");
    return banco().Inserir("TENTIDADES", "TDESCRICAO, NCHCARGO_FUNCIONARIO",
                           std::string("'") + nome + "', " + std::to_string(cargo));
  };
  // The product list is checked to answer for kind 8 and not for kind 7, the service list the
  // other way round.
  const int vendedor = funcionario("Vendedor", 8, "5");
  const int tecnico = funcionario("Técnico", 7, "10");
  const int outraEmpresa = banco().Inserir("TEMPRESAS", "TDESCRICAO", "'Outra empresa'");
  // An item always names its product and unit.
  const std::string produtoUnidade =
      std::to_string(banco().Inserir("TPRODUTOS", "TDESCRICAO", "'Mala'")) + ", " +
      std::to_string(banco().Inserir("TUNIDADES_MEDIDA", "TDESCRICAO, TUNIDADE", "'Unidade', 'UN'"));
  // Makes a whole order with its seller, one item of 200, one service of 50 and the service's
  // executor. Item and service keys are chave × 10, so order 1 owns item 10 and service 10 and
  // leaves 11 free for the extra rows. The seller's row points at the order's key but the
  // executor's row at the service's, both under origin 12.
  const auto pedido = [&](int chave, int empresa, int finalizado, const char* momento) {
    banco().Executar("INSERT INTO TPEDIDO_VENDA (CHAVE, NCHEMPRESA, LVENDA_FINALIZADA, DDHPEDIDO_VENDA) VALUES (" +
                     std::to_string(chave) + ", " + std::to_string(empresa) + ", " + std::to_string(finalizado) +
                     ", '" + momento + "')");
    banco().Executar("INSERT INTO TVENDEDORES_DOCUMENTO (CHAVE, NORIGEM_DOCUMENTO, NDOCUMENTO, NCHVENDEDOR) VALUES (" +
                     std::to_string(chave) + ", 12, " + std::to_string(chave) + ", " + std::to_string(vendedor) + ")");
    banco().Executar(
        "INSERT INTO TITENS_PEDIDO_VENDA (CHAVE, NCHPEDIDO_VENDA, NCHPRODUTO, NCHUNIDADE_MEDIDA, TDESCRICAO, "
        "NVALOR_TOTAL) VALUES (" +
        std::to_string(chave * 10) + ", " + std::to_string(chave) + ", " + produtoUnidade + ", 'Mala " +
        std::to_string(chave) + "', 200)");
    banco().Executar("INSERT INTO TSERVICOS_PEDIDO_VENDA (CHAVE, NCHPEDIDO_VENDA, TDESCRICAO, NVALOR_TOTAL) VALUES (" +
                     std::to_string(chave * 10) + ", " + std::to_string(chave) + ", 'Conserto " +
                     std::to_string(chave) + "', 50)");
    banco().Executar(
        "INSERT INTO TEXECUTORES_SERVICO (CHAVE, NORIGEM_DOCUMENTO, NCHSERVICO_DOCUMENTO, NCHENTIDADE_SERVICO) "
        "VALUES (" +
        std::to_string(chave) + ", 12, " + std::to_string(chave * 10) + ", " + std::to_string(tecnico) + ")");
  };
  pedido(1, c_.empresa, 1, "2026-05-10 10:00:00");
  banco().Executar(
      "INSERT INTO TITENS_PEDIDO_VENDA (CHAVE, NCHPEDIDO_VENDA, NCHPRODUTO, NCHUNIDADE_MEDIDA, TDESCRICAO, "
      "NVALOR_TOTAL) VALUES (11, 1, " +
      produtoUnidade + ", 'Bolsa', 99.99)");
  // A service of the order that someone else executed.
  banco().Executar(
      "INSERT INTO TSERVICOS_PEDIDO_VENDA (CHAVE, NCHPEDIDO_VENDA, TDESCRICAO, NVALOR_TOTAL) "
      "VALUES (11, 1, 'Revisão', 30)");
  pedido(2, c_.empresa, 0, "2026-05-11 10:00:00");    // not finished
  pedido(3, outraEmpresa, 1, "2026-05-12 10:00:00");  // another company
  pedido(4, c_.empresa, 1, "2026-05-13 10:00:00");    // already paid by a closing
  pedido(5, c_.empresa, 1, "2026-06-01 00:00:01");    // after the period's last moment
  // The closing belongs to the technician, yet its detail names order 4 as a whole and not a
  // service, so the order has to disappear from the seller's product list too.
  const int fechamento =
      banco().Inserir("TFECHAMENTO_COMISSAO", "NCHENTIDADE, NTIPOCOMISSAO", std::to_string(tecnico) + ", 7");
  banco().Executar(
      "INSERT INTO TDETALHES_COMISSAO (NCHFECHAMENTO_COMISSAO, NORIGEM_DOCUMENTO, NCHAVE_DOCUMENTO) "
      "VALUES (" +
      std::to_string(fechamento) + ", 12, 4)");

  // Calls GetDados itself so that several columns of each row can be compared together. The period
  // ends at midnight of 01/06/2026, one second before order 5.
  const auto lista = [&](const char* metodo, int empregado) {
    const std::string parametros =
        "[{\"EMPRESA\": [\"" + std::to_string(c_.empresa) + "\", 0, 0], \"FUNCIONARIO\": [\"" +
        std::to_string(empregado) +
        "\", 0, 0], \"DATA_INI\": [\"01/05/2026 00:00:00\", 5, 0], \"DATA_FIM\": [\"01/06/2026 00:00:00\", 5, 0]}]";
    const kvt::teste::RespostaRest r =
        rest().Chamar("TServerMethods", "GetDados", {metodo, parametros, "False", "0", "False"});
    // EXPECT and not ASSERT, because ASSERT returns without a value and wouldn't compile in a
    // lambda that returns a string.
    EXPECT_EQ(r.status, 200) << r.corpo;
    std::string linhas;
    for (const auto& linha : r.json.at(1)) {
      // dump writes numbers with a decimal point but would put quotes around a string, so the
      // description is read with get. Column 3 is left out of the comparison.
      linhas += linha.at(0).dump() + ":" + linha.at(1).dump() + ":" + linha.at(2).get<std::string>() + ":" +
                linha.at(4).dump() + ":" + linha.at(5).dump() + ":" + linha.at(6).dump() + " ";
    }
    return linhas;
  };
  // The last three figures are value, percentage and commission: 200 × 5 % = 10 and 99.99 × 5 % =
  // 4.9995, not rounded to cents. Orders 2 to 5 each fail one condition only.
  EXPECT_EQ(lista("TBD_FechamentoComissao.SQLComissaoProdutos", vendedor),
            "12:1:Mala 1:200:5:10 12:1:Bolsa:99.99:5:4.9995 ");
  // Service 11 has no executor row naming the technician, so service 10 stands alone, at 50 × 10 %
  // = 5.
  EXPECT_EQ(lista("TBD_FechamentoComissao.SQLComissaoServicos", tecnico), "12:1:Conserto 1:50:10:5 ");
  // Kinds of job role the list is not for.
  EXPECT_EQ(lista("TBD_FechamentoComissao.SQLComissaoProdutos", tecnico), "");
  EXPECT_EQ(lista("TBD_FechamentoComissao.SQLComissaoServicos", vendedor), "");
}

}  // namespace
}  // namespace kvt::finance::testes

// The import of time-clock files over HTTP: the working day each punch
// counts for, the period's bounds, re-imports that replace only what a
// file's own employees had imported, punches typed in and closed periods
// left as they were, and every refusal writing nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/http/cliente_http.h"
#include "core/types/regional.h"
#include "people/tests/arquivos_ponto_teste.h"
#include "people/tests/ponto_teste.h"
#include "testing/log_teste.h"

namespace kvt::people::testes {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using Resposta = kvt::teste::RespostaRest;

constexpr const char* kPisBeto = "098765432109";

class ImportacaoPontoTest : public PontoTest {
 protected:
  void SetUp() override {
    PontoTest::SetUp();
    // Typed with punctuation and without the leading zero the clock writes.
    DefinirPIS(ana_, "1234567890-1");
    beto_ = Funcionario("Beto", horario_);
    DefinirPIS(beto_, "98765432109");
  }

  // The employee's punches in time order, each "moment > working day kind"
  // with " D" when disregarded and " F" when closed.
  std::vector<std::string> Pontos(int funcionario) {
    const core::db::RowSet r = ctx().Conexao().Query(
        "SELECT DDATAHORAPONTO, DDATA_EFETIVA, COALESCE(NTIPO_REGISTRO, '-'), COALESCE(LDESCONSIDERADO, 0), "
        "NCHFECHAMENTO_PONTO FROM TPONTOS_FUNCIONARIOS WHERE NCHFUNCIONARIO = " +
        std::to_string(funcionario) + " ORDER BY DDATAHORAPONTO, CHAVE");
    std::vector<std::string> pontos;
    const core::RegionalFormat& regional = core::Regional();
    for (std::size_t i = 0; i < r.RecordCount(); ++i) {
      pontos.push_back(regional.FormatDateTime(r.AsDateTime(i, 0)) + " > " + regional.FormatDate(r.AsDateTime(i, 1)) +
                       " " + r.AsText(i, 2) + (r.AsInteger(i, 3) == 1 ? " D" : "") + (r.IsNull(i, 4) ? "" : " F"));
    }
    return pontos;
  }

  int beto_ = 0;
};

// A night shift closes the day it started on; the period runs to midnight
// after its last day; each employee's punches are followed on their own.
TEST_F(ImportacaoPontoTest, EachPunchCountsForTheDayItsShiftStarted) {
  const Resposta r = Importar("AFD0001.txt", Afd({
                                                 {"040120262359", kPis},      // before the period
                                                 {"050120262200", kPis},      // a night shift starts...
                                                 {"050120262300", kPisBeto},  // (another one's, in between)
                                                 {"060120260200", kPis},      // ...and ends the next day
                                                 {"060120260600", kPisBeto},  // 7 h after: still his night
                                                 {"060120261000", kPis},      // the same day again: its own
                                                 {"070120261800", kPis},      //
                                                 {"080120260200", kPis},      // exactly 8 h after: its own day
                                                 {"100120260000", kPis},      // midnight after the last day
                                                 {"100120260001", kPis},      // past it
                                             }));
  ASSERT_EQ(r.status, 200) << r.corpo;
  EXPECT_EQ(json::parse(r.corpo), json::array({true}));
  EXPECT_EQ(Pontos(ana_), (std::vector<std::string>{
                              "05/01/2026 22:00:00 > 05/01/2026 O",
                              "06/01/2026 02:00:00 > 05/01/2026 O",
                              "06/01/2026 10:00:00 > 06/01/2026 O",
                              "07/01/2026 18:00:00 > 07/01/2026 O",
                              "08/01/2026 02:00:00 > 08/01/2026 O",
                              "10/01/2026 > 10/01/2026 O",
                          }));
  EXPECT_EQ(Pontos(beto_), (std::vector<std::string>{
                               "05/01/2026 23:00:00 > 05/01/2026 O",
                               "06/01/2026 06:00:00 > 05/01/2026 O",
                           }));
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TPONTOS_FUNCIONARIOS WHERE NCHUSUARIO IS DISTINCT FROM "
                    "(SELECT CHAVE FROM TUSUARIOS WHERE TDESCRICAO = 'Tolvin') OR NCHEMPRESA <> " +
                    std::to_string(empresa_)),
            0);
}

// A re-import replaces what the file's own employees had imported in the
// period, and nothing else: punches typed in, another clock's employees and
// an AFDT's punches typed at the clock stay, and none is stored twice.
TEST_F(ImportacaoPontoTest, AReimportReplacesOnlyWhatTheFilesEmployeesHadImported) {
  Marcar(beto_, "05.01.2026 07:00");  // from another clock
  Executar(
      "INSERT INTO TPONTOS_FUNCIONARIOS (NCHFUNCIONARIO, DDATAHORAPONTO, DDATA_EFETIVA, NTIPO_REGISTRO, "
      "NCHEMPRESA) VALUES (" +
      std::to_string(ana_) + ", '05.01.2026 07:30', '05.01.2026', 'I', " + std::to_string(empresa_) + ")");
  Executar("INSERT INTO TPONTOS_FUNCIONARIOS (NCHFUNCIONARIO, DDATAHORAPONTO, DDATA_EFETIVA, NCHEMPRESA) VALUES (" +
           std::to_string(ana_) + ", '05.01.2026 07:45', '05.01.2026', " + std::to_string(empresa_) + ")");
  const std::string afd = Afd({{"050120260800", kPis}, {"050120261200", kPis}});
  for (int vez = 0; vez < 2; ++vez) ASSERT_EQ(Importar("AFD_relogio1.txt", afd).status, 200);
  const std::vector<std::string> digitadas = {"05/01/2026 07:30:00 > 05/01/2026 I",
                                              "05/01/2026 07:45:00 > 05/01/2026 -"};
  EXPECT_EQ(Pontos(ana_), (std::vector<std::string>{digitadas[0], digitadas[1], "05/01/2026 08:00:00 > 05/01/2026 O",
                                                    "05/01/2026 12:00:00 > 05/01/2026 O"}));
  EXPECT_EQ(Pontos(beto_), std::vector<std::string>{"05/01/2026 07:00:00 > 05/01/2026 O"});

  // The treated file of the same days replaces the raw one; "I" punches of
  // the clock are kept as typed in and a disregarded one is stored as such.
  const std::string afdt = Juntar({CabecalhoAFDT(kCnpjEmpresa), DetalheAFDT(2, 'E', "01", 'O', "050120260805"),
                                   DetalheAFDT(3, 'S', "01", 'I', "050120261200"),
                                   DetalheAFDT(4, 'D', "02", 'O', "050120261300"), "0000000059"});
  for (int vez = 0; vez < 2; ++vez) ASSERT_EQ(Importar("AFDT_janeiro.txt", afdt).status, 200);
  EXPECT_EQ(Pontos(ana_),
            (std::vector<std::string>{digitadas[0], digitadas[1], "05/01/2026 08:05:00 > 05/01/2026 O",
                                      "05/01/2026 12:00:00 > 05/01/2026 I", "05/01/2026 13:00:00 > 05/01/2026 O D"}));
  // The sheet leaves the disregarded punch out.
  EXPECT_EQ(Campo(Ordenado(Folha(ana_, horario_, "05/01/2026", "05/01/2026"))[0], 0, "TMARCACOES"),
            "(I)07:30  (I)07:45  (O)08:05  (I)12:00");
  EXPECT_EQ(Pontos(beto_), std::vector<std::string>{"05/01/2026 07:00:00 > 05/01/2026 O"});
}

// The PIS that match nobody are skipped and reported in one log line.
TEST_F(ImportacaoPontoTest, PisWithoutEmployeeAreSkippedAndLoggedOnce) {
  const kvt::teste::LinhasNovasDoLog log;
  const Resposta r = Importar("AFD.txt", Afd({{"050120260800", "011111111111"},
                                              {"050120260800", kPis},
                                              {"050120261200", "022222222222"},
                                              {"050120261300", "011111111111"}}));
  ASSERT_EQ(r.status, 200) << r.corpo;
  EXPECT_EQ(Pontos(ana_), std::vector<std::string>{"05/01/2026 08:00:00 > 05/01/2026 O"});
  EXPECT_EQ(log.Contar("011111111111"), 1) << log.Todas();
  EXPECT_EQ(log.Contar("011111111111, 022222222222"), 1) << log.Todas();
}

// Whatever is wrong with the call, the file or its punches, the reply says
// what, nothing is written and the server goes on serving.
TEST_F(ImportacaoPontoTest, ARefusedImportSaysWhyAndWritesNothing) {
  const std::string afd = Afd({{"050120260800", kPis}});
  const auto comTexto = [](const std::string& texto) { return ordered_json{{"arquivo", texto}}.dump(); };
  struct Caso {
    std::string nome, corpo, inicio, fim;
    int empresa;
    std::string mensagem;
  } casos[] = {
      {"AFD.txt", "{}", "05/01/2026", "09/01/2026", 0, "O arquivo de ponto não foi enviado."},
      {"AFD.txt", R"({"arquivo": 5})", "05/01/2026", "09/01/2026", 0, "O arquivo de ponto não foi enviado."},
      {"AFD.txt", comTexto(""), "05/01/2026", "09/01/2026", 0, "O arquivo de ponto não foi enviado."},
      {"ponto.txt", comTexto(afd), "05/01/2026", "09/01/2026", 0, "Tipo de arquivo inválido."},
      {"AFD.txt", comTexto(Juntar({CabecalhoAFD(), Marcacao(2, "050120260800")})), "05/01/2026", "09/01/2026", 0,
       "Linha 1, Coluna 12: O formato do arquivo é inválido.\r\n"
       "TExcecoesWebService: O arquivo pertence a empresa de CNPJ 12.345.678/0001-95."},
      {"AFD.txt",
       comTexto(Juntar({CabecalhoAFD(kCnpjEmpresa), Marcacao(2, "050120260800"), Marcacao(3, "320120260800")})),
       "05/01/2026", "09/01/2026", 0,
       "Linha 3, Coluna 11: O formato do arquivo é inválido.\r\n"
       "ErroConversao: '320120260800' não é uma data e hora válida"},
      {"AFD.txt", comTexto(Afd({{"050120260800", "011111111111"}})), "05/01/2026", "09/01/2026", 0,
       "Nenhum PIS do arquivo corresponde a um funcionário cadastrado."},
      {"AFD.txt", comTexto(afd), "12/01/2026", "16/01/2026", 0,
       "O arquivo não tem marcações de ponto no período informado."},
      {"AFD.txt", comTexto(afd), "09/01/2026", "05/01/2026", 0,
       "O último dia do período de importação não pode ser anterior ao primeiro."},
      {"AFD.txt", comTexto(afd), "05/01/2026", "09/01/2026", 99999, "Empresa 99999 não encontrada."},
      {"AFD.txt", comTexto(Juntar({CabecalhoAFDComCPF(kCnpjEmpresa), MarcacaoAFDComCPF(2)})), "05/01/2026",
       "09/01/2026", 0,
       "O arquivo AFD está no leiaute novo, com o CPF do empregado, que não é suportado. "
       "Gere o AFD no leiaute com o PIS do empregado."},
  };
  for (const Caso& c : casos) {
    const Resposta r = ImportarCorpo(c.nome, c.corpo, c.inicio, c.fim, c.empresa);
    EXPECT_EQ(r.status, 500) << c.mensagem;
    EXPECT_EQ(r.Erro(), c.mensagem);
  }
  EXPECT_NE(ImportarCorpo("AFD.txt", comTexto(afd), "não é data", "09/01/2026").status, 200);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TPONTOS_FUNCIONARIOS"), 0);
  EXPECT_EQ(Importar("AFD.txt", afd).status, 200);
  EXPECT_EQ(Pontos(ana_), std::vector<std::string>{"05/01/2026 08:00:00 > 05/01/2026 O"});
}

// What an HR client does with the client library: import the month's file,
// read the sheet, close the period with its totals; a later import of the
// same days leaves the closed period exactly as it was closed.
TEST_F(ImportacaoPontoTest, AnImportedPeriodIsReadAndClosedThroughTheClientLibrary) {
  client::ConfiguracaoHttp configuracao;
  configuracao.porta = Porta();
  configuracao.usuario = kUsuario;
  configuracao.senha = kSenha;
  client::ClienteHttp cliente(configuracao);
  const auto chamar = [&](client::Verbo verbo, const std::string& nome, const std::vector<std::string>& segmentos,
                          const std::string& corpo = {}) {
    const std::string url = cliente.Base() + kvt::teste::ClienteRest::Caminho("TdmServerFuncionarios", nome, segmentos);
    return ordered_json::parse(cliente.Requisitar(verbo, url, corpo).corpo);
  };
  const std::string empresa = std::to_string(empresa_), ana = std::to_string(ana_);
  const std::string afd = Afd({{"050120260800", kPis},
                               {"050120261200", kPis},
                               {"050120261300", kPis},
                               {"050120261730", kPis},
                               {"060120262200", kPis},
                               {"070120260200", kPis}});
  EXPECT_EQ(chamar(client::Verbo::Post, "ImportarArquivoPortaria1510", {empresa, "05/01/2026", "07/01/2026", "AFD.txt"},
                   ordered_json{{"arquivo", afd}}.dump()),
            json::array({true}));

  const ordered_json folha = chamar(client::Verbo::Get, "GetRegistrosPonto",
                                    {ana, std::to_string(horario_), empresa, "05/01/2026", "07/01/2026"});
  const ordered_json& dias = folha[0];
  ASSERT_EQ(dias[1].size(), 3u);
  EXPECT_EQ(Campo(dias, 0, "THORAS_EXTRAS"), "00:30");
  // The night shift of Tuesday is Tuesday's, though it ends on Wednesday.
  EXPECT_EQ(Campo(dias, 1, "TMARCACOES"), "(O)22:00  (O)02:00");
  EXPECT_EQ(Campo(dias, 1, "THORAS_NOTURNAS"), "04:00");
  EXPECT_EQ(Campo(dias, 2, "TMARCACOES"), "--:--  --:--  --:--  --:--");
  const double extras = Campo(folha[1], 0, "QTDHORASEXTRAS").get<double>();
  const double faltas = Campo(folha[1], 0, "QTDHORASFALTANTES").get<double>();

  const core::RegionalFormat& regional = core::Regional();
  EXPECT_EQ(
      chamar(client::Verbo::Get, "FecharPontoFuncionario",
             {empresa, ana, "05/01/2026", "07/01/2026", regional.FormatFloat(extras), regional.FormatFloat(faltas)}),
      json::array({true}));
  const std::vector<std::string> fechados = Pontos(ana_);
  EXPECT_EQ(fechados,
            (std::vector<std::string>{"05/01/2026 08:00:00 > 05/01/2026 O F", "05/01/2026 12:00:00 > 05/01/2026 O F",
                                      "05/01/2026 13:00:00 > 05/01/2026 O F", "05/01/2026 17:30:00 > 05/01/2026 O F",
                                      "06/01/2026 22:00:00 > 06/01/2026 O F", "07/01/2026 02:00:00 > 06/01/2026 O F"}));
  EXPECT_NEAR(ctx().Conexao().ScalarReal("SELECT NTOTAL_HORAS_EXTRAS FROM TFECHAMENTO_PONTO"), extras, 1e-9);

  // The clock's file again, corrected and a day longer: inside the closed
  // days nothing changes; the day after is imported.
  const std::string corrigido = Afd({{"050120260800", kPis}, {"050120261800", kPis}, {"080120260800", kPis}});
  EXPECT_EQ(chamar(client::Verbo::Post, "ImportarArquivoPortaria1510", {empresa, "05/01/2026", "08/01/2026", "AFD.txt"},
                   ordered_json{{"arquivo", corrigido}}.dump()),
            json::array({"Marcações importadas, exceto as dos dias de ponto fechado, que ficaram como estavam: Ana "
                         "(05/01/2026)."}));
  std::vector<std::string> esperados = fechados;
  esperados.push_back("08/01/2026 08:00:00 > 08/01/2026 O");
  EXPECT_EQ(Pontos(ana_), esperados);
}

}  // namespace
}  // namespace kvt::people::testes

// The daily notices over HTTP, to a local SMTP server: the pages against
// golden files (server/tests/avisos/), what is recorded, test databases,
// refused sends, several companies and databases without the later areas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/db/connection.h"
#include "core/db/row_set.h"
#include "core/log/server_log.h"
#include "core/mail/email.h"
#include "server/tests/avisos_teste.h"
#include "testing/esquema_real.h"
#include "testing/log_teste.h"
#include "testing/rede.h"
#include "testing/servidor_smtp_local.h"

namespace kvt::server::testes {
namespace {

namespace fs = std::filesystem;
using teste::ServidorSmtpLocal;

// Drops each CR, so that a page sent with CR LF can be compared with a golden file kept with bare
// LF. A CR standing alone is lost too, so the comparison says nothing of line ends; SoCRLF checks
// those separately.
std::string SemCR(std::string texto) {
  std::string saida;
  for (const char c : texto) {
    if (c != '\r') saida += c;
  }
  return saida;
}

// A page's lines all end in CR LF.
bool SoCRLF(const std::string& texto) {
  for (std::size_t i = 0; i < texto.size(); ++i) {
    // Only an LF with no CR before it fails: "a\r\nb" passes, "a\nb" fails at index 1, and an
    // empty text passes. The test for i == 0 comes first because there is no character before
    // index 0 to read.
    if (texto[i] == '\n' && (i == 0 || texto[i - 1] != '\r')) return false;
  }
  return true;
}

// Fixture with one company whose fleet, employee and birthday settings all send through account 1,
// which points at the local SMTP server. Tests add the due items, call EnviarAvisos and compare
// the messages received with the rows recorded.
class AvisosEnvioTest : public AvisosTest {
 protected:
  // The base comes first, as everything after it needs the database it sets up. The settings
  // tables are then emptied, so that the rows written here are the only ones a run can find.
  void SetUp() override {
    AvisosTest::SetUp();
    // The e-mail settings are not part of the fixture, so they are put back to their defaults here
    // and again in TearDown; otherwise the test database mode of one test would reach the next.
    core::DefinirConfiguracaoEmail({});
    empresa_ = static_cast<int>(Contar("SELECT MIN(CHAVE) FROM TEMPRESAS"));
    Sql("DELETE FROM TCONFIGFROTA");
    Sql("DELETE FROM TCONFIGFUNCIONARIOS");
    Sql("DELETE FROM TCONFIGCADASTROS");
    Conta(1, smtp_.Porta());
    ConfiguracaoFrota(empresa_, "frota@kvt.test", "vouchers@kvt.test");
    Sql("INSERT INTO TCONFIGFUNCIONARIOS (NCHEMPRESA, NNCHCONTA_EMAIL, TDEST_EMAIL_DOCS_VENC_FUNC) VALUES (" +
        std::to_string(empresa_) + ", 1, 'rh@kvt.test')");
    // The birthday text carries accents, a line break and the characters < and &, so that the
    // golden page also shows how these come out in HTML. The break is built with ASCII_CHAR
    // because it is part of an SQL literal.
    Sql("INSERT INTO TCONFIGCADASTROS (NCHEMPRESA, NNCHCONTA_EMAIL_RELAC_CLIENTE, MEMAIL_ANIVERSARIO_CLIENTE) VALUES "
        "(" +
        std::to_string(empresa_) +
        ", 1, 'Parabéns, de todos nós' || ASCII_CHAR(13) || ASCII_CHAR(10) || '<KVT> & amigos')");
    // Manutencao names workshop 900 unless told otherwise, so this person must exist for the
    // maintenance rows. The angle brackets in the name test the page's escaping.
    Pessoa(900, "Oficina <Serra>", "oficina@kvt.test", 1);
  }
  void TearDown() override {
    core::DefinirConfiguracaoEmail({});
    AvisosTest::TearDown();
  }

  // A plain account on the loopback address, with no SSL, TLS or log-on. The port is a parameter
  // so that a test can also point an account at a port where nothing listens.
  void Conta(int chave, std::uint16_t porta) {
    Sql("INSERT INTO TCONTAS_EMAIL (CHAVE, TDESCRICAO, TEMAIL, TSERVIDOR_SMTP, NPORTA, LSSL, NTIPO_TLS, "
        "LEXIGIR_LOGON_SPA) VALUES (" +
        std::to_string(chave) + ", 'Avisos KVT', 'avisos@kvt.test', '127.0.0.1', " + std::to_string(porta) +
        ", 0, 0, 0)");
  }
  // Both the maintenance and the voucher notices of the company use account 1, so the account must
  // be there before a run; only the recipients differ between companies.
  void ConfiguracaoFrota(int empresa, const std::string& destino, const std::string& destinoVouchers) {
    Sql("INSERT INTO TCONFIGFROTA (NCHEMPRESA, LENVIAR_EMAIL_MANUTENCAO, NNCHCONTA_EMAIL, TDEST_EMAIL_MANUT_FROTA, "
        "NCHCONTA_EMAIL_REM_VOUCHERS, TDEST_EMAIL_CONTROLE_VOUCHER) VALUES (" +
        std::to_string(empresa) + ", 1, 1, '" + destino + "', 1, '" + destinoVouchers + "')");
  }
  // One item of each kind due on 14 December 2026.
  void UmDeCadaTipo() {
    // The readings are chosen to be past due: maintenance 101 at 10000 km plus the item's 5000
    // gives 15000, and revision 102 at 5000 km plus the vehicle's 10000 gives 15000 too, both
    // below the current 15500.
    Veiculo(1, empresa_, 15500, 10000);
    Peca(300);
    Manutencao(101, 1, 0, "2026-06-01", 10000);
    ItemManutencao(201, 101, 300, 5000, 6, 3);
    Manutencao(102, 1, 1, "2026-01-10", 5000);
    DocumentoVeiculo(11, 1, "Licenciamento", "2026-12-20");
    // Born on 14 December, so the birthday falls on the pinned day, and Cliente makes the person a
    // client. The same person is the employee of document 21 and the driver of both vouchers.
    Pessoa(1, "Ana & Filhos", "ana@kvt.test", 0, "1980-12-14");
    Cliente(1);
    DocumentoFuncionario(21, 1, 1, "ASO periódico", "2026-12-18");
    // Voucher 31 is paid one day after 13 December and voucher 32 on the day it is handed in, so
    // both payments fall on 14 December and share one page. Only the first has its commission paid
    // in advance, which lets the page show both forms.
    Voucher(31, empresa_, 1, "2026-12-13", 1, "2026-12-12");
    Voucher(32, empresa_, 1, "2026-12-14", 0);
  }
  std::string EnviarAvisos() { return rest().Get("TdmServerControleAvisos", "EnviarAvisos", {}).CorpoOuErro(); }

  // Reads the page as it was recorded, not as it was received. FIRST 1 has no order, so the kind
  // and document should identify a single notice, as they do for the items of UmDeCadaTipo.
  std::string Pagina(int tipo, int documento) {
    return ctx().Conexao().ScalarText("SELECT FIRST 1 MMENSAGEM FROM TCONTROLE_AVISOS WHERE NORIGEM_DOCUMENTO = " +
                                      std::to_string(tipo) + " AND NDOCUMENTO = " + std::to_string(documento));
  }
  // The page against its golden file; KVT_GRAVAR_PAGINAS=1 writes the file instead.
  void ConferirPagina(const std::string& nome, const std::string& pagina) {
    SCOPED_TRACE(nome);
    EXPECT_TRUE(SoCRLF(pagina));
    const fs::path arquivo = fs::path(KVT_SOURCE_DIR) / "server/tests/avisos" / (nome + ".html");
    // Only the presence of the variable counts, so even the value 0 writes the files. The page is
    // then not compared with anything, and only the CR LF check above can fail.
    if (std::getenv("KVT_GRAVAR_PAGINAS")) {
      std::ofstream(arquivo, std::ios::binary) << SemCR(pagina);
      return;
    }
    // A golden file that does not exist reads as empty text, so a new page fails the comparison
    // until its file is written.
    std::ifstream in(arquivo, std::ios::binary);
    std::ostringstream esperado;
    esperado << in.rdbuf();
    EXPECT_EQ(SemCR(pagina), esperado.str());
  }

  ServidorSmtpLocal smtp_;
  int empresa_ = 1;
};

TEST_F(AvisosEnvioTest, EachDueItemGoesOutOnceADayAsItsPageAndIsRecordedWithItsRecipients) {
  UmDeCadaTipo();
  // Created after the items are in place, so that the counts below cover only the lines of the
  // calls that follow.
  const teste::LinhasNovasDoLog log;
  EXPECT_EQ(EnviarAvisos(), "[]");
  core::Log().Flush();
  const auto recebidas = smtp_.Recebidas();
  // Maintenance, revision, vehicle document, one voucher page, employee document, birthday.
  ASSERT_EQ(recebidas.size(), 6u) << log.Todas();
  // The messages are checked by position, so the order in which a run sends its kinds is part of
  // what this test fixes.
  EXPECT_EQ(recebidas[0].para, std::vector<std::string>{"frota@kvt.test"});
  EXPECT_EQ(recebidas[3].para, std::vector<std::string>{"vouchers@kvt.test"});
  EXPECT_EQ(recebidas[4].para, std::vector<std::string>{"rh@kvt.test"});
  EXPECT_EQ(recebidas[5].para, std::vector<std::string>{"ana@kvt.test"});
  EXPECT_EQ(recebidas[0].login, "");

  ConferirPagina("manutencao", Pagina(8, 101));
  ConferirPagina("revisao", Pagina(8, 0));
  ConferirPagina("documento_veiculo", Pagina(10, 11));
  ConferirPagina("vouchers", Pagina(21, 31));
  ConferirPagina("documento_funcionario", Pagina(9, 21));
  ConferirPagina("aniversario", Pagina(13, 1));
  // What went out is what was recorded.
  EXPECT_EQ(teste::ParteDecodificada(recebidas[0].texto, "text/html; charset=UTF-8"), Pagina(8, 101));
  // One message carried both vouchers, yet each has its own record holding the whole shared page.
  EXPECT_EQ(Pagina(21, 32), Pagina(21, 31));

  for (const char* assunto :
       {"Manutenção da frota - Ônibus 1 (Placa IAB1001)", "Revisão de veículos - Ônibus 1 (Placa IAB1001)",
        "Documento \"Licenciamento\" -  Ônibus 1 (Placa IAB1001)", "Vouchers - Pagamentos de comissão previstos",
        "Funcionário 1 - Vencimento Exame", "Feliz aniversário"}) {
    EXPECT_EQ(log.Contar(std::string("E-mail \"") + assunto + "\" enviado de \"avisos@kvt.test\""), 1) << assunto;
  }
  // Seven records for six messages: maintenance, revision, vehicle document, employee document and
  // birthday give one each, and the voucher page gives two, for 31 and 32.
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TCONTROLE_AVISOS WHERE LEMAIL = 1 AND LWORKFLOW = 0"), 7);
  // Kind 8 covers both the maintenance and the revision notice, each with its own recipient row,
  // hence two.
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TCONTROLE_AVISOS CA JOIN TCONTROLE_AVISOS_DEST_EMAIL D "
                   "ON D.NCHCONTROLE_AVISOS = CA.CHAVE WHERE CA.NORIGEM_DOCUMENTO = 8 "
                   "AND D.TEMAIL_DESTINATARIO = 'frota@kvt.test'"),
            2);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TCONTROLE_AVISOS WHERE NORIGEM_DOCUMENTO = 8 AND NDOCUMENTO = 101 "
                   "AND NITEM_DOCUMENTO = 201"),
            1);

  // The same day again: nothing new.
  EXPECT_EQ(EnviarAvisos(), "[]");
  // Recebidas keeps the messages of the whole test, so an unchanged total of 6 means the second
  // call sent nothing.
  EXPECT_EQ(smtp_.Recebidas().size(), 6u);
}

TEST_F(AvisosEnvioTest, OnATestDatabaseNothingIsSentOrRecorded) {
  UmDeCadaTipo();
  // Set after SetUp, which would have cleared it. The items are due and the account works, so this
  // setting alone accounts for the empty results below.
  core::DefinirConfiguracaoEmail({true, "teste@kvt.test", ""});
  const teste::LinhasNovasDoLog log;
  EXPECT_EQ(EnviarAvisos(), "[]");
  EXPECT_TRUE(smtp_.Recebidas().empty());
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TCONTROLE_AVISOS"), 0);
  EXPECT_EQ(log.Contar("Os avisos do sistema não são enviados em uma base de teste."), 1);
}

TEST_F(AvisosEnvioTest, ARefusedSendRecordsNothingAndTheItemGoesOutAtTheNextCall) {
  // The vehicle has no revision interval and no maintenance, so its document is the only item that
  // can go out.
  Veiculo(1, empresa_, 1000);
  DocumentoVeiculo(11, 1, "Licenciamento", "2026-12-20");
  Sql("UPDATE TCONFIGFROTA SET TDEST_EMAIL_MANUT_FROTA = 'frota@recusado.test'");
  const teste::LinhasNovasDoLog log;
  EXPECT_EQ(EnviarAvisos(), "[]");  // a refused message is no error of the call
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TCONTROLE_AVISOS"), 0);
  // The recipients are counted as well, since a notice rolled back without them would leave orphan
  // rows.
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TCONTROLE_AVISOS_DEST_EMAIL"), 0);
  EXPECT_GE(log.Contar("ErroEnvio: "), 1) << log.Todas();

  Sql("UPDATE TCONFIGFROTA SET TDEST_EMAIL_MANUT_FROTA = 'frota@kvt.test'");
  EXPECT_EQ(EnviarAvisos(), "[]");
  EXPECT_EQ(smtp_.Recebidas().size(), 1u);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TCONTROLE_AVISOS"), 1);
}

// One item of a run fails to go out while the others do: those are sent and
// recorded, the failure is logged and is no error of the call, and the
// failed item alone goes out (and is recorded) at the next run, once its
// cause is mended.
TEST_F(AvisosEnvioTest, AnItemThatFailsIsLeftForTheNextRunWhileTheOthersGoOut) {
  using Aviso = std::pair<std::int64_t, std::int64_t>;  // kind, document
  // One failure scenario. `enviados` must be sorted by kind and document, because it is compared
  // directly with the ordered list that registradosDesde returns.
  struct Caso {
    const char* nome;
    std::function<void()> preparar;  // the items, one of them bound to fail
    std::function<void()> consertar;
    Aviso falho;
    std::vector<Aviso> enviados;  // recorded by the first run
    const char* linhaFalha;
    std::string destinoConsertado;
  };
  const int empresa = empresa_;
  const std::uint16_t porta = smtp_.Porta();
  const Caso casos[] = {
      {"one birthday's recipient refused by the SMTP server",
       [&] {
         // The refused recipient is the second of three, so Caio's message shows that the run goes
         // on after a failure and does not merely keep what came before it.
         for (const auto& [chave, nome, email] :
              {std::tuple{1, "Ana", "ana@kvt.test"}, std::tuple{2, "Bia", "bia@recusado.test"},
               std::tuple{3, "Caio", "caio@kvt.test"}}) {
           Pessoa(chave, nome, email, 0, "1990-12-14");
           Cliente(chave);
         }
       },
       [&] { Sql("UPDATE TENTIDADES SET TEMAIL = 'bia@kvt.test' WHERE CHAVE = 2"); },
       {13, 2},
       {{13, 1}, {13, 3}},
       "ErroEnvio: ",
       "bia@kvt.test"},
      {"one company's SMTP server down",
       [&] {
         Sql("INSERT INTO TEMPRESAS (CHAVE, TDESCRICAO, LPADRAO) VALUES (1002, 'Filial', 'F')");
         // Account 2 gets a free port where nothing listens, so the connection itself fails. The
         // repair later moves the account to the port of the real local server.
         Conta(2, teste::PortaLivre());
         Sql("INSERT INTO TCONFIGFROTA (NCHEMPRESA, LENVIAR_EMAIL_MANUTENCAO, NNCHCONTA_EMAIL, "
             "TDEST_EMAIL_MANUT_FROTA) VALUES (1002, 1, 2, 'filial@kvt.test')");
         // The company's key also serves as vehicle and document key, so that a recorded document
         // number tells which company it belongs to.
         for (const int veiculo : {empresa, 1002}) {
           Veiculo(veiculo, veiculo, 1000);
           DocumentoVeiculo(veiculo, veiculo, "Licenciamento", "2026-12-20");
         }
       },
       [&] { Sql("UPDATE TCONTAS_EMAIL SET NPORTA = " + std::to_string(porta) + " WHERE CHAVE = 2"); },
       {10, 1002},
       {{10, empresa}},
       "ErroConexao: ",
       "filial@kvt.test"},
  };
  // The notices recorded since `antes`, in order.
  const auto registradosDesde = [&](const std::vector<Aviso>& antes) {
    std::vector<Aviso> avisos;
    core::db::RowSet linhas;
    ctx().Conexao().Query(
        "SELECT NORIGEM_DOCUMENTO, NDOCUMENTO FROM TCONTROLE_AVISOS ORDER BY NORIGEM_DOCUMENTO, NDOCUMENTO", nullptr,
        linhas);
    for (std::size_t i = 0; i < linhas.RecordCount(); ++i) {
      const Aviso aviso{linhas.AsInteger(i, 0), linhas.AsInteger(i, 1)};
      // Filters by kind and document only: a notice in `antes` that was recorded a second time
      // would not show up here. With an empty `antes` the whole table is returned.
      if (std::ranges::find(antes, aviso) == antes.end()) avisos.push_back(aviso);
    }
    return avisos;
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // The cases share one database and one SMTP server, so each measures from its own starting
    // point: the second begins with three notices and three messages left by the first.
    const std::vector<Aviso> anteriores = registradosDesde({});
    caso.preparar();
    const std::size_t antes = smtp_.Recebidas().size();
    {
      // Each run has its own log window. The second run can thus demand zero failure lines
      // although the first one logged some.
      const teste::LinhasNovasDoLog log;
      EXPECT_EQ(EnviarAvisos(), "[]");  // a failed send is no error of the call
      core::Log().Flush();
      EXPECT_EQ(registradosDesde(anteriores), caso.enviados);
      EXPECT_GE(log.Contar(caso.linhaFalha), 1) << log.Todas();
      EXPECT_EQ(smtp_.Recebidas().size() - antes, caso.enviados.size());
    }
    caso.consertar();
    {
      const teste::LinhasNovasDoLog log;
      EXPECT_EQ(EnviarAvisos(), "[]");
      core::Log().Flush();
      std::vector<Aviso> todos = caso.enviados;
      todos.push_back(caso.falho);
      // The repaired item was appended last, but the query orders its rows: {13,1}, {13,3}, {13,2}
      // must become {13,1}, {13,2}, {13,3} to match.
      std::ranges::sort(todos);
      EXPECT_EQ(registradosDesde(anteriores), todos);
      const auto recebidas = smtp_.Recebidas();
      // Must stop the test on a mismatch, as back() below needs at least one message. The extra
      // message is the repaired item alone; the ones already sent are not repeated.
      ASSERT_EQ(recebidas.size() - antes, caso.enviados.size() + 1);
      EXPECT_EQ(recebidas.back().para, std::vector<std::string>{caso.destinoConsertado});
      EXPECT_EQ(Contar("SELECT COUNT(*) FROM TCONTROLE_AVISOS_DEST_EMAIL D JOIN TCONTROLE_AVISOS A "
                       "ON A.CHAVE = D.NCHCONTROLE_AVISOS WHERE A.NORIGEM_DOCUMENTO = " +
                       std::to_string(caso.falho.first) + " AND A.NDOCUMENTO = " + std::to_string(caso.falho.second) +
                       " AND D.TEMAIL_DESTINATARIO = '" + caso.destinoConsertado + "'"),
                1);
      EXPECT_EQ(log.Contar(caso.linhaFalha), 0) << log.Todas();
    }
    // Nothing is left for a third run that day.
    EXPECT_EQ(EnviarAvisos(), "[]");
    EXPECT_EQ(smtp_.Recebidas().size() - antes, caso.enviados.size() + 1);
  }
}

// Each company's fleet rows go with its own settings; a company without
// them gets nothing, and none of its rows is recorded.
TEST_F(AvisosEnvioTest, SeveralCompaniesEachUseTheirOwnFleetSettings) {
  Sql("INSERT INTO TEMPRESAS (CHAVE, TDESCRICAO, LPADRAO) VALUES (1002, 'Filial', 'F')");
  Sql("INSERT INTO TEMPRESAS (CHAVE, TDESCRICAO, LPADRAO) VALUES (1003, 'Sem frota', 'F')");
  ConfiguracaoFrota(1002, "filial@kvt.test", "vouchers.filial@kvt.test");
  // The driver keeps the default birth date of 1 January and is not made a client, so no birthday
  // message mixes with the fleet ones.
  Pessoa(1, "Motorista", "m@kvt.test");
  for (const int empresa : {empresa_, 1002, 1003}) {
    Veiculo(empresa, empresa, 1000);
    DocumentoVeiculo(empresa, empresa, "Licenciamento", "2026-12-20");
    // Handed in on 14 December and paid one day later, so the payment falls on 15 December; a run
    // on the 14th is still expected to announce it.
    Voucher(empresa, empresa, 1, "2026-12-14", 1);
  }
  EXPECT_EQ(EnviarAvisos(), "[]");
  std::vector<std::vector<std::string>> destinos;
  for (const auto& m : smtp_.Recebidas()) destinos.push_back(m.para);
  // The expected order goes by kind first and by company within it: both vehicle documents, then
  // both voucher pages.
  EXPECT_EQ(destinos,
            (std::vector<std::vector<std::string>>{
                {"frota@kvt.test"}, {"filial@kvt.test"}, {"vouchers@kvt.test"}, {"vouchers.filial@kvt.test"}}));
  // Document and voucher of company 1003 both have the key 1003, so this one count covers the two
  // kinds.
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TCONTROLE_AVISOS WHERE NDOCUMENTO = 1003"), 0);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TCONTROLE_AVISOS WHERE NORIGEM_DOCUMENTO = 21"), 2);
}

// A database whose schema lacks a table that a kind of notice reads (its
// area has not reached it yet) still sends the kinds it has, and says once
// which one it skipped.
class AvisosSemAreasTest : public AvisosEnvioTest {
 protected:
  kvt::teste::TestSchema Schema() const override {
    return {"esquema-real-sem-docs-veiculo", [](core::db::Connection& conexao) {
              // The complete schema is built first and the table dropped afterwards in a
              // transaction of its own; the commit is what makes the drop visible to the server's
              // connections.
              kvt::teste::EsquemaReal().setup(conexao);
              conexao.StartTransaction();
              conexao.Execute("DROP TABLE TDOCS_VEICULO");
              conexao.Commit();
            }};
  }
};

TEST_F(AvisosSemAreasTest, KindsWhoseTablesAreMissingAreSkippedWithALine) {
  // Only tables that still exist are filled. The employee document is the one item due, so the
  // single message below must be its notice.
  Pessoa(1, "Ana", "ana@kvt.test");
  DocumentoFuncionario(21, 1, 0, "CNH", "2026-12-18");
  const teste::LinhasNovasDoLog log;
  EXPECT_EQ(EnviarAvisos(), "[]");
  core::Log().Flush();
  EXPECT_EQ(smtp_.Recebidas().size(), 1u);
  EXPECT_EQ(log.Contar("Avisos de documentos de veículos não enviados: a tabela TDOCS_VEICULO não existe no banco de "
                       "dados."),
            1)
      << log.Todas();
  // The line above checks the full sentence; this shorter text would match a skipped kind with any
  // table, so a count of one proves that no other kind was skipped.
  EXPECT_EQ(log.Contar("não enviados: a tabela"), 1);
}

}  // namespace
}  // namespace kvt::server::testes

/*
 * Exercises saving documents to disk and the base component's error, service-lookup, settings and
 * e-mail behaviour. Tests that write files share a fixture with a temporary folder, call the
 * component's save methods and then inspect the disk, so both the returned result and the files
 * left behind are checked. Refusals are compared by their exact text where it is fixed. The last
 * tests build a component of their own, since they need no folder, and one of them briefly changes
 * settings shared by the whole process.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/services/component/configuracao_servidor_nfe.h"
#include "nfe/services/component/gravacao_documento.h"
#include "nfe/services/component/kvt_dfe.h"
#include "nfe/services/tests/servico_teste.h"
#include "nfe/services/transport/transporte_https.h"
#include "testing/pasta_temporaria.h"

namespace kvt::nfe {
namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture for each test, so every test starts with its own folder and
// component and no file carries over.
class ComponenteGravar : public ::testing::Test {
 protected:
  ComponenteGravar() : componente_(pasta_.Caminho()) {
    // The folder is only named here, not created: one test relies on it being absent after refused
    // names, and the link test creates it itself.
    componente_.Configuracoes().Arquivos().SetPathSalvar((pasta_ / "Salvos").string());
  }
  // Must stay declared before componente_, which is constructed from this folder's path; members
  // are initialised in declaration order.
  teste::PastaTemporaria pasta_{"kvt-gravar"};
  TKVTDFe componente_;
};

TEST_F(ComponenteGravar, WritesUnderPathSalvarAndReplacesADocument) {
  ASSERT_TRUE(componente_.Gravar("nota-nfe.xml", "<NFe>1</NFe>"));
  ASSERT_TRUE(componente_.Gravar("nota-nfe.xml", "<NFe>2</NFe>"));
  // The input had no XML declaration, so the saved file is the second text with one put in front.
  EXPECT_EQ(teste_servico::LerArquivo(pasta_ / "Salvos" / "nota-nfe.xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe>2</NFe>");
  // A third argument replaces the configured folder for this call, and missing levels are created
  // on the way.
  ASSERT_TRUE(componente_.Gravar("outra.xml", "<a/>", (pasta_ / "Outra" / "Pasta").string()));
  EXPECT_TRUE(fs::exists(pasta_ / "Outra" / "Pasta" / "outra.xml"));
  // No temporary file is left behind.
  for (const auto& entrada : fs::directory_iterator(pasta_ / "Salvos")) {
    EXPECT_EQ(entrada.path().filename(), "nota-nfe.xml");
  }
}

TEST_F(ComponenteGravar, OnlyAPlainFileNameIsWritten) {
  struct Caso {
    std::string nome;
    std::string mensagem;
  };
  const Caso casos[] = {
      {"", "Nome de arquivo não informado"},
      {"../fora.xml", "Nome de arquivo inválido: ../fora.xml"},
      {"..", "Nome de arquivo inválido: .."},
      {"sub/nota.xml", "Nome de arquivo inválido: sub/nota.xml"},
      {"/etc/passwd", "Nome de arquivo inválido: /etc/passwd"},
      {"..\\fora.xml", "Nome de arquivo inválido: ..\\fora.xml"},
      {"nota\n.xml", "Nome de arquivo inválido: nota\n.xml"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    try {
      componente_.Gravar(caso.nome, "<a/>");
      // ADD_FAILURE, unlike FAIL, does not leave the test, so the remaining names are still tried.
      ADD_FAILURE() << "no error";
    } catch (const EKVTDFeException& e) {
      EXPECT_EQ(std::string(e.what()), caso.mensagem);
    }
  }
  // The name is checked before the folder is made, so a run of refusals leaves no empty folder.
  EXPECT_FALSE(fs::exists(pasta_ / "Salvos"));
  EXPECT_FALSE(fs::exists(pasta_.Caminho().parent_path() / "fora.xml"));
}

TEST_F(ComponenteGravar, TextIsUTF8WithOneDeclaration) {
  const std::string declaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  struct Caso {
    const char* nome;
    std::string entrada;
    std::string gravado;
  };
  // In the single-byte cases \xe7\xe3 is "çã", which becomes the four bytes C3 A7 C3 A3. The \x93
  // literal is split because a hex escape takes every hex digit after it and would swallow the
  // "A". A UTF-8 declaration is kept exactly, lower case and line break included; another
  // encoding's declaration is replaced.
  const Caso casos[] = {
      {"no declaration", "<a>Ação</a>", declaracao + "<a>Ação</a>"},
      {"UTF-8 declared stays as it is", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<a>Ação</a>",
       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<a>Ação</a>"},
      {"Latin-1 declared and written", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>A\xe7\xe3o</a>",
       declaracao + "<a>Ação</a>"},
      {"Windows-1252 bytes without declaration",
       "<a>\x93"
       "A\xe7\xe3o\x94</a>",
       declaracao + "<a>“Ação”</a>"},
      {"UTF-8 text under another declaration is not converted twice",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>Ação</a>", declaracao + "<a>Ação</a>"},
      {"the writer's filler marks go", "<a><-><->b</a>", declaracao + "<a>b</a>"},
      {"a byte-order mark goes", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>Ação</a>",
       declaracao + "<a>Ação</a>"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    EXPECT_EQ(ConteudoDocumentoUTF8(caso.entrada), caso.gravado);
  }
}

TEST_F(ComponenteGravar, RequestFilesGetANumberInsteadOfReplacingOne) {
  // The last argument, false, forbids replacing. The first call finds the name free; the second
  // adds -2 before the extension; the third finds -2 taken as well and uses -3.
  const fs::path primeiro = componente_.GravarArquivo("20240131-ped-sta.xml", "<a>1</a>", {}, false);
  const fs::path segundo = componente_.GravarArquivo("20240131-ped-sta.xml", "<a>2</a>", {}, false);
  const fs::path terceiro = componente_.GravarArquivo("20240131-ped-sta.xml", "<a>3</a>", {}, false);
  EXPECT_EQ(primeiro.filename(), "20240131-ped-sta.xml");
  EXPECT_EQ(segundo.filename(), "20240131-ped-sta-2.xml");
  EXPECT_EQ(terceiro.filename(), "20240131-ped-sta-3.xml");
  // Searches for the body instead of comparing the whole file, because a declaration precedes it.
  EXPECT_NE(teste_servico::LerArquivo(primeiro).find("<a>1</a>"), std::string::npos);
  EXPECT_NE(teste_servico::LerArquivo(terceiro).find("<a>3</a>"), std::string::npos);
}

// A link planted in the documents' folder is never written through, whether
// the document replaces its name or would take a number beside it.
TEST_F(ComponenteGravar, ALinkPlantedAtADocumentsNameIsRefusedAndNeverFollowed) {
  const fs::path fora = pasta_.Gravar("fora.txt", "de outra pessoa");
  fs::create_directories(pasta_ / "Salvos");
  const fs::path link = pasta_ / "Salvos" / "nota-nfe.xml";
  fs::create_symlink(fora, link);
  // With true the document would replace the link's name; with false it would move on to
  // nota-nfe-2.xml. Both must stop at the link instead.
  for (const bool sobrescrever : {true, false}) {
    SCOPED_TRACE(sobrescrever);
    try {
      componente_.GravarArquivo("nota-nfe.xml", "<NFe/>", {}, sobrescrever);
      ADD_FAILURE() << "gravou através do link";
    } catch (const EKVTDFeException& e) {
      EXPECT_NE(std::string(e.what()).find("O arquivo " + link.string() + " é um link simbólico"), std::string::npos)
          << e.what();
    }
  }
  // Renaming a new file over the link would leave the target intact yet destroy the link, so both
  // are checked.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(teste_servico::LerArquivo(fora), "de outra pessoa");
  for (const auto& entrada : fs::directory_iterator(pasta_ / "Salvos")) {
    EXPECT_EQ(entrada.path().filename(), "nota-nfe.xml");
  }
}

TEST_F(ComponenteGravar, AFailedWriteIsReportedAsAnErrorToSave) {
  // A file where the folder should be.
  const fs::path arquivo = pasta_.Gravar("ocupado", "x");
  std::string logado;
  componente_.OnGerarLog = [&](const std::string& linha, bool& tratado) {
    logado = linha;
    // Marking the line as handled does not suppress the exception, which still reaches the catch
    // below.
    tratado = true;
  };
  try {
    componente_.Gravar("nota.xml", "<a/>", arquivo.string());
    FAIL() << "no error";
  } catch (const EKVTDFeException& e) {
    // Only the opening is fixed; the rest of the message is left open.
    EXPECT_TRUE(std::string(e.what()).starts_with("Erro ao salvar.\r\n")) << e.what();
    EXPECT_EQ(logado, "ERRO: " + std::string(e.what()));
  }
}

TEST(ComponenteDFe, ErrorsAreLoggedOnceWithTheirPrefixAndAlwaysRaised) {
  TKVTDFe componente;
  std::vector<std::string> linhas;
  componente.OnGerarLog = [&](const std::string& linha, bool& tratado) {
    linhas.push_back(linha);
    tratado = true;
  };
  EXPECT_THROW(componente.GerarException("falhou"), EKVTDFeException);
  // Text already carrying the prefix is logged as it is, not as "ERRO: ERRO: ...".
  EXPECT_THROW(componente.GerarException("ERRO: já marcado"), EKVTDFeException);
  const EKVTDFeResultadoIncerto incerto("sem resposta");
  try {
    // Passing the cause keeps its type, so callers can still tell an uncertain outcome from a
    // plain failure; its text follows the message after a CRLF.
    componente.GerarException("Consulta", &incerto);
    FAIL() << "no error";
  } catch (const EKVTDFeResultadoIncerto& e) {
    EXPECT_EQ(std::string(e.what()), "Consulta\r\nsem resposta");
  }
  EXPECT_EQ(linhas, (std::vector<std::string>{"ERRO: falhou", "ERRO: já marcado", "ERRO: Consulta\r\nsem resposta"}));
}

TEST(ComponenteDFe, LooksUpServicesInTheShippedTable) {
  TKVTDFe componente;
  const std::string url = componente.LerURLDeParams("NFe", "SP", taProducao, "NfeAutorizacao", 4.0);
  EXPECT_TRUE(url.starts_with("https://")) << url;
  EXPECT_TRUE(url.ends_with("/ws/nfeautorizacao4.asmx")) << url;
  // Asking for 5.0 yields 4.0, so the version returned can be lower than the one requested.
  EXPECT_EQ(componente.LerVersaoDeParams("NFe", "SP", taProducao, "NfeAutorizacao", 5.0), 4.0);
  EXPECT_THROW(componente.LerURLDeParams("NFe", "XX", taProducao, "NfeAutorizacao", 4.0), EKVTDFeException);
}

TEST(ComponenteDFe, StartsFromTheServersSettings) {
  ConfiguracaoServidorNFe servidor;
  servidor.pastaSchemas = "/srv/esquemas";
  servidor.arquivoCA = "/etc/kvt/icp.pem";
  servidor.arquivoServicos = "/etc/kvt/servicos.ini";
  servidor.pastaDocumentos = "/srv/nfe";
  SepararProxy("proxy.kvt.test:3128", servidor.proxyHost, servidor.proxyPort);
  servidor.proxyUsuario = "kvt";
  servidor.proxySenha.Definir("senha do proxy");
  DefinirConfiguracaoServidorNFe(servidor);
  TKVTDFe componente;
  // Resets the process-wide settings for later tests, and shows that the component keeps what it
  // read when constructed.
  DefinirConfiguracaoServidorNFe({});
  // Folders gain a trailing slash, while file paths such as the services table stay as given.
  EXPECT_EQ(componente.Configuracoes().Arquivos().PathSchemas(), "/srv/esquemas/");
  EXPECT_EQ(componente.Configuracoes().Arquivos().IniServicos(), "/etc/kvt/servicos.ini");
  EXPECT_EQ(componente.Configuracoes().Arquivos().PathSalvar(), "/srv/nfe/");
  EXPECT_EQ(componente.SSL().ArquivoCA(), "/etc/kvt/icp.pem");
  EXPECT_EQ(componente.SSL().ProxyHost(), "proxy.kvt.test");
  EXPECT_EQ(componente.SSL().ProxyPort(), "3128");
  EXPECT_EQ(componente.SSL().ProxyUser(), "kvt");
  // EXPECT_TRUE over a comparison keeps the password out of the failure output, where EXPECT_EQ
  // would print both values.
  EXPECT_TRUE(componente.SSL().ProxyPass() == "senha do proxy");
}

TEST(ComponenteDFe, EMailNeedsAMailLink) {
  TKVTDFe componente;
  try {
    componente.EnviarEmail("ana@kvt.test", "NF-e");
    FAIL() << "no error";
  } catch (const EKVTDFeException& e) {
    EXPECT_EQ(std::string(e.what()), "Componente KVTMail não associado");
  }
}

}  // namespace
}  // namespace kvt::nfe

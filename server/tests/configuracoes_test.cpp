#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/security/segredos_selados.h"
#include "server/http/limite_chamadas_banco.h"
#include "server/settings/configuracoes.h"

namespace kvt::server {
namespace {

class ConfiguracoesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("kvt_cfg_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  void Write(const std::string& text) { std::ofstream(dir_ / "kvtserver.ini", std::ios::binary) << text; }

  std::filesystem::path dir_;
};

TEST_F(ConfiguracoesTest, FirstStartCreatesTheFileWithItsDefaults) {
  const auto file = dir_ / "sub" / "kvtserver.ini";
  const TINIWS ini = LerConfiguracoes(file);
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_TRUE(ini.BaseTeste);
  EXPECT_FALSE(ini.BackupAutomatico);  // written "0" on creation
  EXPECT_EQ(ini.PortaTCP, 211);
  EXPECT_EQ(ini.PortaHTTP, 8080);
  EXPECT_EQ(ini.IndiceBancoDados, 2);
  EXPECT_EQ(ini.CaminhoBancoDados, "");
  EXPECT_EQ(ini.PastaBase, std::filesystem::absolute(dir_ / "sub"));
  const std::string text = ReadAll(file);
  EXPECT_LT(text.find("BaseTeste=1"), text.find("CertificadoServidor=0"));
  EXPECT_EQ(text.find("PoolMapa"), std::string::npos);
}

// A flag in the file is read as every door reads one, whatever spelling
// an operator writes.
TEST_F(ConfiguracoesTest, AFlagTakesEverySpellingOfAFlag) {
  for (const auto& [grafia, lido] :
       {std::pair{"1", true}, std::pair{"true", true}, std::pair{" T ", true}, std::pair{"s", true},
        std::pair{"0", false}, std::pair{"FALSE", false}, std::pair{"f", false}, std::pair{"N", false}}) {
    SCOPED_TRACE(grafia);
    Write(std::string("[SERVIDOR]\nBaseTeste=") + grafia + "\nBackupAutomatico=" + grafia + "\n");
    const TINIWS ini = LerConfiguracoes(dir_ / "kvtserver.ini");
    EXPECT_EQ(ini.BaseTeste, lido);
    EXPECT_EQ(ini.BackupAutomatico, lido);
  }
}

TEST_F(ConfiguracoesTest, MissingKeysTakeTheReadingDefaults) {
  Write("\xEF\xBB\xBF[SERVIDOR]\r\nPortaHTTP=9090\r\nBaseTeste=0\r\n");
  const TINIWS ini = LerConfiguracoes(dir_ / "kvtserver.ini");
  EXPECT_FALSE(ini.BaseTeste);
  EXPECT_TRUE(ini.BackupAutomatico);  // missing key reads "1"
  EXPECT_EQ(ini.PortaHTTP, 9090);
  EXPECT_EQ(ini.PoolMapa, 0);
  EXPECT_EQ(ini.UsuarioMestre, "Tolvin");
  EXPECT_EQ(ini.SenhaBanco, "plumtrees");
  EXPECT_EQ(ini.PortaConsole, 8079);
  EXPECT_EQ(ini.PrazoCabecalhoSegundos, 10);
  EXPECT_EQ(ini.ConexoesPorEndereco, 32);
  EXPECT_EQ(ini.TempoLimiteConsulta, 60);
  EXPECT_EQ(ini.PrazoParada, 8);
  EXPECT_EQ(ini.Regional.decimalSeparator, ',');
  EXPECT_EQ(ini.Regional.dateFormat, "dd/mm/yyyy");
}

TEST_F(ConfiguracoesTest, NewKeysAndRegionalSection) {
  Write(
      "[SERVIDOR]\nEnderecoEscuta=127.0.0.1\nUsuarioMestre=Chefe\nPortaConsole=8090\n"
      "[REGIONAL]\nSeparadorDecimal=.\nSeparadorMilhar=,\nFormatoData=yyyy-mm-dd\n");
  const TINIWS ini = LerConfiguracoes(dir_ / "kvtserver.ini");
  EXPECT_EQ(ini.EnderecoEscuta, "127.0.0.1");
  EXPECT_EQ(ini.UsuarioMestre, "Chefe");
  EXPECT_EQ(ini.PortaConsole, 8090);
  EXPECT_EQ(ini.Regional.decimalSeparator, '.');
  EXPECT_EQ(ini.Regional.dateFormat, "yyyy-mm-dd");
  EXPECT_EQ(ini.Regional.timeFormat, "hh:nn:ss");
}

TEST_F(ConfiguracoesTest, OutsideServicesKeepTheirDefaultsUnlessSet) {
  Write("[SERVIDOR]\nPortaHTTP=9090\n");
  const TINIWS padrao = LerConfiguracoes(dir_ / "kvtserver.ini");
  EXPECT_EQ(padrao.URLConsultaCEP, "https://viacep.com.br/ws/");
  EXPECT_EQ(padrao.ArquivoCA, "");
  Write("[SERVIDOR]\nURLConsultaCEP=http://127.0.0.1:9/ws/\nArquivoCA=/etc/kvt/ca.pem\n");
  const TINIWS lidos = LerConfiguracoes(dir_ / "kvtserver.ini");
  EXPECT_EQ(lidos.URLConsultaCEP, "http://127.0.0.1:9/ws/");
  EXPECT_EQ(lidos.ArquivoCA, "/etc/kvt/ca.pem");
}

TEST_F(ConfiguracoesTest, TheNFeSectionWithItsFoldersUnderTheBaseFolder) {
  Write("[SERVIDOR]\nPortaHTTP=9090\n");
  const TINIWS padrao = LerConfiguracoes(dir_ / "kvtserver.ini");
  const std::filesystem::path base = std::filesystem::absolute(dir_);
  EXPECT_EQ(padrao.NFe.PastaSchemas, "");  // the shipped schemas
  EXPECT_EQ(padrao.NFe.ArquivoCANFe, base / "icp-brasil.pem");
  EXPECT_EQ(padrao.NFe.ArquivoCAAssinantesNFe, base / "icp-brasil-raizes.pem");
  EXPECT_EQ(padrao.NFe.ArquivoServicosNFe, base / "KVTNFeServicos.ini");
  EXPECT_EQ(padrao.NFe.PastaDocumentosNFe, base / "Docs");
  EXPECT_EQ(padrao.NFe.ProxyNFe, "");

  const core::ChaveSegredos chave = core::CriarArquivoChaveSegredos((dir_ / "kvtserver.chave").string());
  Write(
      "[NFE]\nPastaSchemas=esquemas\nModuloPKCS11=/usr/lib/softhsm/libsofthsm2.so\nArquivoCANFe=/etc/kvt/icp.pem\n"
      "ArquivoCAAssinantesNFe=raizes.pem\nPastaDocumentosNFe=/srv/nfe\nProxyNFe=proxy.kvt.test:3128\nProxyUsuarioNFe=kvt\nProxySenhaNFe=" +
      core::SelarSegredo("senha do proxy", chave) + "\n");
  const TINIWS lidos = LerConfiguracoes(dir_ / "kvtserver.ini");
  EXPECT_EQ(lidos.NFe.PastaSchemas, base / "esquemas");
  EXPECT_EQ(lidos.NFe.ModuloPKCS11, "/usr/lib/softhsm/libsofthsm2.so");
  EXPECT_EQ(lidos.NFe.ArquivoCANFe, "/etc/kvt/icp.pem");
  EXPECT_EQ(lidos.NFe.ArquivoCAAssinantesNFe, base / "raizes.pem");
  EXPECT_EQ(lidos.NFe.PastaDocumentosNFe, "/srv/nfe");
  EXPECT_EQ(lidos.NFe.ProxyNFe, "proxy.kvt.test:3128");
  EXPECT_EQ(lidos.NFe.ProxyUsuarioNFe, "kvt");
  EXPECT_EQ(lidos.NFe.ProxySenhaNFe, "senha do proxy");

  // A proxy password in clear is refused, not used.
  Write("[NFE]\nProxySenhaNFe=aberta\n");
  try {
    LerConfiguracoes(dir_ / "kvtserver.ini");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("ProxySenhaNFe"), std::string::npos) << e.what();
  }
}

// The issuing module's web-service timing: the defaults it always had, the
// values of the section, and a value out of range stops the start naming it.
TEST_F(ConfiguracoesTest, TheNFeWebServiceTimingComesFromTheSection) {
  Write("[SERVIDOR]\nPortaHTTP=9090\n");
  const TINIWS padrao = LerConfiguracoes(dir_ / "kvtserver.ini");
  EXPECT_EQ(padrao.NFe.AguardarConsultaRet, 15000);
  EXPECT_TRUE(padrao.NFe.AjustaAguardaConsultaRet);
  EXPECT_EQ(padrao.NFe.IntervaloTentativas, 2000);
  EXPECT_EQ(padrao.NFe.Tentativas, 3);
  EXPECT_EQ(padrao.NFe.Timeout, 20000);

  Write(
      "[NFE]\nAguardarConsultaRet=0\nAjustaAguardaConsultaRet=0\nIntervaloTentativas=1500\nTentativas=5\n"
      "Timeout=30000\n");
  const TINIWS lidos = LerConfiguracoes(dir_ / "kvtserver.ini");
  EXPECT_EQ(lidos.NFe.AguardarConsultaRet, 0);
  EXPECT_FALSE(lidos.NFe.AjustaAguardaConsultaRet);
  EXPECT_EQ(lidos.NFe.IntervaloTentativas, 1500);
  EXPECT_EQ(lidos.NFe.Tentativas, 5);
  EXPECT_EQ(lidos.NFe.Timeout, 30000);

  for (const char* linha : {"AguardarConsultaRet=-1", "Tentativas=0", "Timeout=10", "IntervaloTentativas=abc",
                            "AguardarConsultaRet=700000"}) {
    SCOPED_TRACE(linha);
    Write(std::string("[NFE]\n") + linha + "\n");
    const std::string chave = std::string(linha).substr(0, std::string(linha).find('='));
    const std::string valor = std::string(linha).substr(chave.size() + 1);
    try {
      LerConfiguracoes(dir_ / "kvtserver.ini");
      ADD_FAILURE() << "no error";
    } catch (const ErroConfiguracao& e) {
      EXPECT_NE(std::string(e.what()).find("linha 2, seção [NFE], chave " + chave + ": o valor '" + valor +
                                           "' não é um número inteiro de "),
                std::string::npos)
          << e.what();
    }
  }
}

// The numbers the start uses, as the file writes them; what is not one is
// refused when the file is read (below), never read as a default.
TEST_F(ConfiguracoesTest, StartValuesAreReadAsTheFileWritesThem) {
  struct Caso {
    std::string linha;
    int TINIWS::*campo;
    int esperado;
  };
  const Caso casos[] = {
      {"PortaTCP= 212 ", &TINIWS::PortaTCP, 212},           {"PortaHTTP=65535", &TINIWS::PortaHTTP, 65535},
      {"PortaConsole=0", &TINIWS::PortaConsole, 0},  // a free port chosen by the system
      {"IndiceBancoDados=0", &TINIWS::IndiceBancoDados, 0}, {"ConexoesBanco=12", &TINIWS::ConexoesBanco, 12},
      {"PortaTCP=211", &TINIWS::ConexoesBanco, 0},  // missing: the pool's own size
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.linha);
    Write("[SERVIDOR]\n" + caso.linha + "\n");
    EXPECT_EQ(LerConfiguracoes(dir_ / "kvtserver.ini").*caso.campo, caso.esperado);
  }
}

TEST_F(ConfiguracoesTest, TheListenersLimitsTakeOnlyPositiveNumbers) {
  Write("[SERVIDOR]\nPrazoCabecalhoSegundos=5\nConexoesPorEndereco=5\nTempoLimiteConsulta=5\nPrazoParada=5\n");
  const TINIWS ini = LerConfiguracoes(dir_ / "kvtserver.ini");
  EXPECT_EQ(ini.PrazoCabecalhoSegundos, 5);
  EXPECT_EQ(ini.ConexoesPorEndereco, 5);
  EXPECT_EQ(ini.TempoLimiteConsulta, 5);
  EXPECT_EQ(ini.PrazoParada, 5);  // zero or less is refused, each with its line (below)
}

TEST_F(ConfiguracoesTest, TheCapOfDatabaseCallsIsAPositiveNumberOrRefused) {
  Write("[SERVIDOR]\n");
  const TINIWS semChave = LerConfiguracoes(dir_ / "kvtserver.ini");
  EXPECT_EQ(semChave.ChamadasBancoSimultaneas, 0);
  EXPECT_EQ(http::ChamadasBancoSimultaneasDe(semChave), http::LimiteChamadasBanco::VagasPadrao());
  EXPECT_GE(http::LimiteChamadasBanco::VagasPadrao(), 2u);

  Write("[SERVIDOR]\nChamadasBancoSimultaneas= 3 \n");
  EXPECT_EQ(http::ChamadasBancoSimultaneasDe(LerConfiguracoes(dir_ / "kvtserver.ini")), 3u);

  Write("[SERVIDOR]\nChamadasBancoSimultaneas=2\nPrazoParada= 3600 \n");
  const TINIWS menores = LerConfiguracoes(dir_ / "kvtserver.ini");
  EXPECT_EQ(http::ChamadasBancoSimultaneasDe(menores), 2u);
  EXPECT_EQ(menores.PrazoParada, 3600);
}

// A value that would leave the master no place, or a stop no deadline (none
// at all, or one past an hour), is refused when the file is read: the
// server never starts on a guess.
TEST_F(ConfiguracoesTest, PlacesBelowTwoAndAStopDeadlineNotAPositiveNumberAreRefused) {
  struct Caso {
    const char* chave;
    const char* valor;
    const char* mensagem;
  };
  const char* const lugares =
      "não é um número inteiro maior que um (um lugar fica sempre para o usuário mestre); escreva só os algarismos, "
      "como ChamadasBancoSimultaneas=8, ou tire a linha para não limitar.";
  const char* const prazo = "não é um número inteiro de 1 a 3600; escreva só os algarismos, como PrazoParada=8.";
  const Caso casos[] = {{"ChamadasBancoSimultaneas", "1", lugares},
                        {"ChamadasBancoSimultaneas", "0", lugares},
                        {"ChamadasBancoSimultaneas", "-2", lugares},
                        {"ChamadasBancoSimultaneas", "abc", lugares},
                        {"ChamadasBancoSimultaneas", "4x", lugares},
                        {"ChamadasBancoSimultaneas", "", lugares},
                        {"PrazoParada", "0", prazo},
                        {"PrazoParada", "-3", prazo},
                        {"PrazoParada", "abc", prazo},
                        {"PrazoParada", "2.5", prazo},
                        {"PrazoParada", "", prazo},
                        // A deadline no stop reaches would leave one that cannot end waiting.
                        {"PrazoParada", "3601", prazo},
                        {"PrazoParada", "2147483647", prazo}};
  for (const Caso& caso : casos) {
    SCOPED_TRACE(std::string(caso.chave) + "=" + caso.valor);
    Write(std::string("[SERVIDOR]\n") + caso.chave + "=" + caso.valor + "\n");
    try {
      LerConfiguracoes(dir_ / "kvtserver.ini");
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      const std::string valor = std::string("chave ") + caso.chave + ": o valor '" + caso.valor + "' ";
      EXPECT_TRUE(std::string(e.what()).ends_with(valor + caso.mensagem)) << e.what();
    }
  }
}

TEST_F(ConfiguracoesTest, SavingPortsFallsBackTo8080AndKeepsOtherKeys) {
  const auto file = dir_ / "kvtserver.ini";
  Write("[SERVIDOR]\nEmailDestinatarioTeste=teste@exemplo.com\nIndiceBancoDados=1\n");
  GravarConfiguracoes(file, "abc", " 8081 ", "/dados/kvt.fdb");
  const TINIWS ini = LerConfiguracoes(file);
  EXPECT_EQ(ini.PortaTCP, 8080);
  EXPECT_EQ(ini.PortaHTTP, 8081);
  EXPECT_EQ(ini.CaminhoBancoDados, "/dados/kvt.fdb");
  EXPECT_EQ(ini.EmailDestinatarioTeste, "teste@exemplo.com");
  EXPECT_EQ(ini.IndiceBancoDados, 1);
}

TEST_F(ConfiguracoesTest, BrokenFilesAreClearErrors) {
  Write("[SERVIDOR]\nPortaHTTP=1\nPortaHTTP=2\n");
  EXPECT_THROW(LerConfiguracoes(dir_ / "kvtserver.ini"), std::runtime_error);
  Write("[SERVIDOR]\nAlfabetoSenha=\n");
  EXPECT_THROW(LerConfiguracoes(dir_ / "kvtserver.ini"), std::runtime_error);
}

// Each fault of the file's form is refused with the file, the line and
// the section or key, in one sentence the operator can act on.
TEST_F(ConfiguracoesTest, AFaultOfTheFilesFormNamesItsLineAndSectionOrKey) {
  struct Caso {
    const char* what;
    std::string texto;
    std::string mensagem;  // after "Arquivo de configuração inválido (<file>), "
  };
  const Caso casos[] = {
      {"a line that is no key", "[SERVIDOR]\nPortaHTTP=8081\nPortaConsole 0\n",
       "linha 3, seção [SERVIDOR]: a linha não é [seção], chave=valor nem comentário."},
      {"a key before any section", "; meu servidor\nPortaHTTP=8081\n[SERVIDOR]\n",
       "linha 2, chave PortaHTTP: a chave está fora de qualquer seção; escreva-a abaixo do nome da sua seção, como "
       "[SERVIDOR]."},
      {"a key written twice in one block", "[SERVIDOR]\nPortaHTTP=1\r\n\r\nPortaHTTP=2\n",
       "linha 4, seção [SERVIDOR], chave PortaHTTP: a chave se repete na mesma seção (primeira na linha 2)."},
      {"a section name not closed", "[SERVIDOR]\nPortaHTTP=1\n[NFE\nTimeout=1000\n",
       "linha 3: falta o ']' que fecha o nome da seção."},
      {"an empty section name", "[ ]\nPortaHTTP=1\n", "linha 1: o nome da seção está vazio."},
      {"text after a section name", "[SERVIDOR] PortaHTTP=1\n",
       "linha 1: há texto depois do ']' que fecha o nome da seção."},
      {"a key without a name", "[NFE]\n=1000\n", "linha 2, seção [NFE]: falta o nome da chave antes do '='."},
  };
  const auto file = dir_ / "kvtserver.ini";
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.what);
    Write(caso.texto);
    try {
      LerConfiguracoes(file);
      ADD_FAILURE() << "read without error";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "Arquivo de configuração inválido (" + file.string() + "), " + caso.mensagem);
    }
  }
}

// The file as Windows reads it: a byte-order mark and Notepad's "Unicode"
// (UTF-16, either byte order) are read as the text they hold, one pair of
// quotes around a value is taken off, and of two sections of one name (a
// block pasted at the end, in any case) the first is read and the repeat
// named in a warning with its line.
TEST_F(ConfiguracoesTest, TheFileIsReadAsWindowsReadsIt) {
  const auto utf16 = [](const std::string& texto, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char c : texto) {
      const std::string unidade{'\0', c};  // the settings below are ASCII
      bytes += bigEndian ? unidade : std::string{c, '\0'};
    }
    return bytes;
  };
  const std::string simples = "[SERVIDOR]\r\nPortaHTTP=8081\r\nCaminhoBancoDados=/dados/kvt.fdb\r\n";
  struct Caso {
    const char* what;
    std::string bytes;
    int portaHTTP;
    std::string caminho;
    std::vector<std::string> avisos;  // "@" stands for the file
  };
  const std::string repete =
      " repete a da linha 1 e foi ignorada com suas chaves, como o Windows lê o arquivo; "
      "passe as chaves dela para a seção da linha 1.";
  const Caso casos[] = {
      {"UTF-8", simples, 8081, "/dados/kvt.fdb", {}},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + simples, 8081, "/dados/kvt.fdb", {}},
      {"Notepad's Unicode", utf16(simples, false), 8081, "/dados/kvt.fdb", {}},
      {"Notepad's Unicode big endian", utf16(simples, true), 8081, "/dados/kvt.fdb", {}},
      {"a quoted path",
       "[SERVIDOR]\nCaminhoBancoDados=\"/dados/meus dados/kvt.fdb\"\n",
       8080,
       "/dados/meus dados/kvt.fdb",
       {}},
      {"single quotes", "[SERVIDOR]\nCaminhoBancoDados= '/dados/kvt.fdb' \n", 8080, "/dados/kvt.fdb", {}},
      {"one pair only", "[SERVIDOR]\nCaminhoBancoDados=\"\"/dados/kvt.fdb\"\"\n", 8080, "\"/dados/kvt.fdb\"", {}},
      {"a quote on one side", "[SERVIDOR]\nCaminhoBancoDados=\"/dados/kvt.fdb\n", 8080, "\"/dados/kvt.fdb", {}},
      {"a section written again",
       simples + "[NFE]\r\nTimeout=5000\r\n[servidor] ; pasted\r\nPortaHTTP=9000\r\nPoolMapa=4\r\n",
       8081,
       "/dados/kvt.fdb",
       {"Aviso: a seção [servidor] (@, linha 6)" + repete}},
      {"twice again",
       "[SERVIDOR]\nPortaHTTP=8081\n[SERVIDOR]\nPortaHTTP=9000\n[SERVIDOR]\n",
       8081,
       "",
       {"Aviso: a seção [SERVIDOR] (@, linha 3)" + repete, "Aviso: a seção [SERVIDOR] (@, linha 5)" + repete}},
  };
  const auto file = dir_ / "kvtserver.ini";
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.what);
    Write(caso.bytes);
    const TINIWS ini = LerConfiguracoes(file);
    EXPECT_EQ(ini.PortaHTTP, caso.portaHTTP);
    EXPECT_EQ(ini.CaminhoBancoDadosEscrito, caso.caminho);  // the text, before a relative path is placed
    EXPECT_EQ(ini.PoolMapa, 0);
    std::vector<std::string> avisos = caso.avisos;
    for (std::string& aviso : avisos) aviso.replace(aviso.find('@'), 1, file.string());
    EXPECT_EQ(ini.AvisosLeitura, avisos);
  }
}

// Saved from the console, the file keeps what it held: the ignored repeat
// (still named at the next start) and a value whose ends need its quotes.
TEST_F(ConfiguracoesTest, ASaveKeepsTheRepeatedSectionAndTheQuotesAValueNeeds) {
  const auto file = dir_ / "kvtserver.ini";
  Write("[SERVIDOR]\nPortaHTTP=8081\nEmailDestinatarioTeste=\" com espaços \"\n[SERVIDOR]\nPoolMapa=4\n");
  GravarConfiguracoes(file, "211", "8082", "/dados/kvt.fdb");
  const TINIWS gravado = LerConfiguracoes(file);
  EXPECT_EQ(gravado.PortaHTTP, 8082);
  EXPECT_EQ(gravado.CaminhoBancoDados, "/dados/kvt.fdb");
  EXPECT_EQ(gravado.EmailDestinatarioTeste, " com espaços ");
  EXPECT_EQ(gravado.PoolMapa, 0);
  ASSERT_EQ(gravado.AvisosLeitura.size(), 1u);
  EXPECT_NE(gravado.AvisosLeitura[0].find("repete a da linha 1"), std::string::npos) << gravado.AvisosLeitura[0];
  EXPECT_NE(ReadAll(file).find("PoolMapa=4"), std::string::npos) << ReadAll(file);
}

// What cannot be read without a guess is refused, naming the encoding and
// how to save the file so that it is read.
TEST_F(ConfiguracoesTest, AnEncodingTheServerDoesNotReadIsNamedWithHowToSaveTheFile) {
  struct Caso {
    const char* what;
    std::string bytes;
    std::string codificacao;
  };
  const Caso casos[] = {
      {"UTF-16 without its mark", std::string("[\0S\0]\0", 6), "UTF-16 sem a marca de ordem dos bytes"},
      {"a lone surrogate", std::string("\xFF\xFE[\0\x00\xD8]\0", 8), "UTF-16 com trechos inválidos"},
      {"an odd count of bytes", std::string("\xFE\xFF\0[\0", 5), "UTF-16 big endian com trechos inválidos"},
      {"UTF-32", std::string("\xFF\xFE\0\0[\0\0\0", 8), "UTF-32"},
  };
  const auto file = dir_ / "kvtserver.ini";
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.what);
    Write(caso.bytes);
    try {
      LerConfiguracoes(file);
      ADD_FAILURE() << "read without error";
    } catch (const ErroConfiguracao& e) {
      EXPECT_EQ(std::string(e.what()), "Arquivo de configuração inválido (" + file.string() +
                                           "): o arquivo está gravado em " + caso.codificacao +
                                           ", que o servidor não lê; grave-o em UTF-8 (no Bloco de Notas: Salvar "
                                           "como, Codificação UTF-8).");
    }
  }
}

// A value the server does not take stops the reading with the file, the
// line, the section and key as written, the value, and what to write instead.
TEST_F(ConfiguracoesTest, AValueTheServerDoesNotTakeIsRefusedNamingItsFileLineKeyAndValue) {
  struct Caso {
    std::string texto;
    std::string mensagem;  // after "Arquivo de configuração inválido (<file>), "
  };
  const std::string porta = "não é uma porta; use um número de 1 a 65535, como ";
  const Caso casos[] = {
      {"[SERVIDOR]\nCaminhoBancoDados=/dados/kvt.fdb\nPortaHTTP=18x50\n",
       "linha 3, seção [SERVIDOR], chave PortaHTTP: o valor '18x50' " + porta + "PortaHTTP=8080."},
      {"[SERVIDOR]\nPortaHTTP=99999\n",
       "linha 2, seção [SERVIDOR], chave PortaHTTP: o valor '99999' " + porta + "PortaHTTP=8080."},
      {"[servidor]\nportahttp=0\n",
       "linha 2, seção [servidor], chave portahttp: o valor '0' " + porta + "portahttp=8080."},
      {"[SERVIDOR]\nPortaTCP=abc\n",
       "linha 2, seção [SERVIDOR], chave PortaTCP: o valor 'abc' " + porta + "PortaTCP=211."},
      {"[SERVIDOR]\nPortaConsole=-1\n",
       "linha 2, seção [SERVIDOR], chave PortaConsole: o valor '-1' não é uma porta; use um número de 0 a 65535, "
       "como PortaConsole=8079."},
      {"[SERVIDOR]\nIndiceBancoDados=3\n",
       "linha 2, seção [SERVIDOR], chave IndiceBancoDados: o valor '3' não é um número inteiro de 0 a 2; escreva só "
       "os algarismos, como IndiceBancoDados=2."},
      {"[SERVIDOR]\nConexoesBanco=muitas\n",
       "linha 2, seção [SERVIDOR], chave ConexoesBanco: o valor 'muitas' não é um número inteiro a partir de 0; "
       "escreva só os algarismos, como ConexoesBanco=0."},
      {"[SERVIDOR]\nTempoLimiteConsulta=0\n",
       "linha 2, seção [SERVIDOR], chave TempoLimiteConsulta: o valor '0' não é um número inteiro a partir de 1; "
       "escreva só os algarismos, como TempoLimiteConsulta=60."},
      {"[SERVIDOR]\nEsperaTravaSegundos=\n",
       "linha 2, seção [SERVIDOR], chave EsperaTravaSegundos: o valor '' não é um número inteiro a partir de 1; "
       "escreva só os algarismos, como EsperaTravaSegundos=5."},
      {"[SERVIDOR]\nBaseTeste=sim\n",
       "linha 2, seção [SERVIDOR], chave BaseTeste: o valor 'sim' não é um valor lógico; escreva BaseTeste=1 para "
       "sim ou BaseTeste=0 para não (use true ou false, T ou F, S ou N, 1 ou 0)."},
      {"[NFE]\n; the authority\nAjustaAguardaConsultaRet=2\n",
       "linha 3, seção [NFE], chave AjustaAguardaConsultaRet: o valor '2' não é um valor lógico; escreva "
       "AjustaAguardaConsultaRet=1 para sim ou AjustaAguardaConsultaRet=0 para não (use true ou false, T ou F, S ou "
       "N, 1 ou 0)."},
      {"[REGIONAL]\nSeparadorDecimal=,.\n",
       "linha 2, seção [REGIONAL], chave SeparadorDecimal: o valor ',.' não é um caractere só; escreva, por exemplo, "
       "SeparadorDecimal=,."},
      {"[SERVIDOR]\nPortaHTTP=80\x1b[2J\n",
       "linha 2, seção [SERVIDOR], chave PortaHTTP: o valor '80\\x1B[2J' " + porta + "PortaHTTP=8080."},
  };
  const auto file = dir_ / "kvtserver.ini";
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.texto);
    Write(caso.texto);
    try {
      LerConfiguracoes(file);
      ADD_FAILURE() << "read without error";
    } catch (const ErroConfiguracao& e) {
      EXPECT_EQ(std::string(e.what()), "Arquivo de configuração inválido (" + file.string() + "), " + caso.mensagem);
    }
  }
}

// As a Windows settings file is read: section and key names in any case,
// one key however its case is written, and a save from the console changes
// the key the file has.
TEST_F(ConfiguracoesTest, SectionsAndKeysAreReadInAnyCase) {
  Write(
      "[Servidor]\nportahttp=9090\nBASETESTE=0\nCaminhoBancoDados=/dados/kvt.fdb\npoolMAPA=2\n[regional]\n"
      "separadordecimal=.\n[nfe]\ntentativas=5\n");
  const TINIWS ini = LerConfiguracoes(dir_ / "kvtserver.ini");
  EXPECT_EQ(ini.PortaHTTP, 9090);
  EXPECT_FALSE(ini.BaseTeste);
  EXPECT_EQ(ini.PoolMapa, 2);
  EXPECT_EQ(ini.Regional.decimalSeparator, '.');
  EXPECT_EQ(ini.NFe.Tentativas, 5);
  EXPECT_TRUE(ini.AvisosLeitura.empty());

  GravarConfiguracoes(dir_ / "kvtserver.ini", "211", "8082", "/dados/outro.fdb");
  const std::string texto = ReadAll(dir_ / "kvtserver.ini");
  EXPECT_NE(texto.find("portahttp=8082"), std::string::npos) << texto;
  EXPECT_EQ(texto.find("PortaHTTP"), std::string::npos) << texto;
  EXPECT_EQ(LerConfiguracoes(dir_ / "kvtserver.ini").CaminhoBancoDados, "/dados/outro.fdb");

  Write("[SERVIDOR]\nPortaHTTP=1\nportahttp=2\n");
  try {
    LerConfiguracoes(dir_ / "kvtserver.ini");
    ADD_FAILURE() << "read without error";
  } catch (const ErroConfiguracao& e) {
    EXPECT_NE(std::string(e.what()).find("linha 3, seção [SERVIDOR], chave portahttp: a chave se repete na mesma "
                                         "seção (primeira na linha 2)."),
              std::string::npos)
        << e.what();
  }
}

// A section or key the server does not read is a slip the operator should
// see: one warning each with its line, and the name meant when it is near.
TEST_F(ConfiguracoesTest, AnUnknownSectionOrKeyIsNamedInAWarningWithItsLine) {
  const auto file = dir_ / "kvtserver.ini";
  Write("[SERVIDOR]\nPortaHTTTP=8081\nPortaHTTP=8082\nCorFundo=azul\n[SERVIDR]\nPoolMapa=1\n[NFE]\ntimeOut=5000\n");
  const TINIWS ini = LerConfiguracoes(file);
  EXPECT_EQ(ini.PortaHTTP, 8082);
  EXPECT_EQ(ini.NFe.Timeout, 5000);
  const std::string arquivo = file.string();
  const std::vector<std::string> esperados = {
      "Aviso: a chave PortaHTTTP (" + arquivo +
          ", linha 2, seção [SERVIDOR]) não é conhecida e foi ignorada; quis dizer PortaHTTP?",
      "Aviso: a chave CorFundo (" + arquivo + ", linha 4, seção [SERVIDOR]) não é conhecida e foi ignorada.",
      "Aviso: a seção [SERVIDR] (" + arquivo +
          ", linha 5) não é conhecida e suas chaves foram ignoradas; quis dizer SERVIDOR?",
  };
  EXPECT_EQ(ini.AvisosLeitura, esperados);
}

TEST(ConfiguracoesPathTest, DefaultFileSitsBesideTheExecutable) {
  EXPECT_EQ(ArquivoConfiguracaoPadrao("/opt/kvt/kvtserver"), std::filesystem::path("/opt/kvt/kvtserver.ini"));
  EXPECT_EQ(ArquivoConfiguracaoPadrao("/opt/kvt/Servidor.exe"), std::filesystem::path("/opt/kvt/Servidor.ini"));
}

// The largest answer of a read: 64 MB unless the file says otherwise, in
// whole megabytes up to 4096.
TEST_F(ConfiguracoesTest, TheLargestAnswerIsAWholeNumberOfMegabytes) {
  Write("[SERVIDOR]\n");
  EXPECT_EQ(LerConfiguracoes(dir_ / "kvtserver.ini").TamanhoMaximoRespostaMB, 64);
  Write("[SERVIDOR]\nTamanhoMaximoRespostaMB=8\n");
  EXPECT_EQ(LerConfiguracoes(dir_ / "kvtserver.ini").TamanhoMaximoRespostaMB, 8);
  for (const char* valor : {"0", "4097", "64MB"}) {
    Write(std::string("[SERVIDOR]\nTamanhoMaximoRespostaMB=") + valor + "\n");
    EXPECT_THROW(LerConfiguracoes(dir_ / "kvtserver.ini"), std::runtime_error) << valor;
  }
}

}  // namespace
}  // namespace kvt::server

namespace kvt::server {
namespace {

// Every relative path of the file is read from the settings file's folder,
// whatever folder the program was started in; an absolute one, and a
// database server's path, stay as written.
TEST_F(ConfiguracoesTest, RelativePathsAreReadFromTheSettingsFilesFolder) {
  Write(
      "[SERVIDOR]\nCaminhoBancoDados=kvt.fdb\nPastaAnexos=anexos\nArquivoChaveSegredos=chaves/kvt.chave\n"
      "PastaXMLs=../xmls\nArquivoCA=ca.pem\nCertificadoHTTPS=tls/cert.pem\nChaveHTTPS=tls/chave.pem\n"
      "[NFE]\nArquivoCANFe=icp.pem\nPastaDocumentosNFe=docs\n");
  const std::filesystem::path pasta = std::filesystem::absolute(dir_);
  const TINIWS ini = LerConfiguracoes(dir_ / "kvtserver.ini");
  EXPECT_EQ(ini.CaminhoBancoDados, (pasta / "kvt.fdb").string());
  EXPECT_EQ(ini.CaminhoBancoDadosEscrito, "kvt.fdb");  // what the console shows and saves
  EXPECT_EQ(ini.PastaAnexos, pasta / "anexos");
  EXPECT_EQ(ini.ArquivoChaveSegredos, pasta / "chaves" / "kvt.chave");
  EXPECT_EQ(ini.PastaXMLs, pasta.parent_path() / "xmls");
  EXPECT_EQ(ini.ArquivoCA, (pasta / "ca.pem").string());
  EXPECT_EQ(ini.CertificadoHTTPS, (pasta / "tls" / "cert.pem").string());
  EXPECT_EQ(ini.ChaveHTTPS, (pasta / "tls" / "chave.pem").string());
  EXPECT_EQ(ini.NFe.ArquivoCANFe, pasta / "icp.pem");
  EXPECT_EQ(ini.NFe.PastaDocumentosNFe, pasta / "docs");

  const struct {
    const char* escrito;
    std::string lido;
  } casos[] = {
      {"/dados/kvt.fdb", "/dados/kvt.fdb"},
      {"\"meus dados/kvt.fdb\"", (pasta / "meus dados" / "kvt.fdb").string()},
      {"dbhost:/var/lib/firebird/kvt.fdb", "dbhost:/var/lib/firebird/kvt.fdb"},
      {"dbhost/3050:/var/lib/firebird/kvt.fdb", "dbhost/3050:/var/lib/firebird/kvt.fdb"},
      {"", ""},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.escrito);
    Write(std::string("[SERVIDOR]\nCaminhoBancoDados=") + caso.escrito + "\nCertificadoHTTPS=\n");
    const TINIWS lido = LerConfiguracoes(dir_ / "kvtserver.ini");
    EXPECT_EQ(lido.CaminhoBancoDados, caso.lido);
    EXPECT_EQ(lido.CertificadoHTTPS, "");
  }
}

// The console and the HTTP service cannot share a port: the file is refused
// when it is read (the start and --conferir-porta alike), naming both
// settings; a save from the console that would make them one is refused and
// writes nothing. A console port 0 still takes a free one.
TEST_F(ConfiguracoesTest, TheHttpAndConsolePortsMustDiffer) {
  const std::string recusa = "é a porta de PortaHTTP e de PortaConsole ao mesmo tempo";
  const struct {
    const char* chaves;
    const char* linha;
  } casos[] = {
      {"PortaHTTP=8181\nPortaConsole=8181\n", "linha 3, seção [SERVIDOR], chave PortaConsole: o valor '8181'"},
      {"PortaHTTP=8079\n", "linha 2, seção [SERVIDOR], chave PortaHTTP: o valor '8079'"},
      {"PortaConsole=8080\n", "linha 2, seção [SERVIDOR], chave PortaConsole: o valor '8080'"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.chaves);
    Write(std::string("[SERVIDOR]\n") + caso.chaves);
    try {
      LerConfiguracoes(dir_ / "kvtserver.ini");
      ADD_FAILURE() << "aceito";
    } catch (const ErroConfiguracao& e) {
      EXPECT_NE(std::string(e.what()).find(caso.linha), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(recusa), std::string::npos) << e.what();
    }
  }
  Write("[SERVIDOR]\nPortaHTTP=8181\nPortaConsole=0\n");
  EXPECT_EQ(LerConfiguracoes(dir_ / "kvtserver.ini").PortaConsole, 0);

  Write("[SERVIDOR]\nPortaHTTP=8181\nPortaConsole=8182\n");
  const std::string antes = ReadAll(dir_ / "kvtserver.ini");
  EXPECT_THROW(GravarConfiguracoes(dir_ / "kvtserver.ini", "211", "8182", "/dados/kvt.fdb"), ErroConfiguracao);
  EXPECT_EQ(ReadAll(dir_ / "kvtserver.ini"), antes);
  Write("[SERVIDOR]\nPortaHTTP=8181\n");  // the console on its default port, 8079
  EXPECT_THROW(GravarConfiguracoes(dir_ / "kvtserver.ini", "211", "8079", "/dados/kvt.fdb"), ErroConfiguracao);
  EXPECT_EQ(ReadAll(dir_ / "kvtserver.ini"), "[SERVIDOR]\nPortaHTTP=8181\n");
}

// A value the server writes into the file reads back whole: one the file
// cannot hold (a line break would end it and make the rest a line of its
// own) is refused naming the key, and nothing is written; blanks and quotes
// at its ends are kept by the quotes the writer adds.
TEST_F(ConfiguracoesTest, AValueWrittenIntoTheFileReadsBackWholeOrIsRefused) {
  const auto file = dir_ / "kvtserver.ini";
  Write("[SERVIDOR]\nPortaHTTP=8081\n");
  const std::string antes = ReadAll(file);
  for (const std::string& caminho : {std::string("/dados/a\nb/kvt.fdb"), std::string("/dados/a\rb/kvt.fdb"),
                                     std::string("/dados/a\0b/kvt.fdb", 17)}) {
    SCOPED_TRACE(caminho.size());
    try {
      GravarCaminhoBancoDados(file, caminho);
      ADD_FAILURE() << "gravado";
    } catch (const ErroConfiguracao& e) {
      EXPECT_NE(std::string(e.what()).find("da chave CaminhoBancoDados tem uma quebra de linha"), std::string::npos)
          << e.what();
      EXPECT_NE(std::string(e.what()).find("nada foi gravado"), std::string::npos) << e.what();
    }
    EXPECT_THROW(GravarConfiguracoes(file, "211", "8081", caminho), ErroConfiguracao);
    EXPECT_EQ(ReadAll(file), antes);
  }
  for (const std::string& caminho : {std::string(" /dados/espaço no fim/kvt.fdb "), std::string("\"/dados/x.fdb\""),
                                     std::string("/dados/a;b#c=d/kvt.fdb")}) {
    SCOPED_TRACE(caminho);
    Write("[SERVIDOR]\nPortaHTTP=8081\n");
    GravarCaminhoBancoDados(file, caminho);
    EXPECT_EQ(LerConfiguracoes(file).CaminhoBancoDadosEscrito, caminho);
  }
}

// The settings file and the secrets key file are read only when they are
// plain files: a FIFO at either name is refused at once with a sentence
// naming it, never waited on; a link the operator made at the settings
// file's own name is followed, as its writer follows it.
TEST_F(ConfiguracoesTest, TheSettingsAndKeyFilesAreReadOnlyWhenPlainFiles) {
  const auto file = dir_ / "kvtserver.ini";
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  try {
    LerConfiguracoes(file);
    ADD_FAILURE() << "lido";
  } catch (const ErroConfiguracao& e) {
    EXPECT_NE(std::string(e.what()).find("O arquivo de configuração " + file.string() + " é um FIFO"),
              std::string::npos)
        << e.what();
  }
  std::filesystem::remove(file);

  std::filesystem::create_directories(dir_ / "guardado");
  std::ofstream(dir_ / "guardado" / "real.ini") << "[SERVIDOR]\nPortaHTTP=8123\n";
  std::filesystem::create_symlink(dir_ / "guardado" / "real.ini", file);
  EXPECT_EQ(LerConfiguracoes(file).PortaHTTP, 8123);

  const auto chave = dir_ / "kvtserver.chave";
  ASSERT_EQ(::mkfifo(chave.c_str(), 0600), 0);
  try {
    core::LerArquivoChaveSegredos(chave.string());
    ADD_FAILURE() << "lida";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("O arquivo de chave de segredos " + chave.string() + " é um FIFO"),
              std::string::npos)
        << e.what();
  }
  EXPECT_TRUE(std::filesystem::is_fifo(chave));
}

}  // namespace
}  // namespace kvt::server

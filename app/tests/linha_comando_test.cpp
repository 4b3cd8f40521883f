// The maintenance options of the executable, run as a script runs them: a
// settings file naming a real database, the process's exit code and output.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/banco_linha_comando.h"
#include "core/db/connection.h"
#include "core/files/arquivos.h"
#include "testing/espera.h"
#include "testing/esquema_real.h"
#include "testing/linhas_teste.h"
#include "testing/nfe/autoridade/autoridade_fiscal_local.h"
#include "testing/pki_teste.h"
#include "testing/processo_teste.h"
#include "testing/rede.h"
#include "testing/rest/cliente_http_teste.h"
#include "testing/rest/cliente_rest.h"

namespace kvt::app {
namespace {

namespace fs = std::filesystem;

using teste::PortaLivre;

struct Execucao {
  int codigo = -1;
  std::string saida;  // standard output and error together
};

class LinhaComandoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int n = 0;
    pasta_ = teste::TestDatabases::Folder() / ("linha-comando-" + std::to_string(++n));
    fs::remove_all(pasta_);
    fs::create_directories(pasta_);
    banco_ = pasta_ / "dados" / "kvt.fdb";
    fs::create_directories(banco_.parent_path());
    fs::copy_file(teste::TestDatabases::FreshCopy(teste::EsquemaReal()), banco_);
    Configurar(banco_.string());
  }

  void Configurar(const std::string& caminhoBanco, const std::string& outrasChaves = "") {
    std::ofstream(pasta_ / "kvtserver.ini") << "[SERVIDOR]\nCaminhoBancoDados=" << caminhoBanco << "\n" << outrasChaves;
  }

  // Runs the executable (the one given, or the build's) with the settings file.
  Execucao Rodar(const std::string& opcao, const fs::path& executavel = KVT_SERVIDOR) {
    return RodarCom(pasta_ / "kvtserver.ini", opcao, executavel);
  }
  Execucao RodarCom(const fs::path& ini, const std::string& opcao, const fs::path& executavel = KVT_SERVIDOR) {
    const std::string comando = "'" + executavel.string() + "' --config '" + ini.string() + "' " + opcao + " 2>&1";
    Execucao e;
    FILE* processo = popen(comando.c_str(), "r");
    if (!processo) return e;
    std::array<char, 4096> bloco{};
    std::size_t lidos = 0;
    while ((lidos = fread(bloco.data(), 1, bloco.size(), processo)) > 0) e.saida.append(bloco.data(), lidos);
    const int estado = pclose(processo);
    e.codigo = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
    return e;
  }

  static std::string Ler(const fs::path& arquivo) {
    std::ifstream in(arquivo);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Starts the program without an option (it serves), its output into a
  // file of the test's folder. The process's id, or 0.
  pid_t Servir(const fs::path& executavel = KVT_SERVIDOR) {
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, STDOUT_FILENO, SaidaServidor().c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&acoes, STDOUT_FILENO, STDERR_FILENO);
    const std::string programa = executavel.string();
    const std::string ini = (pasta_ / "kvtserver.ini").string();
    std::vector<char*> argumentos{const_cast<char*>(programa.c_str()), const_cast<char*>("--config"),
                                  const_cast<char*>(ini.c_str()), nullptr};
    pid_t pid = 0;
    const int erro = posix_spawn(&pid, programa.c_str(), &acoes, nullptr, argumentos.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    return erro == 0 ? pid : 0;
  }
  fs::path SaidaServidor() const { return pasta_ / "saida.txt"; }
  // Every log file the server wrote in the test's folder.
  std::string LogDoServidor() const {
    std::string log;
    for (const auto& arquivo : fs::directory_iterator(pasta_ / "LogsWS")) log += Ler(arquivo.path());
    return log;
  }
  std::string SaidaDoServidor() const { return Ler(SaidaServidor()); }
  // Waits, with a generous bound, until the server has printed `trecho`.
  void EsperarNaSaida(const std::string& trecho) const {
    teste::EsperarAte([&] { return SaidaDoServidor().find(trecho) != std::string::npos; });
  }
  // SIGTERM, then the process's wait status.
  static int Parar(pid_t pid) {
    kill(pid, SIGTERM);
    int estado = 0;
    waitpid(pid, &estado, 0);
    return estado;
  }

  // SIGTERM, then a wait with the generous bound; a process still running
  // after it is killed. Whether it ended by itself; its wait status in `estado`.
  static bool PararComPrazo(pid_t pid, int& estado) {
    kill(pid, SIGTERM);
    const bool terminou = teste::EsperarAte([&] { return waitpid(pid, &estado, WNOHANG) == pid; });
    if (!terminou) {
      kill(pid, SIGKILL);
      waitpid(pid, &estado, 0);
    }
    return terminou;
  }

  std::int64_t Contar(const std::string& sql) {
    core::db::Connection c(teste::TestDatabases::ConfigFor(banco_));
    return c.ScalarInteger(sql);
  }

  fs::path pasta_;
  fs::path banco_;
};

TEST_F(LinhaComandoTest, ACertificateImportedIsListedAndItsPasswordNeverShown) {
  const teste::PkiTeste& pki = teste::PkiTeste::Obter();
  std::ofstream(pasta_ / "senha.txt") << teste::PkiTeste::kSenhaPFX << "\n";
  const std::string senha = " < '" + (pasta_ / "senha.txt").string() + "'";
  const Execucao importacao = Rodar("--importar-certificado '" + pki.empresa.pfx.string() + "'" + senha);
  ASSERT_EQ(importacao.codigo, 0) << importacao.saida;
  EXPECT_NE(importacao.saida.find("Número de série: " + pki.empresa.numeroSerie), std::string::npos);
  EXPECT_NE(importacao.saida.find("CNPJ: 12345678000195"), std::string::npos);
  EXPECT_EQ(importacao.saida.find(teste::PkiTeste::kSenhaPFX), std::string::npos);
  EXPECT_NE(importacao.saida.find("Validade: "), std::string::npos) << importacao.saida;
  EXPECT_EQ(importacao.saida.find("ATENÇÃO"), std::string::npos) << importacao.saida;
  // An expired one is stored only when the operator says so, with a warning.
  const Execucao vencido = Rodar("--importar-certificado '" + pki.expirada.pfx.string() + "'" + senha);
  EXPECT_NE(vencido.codigo, 0);
  EXPECT_NE(vencido.saida.find("Certificado Digital vencido: validade de "), std::string::npos) << vencido.saida;
  EXPECT_NE(vencido.saida.find("Nada foi gravado"), std::string::npos) << vencido.saida;
  const Execucao aceito =
      Rodar("--importar-certificado '" + pki.expirada.pfx.string() + "' --aceitar-vencido" + senha);
  ASSERT_EQ(aceito.codigo, 0) << aceito.saida;
  EXPECT_NE(aceito.saida.find("ATENÇÃO: certificado vencido"), std::string::npos) << aceito.saida;

  std::ofstream(pasta_ / "errada.txt") << "errada\n";
  const Execucao errada =
      Rodar("--importar-certificado '" + pki.empresa.pfx.string() + "' < '" + (pasta_ / "errada.txt").string() + "'");
  EXPECT_NE(errada.codigo, 0);
  EXPECT_NE(errada.saida.find("Senha do Certificado Digital inválida"), std::string::npos) << errada.saida;

  const Execucao lista = Rodar("--listar-certificados");
  ASSERT_EQ(lista.codigo, 0) << lista.saida;
  std::istringstream linhas(lista.saida);
  std::string linha;
  std::vector<std::string> certificados;
  while (std::getline(linhas, linha)) {
    if (linha.find("CNPJ 12345678000195") != std::string::npos) certificados.push_back(linha);
  }
  ASSERT_EQ(certificados.size(), 2u) << lista.saida;
  EXPECT_EQ(certificados[0].find("VENCIDO"), std::string::npos) << certificados[0];
  EXPECT_NE(certificados[1].find("VENCIDO"), std::string::npos) << certificados[1];
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TCERTIFICADOS_NFE WHERE TPKCS12 STARTING WITH 'kvtselo1:'"), 2);
}

// As an operator tries the set-up: the tax authority (here the local one)
// named by the service table, the company's certificate imported and given
// to the default company with its state.
TEST_F(LinhaComandoTest, StatusNFeAsksTheAuthorityWithTheDefaultCompanysCertificate) {
  const teste::PkiTeste& pki = teste::PkiTeste::Obter();
  teste::AutoridadeFiscalLocal autoridade;
  std::ofstream(pasta_ / "servicos.ini") << autoridade.TabelaServicos();
  Configurar(banco_.string(), "[NFE]\nArquivoCANFe=" + pki.autoridade.string() +
                                  "\nArquivoServicosNFe=" + (pasta_ / "servicos.ini").string() + "\n");

  // No certificate given to the company yet: a clear error, nothing sent.
  const Execucao semCertificado = Rodar("--status-nfe");
  EXPECT_NE(semCertificado.codigo, 0);
  EXPECT_NE(semCertificado.saida.find("não tem certificado digital"), std::string::npos) << semCertificado.saida;
  EXPECT_TRUE(autoridade.Pedidos().empty());

  std::ofstream(pasta_ / "senha.txt") << teste::PkiTeste::kSenhaPFX << "\n";
  ASSERT_EQ(Rodar("--importar-certificado '" + pki.empresa.pfx.string() + "' < '" + (pasta_ / "senha.txt").string() +
                  "'")
                .codigo,
            0);
  {
    core::db::Connection c(teste::TestDatabases::ConfigFor(banco_));
    c.Execute("INSERT INTO TESTADOS (CHAVE, TDESCRICAO, TSIGLA) VALUES (35, 'SAO PAULO', 'SP')");
    c.Execute("UPDATE TEMPRESAS SET NCHESTADO = 35, TNUMERO_SERIE_CERTIFICADO = '" + pki.empresa.numeroSerie +
              "', TSENHA_CERTIFICADO = '" + teste::PkiTeste::kSenhaPFX + "' WHERE LPADRAO = 'T'");
  }
  const Execucao status = Rodar("--status-nfe");
  EXPECT_EQ(status.codigo, 0) << status.saida;
  EXPECT_NE(status.saida.find("cStat: 107"), std::string::npos) << status.saida;
  EXPECT_NE(status.saida.find("xMotivo: Serviço em Operação"), std::string::npos) << status.saida;
  EXPECT_NE(status.saida.find("tMed: 1"), std::string::npos) << status.saida;
  const auto pedidos = autoridade.PedidosDe("consStatServ");
  ASSERT_EQ(pedidos.size(), 1u);
  // The state's code, and homologation while "BaseTeste" is on.
  EXPECT_NE(pedidos[0].mensagem.find("<cUF>35</cUF>"), std::string::npos) << pedidos[0].mensagem;
  EXPECT_NE(pedidos[0].mensagem.find("<tpAmb>2</tpAmb>"), std::string::npos) << pedidos[0].mensagem;
  EXPECT_EQ(status.saida.find(teste::PkiTeste::kSenhaPFX), std::string::npos);

  // Any other answer is a failure for scripts.
  autoridade.Programar("consStatServ", teste::AutoridadeFiscalLocal::Falha::FalhaSoap);
  const Execucao falha = Rodar("--status-nfe");
  EXPECT_NE(falha.codigo, 0);
  EXPECT_NE(falha.saida.find("Inativo ou Inoperante"), std::string::npos) << falha.saida;
}

// The local authority as a person runs it by hand beside a server: its
// folder keeps the PKI it made, so that after the authority is restarted
// (on another port, its service table written again) the certificate the
// server imported from that folder and the authority file its settings
// name, both given relative to the settings file, still serve.
TEST_F(LinhaComandoTest, TheHandRunLocalAuthorityKeepsItsPkiAcrossRestarts) {
  const fs::path pasta = pasta_ / "autoridade";
  const auto iniciar = [&](int vez) {
    auto autoridade = std::make_unique<teste::ProcessoTeste>(
        std::vector<std::string>{KVT_AUTORIDADE_LOCAL, "--pasta", pasta.string()},
        pasta_ / ("autoridade-" + std::to_string(vez) + ".txt"));
    EXPECT_TRUE(autoridade->EsperarNaSaida("Ctrl+C encerra.")) << autoridade->Saida();
    return autoridade;
  };
  auto autoridade = iniciar(1);
  EXPECT_NE(autoridade->Saida().find("PKI de teste criada em " + pasta.string()), std::string::npos)
      << autoridade->Saida();
  const std::string ac = Ler(pasta / "ac.pem");
  ASSERT_FALSE(ac.empty());
  Configurar(banco_.string(),
             "[NFE]\nArquivoCANFe=autoridade/ac.pem\nArquivoServicosNFe=autoridade/KVTNFeServicos.ini\n");
  std::ofstream(pasta_ / "senha.txt") << teste::PkiTeste::kSenhaPFX << "\n";
  const Execucao importada = Rodar("--importar-certificado '" + (pasta / "empresa.pfx").string() + "' < '" +
                                   (pasta_ / "senha.txt").string() + "'");
  ASSERT_EQ(importada.codigo, 0) << importada.saida;
  const std::string serie = "4B5654A1";
  EXPECT_NE(importada.saida.find("Número de série: " + serie), std::string::npos) << importada.saida;
  {
    core::db::Connection c(teste::TestDatabases::ConfigFor(banco_));
    c.Execute("INSERT INTO TESTADOS (CHAVE, TDESCRICAO, TSIGLA) VALUES (35, 'SAO PAULO', 'SP')");
    c.Execute("UPDATE TEMPRESAS SET NCHESTADO = 35, TNUMERO_SERIE_CERTIFICADO = '" + serie +
              "', TSENHA_CERTIFICADO = '" + teste::PkiTeste::kSenhaPFX + "' WHERE LPADRAO = 'T'");
  }
  for (int vez = 1; vez <= 2; ++vez) {
    SCOPED_TRACE(vez);
    if (vez == 2) {
      EXPECT_EQ(autoridade->Parar(), 0);
      autoridade = iniciar(2);
      EXPECT_NE(autoridade->Saida().find("PKI de teste de uma execução anterior em " + pasta.string()),
                std::string::npos)
          << autoridade->Saida();
      EXPECT_EQ(Ler(pasta / "ac.pem"), ac);
    }
    const Execucao status = Rodar("--status-nfe");
    EXPECT_EQ(status.codigo, 0) << status.saida << autoridade->Saida();
    EXPECT_NE(status.saida.find("cStat: 107"), std::string::npos) << status.saida;
  }
}

TEST_F(LinhaComandoTest, BackupWritesTheFileBesideTheDatabase) {
  const Execucao e = Rodar("--backup");
  EXPECT_EQ(e.codigo, 0) << e.saida;
  EXPECT_NE(e.saida.find("Backup do banco de dados foi realizado com sucesso!"), std::string::npos) << e.saida;
  std::vector<fs::path> arquivos;
  for (const auto& entrada : fs::directory_iterator(banco_.parent_path() / "bkp")) arquivos.push_back(entrada.path());
  ASSERT_EQ(arquivos.size(), 1u);
  EXPECT_EQ(arquivos[0].extension(), ".fbk");
  EXPECT_EQ(arquivos[0].stem().string().size(), 14u);  // yyyyMMddhhmmss
  EXPECT_GT(fs::file_size(arquivos[0]), 0u);
}

TEST_F(LinhaComandoTest, ReloadFillsTheFixedTableWithEveryAreasEnumerations) {
  {
    core::db::Connection c(teste::TestDatabases::ConfigFor(banco_));
    c.Execute("DELETE FROM TTABELAS_FIXAS");
  }
  const Execucao e = Rodar("--recarregar-tabelas-fixas");
  ASSERT_EQ(e.codigo, 0) << e.saida;
  // Core's first and last enumerations and one of the NF-e area's.
  for (const char* tabela : {"TOrigemDocumento", "TnfeCRT", "TTiposCombustiveis"}) {
    SCOPED_TRACE(tabela);
    EXPECT_GT(Contar(std::string("SELECT COUNT(*) FROM TTABELAS_FIXAS WHERE TTABELA = '") + tabela + "'"), 0);
  }
}

TEST_F(LinhaComandoTest, MD5IniHoldsTheHashOfTheExecutableItWasRunFrom) {
  // A copy of its own, so that the file lands in the test's folder.
  const fs::path copia = pasta_ / "bin" / "kvtserver";
  fs::create_directories(copia.parent_path());
  fs::copy_file(KVT_SERVIDOR, copia);
  const Execucao e = Rodar("--md5", copia);
  ASSERT_EQ(e.codigo, 0) << e.saida;
  std::ifstream ini(copia.parent_path() / "MD5.ini");
  std::stringstream texto;
  texto << ini.rdbuf();
  const std::string md5 = core::MD5Arquivo(copia.string());
  ASSERT_EQ(md5.size(), 32u);
  EXPECT_NE(texto.str().find("[MD5]"), std::string::npos) << texto.str();
  EXPECT_NE(texto.str().find("WS=" + md5), std::string::npos) << texto.str();
}

TEST_F(LinhaComandoTest, AnOperationThatFailsExitsNonZeroWithItsReason) {
  struct Caso {
    std::string caminhoBanco;
    std::string opcao;
    std::string mensagem;  // a part of the output
  };
  const std::string ausente = (pasta_ / "nao-existe.fdb").string();
  const Caso casos[] = {
      {ausente, "--backup", "Ocorreu um erro ao gerar o backup do sistema."},
      {ausente, "--recarregar-tabelas-fixas", "nao-existe.fdb"},
      {"", "--recarregar-tabelas-fixas", "Favor informar o caminho do banco de dados."},
      {banco_.string(), "--backup --md5", "As opções --backup e --md5 não podem ser usadas juntas: escolha uma."},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.opcao + " " + caso.caminhoBanco);
    Configurar(caso.caminhoBanco);
    const Execucao e = Rodar(caso.opcao);
    EXPECT_NE(e.codigo, 0) << e.saida;
    EXPECT_NE(e.saida.find(caso.mensagem), std::string::npos) << e.saida;
  }
}

// Without an option the program serves: the console opens, the service
// starts by itself on a configured database that exists, and a SIGTERM
// ends the program cleanly.
TEST_F(LinhaComandoTest, WithoutAnOptionTheProgramServesUntilItIsStopped) {
  Configurar(banco_.string(),
             "EnderecoEscuta=127.0.0.1\nPortaConsole=0\nPortaHTTP=" + std::to_string(PortaLivre()) + "\n");
  const pid_t pid = Servir();
  ASSERT_GT(pid, 0);
  EsperarNaSaida("servindo na porta");
  const std::string mostrado = SaidaDoServidor();
  const int estado = Parar(pid);
  EXPECT_NE(mostrado.find("console do operador em http://127.0.0.1:"), std::string::npos) << mostrado;
  EXPECT_NE(mostrado.find("servindo na porta"), std::string::npos) << mostrado;
  ASSERT_TRUE(WIFEXITED(estado)) << mostrado;
  EXPECT_EQ(WEXITSTATUS(estado), 0) << SaidaDoServidor();
}

// A stop signal while a report script runs that would take the engine
// hours: the script is cancelled, its client told why, and the program ends
// cleanly.
TEST_F(LinhaComandoTest, AStopSignalDuringASlowScriptEndsTheProgramCleanly) {
  const std::uint16_t porta = PortaLivre();
  Configurar(banco_.string(), "EnderecoEscuta=127.0.0.1\nPortaConsole=0\nSenhaInicialMestre=senha do mestre\n"
                              "PortaHTTP=" + std::to_string(porta) + "\n");
  const pid_t pid = Servir();
  ASSERT_GT(pid, 0);
  EsperarNaSaida("servindo na porta");
  teste::ClienteRest mestre(porta, "Tolvin", "senha do mestre");
  const auto guardar = [&](const std::string& sql) {
    const nlohmann::json delta = nlohmann::json::array(
        {{{"ClasseServidor", "TBD_ScriptSQL"}},
         {{"CHAVE", {nullptr, 0, 0}}, {"TDESCRICAO", {"Relatório", 1, 80}}, {"MQUERY", {sql, 5, 0}}, {"LATIVO", {"T", 1, 1}}}});
    return mestre.Chamar("TServerMethods", "AcceptInserirDados", {}, delta.dump()).json[0].get<int>();
  };
  const auto rodar = [&](teste::ClienteRest& cliente, int script) {
    const std::string parametros = nlohmann::json::array({{{"SCRIPT", {std::to_string(script), 0, 0}}}}).dump();
    return cliente.Chamar("TServerMethods", "GetDados", {"TBD_ScriptSQL.SQLScript", parametros, "False", "0", "False"});
  };
  const int lenta = guardar(
      "SELECT COUNT(*) AS N FROM RDB$RELATION_FIELDS A, RDB$RELATION_FIELDS B, RDB$RELATION_FIELDS C, "
      "RDB$RELATION_FIELDS D");
  // The text searched for is split, so that this statement is not among those it counts.
  const int emCurso = guardar(
      "SELECT COUNT(*) AS N FROM MON$STATEMENTS WHERE MON$STATE = 1 AND "
      "MON$SQL_TEXT CONTAINING 'RDB$RELATION_FIELDS' || ' D'");

  teste::RespostaRest resposta;
  int estado = 0;
  // Left early, the test stops the program before it waits for the client.
  teste::LinhasTeste cliente([&] { PararComPrazo(pid, estado); });
  cliente.Iniciar([&] {
    try {
      teste::ClienteRest outro(porta, "Tolvin", "senha do mestre");
      resposta = rodar(outro, lenta);
    } catch (const std::exception& e) {
      resposta.corpo = e.what();  // no answer: the expectations below say so
    }
  });
  const bool rodando = teste::EsperarAte([&] {
    const teste::RespostaRest r = rodar(mestre, emCurso);
    return r.status == 200 && r.json[1][0][0] == 1;
  });
  const bool terminou = PararComPrazo(pid, estado);
  cliente.Juntar();
  ASSERT_TRUE(rodando) << SaidaDoServidor();
  ASSERT_TRUE(terminou) << SaidaDoServidor();
  ASSERT_TRUE(WIFEXITED(estado)) << SaidaDoServidor();
  EXPECT_EQ(WEXITSTATUS(estado), 0) << SaidaDoServidor();
  EXPECT_EQ(resposta.status, 500) << resposta.corpo;
  EXPECT_EQ(resposta.Erro(), "A consulta foi cancelada porque o servidor está sendo encerrado.");
}

// A request that nothing of the server can end (a place search whose
// geocoder never answers, with a time limit far beyond the test's wait): a
// stop signal still ends the program once the stop's time has passed, and
// the log says it did not wait for the request.
// A listener that never accepts: a search sent to it has its connection
// completed by the kernel, and its request waits for an answer that never
// comes; no cancel reaches it.
class GeocodificadorMudo {
 public:
  GeocodificadorMudo() {
    soquete_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t tamanho = sizeof endereco;
    if (soquete_ < 0 || bind(soquete_, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0 ||
        listen(soquete_, 4) != 0 || getsockname(soquete_, reinterpret_cast<sockaddr*>(&endereco), &tamanho) != 0) {
      throw std::runtime_error("o geocodificador de teste não escuta");
    }
    url_ = "http://127.0.0.1:" + std::to_string(ntohs(endereco.sin_port));
  }
  ~GeocodificadorMudo() { close(soquete_); }
  GeocodificadorMudo(const GeocodificadorMudo&) = delete;
  GeocodificadorMudo& operator=(const GeocodificadorMudo&) = delete;

  const std::string& Url() const { return url_; }
  // A search has reached it (and waits).
  bool Pesquisando() const {
    pollfd pendente{soquete_, POLLIN, 0};
    return poll(&pendente, 1, 0) > 0;
  }

 private:
  int soquete_ = -1;
  std::string url_;
};

// A server whose stop cannot end in its time: a master's search waits on
// the silent geocoder.
class ParadaForcadaTest : public LinhaComandoTest {
 protected:
  // Starts the program and the search; false when either did not begin.
  bool ServirComPesquisaPresa() {
    Configurar(banco_.string(),
               "EnderecoEscuta=127.0.0.1\nPortaConsole=0\nSenhaInicialMestre=senha do mestre\nPortaHTTP=" +
                   std::to_string(porta_) + "\nURLGeocodificador=" + geocodificador_.Url() +
                   "\nTempoLimiteMapa=3600\nPrazoParada=1\n");
    pid_ = Servir();
    if (pid_ <= 0) return false;
    EsperarNaSaida("servindo na porta");
    cliente_ = std::thread([this] {
      try {
        teste::ClienteRest mestre(porta_, "Tolvin", "senha do mestre");
        mestre.Chamar("TdmServerFrota", "AutoCompletarPesquisaLugar", {"Centro"});
      } catch (const std::exception&) {
        // The program ended under the call: no answer is expected.
      }
    });
    return teste::EsperarAte([&] { return geocodificador_.Pesquisando(); });
  }
  // SIGTERM; the program's exit code, or -1 when it did not end by itself.
  int PararPrograma() {
    int estado = 0;
    const bool terminou = PararComPrazo(pid_, estado);
    if (cliente_.joinable()) cliente_.join();
    return terminou && WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
  }
  // The program's exit code once it ends by itself, or -1.
  int EsperarFim() {
    int estado = 0;
    const bool terminou = teste::EsperarAte([&] { return waitpid(pid_, &estado, WNOHANG) == pid_; });
    if (!terminou) return -1;
    if (cliente_.joinable()) cliente_.join();
    return WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
  }
  void TearDown() override {
    if (cliente_.joinable()) PararPrograma();
  }

  GeocodificadorMudo geocodificador_;
  const std::uint16_t porta_ = PortaLivre();
  pid_t pid_ = 0;
  std::thread cliente_;
};

TEST_F(ParadaForcadaTest, AStopEndsTheProgramEvenWhileARequestCannotBeEndedAndSaysSo) {
  ASSERT_TRUE(ServirComPesquisaPresa()) << SaidaDoServidor();
  EXPECT_EQ(PararPrograma(), kCodigoParadaForcada) << SaidaDoServidor();
  EXPECT_NE(SaidaDoServidor().find("A parada não terminou em 1 segundos (PrazoParada)"), std::string::npos)
      << SaidaDoServidor();
  const std::string log = LogDoServidor();
  const std::size_t emCurso =
      log.find("Ainda em curso na parada: GET /kvt/rest/TdmServerFrota/AutoCompletarPesquisaLugar");
  EXPECT_NE(emCurso, std::string::npos) << log;
}

// The console's stop past its deadline ends neither the program nor the
// console: the REST service takes no more calls, and the console is told
// the stop did not end cleanly; until it does, every operation is answered
// with the calls still running and the offer of the forced end, which ends
// the program at once with the code of a forced stop.
TEST_F(ParadaForcadaTest, AConsoleStopPastItsDeadlineNamesTheCallsStillRunningAndOffersTheForcedEnd) {
  ASSERT_TRUE(ServirComPesquisaPresa()) << SaidaDoServidor();
  const nlohmann::json acesso = nlohmann::json::parse(Ler(pasta_ / "kvtserver.ini.console"));
  teste::ClienteTeste console(acesso["porta"].get<std::uint16_t>());
  const teste::Cabecalhos token{{"Authorization", "Token " + acesso["token"].get<std::string>()},
                                {"Content-Type", "application/json"}};
  const std::string chamada = "GET /kvt/rest/TdmServerFrota/AutoCompletarPesquisaLugar";
  const std::string oferta =
      "Para terminar o kvtserver sem esperá-las, use \"Encerrar à força\" (o programa termina com o código 6;";

  const teste::RespostaTeste parada = console.Enviar("POST", "/console/api/parar", token, "{}");
  ASSERT_EQ(parada.status, 200) << parada.corpo;
  const nlohmann::json resultado = nlohmann::json::parse(parada.corpo);
  EXPECT_EQ(resultado["sucesso"], false) << parada.corpo;
  const std::string mensagem = resultado["mensagem"];
  EXPECT_EQ(mensagem.rfind("A parada do servidor não terminou em 1 segundos (PrazoParada): o serviço REST não aceita "
                           "mais chamadas",
                           0),
            0u)
      << mensagem;
  EXPECT_NE(mensagem.find("A parada do servidor ainda espera 1 chamada(s) em curso: " + chamada), std::string::npos)
      << mensagem;
  EXPECT_NE(mensagem.find(oferta), std::string::npos) << mensagem;

  teste::ClienteTeste rest(porta_);
  EXPECT_ANY_THROW(rest.Enviar("GET", "/kvt/rest/TServerMethods/VersaoServidor"));
  const teste::RespostaTeste estado = console.Enviar("GET", "/console/api/estado", token);
  ASSERT_EQ(estado.status, 200) << estado.corpo;
  EXPECT_EQ(nlohmann::json::parse(estado.corpo)["status"], "PARADA") << estado.corpo;
  EXPECT_EQ(nlohmann::json::parse(estado.corpo)["paradaPendente"], true) << estado.corpo;
  const teste::RespostaTeste backup = console.Enviar("POST", "/console/api/backup", token, "{}");
  ASSERT_EQ(backup.status, 200) << backup.corpo;
  const std::string espera = nlohmann::json::parse(backup.corpo)["mensagem"];
  EXPECT_EQ(espera.rfind("A parada do servidor ainda espera 1 chamada(s) em curso: " + chamada, 0), 0u) << espera;
  EXPECT_NE(espera.find(oferta), std::string::npos) << espera;
  EXPECT_NE(LogDoServidor().find("Ainda em curso na parada: " + chamada), std::string::npos) << LogDoServidor();

  // The forced end: the program ends at once, with the code of a forced
  // stop, and its log says so and names the call it did not wait for.
  try {
    console.Enviar("POST", "/console/api/encerrar", token, "{}");
  } catch (const std::exception&) {
    // The program ended under the call: no answer is expected.
  }
  EXPECT_EQ(EsperarFim(), kCodigoParadaForcada) << SaidaDoServidor();
  const std::string log = LogDoServidor();
  const std::size_t encerrado =
      log.find("O operador encerrou o kvtserver à força pelo console: ele termina sem esperar as chamadas em curso.");
  ASSERT_NE(encerrado, std::string::npos) << log;
  EXPECT_NE(log.find("Ainda em curso na parada: " + chamada, encerrado), std::string::npos) << log;
}

// Values that would leave the master no place or a stop no deadline stop
// the program before it serves, with a sentence naming the key.
TEST_F(LinhaComandoTest, PlacesBelowTwoOrAStopDeadlineNotAPositiveNumberStopTheStart) {
  struct Caso {
    std::string chave;
    std::string mensagem;
  };
  const Caso casos[] = {
      {"ChamadasBancoSimultaneas=1",
       "chave ChamadasBancoSimultaneas: o valor '1' não é um número inteiro maior que um (um lugar fica sempre"},
      {"PrazoParada=0", "chave PrazoParada: o valor '0' não é um número inteiro de 1 a 3600"},
      {"PrazoParada=oito", "chave PrazoParada: o valor 'oito' não é um número inteiro de 1 a 3600"},
      {"PrazoParada=2147483647", "chave PrazoParada: o valor '2147483647' não é um número inteiro de 1 a 3600"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.chave);
    Configurar(banco_.string(), "EnderecoEscuta=127.0.0.1\nPortaConsole=0\nPortaHTTP=" + std::to_string(PortaLivre()) +
                                    "\n" + caso.chave + "\n");
    const pid_t pid = Servir();
    ASSERT_GT(pid, 0);
    int estado = 0;
    const bool terminou = teste::EsperarAte([&] { return waitpid(pid, &estado, WNOHANG) == pid; });
    if (!terminou) Parar(pid);
    ASSERT_TRUE(terminou) << SaidaDoServidor();
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 2) << SaidaDoServidor();
    EXPECT_NE(SaidaDoServidor().find(caso.mensagem), std::string::npos) << SaidaDoServidor();
    EXPECT_EQ(SaidaDoServidor().find("servindo na porta"), std::string::npos) << SaidaDoServidor();
  }
}

// A port already taken, by another kvtserver or any program: the program
// says which port and why on its output and in the log, and ends non-zero
// instead of running without serving.
TEST_F(LinhaComandoTest, APortAlreadyTakenEndsTheProgramWithItsReason) {
  std::uint16_t ocupada = 0;
  const int soquete = teste::EscutarLoopback(ocupada);
  const std::string porta = std::to_string(ocupada);
  struct Caso {
    const char* nome;
    std::string chaves;
    std::string mensagem;
  };
  const Caso casos[] = {
      {"HTTP", "PortaConsole=0\nPortaHTTP=" + porta + "\n",
       "A porta HTTP " + porta + " (PortaHTTP) não pôde ser aberta: Não foi possível escutar em 127.0.0.1, porta " +
           porta},
      {"console", "PortaConsole=" + porta + "\nPortaHTTP=" + std::to_string(PortaLivre()) + "\n",
       "O console do operador não pôde ser aberto na porta " + porta + " (PortaConsole)"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    fs::remove_all(pasta_ / "LogsWS");
    Configurar(banco_.string(), "EnderecoEscuta=127.0.0.1\n" + c.chaves);
    const pid_t pid = Servir();
    ASSERT_GT(pid, 0);
    int estado = 0;
    const bool terminou = teste::EsperarAte([&] { return waitpid(pid, &estado, WNOHANG) == pid; });
    if (!terminou) estado = Parar(pid);
    ASSERT_TRUE(terminou) << SaidaDoServidor();
    ASSERT_TRUE(WIFEXITED(estado)) << SaidaDoServidor();
    EXPECT_EQ(WEXITSTATUS(estado), 3) << SaidaDoServidor();
    const std::string saida = SaidaDoServidor();
    EXPECT_NE(saida.find(c.mensagem), std::string::npos) << saida;
    EXPECT_NE(saida.find("o kvtserver termina."), std::string::npos) << saida;
    EXPECT_EQ(saida.find("servindo na porta"), std::string::npos) << saida;
    const std::string log = LogDoServidor();
    EXPECT_NE(log.find(c.mensagem), std::string::npos) << log;
  }
  close(soquete);
}

// A start check the settings file fails (a database kind whose extension
// the file does not carry): the program says why the service did not start,
// on the terminal and in the log, ends with the settings' code and keeps the
// file as it was.
TEST_F(LinhaComandoTest, AStartCheckFailingOnTheSettingsFileEndsTheProgramAndNothingIsWritten) {
  constexpr int kConfiguracao = 2;
  Configurar(banco_.string(), "IndiceBancoDados=0\nEnderecoEscuta=127.0.0.1\nPortaConsole=0\n");
  const std::string antes = Ler(pasta_ / "kvtserver.ini");
  std::string saida;
  const int codigo = teste::ExecutarAteOFim({KVT_SERVIDOR, "--config", (pasta_ / "kvtserver.ini").string()},
                                            pasta_ / "recusa.txt", &saida);
  EXPECT_EQ(codigo, kConfiguracao) << saida;
  const std::string recusa = "não é compatível com o SGDB 'Interbase'; o kvtserver termina.";
  EXPECT_NE(saida.find(recusa), std::string::npos) << saida;
  EXPECT_NE(LogDoServidor().find(recusa), std::string::npos) << LogDoServidor();
  EXPECT_EQ(saida.find("servindo na porta"), std::string::npos) << saida;
  EXPECT_EQ(Ler(pasta_ / "kvtserver.ini"), antes);
}

// The server holds its embedded database; the options run on its settings
// file ask the server's console to do the work, and print what it logged.
TEST_F(LinhaComandoTest, WhileTheServerRunsTheOptionsAskItToDoTheWork) {
  Configurar(banco_.string(),
             "EnderecoEscuta=127.0.0.1\nPortaConsole=0\nPortaHTTP=" + std::to_string(PortaLivre()) + "\n");
  // The server runs from a copy of its own, so that its MD5.ini lands here.
  const fs::path servidor = pasta_ / "bin" / "kvtserver";
  fs::create_directories(servidor.parent_path());
  fs::copy_file(KVT_SERVIDOR, servidor);
  const pid_t pid = Servir(servidor);
  ASSERT_GT(pid, 0);
  EsperarNaSaida("servindo na porta");
  const fs::path acesso = pasta_ / "kvtserver.ini.console";
  ASSERT_TRUE(fs::exists(acesso)) << SaidaDoServidor();
  EXPECT_EQ(fs::status(acesso).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  const std::string pelaConsole = "Operação executada pelo servidor em execução";
  const Execucao backup = Rodar("--backup");
  EXPECT_EQ(backup.codigo, 0) << backup.saida;
  EXPECT_NE(backup.saida.find(pelaConsole), std::string::npos) << backup.saida;
  EXPECT_NE(backup.saida.find("Backup do banco de dados foi realizado com sucesso!"), std::string::npos)
      << backup.saida;
  EXPECT_FALSE(fs::is_empty(banco_.parent_path() / "bkp"));

  const Execucao recarga = Rodar("--recarregar-tabelas-fixas");
  EXPECT_EQ(recarga.codigo, 0) << recarga.saida;
  EXPECT_NE(recarga.saida.find(pelaConsole), std::string::npos) << recarga.saida;

  const Execucao md5 = Rodar("--md5");
  EXPECT_EQ(md5.codigo, 0) << md5.saida;
  EXPECT_NE(Ler(servidor.parent_path() / "MD5.ini").find("WS=" + core::MD5Arquivo(servidor.string())),
            std::string::npos);

  const Execucao avisos = Rodar("--disparar-avisos");
  EXPECT_NE(avisos.saida.find(pelaConsole), std::string::npos) << avisos.saida;
  if (avisos.codigo != 0) {
    EXPECT_NE(avisos.saida.find("Os avisos não foram disparados: "), std::string::npos) << avisos.saida;
  }

  const int estado = Parar(pid);
  EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << SaidaDoServidor();
  EXPECT_FALSE(fs::exists(acesso));

  // With no server (and a file left by one that ended without removing it)
  // the option runs on its own, as it always did.
  std::ofstream(acesso) << "{\"porta\": " << PortaLivre() << ", \"token\": \"00ff\"}\n";
  fs::permissions(acesso, fs::perms::owner_read | fs::perms::owner_write);
  const Execucao sozinho = Rodar("--backup");
  EXPECT_EQ(sozinho.codigo, 0) << sozinho.saida;
  EXPECT_EQ(sozinho.saida.find(pelaConsole), std::string::npos) << sozinho.saida;
}

// The server holds its embedded database. The options that work on the
// database themselves, where its console has no such operation, are refused
// in words with a code of their own, before anything is asked or changed;
// the maintenance options run on another settings file naming the same
// database (no console to ask there) are refused alike. Once the server
// stops, the same options run.
TEST_F(LinhaComandoTest, BesideARunningServerTheOptionsThatOpenItsDatabaseAreRefusedInWords) {
  const teste::PkiTeste& pki = teste::PkiTeste::Obter();
  std::ofstream(pasta_ / "senha.txt") << teste::PkiTeste::kSenhaPFX << "\n";
  const fs::path outroIni = pasta_ / "outro" / "kvtserver.ini";
  fs::create_directories(outroIni.parent_path());
  std::ofstream(outroIni) << "[SERVIDOR]\nCaminhoBancoDados=" << banco_.string() << "\n";
  Configurar(banco_.string(),
             "EnderecoEscuta=127.0.0.1\nPortaConsole=0\nPortaHTTP=" + std::to_string(PortaLivre()) + "\n");
  const pid_t pid = Servir();
  ASSERT_GT(pid, 0);
  EsperarNaSaida("servindo na porta");
  const std::string chave = Ler(pasta_ / "kvtserver.chave");
  ASSERT_FALSE(chave.empty()) << SaidaDoServidor();

  struct Caso {
    fs::path ini;
    std::string opcao;
    std::string acao;
  };
  const fs::path ini = pasta_ / "kvtserver.ini";
  const Caso casos[] = {
      {ini, "--status-nfe", "consultar o status do serviço da NF-e"},
      {ini, "--listar-certificados", "listar os certificados"},
      {ini, "--importar-certificado '" + pki.empresa.pfx.string() + "' < '" + (pasta_ / "senha.txt").string() + "'",
       "importar um certificado"},
      {ini, "--nova-chave-segredos", "trocar a chave de segredos"},
      {outroIni, "--backup", "fazer o backup"},
      {outroIni, "--recarregar-tabelas-fixas", "recarregar as tabelas fixas"},
  };
  constexpr int kServidorEmExecucao = 5;
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.opcao);
    const Execucao e = RodarCom(caso.ini, caso.opcao);
    EXPECT_EQ(e.codigo, kServidorEmExecucao) << e.saida;
    EXPECT_NE(e.saida.find("O servidor está em execução com este banco de dados: pare-o antes de " + caso.acao + "."),
              std::string::npos)
        << e.saida;
    // Neither the engine's text nor a question for the password.
    EXPECT_EQ(e.saida.find("lock"), std::string::npos) << e.saida;
    EXPECT_EQ(e.saida.find("Senha"), std::string::npos) << e.saida;
  }
  EXPECT_EQ(Ler(pasta_ / "kvtserver.chave"), chave);
  EXPECT_FALSE(fs::exists(banco_.parent_path() / "bkp"));

  const int estado = Parar(pid);
  EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << SaidaDoServidor();
  const Execucao lista = Rodar("--listar-certificados");
  EXPECT_EQ(lista.codigo, 0) << lista.saida;
  EXPECT_NE(lista.saida.find("Nenhum certificado guardado"), std::string::npos) << lista.saida;
}

// What the local route provider prints, put below the [SERVIDOR] line of a
// settings file that has an NF-e section after it, as the README's
// walk-through does, is read by the server.
TEST_F(LinhaComandoTest, TheLocalRouteProvidersSettingsPutBelowTheServersSectionReachTheServer) {
  const fs::path impresso = pasta_ / "mapa.ini";
  teste::ProcessoTeste mapa({"/bin/sh", "-c", std::string("exec '") + KVT_PROVEDOR_MAPA_LOCAL + "' 2>/dev/null"},
                            impresso);
  ASSERT_TRUE(mapa.EsperarNaSaida("PoolMapa=4\n")) << mapa.Saida();
  const std::string configuracoes = mapa.Saida();
  const std::size_t url = configuracoes.find("URLRotas=");
  ASSERT_NE(url, std::string::npos) << configuracoes;
  const std::string urlRotas = configuracoes.substr(url + 9, configuracoes.find('\n', url) - url - 9);
  Configurar(banco_.string(), configuracoes + "EnderecoEscuta=127.0.0.1\nPortaConsole=0\nPortaHTTP=" +
                                  std::to_string(PortaLivre()) + "\n[NFE]\nAguardarConsultaRet=0\n");
  const pid_t pid = Servir();
  ASSERT_GT(pid, 0);
  EsperarNaSaida("servindo na porta");
  const int estado = Parar(pid);
  EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << SaidaDoServidor();
  const std::string log = LogDoServidor();
  EXPECT_NE(log.find("Mapa: o serviço de rotas " + urlRotas), std::string::npos) << log;
  EXPECT_EQ(log.find("não configurados"), std::string::npos) << log;
}

// A settings file the program cannot read: the line and the section or key
// are named, and the option ends with the settings' exit code.
TEST_F(LinhaComandoTest, ASettingsFileOfTheWrongFormNamesItsLine) {
  std::ofstream(pasta_ / "kvtserver.ini") << "PortaHTTP=8081\n[SERVIDOR]\nCaminhoBancoDados=" << banco_.string() << "\n";
  const Execucao e = Rodar("--listar-certificados");
  EXPECT_EQ(e.codigo, 2) << e.saida;
  EXPECT_NE(e.saida.find("linha 1, chave PortaHTTP: a chave está fora de qualquer seção"), std::string::npos)
      << e.saida;
}

// The text in UTF-16 with its byte-order mark, as Notepad's "Unicode" saves it.
std::string EmUtf16(const std::string& ascii) {
  std::string texto = "\xFF\xFE";
  for (const char c : ascii) {
    texto += c;
    texto += '\0';
  }
  return texto;
}

// `make run CONFIG=...` with a settings file in a folder whose name holds a
// space, saved in UTF-16 and naming no database: the run script reads it
// through the server, gives it the database beside it and starts the server
// of that file, on its port. A file that does not exist is refused with its
// sentence, and nothing is written.
TEST_F(LinhaComandoTest, TheRunScriptStartsTheServerOfTheSettingsFileItIsGiven) {
  const fs::path pasta = pasta_ / "meus dados";
  fs::create_directories(pasta);
  fs::copy_file(banco_, pasta / "kvt.fdb");
  const fs::path ini = pasta / "kvtserver.ini";
  const std::string porta = std::to_string(PortaLivre());
  std::ofstream(ini, std::ios::binary) << EmUtf16("[SERVIDOR]\r\nPortaHTTP=" + porta +
                                                  "\r\nPortaConsole=0\r\nEnderecoEscuta=127.0.0.1\r\n");
  const std::string pastaBuild = fs::path(KVT_SERVIDOR).parent_path().parent_path().string();
  {
    teste::ProcessoTeste servidor({"/bin/bash", KVT_SCRIPT_RUN, pastaBuild, ini.string()}, pasta_ / "run.txt");
    ASSERT_TRUE(servidor.EsperarNaSaida("servindo na porta " + porta)) << servidor.Saida();
    EXPECT_NE(servidor.Saida().find("KVT server on http://localhost:" + porta + "/kvt/rest/"), std::string::npos)
        << servidor.Saida();
    const int estado = servidor.Parar();
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << servidor.Saida();
  }
  const Execucao lida = RodarCom(ini, "--mostrar-configuracao");
  EXPECT_EQ(lida.codigo, 0) << lida.saida;
  EXPECT_NE(lida.saida.find("CaminhoBancoDados=" + (pasta / "kvt.fdb").string() + "\n"), std::string::npos)
      << lida.saida;
  EXPECT_NE(lida.saida.find("PortaHTTP=" + porta + "\n"), std::string::npos) << lida.saida;

  const fs::path ausente = pasta_ / "outra pasta" / "kvtserver.ini";
  std::string saida;
  EXPECT_EQ(teste::ExecutarAteOFim({"/bin/bash", KVT_SCRIPT_RUN, pastaBuild, ausente.string()}, pasta_ / "ausente.txt",
                                   &saida),
            2);
  EXPECT_NE(saida.find("O arquivo de configuração '" + ausente.string() + "' (CONFIG) não existe"), std::string::npos)
      << saida;
  EXPECT_FALSE(fs::exists(ausente.parent_path()));
}

// `make run CONFIG=...` hands the path to run.sh in the environment, as it
// was typed: a folder name holding what a shell would read (blanks, quotes,
// a backtick command, dollar signs, `$(...)`, accents) reaches the server as
// it is, whether the file is missing (named exactly) or serves.
TEST_F(LinhaComandoTest, TheRunScriptTakesTheSettingsPathAsDataWhateverItHolds) {
  const std::string pastaBuild = fs::path(KVT_SERVIDOR).parent_path().parent_path().string();
  // What a shell would run from the names creates this file in the folder it runs in.
  const fs::path marca = fs::current_path() / "kvt-run-executado";
  const std::string nomesRunScript[] = {
      "meus dados",    "aspas \"duplas",
      "aspa 'simples", "crase `touch kvt-run-executado`",
      "dólar $US",     "$(touch kvt-run-executado)",
      "ção é ü",       "fim\\",
  };
  int numero = 0;
  for (const std::string& nome : nomesRunScript) {
    SCOPED_TRACE(nome);
    const fs::path pasta = pasta_ / nome;
    const fs::path ini = pasta / "kvtserver.ini";
    const std::string ambiente = "KVT_CONFIG=" + ini.string();
    std::string saida;
    EXPECT_EQ(teste::ExecutarAteOFim({"/bin/bash", KVT_SCRIPT_RUN, pastaBuild},
                                     pasta_ / ("ausente-" + std::to_string(++numero) + ".txt"), &saida, {ambiente}),
              2);
    EXPECT_NE(saida.find("O arquivo de configuração '" + ini.string() + "' (CONFIG) não existe"), std::string::npos)
        << saida;

    fs::create_directories(pasta);
    fs::copy_file(banco_, pasta / "kvt.fdb");
    const std::string porta = std::to_string(PortaLivre());
    std::ofstream(ini) << "[SERVIDOR]\nPortaHTTP=" << porta << "\nPortaConsole=0\nEnderecoEscuta=127.0.0.1\n";
    {
      teste::ProcessoTeste servidor({"/bin/bash", KVT_SCRIPT_RUN, pastaBuild},
                                    pasta_ / ("run-" + std::to_string(numero) + ".txt"), {ambiente});
      ASSERT_TRUE(servidor.EsperarNaSaida("servindo na porta " + porta)) << servidor.Saida();
      EXPECT_NE(servidor.Saida().find("(settings: " + ini.string() + ")"), std::string::npos) << servidor.Saida();
      const int estado = servidor.Parar();
      EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << servidor.Saida();
    }
    std::string lida;
    EXPECT_EQ(teste::ExecutarAteOFim({KVT_SERVIDOR, "--config", ini.string(), "--mostrar-configuracao"},
                                     pasta_ / ("lida-" + std::to_string(numero) + ".txt"), &lida),
              0);
    EXPECT_NE(lida.find("CaminhoBancoDados=" + (pasta / "kvt.fdb").string() + "\n"), std::string::npos) << lida;
  }
  EXPECT_FALSE(fs::exists(marca));

  // make itself leaves the path out of the recipe's line: no shell sees it.
  const fs::path repositorio = fs::path(KVT_SCRIPT_RUN).parent_path().parent_path();
  std::string receita;
  EXPECT_EQ(teste::ExecutarAteOFim({"/usr/bin/make", "-n", "-C", repositorio.string(), "run",
                                    "CONFIG=" + (pasta_ / nomesRunScript[3] / "kvtserver.ini").string()},
                                   pasta_ / "make.txt", &receita),
            0)
      << receita;
  EXPECT_NE(receita.find("scripts/run.sh"), std::string::npos) << receita;
  EXPECT_EQ(receita.find("touch"), std::string::npos) << receita;
}

// `make run` makes a database only where it named one: settings naming a
// database in a folder that does not exist are refused as a direct start
// refuses them, and a taken port is said before any database is made. In
// both cases nothing is created and no password printed.
TEST_F(LinhaComandoTest, TheRunScriptNeverMakesADatabaseItWasNotAskedFor) {
  const std::string pastaBuild = fs::path(KVT_SERVIDOR).parent_path().parent_path().string();
  const fs::path pasta = pasta_ / "meu";
  fs::create_directories(pasta);
  const fs::path ini = pasta / "kvtserver.ini";
  const fs::path digitado = pasta / "naoexiste" / "kvt.fdb";
  std::ofstream(ini) << "[SERVIDOR]\nCaminhoBancoDados=" << digitado.string() << "\nPortaHTTP=" << PortaLivre()
                     << "\nPortaConsole=0\nEnderecoEscuta=127.0.0.1\n";
  std::string saida;
  EXPECT_EQ(
      teste::ExecutarAteOFim({"/bin/bash", KVT_SCRIPT_RUN, pastaBuild, ini.string()}, pasta_ / "digitado.txt", &saida),
      7);
  EXPECT_NE(saida.find("O banco de dados '" + digitado.string() + "' não foi encontrado; o kvtserver termina."),
            std::string::npos)
      << saida;
  EXPECT_EQ(saida.find("Senha inicial do usuário mestre Tolvin:"), std::string::npos) << saida;
  EXPECT_FALSE(fs::exists(digitado.parent_path()));
  EXPECT_FALSE(fs::exists(pasta / "kvt.fdb"));

  // A settings file naming no database, on a port another program holds.
  std::uint16_t ocupada = 0;
  const int ouvinte = teste::EscutarLoopback(ocupada);
  std::ofstream(ini) << "[SERVIDOR]\nPortaHTTP=" << ocupada << "\nPortaConsole=0\nEnderecoEscuta=127.0.0.1\n";
  EXPECT_EQ(
      teste::ExecutarAteOFim({"/bin/bash", KVT_SCRIPT_RUN, pastaBuild, ini.string()}, pasta_ / "porta.txt", &saida), 3);
  ::close(ouvinte);
  EXPECT_NE(saida.find("A porta HTTP " + std::to_string(ocupada) + " (PortaHTTP) não pôde ser aberta"),
            std::string::npos)
      << saida;
  EXPECT_EQ(saida.find("Senha inicial do usuário mestre Tolvin:"), std::string::npos) << saida;
  EXPECT_FALSE(fs::exists(pasta / "kvt.fdb"));
  EXPECT_NE(RodarCom(ini, "--mostrar-configuracao").saida.find("CaminhoBancoDados=\n"), std::string::npos);
}

// The mistakes a newcomer makes on the command line and in the settings
// file: each ends the program at once, before a console or a service opens,
// with a sentence naming what was wrong and what to type, and its exit code.
TEST_F(LinhaComandoTest, ANewcomersMistakeEndsTheProgramWithItsSentenceAndCode) {
  constexpr int kConfiguracao = 2;
  constexpr int kLinhaComando = 64;
  const fs::path ini = pasta_ / "kvtserver.ini";
  const fs::path ausente = pasta_ / "meu" / "kvtserver.ini";
  const std::string semServico = "EnderecoEscuta=127.0.0.1\nPortaConsole=0\n";
  struct Caso {
    const char* nome;
    std::string chaves;  // after the database's path
    std::vector<std::string> argumentos;
    int codigo;
    std::vector<std::string> mensagens;  // parts of the output
  };
  const std::string linha3 = "Arquivo de configuração inválido (" + ini.string() + "), linha 3, ";
  const Caso casos[] = {
      {"a port with a letter",
       "PortaHTTP=18x50\n" + semServico,
       {"--config", ini.string()},
       kConfiguracao,
       {linha3 + "seção [SERVIDOR], chave PortaHTTP: o valor '18x50' não é uma porta; use um número de 1 a 65535, "
                 "como PortaHTTP=8080."}},
      {"a port out of range",
       "PortaHTTP=99999\n" + semServico,
       {"--config", ini.string()},
       kConfiguracao,
       {linha3 + "seção [SERVIDOR], chave PortaHTTP: o valor '99999' não é uma porta"}},
      {"a flag that spells no flag",
       "BackupAutomatico=sim\n" + semServico,
       {"--config", ini.string()},
       kConfiguracao,
       {linha3 + "seção [SERVIDOR], chave BackupAutomatico: o valor 'sim' não é um valor lógico"}},
      {"a number that is none",
       "ConexoesBanco=muitas\n" + semServico,
       {"--config", ini.string(), "--backup"},
       kConfiguracao,
       {linha3 + "seção [SERVIDOR], chave ConexoesBanco: o valor 'muitas' não é um número inteiro"}},
      {"a settings file that does not exist",
       semServico,
       {"--config", ausente.string()},
       kConfiguracao,
       {"O arquivo de configuração '" + ausente.string() +
        "' (--config) não existe: confira o caminho, ou crie o arquivo com a seção [SERVIDOR]."}},
      {"an unknown option",
       semServico,
       {"--config", ini.string(), "--bakcup"},
       kLinhaComando,
       {"A opção '--bakcup' não existe.", "Opções:", "--config ARQUIVO", "--backup "}},
      {"an option without its value",
       semServico,
       {"--config"},
       kLinhaComando,
       {"A opção --config precisa de um valor: escreva --config ARQUIVO.", "Opções:"}},
      {"a value given to a flag",
       semServico,
       {"--config", ini.string(), "--backup=sim"},
       kLinhaComando,
       {"A opção --backup não recebe valor: escreva só --backup.", "Opções:"}},
      {"an option that needs another",
       semServico,
       {"--config", ini.string(), "--aceitar-vencido"},
       kLinhaComando,
       {"A opção --aceitar-vencido só vale junto com --importar-certificado.", "Opções:"}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    fs::remove_all(pasta_ / "LogsWS");
    Configurar(banco_.string(), caso.chaves);
    std::vector<std::string> argumentos{KVT_SERVIDOR};
    argumentos.insert(argumentos.end(), caso.argumentos.begin(), caso.argumentos.end());
    std::string saida;
    const int codigo = teste::ExecutarAteOFim(argumentos, pasta_ / "erro.txt", &saida);
    EXPECT_EQ(codigo, caso.codigo) << saida;
    for (const std::string& mensagem : caso.mensagens) EXPECT_NE(saida.find(mensagem), std::string::npos) << saida;
    EXPECT_EQ(saida.find("console do operador em"), std::string::npos) << saida;
    EXPECT_EQ(saida.find("The following"), std::string::npos) << saida;  // none of the option library's text
  }
  EXPECT_FALSE(fs::exists(ausente.parent_path()));

  // A misspelt key is no reason to stop: it is named, with its line and the
  // key meant, on standard error and in the log.
  fs::remove_all(pasta_ / "LogsWS");
  Configurar(banco_.string(), "PortaHTTTP=8081\n");
  const Execucao aviso = Rodar("--listar-certificados");
  EXPECT_EQ(aviso.codigo, 0) << aviso.saida;
  const std::string esperado = "Aviso: a chave PortaHTTTP (" + ini.string() +
                               ", linha 3, seção [SERVIDOR]) não é conhecida e foi ignorada; quis dizer PortaHTTP?";
  EXPECT_NE(aviso.saida.find(esperado), std::string::npos) << aviso.saida;
  EXPECT_NE(LogDoServidor().find(esperado), std::string::npos) << LogDoServidor();
}

// A second start on a database another server holds, on the same settings
// file or on another naming the database: it ends at once with a sentence
// naming the database (and, on the same file, the running server's console)
// and the code of a database in use, without the engine's text, and leaves
// the first server's console file alone; that server and its console go on.
TEST_F(LinhaComandoTest, ASecondStartOnAHeldDatabaseIsRefusedAndTheFirstServerGoesOn) {
  constexpr int kServidorEmExecucao = 5;
  Configurar(banco_.string(),
             "EnderecoEscuta=127.0.0.1\nPortaConsole=0\nPortaHTTP=" + std::to_string(PortaLivre()) + "\n");
  const fs::path outroIni = pasta_ / "outro" / "kvtserver.ini";
  fs::create_directories(outroIni.parent_path());
  std::ofstream(outroIni) << "[Servidor]\ncaminhobancodados=" << banco_.string()
                          << "\nEnderecoEscuta=127.0.0.1\nPortaConsole=0\nPortaHTTP=" << PortaLivre() << "\n";
  const pid_t pid = Servir();
  ASSERT_GT(pid, 0);
  EsperarNaSaida("servindo na porta");
  const fs::path acesso = pasta_ / "kvtserver.ini.console";
  const std::string publicado = Ler(acesso);
  const nlohmann::json console = nlohmann::json::parse(publicado, nullptr, false);
  ASSERT_TRUE(console.is_object()) << publicado;
  EXPECT_EQ(console.value("processo", 0L), static_cast<long>(pid));
  const std::string enderecoConsole =
      "console em http://127.0.0.1:" + std::to_string(console.value("porta", 0)) + "/console/";

  struct Caso {
    const char* nome;
    fs::path ini;
    std::string mensagem;
  };
  const std::string emUso = "O banco de dados '" + banco_.string() + "' já está em uso";
  const Caso casos[] = {
      {"the same settings file", pasta_ / "kvtserver.ini",
       emUso + " pelo kvtserver em execução com este arquivo de configuração (processo " + std::to_string(pid) + ", " +
           enderecoConsole + "): use esse servidor, ou pare-o antes de iniciar outro; o kvtserver termina."},
      {"another settings file", outroIni,
       emUso + " por outro processo (um kvtserver com outro arquivo de configuração que o nomeia, por exemplo): "
               "pare-o antes de iniciar este servidor; o kvtserver termina."},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    std::string saida;
    const int codigo =
        teste::ExecutarAteOFim({KVT_SERVIDOR, "--config", caso.ini.string()}, pasta_ / "segundo.txt", &saida);
    EXPECT_EQ(codigo, kServidorEmExecucao) << saida;
    EXPECT_NE(saida.find(caso.mensagem), std::string::npos) << saida;
    EXPECT_EQ(saida.find("console do operador em"), std::string::npos) << saida;
    EXPECT_EQ(saida.find("lock"), std::string::npos) << saida;  // the engine's text is for the log
    EXPECT_EQ(Ler(acesso), publicado);
  }
  EXPECT_FALSE(fs::exists(outroIni.string() + ".console"));

  // The first server's console still does the work asked of it.
  const Execucao backup = Rodar("--backup");
  EXPECT_EQ(backup.codigo, 0) << backup.saida;
  EXPECT_NE(backup.saida.find("Operação executada pelo servidor em execução (console na porta " +
                              std::to_string(console.value("porta", 0)) + ")"),
            std::string::npos)
      << backup.saida;
  EXPECT_FALSE(fs::is_empty(banco_.parent_path() / "bkp"));

  const int estado = Parar(pid);
  EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << SaidaDoServidor();
  EXPECT_FALSE(fs::exists(acesso));
}

// A server killed without a word (kill -9) leaves its console file and the
// lock file beside it, and the system may give the process id the file
// names to any other process that runs (here this test's own). The next
// server takes the file over, since no process holds its lock, and the
// options then ask that server to do the work. (The file is left here by
// hand: a process killed inside the embedded engine may leave the engine's
// shared state locked for every other process of the machine; that the
// kernel lets the lock go with a killed process is shown by the file's own
// tests.)
TEST_F(LinhaComandoTest, AConsoleFileLeftByAKilledServerIsTakenOverByTheNextServer) {
  Configurar(banco_.string(),
             "EnderecoEscuta=127.0.0.1\nPortaConsole=0\nPortaHTTP=" + std::to_string(PortaLivre()) + "\n");
  const fs::path acesso = pasta_ / "kvtserver.ini.console";
  std::ofstream(acesso) << R"({"porta": )" << PortaLivre() << R"(, "token": "00ff", "processo": )" << getpid() << "}\n";
  std::ofstream(acesso.string() + ".trava").flush();
  for (const fs::path& deixado : {acesso, fs::path(acesso.string() + ".trava")}) {
    fs::permissions(deixado, fs::perms::owner_read | fs::perms::owner_write);
  }

  const pid_t pid = Servir();
  ASSERT_GT(pid, 0);
  EsperarNaSaida("servindo na porta");
  EXPECT_EQ(nlohmann::json::parse(Ler(acesso), nullptr, false).value("processo", 0L), static_cast<long>(pid))
      << SaidaDoServidor();
  const Execucao backup = Rodar("--backup");
  EXPECT_EQ(backup.codigo, 0) << backup.saida;
  EXPECT_NE(backup.saida.find("Operação executada pelo servidor em execução"), std::string::npos) << backup.saida;
  EXPECT_FALSE(fs::is_empty(banco_.parent_path() / "bkp"));

  const int estado = Parar(pid);
  EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << SaidaDoServidor();
  EXPECT_FALSE(fs::exists(acesso));
}

// A server started with no database, whose operator then starts the
// service on the database another server holds: the console shows the
// sentence naming the database, not the engine's text, and the program
// goes on with its console.
TEST_F(LinhaComandoTest, AServiceStartedFromTheConsoleOnAHeldDatabaseSaysItInWords) {
  Configurar(banco_.string(),
             "EnderecoEscuta=127.0.0.1\nPortaConsole=0\nPortaHTTP=" + std::to_string(PortaLivre()) + "\n");
  const pid_t pid = Servir();
  ASSERT_GT(pid, 0);
  EsperarNaSaida("servindo na porta");
  const fs::path outroIni = pasta_ / "outro" / "kvtserver.ini";
  fs::create_directories(outroIni.parent_path());
  std::ofstream(outroIni) << "[SERVIDOR]\nCaminhoBancoDados=\nEnderecoEscuta=127.0.0.1\nPortaConsole=0\n";
  teste::ProcessoTeste outro({KVT_SERVIDOR, "--config", outroIni.string()}, pasta_ / "outro.txt");
  ASSERT_TRUE(outro.EsperarNaSaida("console do operador em")) << outro.Saida();
  const nlohmann::json acesso = nlohmann::json::parse(Ler(outroIni.string() + ".console"), nullptr, false);
  ASSERT_TRUE(acesso.is_object()) << outro.Saida();

  teste::ClienteTeste console(static_cast<std::uint16_t>(acesso.value("porta", 0)));
  const nlohmann::json formulario = {{"porta", "211"},
                                     {"portaHTTP", std::to_string(PortaLivre())},
                                     {"indiceBancoDados", 2},
                                     {"caminhoBancoDados", banco_.string()}};
  const teste::RespostaTeste r = console.Enviar(
      "POST", "/console/api/ativar",
      {{"Authorization", "Token " + acesso.value("token", std::string())}, {"Content-Type", "application/json"}},
      formulario.dump());
  ASSERT_EQ(r.status, 200) << r.corpo;
  const nlohmann::json resposta = nlohmann::json::parse(r.corpo);
  EXPECT_EQ(resposta.value("sucesso", true), false) << r.corpo;
  const std::string mensagem = resposta.value("mensagem", std::string());
  EXPECT_EQ(mensagem.find("O banco de dados '" + banco_.string() + "' já está em uso por outro processo"), 0u)
      << mensagem;
  EXPECT_EQ(mensagem.find("lock"), std::string::npos) << mensagem;
  EXPECT_EQ(outro.Saida().find("lock"), std::string::npos) << outro.Saida();
  EXPECT_FALSE(outro.Terminou()) << outro.Saida();
  EXPECT_EQ(outro.Parar(), 0) << outro.Saida();

  const int estado = Parar(pid);
  EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << SaidaDoServidor();
}

TEST_F(LinhaComandoTest, NoticesAreSentByTheOptionWithTheServiceRunningForTheCall) {
  // The service runs for the call: a port of its own on loopback.
  Configurar(banco_.string(), "EnderecoEscuta=127.0.0.1\nPortaHTTP=" + std::to_string(PortaLivre()) + "\n");
  const Execucao e = Rodar("--disparar-avisos");
  EXPECT_EQ(e.codigo, 0) << e.saida;
  EXPECT_NE(e.saida.find("Avisos disparados com sucesso."), std::string::npos) << e.saida;
  EXPECT_NE(e.saida.find("Servidor iniciado com sucesso."), std::string::npos) << e.saida;
}

}  // namespace
}  // namespace kvt::app

namespace kvt::app {
namespace {

// Occurrences of `trecho` in `texto`.
std::size_t Ocorrencias(const std::string& texto, const std::string& trecho) {
  std::size_t n = 0;
  for (std::size_t p = texto.find(trecho); p != std::string::npos; p = texto.find(trecho, p + trecho.size())) ++n;
  return n;
}

// A folder whose name has accents (UTF-8, as every path of ours) holds the
// database through its whole life: created by the option, served, backed up
// by the option alone and beside the running server (which then prints its
// own account, not the requests it serves meanwhile), and restored from
// the backup into the same folder, where the server serves it again.
TEST_F(LinhaComandoTest, AnAccentedFolderHoldsTheDatabaseThroughCreateStartBackupAndRestore) {
  const fs::path pasta = pasta_ / "acentuação";
  const fs::path banco = pasta / "kvt.fdb";
  const std::uint16_t porta = PortaLivre();
  const auto configurar = [&](const fs::path& arquivo) {
    Configurar(arquivo.string(), "EnderecoEscuta=127.0.0.1\nPortaConsole=0\nPortaHTTP=" + std::to_string(porta) + "\n");
  };
  configurar(banco);

  const Execucao criar = Rodar("--create-database");
  ASSERT_EQ(criar.codigo, 0) << criar.saida;
  EXPECT_NE(criar.saida.find("Banco de dados criado: " + banco.string()), std::string::npos) << criar.saida;

  const Execucao sozinho = Rodar("--backup");
  EXPECT_EQ(sozinho.codigo, 0) << sozinho.saida;
  EXPECT_NE(sozinho.saida.find("Backup do banco de dados foi realizado com sucesso!"), std::string::npos)
      << sozinho.saida;

  pid_t pid = Servir();
  ASSERT_GT(pid, 0);
  EsperarNaSaida("servindo na porta");
  // Another user's refused log-ins, logged by the server all along the backup.
  std::atomic<bool> fim{false};
  std::thread outroUsuario([&] {
    const std::string chamada = "curl -s -o /dev/null --max-time 5 -u intruso:errada http://127.0.0.1:" +
                                std::to_string(porta) + "/kvt/rest/TServerMethods/VersaoServidor";
    for (int i = 0; i < 500 && !fim; ++i) (void)std::system(chamada.c_str());
  });
  teste::EsperarAte([&] { return LogDoServidor().find("intruso") != std::string::npos; });
  const Execucao aoLado = Rodar("--backup");
  fim = true;
  outroUsuario.join();
  EXPECT_EQ(aoLado.codigo, 0) << aoLado.saida;
  EXPECT_NE(aoLado.saida.find("Operação executada pelo servidor em execução"), std::string::npos) << aoLado.saida;
  EXPECT_EQ(Ocorrencias(aoLado.saida, "\n"), 3u) << aoLado.saida;  // the console's line and the backup's two
  EXPECT_EQ(aoLado.saida.find("intruso"), std::string::npos) << aoLado.saida;
  int estado = Parar(pid);
  EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << SaidaDoServidor();

  std::vector<fs::path> copias;
  for (const auto& entrada : fs::directory_iterator(pasta / "bkp")) copias.push_back(entrada.path());
  ASSERT_EQ(copias.size(), 2u);
  const fs::path restaurado = pasta / "restaurado.fdb";
  const std::string gbak = "gbak -c -user sysdba '" + copias[0].string() + "' '" + restaurado.string() + "' 2>&1";
  ASSERT_EQ(std::system(gbak.c_str()), 0) << gbak;
  configurar(restaurado);
  pid = Servir();
  ASSERT_GT(pid, 0);
  EsperarNaSaida("servindo na porta");
  estado = Parar(pid);
  EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << SaidaDoServidor();
}

// A start whose database is not there, or whose database or secrets key
// file cannot be opened, ends the program with one sentence naming the file and why, once, and its exit
// code; the engine's text goes to the log only.
TEST_F(LinhaComandoTest, AStartThatCannotOpenItsDatabaseOrKeyEndsWithOneSentence) {
  constexpr int kErroAbertura = 7;
  const fs::path chave = pasta_ / "segredos.chave";
  const std::string chaves = "EnderecoEscuta=127.0.0.1\nPortaConsole=0\nArquivoChaveSegredos=" + chave.string() +
                             "\nPortaHTTP=" + std::to_string(PortaLivre()) + "\n";
  // A secret kept in the database: the first start seals it with a new key file.
  {
    core::db::Connection c(teste::TestDatabases::ConfigFor(banco_));
    c.Execute("UPDATE TEMPRESAS SET TSENHA_CERTIFICADO = 'segredo' WHERE CHAVE = 1");
  }
  Configurar(banco_.string(), chaves);
  const pid_t pid = Servir();
  ASSERT_GT(pid, 0);
  EsperarNaSaida("servindo na porta");
  const int estado = Parar(pid);
  ASSERT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << SaidaDoServidor();
  ASSERT_TRUE(fs::exists(chave));
  fs::remove(chave);

  const fs::path estragado = pasta_ / "estragado" / "kvt.fdb";
  fs::create_directories(estragado.parent_path());
  std::ofstream(estragado) << std::string(20000, 'x');
  struct Caso {
    const char* nome;
    fs::path banco;
    std::string frase;
  };
  const fs::path sumido = pasta_ / "sumido" / "kvt.fdb";
  const Caso casos[] = {
      {"a database file that is not there", sumido,
       "O banco de dados '" + sumido.string() + "' não foi encontrado; o kvtserver termina.\n"},
      {"a file that is no database", estragado,
       "O banco de dados '" + estragado.string() +
           "' não pôde ser aberto: o arquivo não é um banco de dados do Firebird, ou está danificado; o kvtserver "
           "termina.\n"},
      {"a key file gone", banco_,
       "O arquivo de chave de segredos " + chave.string() +
           " (configuração ArquivoChaveSegredos) não existe, mas o banco de dados guarda segredos selados com uma "
           "chave. Restaure o arquivo da chave ou crie uma nova com --nova-chave-segredos (os segredos selados serão "
           "apagados); o kvtserver termina.\n"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Configurar(caso.banco.string(), chaves);
    std::string saida;
    const int codigo = teste::ExecutarAteOFim({KVT_SERVIDOR, "--config", (pasta_ / "kvtserver.ini").string()},
                                              pasta_ / "inicio.txt", &saida);
    EXPECT_EQ(codigo, kErroAbertura) << saida;
    EXPECT_EQ(Ocorrencias(saida, caso.frase), 1u) << saida;
    // The console's log shows what the terminal was told.
    EXPECT_NE(LogDoServidor().find(caso.frase.substr(0, caso.frase.size() - 1)), std::string::npos);
    EXPECT_EQ(saida.find("servindo na porta"), std::string::npos) << saida;
    for (const char* motor : {"I/O error", "not a valid database", "Exception"}) {
      EXPECT_EQ(saida.find(motor), std::string::npos) << saida;
    }
  }
  EXPECT_NE(LogDoServidor().find("not a valid database"), std::string::npos);
}

}  // namespace
}  // namespace kvt::app

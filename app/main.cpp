// kvtserver: the application server's executable.
//
//   kvtserver [--config FILE]
//             [--create-database | --backup | --md5 | --recarregar-tabelas-fixas | --disparar-avisos |
//              --nova-chave-segredos | --selar-texto | --importar-certificado FILE [--aceitar-vencido] |
//              --listar-certificados |
//              --status-nfe | --mostrar-configuracao | --gravar-caminho-banco CAMINHO | --conferir-porta]
//
// Reads the settings file (default: the executable's path with ".ini",
// created when missing; a file named by --config must exist) and opens the
// operator console on 127.0.0.1 (setting "PortaConsole"), from
// which the REST service is started and stopped. When the settings name a
// database the service starts by itself, and a start that cannot serve
// (the database missing or unreadable, a port taken, a start check
// refused) ends the program with its sentence. Serves until SIGINT or
// SIGTERM; a start on a database another process holds ends at once
// (kCodigoServidorEmExecucao). The other options run one operation and exit:
// 0 on success, 1 on failure. While a server runs on the same settings file,
// the maintenance options ask it to run the operation; the others that open
// the database are refused beside a server that holds it. A command line the
// program does not take ends with kCodigoLinhaComando.
#include <CLI/CLI.hpp>

#include <unistd.h>

#include <atomic>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "app/banco_linha_comando.h"
#include "app/certificados_linha_comando.h"
#include "app/configuracao_linha_comando.h"
#include "app/opcoes_linha_comando.h"
#include "app/operacoes_linha_comando.h"
#include "app/registro_aplicacao.h"
#include "app/segredos_linha_comando.h"
#include "app/status_nfe_linha_comando.h"
#include "commerce/invoices/configuracao_emissao_nfe.h"
#include "core/db/connection.h"
#include "core/db/connection_config.h"
#include "core/db/database_error.h"
#include "core/db/engine.h"
#include "core/files/estacao.h"
#include "core/log/server_log.h"
#include "core/progress/progresso.h"
#include "core/schema/atualizador.h"
#include "core/text/ascii.h"
#include "core/text/format.h"
#include "fleet/routes/provedor_rotas.h"
#include "nfe/services/component/configuracao_servidor_nfe.h"
#include "people/addresses/consulta_cep.h"
#include "server/console/acesso_console.h"
#include "server/console/console_operador.h"
#include "server/console/painel_servidor.h"
#include "server/jobs/agendador.h"
#include "server/service/conexao_avulsa.h"
#include "server/service/guarda_parada.h"
#include "server/service/servico.h"
#include "server/service/verificacao_inicio.h"
#include "server/settings/configuracoes_globais.h"

namespace {

namespace fs = std::filesystem;

// Exit codes: 0 after a clean stop, these otherwise (and
// kvt::app::kCodigoServidorEmExecucao, 5, for a database another process
// holds, kvt::app::kCodigoParadaForcada, 6, for a stop that did not end
// within "PrazoParada" or that the operator then ended by force,
// kvt::app::kCodigoLinhaComando, 64, for a command line refused).
constexpr int kErroConfiguracao = 2;
constexpr int kErroPorta = kvt::app::kCodigoPortaOcupada;
constexpr int kErroBanco = 4;
// The automatic start found no database file, or could not open it or the
// secrets key file: no wait mends either, and a program left running would
// serve no REST.
constexpr int kErroAbertura = 7;

fs::path Executavel(const char* argv0) {
  std::error_code ec;
  const fs::path proprio = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::absolute(argv0) : proprio;
}

// Why the program ends without serving: on the terminal and in the log.
void Encerrando(std::string causa) {
  if (causa.ends_with('.')) causa.pop_back();
  const std::string mensagem = causa + "; o kvtserver termina.";
  kvt::core::AddLog("%s", mensagem);
  std::cerr << mensagem << std::endl;
}

// The signals that stop the server are taken by sigwait on the main
// thread; blocking them first makes every thread started later inherit
// the block, so no other thread is interrupted by them.
sigset_t BloquearSinaisDeParada() {
  sigset_t sinais;
  sigemptyset(&sinais);
  sigaddset(&sinais, SIGINT);
  sigaddset(&sinais, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &sinais, nullptr);
  return sinais;
}

int CriarBancoDados(const kvt::server::TINIWS& ini) {
  const std::string caminho = kvt::core::Trim(ini.CaminhoBancoDados);
  if (caminho.empty()) {
    std::cerr << "Favor informar o caminho do banco de dados." << std::endl;
    return kErroConfiguracao;
  }
  if (kvt::server::CaminhoEmServidor(caminho)) {
    std::cerr << "O banco de dados '" << caminho << "' fica num servidor: crie-o por lá." << std::endl;
    return kErroConfiguracao;
  }
  if (fs::exists(caminho)) {
    std::cout << "O banco de dados '" << caminho << "' já existe." << std::endl;
    return 0;
  }
  const fs::path pasta = fs::path(caminho).parent_path();
  if (!pasta.empty()) fs::create_directories(pasta);
  const kvt::core::db::ConnectionConfig config = kvt::server::ConfiguracaoConexaoBanco(ini);
  // The schema goes in before forced writes are on: its hundreds of script
  // transactions would otherwise each wait for the disk. A database left
  // behind a failed script is completed by the next start, as any other.
  try {
    kvt::core::db::CreateDatabase(config, /*forcedWrites=*/false);
  } catch (const kvt::core::db::DatabaseError& e) {
    // The engine's text is for the log; the operator gets the file and a cause.
    kvt::core::AddLog("%s", e.what());
    std::cerr << "O banco de dados '" << caminho
              << "' não pôde ser criado: confira se a pasta existe e se o kvtserver pode escrever nela (a causa "
                 "está no log)."
              << std::endl;
    return kErroBanco;
  }
  kvt::core::ResultadoAtualizacao r;
  {
    kvt::core::db::Connection conexao(config);
    r = kvt::core::AtualizarBancoDados(conexao, kvt::core::ObterNomeEstacao(), kvt::core::ProgressoServidor());
  }
  kvt::core::db::SetForcedWrites(config, true);
  if (!r.sucesso) {
    std::cerr << r.erro << std::endl;
    return kErroBanco;
  }
  std::cout << "Banco de dados criado: " << caminho << std::endl;
  return 0;
}

// Opens the console. A program whose console cannot open (its port taken,
// most often by another kvtserver) ends with its reason: left running it
// would serve nothing an operator can reach, or race the other program.
bool AbrirConsole(kvt::server::ConsoleOperador& console, int porta) {
  try {
    console.Iniciar();
    return true;
  } catch (const std::exception& e) {
    Encerrando(kvt::core::Format("O console do operador não pôde ser aberto na porta %d (PortaConsole): %s", porta,
                                 e.what()));
    return false;
  }
}

// Lets the maintenance options run on this settings file reach the console
// while the program holds the database. Without it they fail as they would
// without the console, and the program goes on.
std::optional<kvt::server::PublicacaoAcessoConsole> PublicarAcessoConsole(const kvt::server::ConsoleOperador& console,
                                                                          const fs::path& arquivo) {
  if (console.Porta() == 0) return std::nullopt;
  try {
    return std::make_optional<kvt::server::PublicacaoAcessoConsole>(
        kvt::server::ArquivoAcessoConsole(arquivo),
        kvt::server::AcessoConsole{console.Porta(), console.TokenLinhaComando()});
  } catch (const std::exception& e) {
    kvt::core::AddLog("%s", e.what());
    std::cerr << e.what() << std::endl;
    return std::nullopt;
  }
}

// The NF-e web services' part of the settings, as every NF-e component
// made afterwards starts from it. Without the ICP-Brasil chain the tax
// authorities' servers are checked against the system's store.
void ConfigurarNFe(const kvt::server::TINIWS& ini, bool avisar) {
  const kvt::server::ConfiguracaoNFeIni& nfe = ini.NFe;
  kvt::nfe::ConfiguracaoServidorNFe configuracao;
  configuracao.pastaSchemas = nfe.PastaSchemas.string();
  configuracao.moduloPKCS11 = nfe.ModuloPKCS11;
  if (fs::exists(nfe.ArquivoCANFe)) {
    configuracao.arquivoCA = nfe.ArquivoCANFe.string();
  } else if (avisar) {
    const std::string aviso = "Aviso: o arquivo da cadeia ICP-Brasil (ArquivoCANFe) " + nfe.ArquivoCANFe.string() +
                              " não existe; os servidores das SEFAZ serão verificados pelas autoridades do sistema.";
    kvt::core::AddLog("%s", aviso);
    std::cerr << aviso << std::endl;
  }
  // The signers of suppliers' notes chain through the ICP-Brasil hierarchy
  // of their own file, never through the web's roots: without it the
  // import refuses every note, naming the setting, until the file exists.
  configuracao.arquivoCAAssinantes = nfe.ArquivoCAAssinantesNFe.string();
  if (!fs::exists(nfe.ArquivoCAAssinantesNFe) && avisar) {
    const std::string aviso = "Aviso: o arquivo da hierarquia ICP-Brasil dos assinantes (ArquivoCAAssinantesNFe) " +
                              nfe.ArquivoCAAssinantesNFe.string() +
                              " não existe; as NF-e de fornecedores serão recusadas até que ele exista.";
    kvt::core::AddLog("%s", aviso);
    std::cerr << aviso << std::endl;
  }
  configuracao.arquivoServicos = nfe.ArquivoServicosNFe.string();
  configuracao.pastaDocumentos = nfe.PastaDocumentosNFe.string();
  kvt::nfe::SepararProxy(nfe.ProxyNFe, configuracao.proxyHost, configuracao.proxyPort);
  configuracao.proxyUsuario = nfe.ProxyUsuarioNFe;
  configuracao.proxySenha.Definir(nfe.ProxySenhaNFe);
  kvt::nfe::DefinirConfiguracaoServidorNFe(std::move(configuracao));
  kvt::commerce::ConfiguracaoEmissaoNFe emissao;
  emissao.baseTeste = ini.BaseTeste;
  emissao.pastaXMLs = ini.PastaXMLs;
  emissao.contaEmailNFe = ini.ContaEmailNFe;
  emissao.aguardarConsultaRetMs = static_cast<unsigned>(nfe.AguardarConsultaRet);
  emissao.ajustaAguardaConsultaRet = nfe.AjustaAguardaConsultaRet;
  emissao.intervaloTentativasMs = static_cast<unsigned>(nfe.IntervaloTentativas);
  emissao.tentativas = nfe.Tentativas;
  emissao.timeoutMs = static_cast<unsigned>(nfe.Timeout);
  kvt::commerce::DefinirConfiguracaoEmissaoNFe(emissao);
}

// The route provider of executive-taxi fares; at the service's start, a
// line in the log says whether it answers (the key is never logged).
void ConfigurarMapa(const kvt::server::TINIWS& ini, bool verificar) {
  kvt::fleet::ConfiguracaoMapa mapa;
  mapa.urlRotas = ini.URLRotas;
  mapa.urlGeocodificador = ini.URLGeocodificador;
  mapa.chave = ini.ChaveMapa;
  mapa.poolMapa = ini.PoolMapa;
  mapa.tempoEspera = std::chrono::seconds(ini.TempoEsperaMapa);
  mapa.tempoLimite = std::chrono::seconds(ini.TempoLimiteMapa);
  mapa.arquivoCA = ini.ArquivoCA;
  kvt::fleet::DefinirConfiguracaoMapa(mapa);
  if (!verificar) return;
  if (mapa.urlRotas.empty() || mapa.urlGeocodificador.empty() || mapa.poolMapa <= 0) {
    kvt::core::AddLog("Mapa: URLRotas, URLGeocodificador ou PoolMapa não configurados; CalculaRota responde {}.");
    return;
  }
  try {
    kvt::fleet::ProvedorRotasHttp(mapa).Matriz({{-23.5505, -46.6333}, {-23.5489, -46.6388}});
    kvt::core::AddLog("Mapa: o serviço de rotas %s respondeu; %d pesquisas simultâneas.", mapa.urlRotas,
                      mapa.poolMapa);
  } catch (const std::exception& e) {
    kvt::core::AddLog("Mapa: o serviço de rotas %s não respondeu: %s", mapa.urlRotas, e.what());
  }
}

// `guardaParada` is armed once a stop signal comes, and lives on until the
// program ends: the engine's own shutdown is within its time too.
int Servir(const fs::path& arquivo, const fs::path& executavel, const sigset_t& sinais,
           std::optional<kvt::server::GuardaParada>& guardaParada) {
  // One server per database: beside the process that holds it this one
  // would serve nothing, and its console would stand beside the other's.
  if (const std::optional<std::string> emUso = kvt::app::BancoEmUsoPorOutroProcesso(*kvt::server::INIWS())) {
    Encerrando(*emUso);
    return kvt::app::kCodigoServidorEmExecucao;
  }
  ConfigurarNFe(*kvt::server::INIWS(), true);
  ConfigurarMapa(*kvt::server::INIWS(), true);
  kvt::server::PainelServidor painel(arquivo, executavel, std::cout);
  // Offered by the console while a stop past its deadline waits for
  // requests nothing can end: the program's end without them.
  painel.DefinirEncerramentoForcado(
      kvt::app::kCodigoParadaForcada, [](const kvt::server::http::AtendimentosEmCurso* atendimentos) {
        kvt::server::EncerrarSemEsperar(
            "O operador encerrou o kvtserver à força pelo console: ele termina sem esperar as chamadas em curso.",
            kvt::app::kCodigoParadaForcada, atendimentos);
      });
  const int portaConsole = kvt::server::INIWS()->PortaConsole;
  if (portaConsole < 0 || portaConsole > 65535) {
    std::cerr << "A porta do console (PortaConsole) é inválida: " << portaConsole << std::endl;
    return kErroConfiguracao;
  }
  kvt::server::ConsoleOperador console(painel, static_cast<std::uint16_t>(portaConsole));
  if (!AbrirConsole(console, portaConsole)) return kErroPorta;
  std::optional<kvt::server::PublicacaoAcessoConsole> acessoLinhaComando = PublicarAcessoConsole(console, arquivo);
  // Said once the access file is there, so that whoever reads the line can
  // use the options that reach the console.
  std::cout << "kvtserver: console do operador em http://127.0.0.1:" << console.Porta() << "/console/" << std::endl;
  // The timed jobs tick while the program runs; their business jobs only
  // act while the service is active.
  kvt::server::jobs::Agendador agendador(painel.Servico());
  painel.DefinirDisparoAvisos([&agendador] { return agendador.EnviarAvisos(); });
  agendador.Iniciar();

  // Settings that name a database start the service. It runs beside the
  // wait for the stop signal, since a start waits for a database server
  // that is down. A start that cannot bind its HTTP port, finds the
  // database taken by another process since the check above, cannot open
  // the database or the secrets key file, or is refused by the start checks
  // (a database file that is not there most often) ends the program, as a
  // stop signal would: nothing else would tell a terminal or a service
  // manager that the program serves nothing. Other failed starts wait for
  // the operator's console. The service only logs its failure: the
  // terminal is told here, once. Settings without a database wait for the
  // operator to name one in the console, and say so.
  std::thread inicioAutomatico;
  std::atomic<int> codigoFim{0};
  if (!painel.InicioAutomatico()) {
    const std::string espera = kvt::core::Format(
        "O arquivo de configuração não informa o banco de dados (CaminhoBancoDados): informe-o no console do "
        "operador, em http://127.0.0.1:%d/console/, para iniciar o serviço.",
        static_cast<int>(console.Porta()));
    kvt::core::AddLog("%s", espera);
    std::cout << espera << std::endl;
  } else {
    inicioAutomatico = std::thread([&painel, &codigoFim] {
      const kvt::server::ResultadoOperacao r = painel.AtivarServidor(painel.Formulario());
      if (r.sucesso) {
        std::cout << "kvtserver: servindo na porta " << painel.PortaHTTP() << " (Ctrl+C para parar)." << std::endl;
      } else if (painel.Servico().FalhouAoEscutar()) {
        Encerrando(kvt::core::Format("A porta HTTP %d (PortaHTTP) não pôde ser aberta: %s",
                                     kvt::server::INIWS()->PortaHTTP, r.mensagem));
        codigoFim = kErroPorta;
        kill(getpid(), SIGTERM);
      } else if (painel.Servico().BancoEmUso()) {
        Encerrando(r.mensagem);
        codigoFim = kvt::app::kCodigoServidorEmExecucao;
        kill(getpid(), SIGTERM);
      } else if (painel.Servico().FalhouSemRemedio()) {
        Encerrando(r.mensagem);
        codigoFim = kErroAbertura;
        kill(getpid(), SIGTERM);
      } else if (painel.InicioRecusado()) {
        Encerrando(r.mensagem);
        const bool semArquivo =
            kvt::server::ArquivoBancoAusente(kvt::core::Trim(kvt::server::INIWS()->CaminhoBancoDados));
        codigoFim = semArquivo ? kErroAbertura : kErroConfiguracao;
        kill(getpid(), SIGTERM);
      } else {
        std::cerr << r.mensagem << std::endl;
      }
    });
  }

  int sinal = 0;
  sigwait(&sinais, &sinal);
  guardaParada.emplace(std::chrono::seconds(kvt::server::INIWS()->PrazoParada), kvt::app::kCodigoParadaForcada,
                       painel.Servico().Atendimentos());
  painel.Servico().Interromper();
  if (inicioAutomatico.joinable()) inicioAutomatico.join();
  acessoLinhaComando.reset();
  console.Parar();
  agendador.Parar();
  painel.Encerrar();  // the service closes its database connections here
  return codigoFim;
}

// Ends the program once everything of ours is closed and the engine stopped:
// the output is flushed and no library destructor runs, since the engine's
// would race its own last threads (see ShutdownEngine).
[[noreturn]] void EncerrarProcesso(int codigo) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::_Exit(codigo);
}

}  // namespace

int main(int argc, char** argv) {
  // The engine turns a file name into the system's characters by the
  // process's character type, which is ASCII until set: every path of ours
  // is UTF-8, so the character type is UTF-8 whatever the machine's locale
  // (numbers, dates and messages never read the locale).
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::setlocale(LC_CTYPE, "");
  const sigset_t sinais = BloquearSinaisDeParada();

  CLI::App app{"Servidor de aplicação KVT"};
  app.set_help_flag("-h,--help", "mostra estas opções e termina");
  std::string config;
  bool criarBanco = false;
  bool backup = false;
  bool md5 = false;
  bool recarregar = false;
  bool avisos = false;
  bool novaChave = false;
  bool selarTexto = false;
  std::string certificadoImportar;
  bool aceitarVencido = false;
  bool listarCertificados = false;
  bool statusNFe = false;
  bool mostrarConfiguracao = false;
  bool conferirPorta = false;
  std::string caminhoBancoGravar;
  app.add_option("--config", config, "arquivo de configuração (padrão: o do executável, com .ini); precisa existir")
      ->type_name("ARQUIVO");
  auto* opcaoCriar =
      app.add_flag("--create-database", criarBanco, "cria o banco de dados configurado, se não existir, e termina");
  auto* opcaoBackup = app.add_flag("--backup", backup, "faz o backup do banco de dados na sua pasta bkp e termina");
  auto* opcaoMd5 = app.add_flag("--md5", md5, "grava o MD5 do executável no MD5.ini ao lado dele e termina");
  auto* opcaoRecarregar =
      app.add_flag("--recarregar-tabelas-fixas", recarregar, "regrava as tabelas fixas do banco de dados e termina");
  auto* opcaoAvisos =
      app.add_flag("--disparar-avisos", avisos, "inicia o serviço, dispara os avisos do dia, para e termina");
  auto* opcaoNovaChave =
      app.add_flag("--nova-chave-segredos", novaChave,
                   "cria uma nova chave de segredos, esvazia os segredos selados do banco e termina");
  auto* opcaoSelar = app.add_flag("--selar-texto", selarTexto,
                                  "sela uma linha da entrada padrão para uma configuração secreta, imprime e termina");
  auto* opcaoImportar = app.add_option("--importar-certificado", certificadoImportar,
                                       "guarda um arquivo PKCS#12 (senha pela entrada padrão) selado no banco de "
                                       "dados e termina")
                            ->type_name("ARQUIVO");
  app.add_flag("--aceitar-vencido", aceitarVencido, "com --importar-certificado: guarda também um certificado vencido")
      ->needs(opcaoImportar);
  auto* opcaoListar = app.add_flag("--listar-certificados", listarCertificados,
                                   "lista os certificados guardados no banco de dados e termina");
  auto* opcaoStatusNFe = app.add_flag("--status-nfe", statusNFe,
                                      "consulta o status da NF-e na SEFAZ com o certificado da empresa padrão, "
                                      "imprime cStat, xMotivo e tMed e termina (0 só com 107)");
  auto* opcaoMostrar = app.add_flag("--mostrar-configuracao", mostrarConfiguracao,
                                    "imprime o banco de dados, a porta HTTP e o usuário mestre que o servidor lê do "
                                    "arquivo de configuração e termina");
  auto* opcaoGravarBanco =
      app.add_option("--gravar-caminho-banco", caminhoBancoGravar,
                     "grava o caminho do banco de dados no arquivo de configuração que não informa nenhum e termina")
          ->type_name("CAMINHO");
  auto* opcaoPorta = app.add_flag(
      "--conferir-porta", conferirPorta,
      "confere se as portas HTTP e do console do arquivo de configuração estão livres e termina (3 se não)");
  opcaoPorta->excludes(opcaoMostrar, opcaoGravarBanco, opcaoStatusNFe, opcaoImportar, opcaoListar, opcaoNovaChave,
                       opcaoSelar, opcaoCriar, opcaoBackup, opcaoMd5, opcaoRecarregar, opcaoAvisos);
  opcaoMostrar->excludes(opcaoGravarBanco, opcaoStatusNFe, opcaoImportar, opcaoListar, opcaoNovaChave, opcaoSelar,
                         opcaoCriar, opcaoBackup, opcaoMd5, opcaoRecarregar, opcaoAvisos);
  opcaoGravarBanco->excludes(opcaoStatusNFe, opcaoImportar, opcaoListar, opcaoNovaChave, opcaoSelar, opcaoCriar,
                             opcaoBackup, opcaoMd5, opcaoRecarregar, opcaoAvisos);
  opcaoStatusNFe->excludes(opcaoImportar, opcaoListar, opcaoNovaChave, opcaoSelar, opcaoCriar, opcaoBackup, opcaoMd5,
                           opcaoRecarregar, opcaoAvisos);
  opcaoImportar->excludes(opcaoListar, opcaoNovaChave, opcaoSelar, opcaoCriar, opcaoBackup, opcaoMd5, opcaoRecarregar,
                          opcaoAvisos);
  opcaoListar->excludes(opcaoNovaChave, opcaoSelar, opcaoCriar, opcaoBackup, opcaoMd5, opcaoRecarregar, opcaoAvisos);
  opcaoNovaChave->excludes(opcaoSelar, opcaoCriar, opcaoBackup, opcaoMd5, opcaoRecarregar, opcaoAvisos);
  opcaoSelar->excludes(opcaoCriar, opcaoBackup, opcaoMd5, opcaoRecarregar, opcaoAvisos);
  opcaoCriar->excludes(opcaoBackup, opcaoMd5, opcaoRecarregar, opcaoAvisos);
  opcaoBackup->excludes(opcaoMd5, opcaoRecarregar, opcaoAvisos);
  opcaoMd5->excludes(opcaoRecarregar, opcaoAvisos);
  opcaoRecarregar->excludes(opcaoAvisos);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    EncerrarProcesso(kvt::app::ResponderLinhaComando(app, e, std::cout, std::cerr));
  }
  // A mistyped path would otherwise become a new settings file with no database.
  if (!config.empty()) {
    if (const std::optional<std::string> recusa = kvt::app::RecusaArquivoConfiguracao(config)) {
      std::cerr << *recusa << std::endl;
      EncerrarProcesso(kErroConfiguracao);
    }
  }
  const fs::path executavel = Executavel(argv[0]);
  const fs::path arquivo = config.empty() ? kvt::server::ArquivoConfiguracaoPadrao(executavel) : fs::path(config);

  int codigo = 0;
  std::optional<kvt::server::GuardaParada> guardaParada;
  try {
    kvt::app::RegistrarAplicacao();
    const kvt::server::TINIWS ini = kvt::server::CarregarConfiguracoes(arquivo);
    kvt::people::ConfiguracaoConsultaCEP cep;
    cep.urlBase = ini.URLConsultaCEP;
    cep.limites.arquivoCA = ini.ArquivoCA;
    kvt::people::DefinirConfiguracaoConsultaCEP(cep);
    ConfigurarNFe(ini, false);
    ConfigurarMapa(ini, false);
    using kvt::app::OperacaoLinhaComando;
    if (mostrarConfiguracao) {
      codigo = kvt::app::MostrarConfiguracao(ini, std::cout);
    } else if (conferirPorta) {
      codigo = kvt::app::ConferirPortas(ini, std::cerr);
    } else if (opcaoGravarBanco->count() > 0) {
      codigo = kvt::app::GravarCaminhoBanco(ini, caminhoBancoGravar, std::cout);
    } else if (statusNFe) {
      codigo = kvt::app::StatusNFe(ini, std::cout);
    } else if (!certificadoImportar.empty()) {
      codigo = kvt::app::ImportarCertificado(ini, certificadoImportar, std::cin, std::cout, aceitarVencido);
    } else if (listarCertificados) {
      codigo = kvt::app::ListarCertificados(ini, std::cout);
    } else if (selarTexto) {
      codigo = kvt::app::SelarTexto(ini, std::cin, std::cout);
    } else if (novaChave) {
      codigo = kvt::app::NovaChaveSegredos(ini);
    } else if (criarBanco) {
      codigo = CriarBancoDados(ini);
    } else if (backup) {
      codigo = kvt::app::ExecutarOperacao(OperacaoLinhaComando::Backup, ini, executavel);
    } else if (md5) {
      codigo = kvt::app::ExecutarOperacao(OperacaoLinhaComando::MD5, ini, executavel);
    } else if (recarregar) {
      codigo = kvt::app::ExecutarOperacao(OperacaoLinhaComando::RecarregarTabelasFixas, ini, executavel);
    } else if (avisos) {
      codigo = kvt::app::ExecutarOperacao(OperacaoLinhaComando::DispararAvisos, ini, executavel);
    } else {
      codigo = Servir(arquivo, executavel, sinais, guardaParada);
    }
  } catch (const kvt::server::ErroConfiguracao& e) {
    std::cerr << e.what() << std::endl;
    codigo = kErroConfiguracao;
  } catch (const std::exception& e) {
    std::cerr << e.what() << std::endl;
    codigo = criarBanco ? kErroBanco : kErroConfiguracao;
  }
  kvt::core::Log().Stop();
  kvt::core::db::ShutdownEngine();
  EncerrarProcesso(codigo);
}

#include "app/operacoes_linha_comando.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/banco_linha_comando.h"
#include "client/http/cliente_http.h"
#include "core/log/server_log.h"
#include "server/console/acesso_console.h"
#include "server/console/operacoes_manutencao.h"
#include "server/jobs/agendador.h"
#include "server/service/servico.h"
#include "server/settings/configuracoes.h"

namespace kvt::app {
namespace {

// The console is on this machine: a port that does not answer at once has no server behind it.
constexpr long kEsperaConexaoConsoleMs = 5000;

// The notices are sent by the service's own REST method, so the service
// runs (schema brought up to date, listener on its port) for the length of
// the call.
bool DispararAvisos() {
  server::ServicoKvt servico(std::cout);
  if (servico.Iniciar()) return false;  // its message is in the log
  bool enviados = false;
  {
    server::jobs::Agendador agendador(servico);
    enviados = !agendador.EnviarAvisos();  // why not is in the log
  }
  servico.Parar();
  return enviados;
}

bool Executar(OperacaoLinhaComando operacao, const server::TINIWS& ini, const std::filesystem::path& executavel) {
  switch (operacao) {
    case OperacaoLinhaComando::Backup:
      return server::RealizarBackupManual(ini);
    case OperacaoLinhaComando::MD5:
      server::GerarIniMD5(executavel);
      return true;
    case OperacaoLinhaComando::RecarregarTabelasFixas:
      server::RecarregarTabelasFixasDoBanco(ini);
      return true;
    case OperacaoLinhaComando::DispararAvisos:
      return DispararAvisos();
  }
  return false;
}

void Imprimir(bool sucesso, const std::vector<std::string>& linhas) {
  for (const std::string& linha : linhas) (sucesso ? std::cout : std::cerr) << linha << '\n';
  std::cout.flush();
}

// The console's name of each operation.
std::string_view NomeNoConsole(OperacaoLinhaComando operacao) {
  switch (operacao) {
    case OperacaoLinhaComando::Backup: return "backup";
    case OperacaoLinhaComando::MD5: return "md5";
    case OperacaoLinhaComando::RecarregarTabelasFixas: return "tabelas-fixas";
    case OperacaoLinhaComando::DispararAvisos: return "avisos";
  }
  return {};
}

// What the operation does to the database, for the refusal while another
// process holds it; nothing for one that does not open it.
std::optional<std::string_view> AcaoNoBanco(OperacaoLinhaComando operacao) {
  switch (operacao) {
    case OperacaoLinhaComando::Backup: return "fazer o backup";
    case OperacaoLinhaComando::RecarregarTabelasFixas: return "recarregar as tabelas fixas";
    case OperacaoLinhaComando::DispararAvisos: return "disparar os avisos";
    case OperacaoLinhaComando::MD5: return std::nullopt;
  }
  return std::nullopt;
}

// A server running on the same settings file holds the database: the
// operation is its console's to run. Nothing when no server answers there
// (none runs, or one ended without removing its file: no process holds it).
std::optional<int> PedirAoServidorEmExecucao(OperacaoLinhaComando operacao, const server::TINIWS& ini) {
  const std::filesystem::path arquivo = server::ArquivoAcessoConsole(ini.ArquivoConfiguracao);
  const std::optional<server::AcessoConsole> acesso = server::LerAcessoConsole(arquivo);
  if (!acesso || !server::ServidorEmExecucao(arquivo)) return std::nullopt;
  client::ConfiguracaoHttp config;
  config.porta = acesso->porta;
  config.autenticacaoBasica = false;
  config.autorizacao = "Token " + acesso->token;
  config.timeoutConexaoMs = kEsperaConexaoConsoleMs;
  config.timeoutLeituraMs = 0;  // a backup takes as long as the database needs
  client::ClienteHttp cliente(config);
  nlohmann::json resposta;
  try {
    const std::string url = cliente.Base() + "/console/api/" + std::string(NomeNoConsole(operacao));
    resposta = nlohmann::json::parse(cliente.Requisitar(client::Verbo::Post, url, "{}").corpo);
  } catch (const client::ErroConexaoHttp&) {
    return std::nullopt;
  } catch (const client::ErroProtocoloHttp& e) {
    if (e.Status() == 403) return std::nullopt;  // the port is another program's now
    std::cerr << e.what() << std::endl;
    return kCodigoFalha;
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;  // not a console that answered
  }
  const bool sucesso = resposta.value("sucesso", false);
  std::cout << "Operação executada pelo servidor em execução (console na porta " << acesso->porta << ")." << std::endl;
  Imprimir(sucesso, resposta.value("linhas", std::vector<std::string>{}));
  const std::string mensagem = resposta.value("mensagem", std::string());
  if (!sucesso && !mensagem.empty()) std::cerr << mensagem << std::endl;
  return sucesso ? 0 : kCodigoFalha;
}

}  // namespace

int ExecutarOperacao(OperacaoLinhaComando operacao, const server::TINIWS& ini,
                     const std::filesystem::path& executavel) {
  if (const std::optional<int> codigo = PedirAoServidorEmExecucao(operacao, ini)) return *codigo;
  // No console answered, but a server of another settings file may hold
  // the same database file.
  if (const std::optional<std::string_view> acao = AcaoNoBanco(operacao)) {
    try {
      ExigirBancoLivre(ini, *acao);
    } catch (const BancoEmUsoPorServidor& e) {
      return RelatarFalha(e);
    }
  }
  bool sucesso = false;
  // What the console would have shown in its log, for the script's output.
  const std::vector<std::string> linhas = server::LinhasDoLogDurante([&] {
    try {
      sucesso = Executar(operacao, ini, executavel);
    } catch (const std::exception& e) {
      core::AddLog("%s", e.what());
    }
  });
  Imprimir(sucesso, linhas);
  return sucesso ? 0 : kCodigoFalha;
}

}  // namespace kvt::app

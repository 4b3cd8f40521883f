#include "app/operacoes_linha_comando.h"

#include <exception>
#include <iostream>

#include "core/log/server_log.h"
#include "server/console/operacoes_manutencao.h"
#include "server/jobs/agendador.h"
#include "server/service/servico.h"
#include "server/settings/configuracoes.h"

namespace kvt::app {
namespace {

constexpr int kFalhaOperacao = 1;

// The notices are sent by the service's own REST method, so the service
// runs (schema brought up to date, listener on its port) for the length of
// the call.
bool DispararAvisos() {
  server::ServicoKvt servico(std::cout);
  if (servico.Iniciar()) return false;  // its message is in the log
  bool enviados = false;
  {
    server::jobs::Agendador agendador(servico);
    enviados = agendador.EnviarAvisos();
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

}  // namespace

int ExecutarOperacao(OperacaoLinhaComando operacao, const server::TINIWS& ini,
                     const std::filesystem::path& executavel) {
  const std::uint64_t antes = core::Log().LastSequence();
  bool sucesso = false;
  try {
    sucesso = Executar(operacao, ini, executavel);
  } catch (const std::exception& e) {
    core::AddLog("%s", e.what());
  }
  // What the console would have shown in its log, for the script's output
  // (lines are held for it once written).
  core::Log().Flush();
  for (const core::LogLine& linha : core::Log().LinesAfter(antes)) {
    (sucesso ? std::cout : std::cerr) << linha.text << '\n';
  }
  std::cout.flush();
  return sucesso ? 0 : kFalhaOperacao;
}

}  // namespace kvt::app

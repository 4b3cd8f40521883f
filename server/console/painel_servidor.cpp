#include "server/console/painel_servidor.h"

#include <chrono>
#include <exception>
#include <future>
#include <memory>
#include <thread>
#include <utility>

#include "core/log/server_log.h"
#include "core/text/ascii.h"
#include "core/text/format.h"
#include "core/text/listas.h"
#include "core/types/regional.h"
#include "server/console/operacoes_manutencao.h"
#include "server/service/guarda_parada.h"
#include "server/service/verificacao_inicio.h"
#include "server/settings/configuracoes_globais.h"

namespace kvt::server {
namespace {

ResultadoOperacao Sucesso() { return {true, {}}; }
ResultadoOperacao Falha(std::string mensagem) { return {false, std::move(mensagem)}; }

FormularioServidor CamposDe(const TINIWS& ini) {
  // The path as the file holds it: saved again, a relative one stays relative.
  return {std::to_string(ini.PortaTCP), std::to_string(ini.PortaHTTP), ini.IndiceBancoDados,
          ini.CaminhoBancoDadosEscrito};
}

bool MesmosCamposGravados(const FormularioServidor& a, const FormularioServidor& b) {
  return a.porta == b.porta && a.portaHTTP == b.portaHTTP && a.caminhoBancoDados == b.caminhoBancoDados;
}

// An error that escapes an operation is shown to the operator and kept in the log.
ResultadoOperacao FalhaLogada(const std::string& mensagem) {
  core::AddLog("%s", mensagem);
  return Falha(mensagem);
}

}  // namespace

PainelServidor::PainelServidor(std::filesystem::path arquivoConfiguracao, std::filesystem::path executavel,
                               std::ostream& saida)
    : arquivo_(std::move(arquivoConfiguracao)), executavel_(std::move(executavel)), servico_(saida) {}

PainelServidor::~PainelServidor() { Encerrar(); }

FormularioServidor PainelServidor::Formulario() const { return CamposDe(*INIWS()); }

bool PainelServidor::InicioAutomatico() const { return !core::Trim(INIWS()->CaminhoBancoDados).empty(); }

ResultadoOperacao PainelServidor::Executar(const std::function<ResultadoOperacao()>& operacao) {
  std::unique_lock<std::mutex> vez(operacao_, std::try_to_lock);
  if (!vez.owns_lock()) return Falha(kOperacaoEmAndamento);
  if (!ParadaConcluida()) return Falha(ParadaAindaEmEspera());
  ocupado_ = true;
  ResultadoOperacao resultado;
  try {
    resultado = operacao();
  } catch (const std::exception& e) {
    resultado = FalhaLogada(e.what());
  }
  if (parando_) {
    // The stop still holds the service: its status is read once it ends.
    ativo_ = false;
    portaHTTP_ = 0;
  } else {
    AtualizarStatus();
  }
  ocupado_ = false;
  return resultado;
}

bool PainelServidor::ParadaConcluida() {
  if (parando_) return false;
  if (parada_.joinable()) parada_.join();
  return true;
}

std::string PainelServidor::ParadaAindaEmEspera() const {
  const std::vector<std::string> emCurso =
      atendimentosParada_ ? atendimentosParada_->Descrever() : std::vector<std::string>();
  std::string texto = emCurso.empty()
                          ? std::string("A parada do servidor ainda não terminou.")
                          : core::Format("A parada do servidor ainda espera %d chamada(s) em curso: %s.",
                                         static_cast<int>(emCurso.size()), core::JuntarTextos(emCurso, "; "));
  if (encerramentoForcado_) {
    texto += core::Format(
        " Para terminar o kvtserver sem esperá-las, use \"Encerrar à força\" (o programa termina com o código %d; o "
        "que elas não gravaram se perde).",
        codigoEncerramentoForcado_);
  }
  return texto;
}

void PainelServidor::AtualizarStatus() {
  ativo_ = servico_.Ativo();
  portaHTTP_ = servico_.PortaHTTP();
}

ResultadoOperacao PainelServidor::AtivarServidor(const FormularioServidor& f) {
  return Executar([&]() -> ResultadoOperacao {
    // The fields are saved before any check, as operators know it; the
    // database kind is not written back but the check uses the one chosen.
    // Fields as the file holds them are not written again: a start from the
    // file (the program's own) leaves a value the check refuses as it stands.
    if (!MesmosCamposGravados(f, CamposDe(LerConfiguracoes(arquivo_)))) {
      GravarConfiguracoes(arquivo_, f.porta, f.portaHTTP, f.caminhoBancoDados);
    }
    TINIWS ini = LerConfiguracoes(arquivo_);
    if (f.indiceBancoDados >= 0) ini.IndiceBancoDados = f.indiceBancoDados;
    core::SetRegional(ini.Regional);
    DefinirINIWS(ini);

    DadosInicio dados;
    dados.servidorAtivo = servico_.Ativo();
    dados.porta = f.porta;
    dados.portaHTTP = f.portaHTTP;
    dados.indiceBancoDados = f.indiceBancoDados;
    dados.caminhoBancoDados = ini.CaminhoBancoDados;  // read from the settings file's folder
    inicioRecusado_ = false;
    if (const std::optional<std::string> erro = VerificarInicio(dados)) {
      inicioRecusado_ = true;
      return FalhaLogada(*erro);
    }

    if (const std::optional<std::string> erro = servico_.Iniciar()) return Falha(*erro);  // logged by the service
    return Sucesso();
  });
}

ResultadoOperacao PainelServidor::PararServidor() {
  return Executar([&] { return PararComPrazo(std::chrono::seconds(INIWS()->PrazoParada)); });
}

// A request nothing can reach would hold the stop, and the console, for
// ever: the console is answered at the deadline, and the stop goes on.
ResultadoOperacao PainelServidor::PararComPrazo(std::chrono::seconds prazo) {
  atendimentosParada_ = servico_.Atendimentos();
  auto fim = std::make_shared<std::promise<void>>();
  std::future<void> terminou = fim->get_future();
  parando_ = true;
  parada_ = std::thread([this, fim] {
    try {
      servico_.Parar();  // nothing happens when already stopped
    } catch (const std::exception& e) {
      core::AddLog("%s", e.what());
    }
    parando_ = false;
    fim->set_value();
  });
  if (terminou.wait_for(prazo) == std::future_status::ready) {
    parada_.join();
    return Sucesso();
  }
  const std::string mensagem = core::Format(
      "A parada do servidor não terminou em %d segundos (PrazoParada): o serviço REST não aceita mais chamadas, "
      "mas chamadas ainda em curso não terminaram.",
      static_cast<int>(prazo.count()));
  core::AddLog("%s", mensagem);
  RegistrarAindaEmCurso(atendimentosParada_.get());
  return Falha(mensagem + " " + ParadaAindaEmEspera());
}

ResultadoOperacao PainelServidor::RecarregarTabelasFixas() {
  return Executar([&] {
    RecarregarTabelasFixasDoBanco(*INIWS());
    return Sucesso();
  });
}

ResultadoOperacao PainelServidor::DispararAvisos() {
  return Executar([&]() -> ResultadoOperacao {
    if (!disparoAvisos_) return FalhaLogada("Os avisos não estão disponíveis neste servidor.");
    // Why nothing went out (already today, the service stopped) is logged by
    // the job and shown to the operator.
    const std::optional<std::string> motivo = disparoAvisos_();
    return motivo ? Falha(*motivo) : Sucesso();
  });
}

ResultadoOperacao PainelServidor::RealizarBackup() {
  // Its failure is in the log; the operator gets no box.
  return Executar([&] { return ResultadoOperacao{RealizarBackupManual(*INIWS()), {}}; });
}

ResultadoOperacao PainelServidor::GerarIniMD5() {
  return Executar([&] {
    server::GerarIniMD5(executavel_);
    return Sucesso();
  });
}

ResultadoOperacao PainelServidor::EncerrarAForca() {
  const std::unique_lock<std::mutex> vez(operacao_, std::try_to_lock);
  if (!vez.owns_lock()) return Falha(kOperacaoEmAndamento);
  if (!parando_) {
    return Falha(
        "Nenhuma parada do servidor espera por chamadas em curso: para parar o serviço, use \"Parar "
        "servidor\".");
  }
  if (!encerramentoForcado_) return Falha("O encerramento à força não está disponível neste programa.");
  encerramentoForcado_(atendimentosParada_.get());
  return Sucesso();  // an end that returns: nothing else to tell
}

std::vector<http::ConexaoAberta> PainelServidor::Conexoes() {
  // A stop past its deadline holds the listener; it takes no new connection.
  if (parando_) return {};
  return servico_.Conexoes();
}

void PainelServidor::DefinirDisparoAvisos(DisparoAvisos disparo) {
  const std::lock_guard<std::mutex> vez(operacao_);
  disparoAvisos_ = std::move(disparo);
}

void PainelServidor::DefinirEncerramentoForcado(int codigo, EncerramentoForcado encerrar) {
  const std::lock_guard<std::mutex> vez(operacao_);
  codigoEncerramentoForcado_ = codigo;
  encerramentoForcado_ = std::move(encerrar);
}

void PainelServidor::Encerrar() {
  const std::lock_guard<std::mutex> vez(operacao_);
  // A stop past its deadline still runs: the program's own stop waits for
  // it, within the program's deadline.
  if (parada_.joinable()) parada_.join();
  servico_.Encerrar();
  AtualizarStatus();
}

}  // namespace kvt::server

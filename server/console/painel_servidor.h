#pragma once
// What the operator's panel does: the start and stop of the REST service
// from the settings the operator typed, and the maintenance operations.
// The console's page and the program's start both drive it. Operations run
// one at a time; one asked while another runs is refused at once, so a
// double click never queues a second backup or start. A stop past its
// deadline ("PrazoParada") answers that the service did not end cleanly and
// goes on by itself: the listener is closed by then, and until the requests
// still running end, every other operation is answered with those requests
// and the offer of the forced end, which ends the program without them.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "server/http/atendimentos_em_curso.h"
#include "server/http/servidor_http.h"
#include "server/service/servico.h"

namespace kvt::server {

// The settings fields as the operator typed them.
struct FormularioServidor {
  std::string porta;          // "Porta"
  std::string portaHTTP;      // "Porta HTTP"
  int indiceBancoDados = -1;  // "Banco de dados": index in TiposBancoDados(), -1 none
  std::string caminhoBancoDados;  // "Caminho do banco de dados"
};

struct ResultadoOperacao {
  bool sucesso = false;
  std::string mensagem;  // what the operator is told; empty when nothing
};

class PainelServidor {
 public:
  static constexpr const char* kOperacaoEmAndamento = "Aguarde o fim da operação em andamento.";

  // `arquivoConfiguracao` is the settings file already loaded into INIWS();
  // `saida` gets what the service prints once (the master user's password).
  PainelServidor(std::filesystem::path arquivoConfiguracao, std::filesystem::path executavel, std::ostream& saida);
  ~PainelServidor();
  PainelServidor(const PainelServidor&) = delete;
  PainelServidor& operator=(const PainelServidor&) = delete;

  // The fields as the settings hold them now.
  FormularioServidor Formulario() const;
  // True when the settings name a database: the program then starts the
  // service by itself (and ends when the start is refused).
  bool InicioAutomatico() const;
  // The last start was refused by its checks (the fields or the settings,
  // a database file that is not there), not by the service.
  bool InicioRecusado() const { return inicioRecusado_; }

  // Saves the ports and the path, checks the fields in the order operators
  // know, and starts the service. The message of the first check that fails.
  ResultadoOperacao AtivarServidor(const FormularioServidor& formulario);
  ResultadoOperacao PararServidor();
  ResultadoOperacao RecarregarTabelasFixas();
  ResultadoOperacao DispararAvisos();
  ResultadoOperacao RealizarBackup();
  ResultadoOperacao GerarIniMD5();
  // While a stop past its deadline waits: ends the program at once (see
  // DefinirEncerramentoForcado); at any other time it is refused.
  ResultadoOperacao EncerrarAForca();

  // What "Disparar Avisos" runs: the timed jobs' notice job, nothing when the
  // notices went out by this call, otherwise why they did not.
  using DisparoAvisos = std::function<std::optional<std::string>()>;
  void DefinirDisparoAvisos(DisparoAvisos disparo);

  // What the forced end runs: the program's end with `codigo`, its exit code,
  // without waiting for the requests still running (it does not return).
  // Without one, the forced end is not offered.
  using EncerramentoForcado = std::function<void(const http::AtendimentosEmCurso*)>;
  void DefinirEncerramentoForcado(int codigo, EncerramentoForcado encerrar);

  bool Ativo() const { return ativo_; }
  bool Ocupado() const { return ocupado_; }
  // A stop past its deadline (answered, no longer the operation running)
  // still waits for requests: the forced end is offered.
  bool ParadaPendente() const { return parando_ && !ocupado_; }
  std::uint16_t PortaHTTP() const { return portaHTTP_; }
  // The REST service's open connections (the "Conexões" tab).
  std::vector<http::ConexaoAberta> Conexoes();
  // The service itself, for the timed jobs.
  ServicoKvt& Servico() { return servico_; }

  // Stops the service and closes its database connections (program end).
  void Encerrar();

 private:
  // Runs one operation unless another (or a stop past its deadline) is running.
  ResultadoOperacao Executar(const std::function<ResultadoOperacao()>& operacao);
  ResultadoOperacao PararComPrazo(std::chrono::seconds prazo);
  // Under `operacao_`: a stop that ran past its deadline has ended (its
  // thread joined), or none was left running.
  bool ParadaConcluida();
  // Under `operacao_`: the requests the pending stop waits for, and how to
  // end the program without them.
  std::string ParadaAindaEmEspera() const;
  void AtualizarStatus();

  const std::filesystem::path arquivo_;
  const std::filesystem::path executavel_;
  ServicoKvt servico_;
  DisparoAvisos disparoAvisos_;

  std::mutex operacao_;
  std::atomic<bool> ocupado_{false};
  std::atomic<bool> ativo_{false};
  std::atomic<bool> inicioRecusado_{false};
  std::atomic<std::uint16_t> portaHTTP_{0};
  // The service's stop, on a thread of its own so that the console is
  // answered at its deadline; `parando_` until it ends.
  std::thread parada_;
  std::atomic<bool> parando_{false};
  std::shared_ptr<const http::AtendimentosEmCurso> atendimentosParada_;  // the stop's, under `operacao_`
  int codigoEncerramentoForcado_ = 0;
  EncerramentoForcado encerramentoForcado_;
};

}  // namespace kvt::server

#include "server/email/servidor_email.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/context/request_context.h"
#include "core/errors/excecoes_web_service.h"
#include "core/log/server_log.h"
#include "core/mail/contas_email.h"
#include "core/mail/email.h"
#include "core/text/format.h"

namespace kvt::server {
namespace {

// Account tests running now: each may hold its worker for the whole time
// of a test, so only a few run at once.
constexpr int kTestesSimultaneos = 2;
std::atomic<int> testesEmCurso{0};

class VagaTeste {
 public:
  VagaTeste() {
    if (testesEmCurso.fetch_add(1) >= kTestesSimultaneos) {
      testesEmCurso.fetch_sub(1);
      throw core::TExcecoesWebService("Há testes de e-mail demais em andamento. Tente novamente em instantes.");
    }
  }
  ~VagaTeste() { testesEmCurso.fetch_sub(1); }
  VagaTeste(const VagaTeste&) = delete;
  VagaTeste& operator=(const VagaTeste&) = delete;
};

core::ContaSmtp ContaDoTeste(const core::TBD_ContasEMail& conta, long prazoMs) {
  core::ContaSmtp smtp;
  smtp.servidor = conta.ServidorSMTP();
  smtp.porta = conta.Porta();
  smtp.usuario = conta.NomeUsuario();
  smtp.senha = conta.SenhaUsuario();
  smtp.usaSSL = conta.SSL();
  smtp.tipoTLS = static_cast<core::TipoTLS>(conta.TipoTLS());
  smtp.requerAutenticacao = conta.ExigirLogon();
  smtp.prazoTotalMs = prazoMs;
  return smtp;
}

}  // namespace

// Whatever state the account's port is in (closed, silent, speaking
// something else), a failed test answers false after the same time, the
// whole time a test may take: the answer tells nothing about the port, so
// an account cannot be turned into a port scanner.
bool TdmServerEmail::TestarEmail(int AChaveContaEmail, const std::string& AEmailDestinatario) {
  const auto inicio = std::chrono::steady_clock::now();
  const auto conta = core::AbrirTabela<core::TBD_ContasEMail>(Contexto(), AChaveContaEmail);
  if (AChaveContaEmail == 0 || conta->Chave() != AChaveContaEmail) return false;
  const VagaTeste vaga;
  const long prazoMs = core::ConfiguracaoEmailAtual().prazoMs;
  const core::UsuarioServidor& usuario = Contexto().Usuario();
  core::AddLog("Teste da conta de e-mail %d (%s, porta %d) para %s pedido pelo usuário %s (IP %s).",
               static_cast<long long>(AChaveContaEmail), conta->ServidorSMTP(), static_cast<long long>(conta->Porta()),
               AEmailDestinatario, usuario.Nome, usuario.IP);
  core::MensagemEmail mensagem;
  mensagem.emailOrigem = conta->Email();
  mensagem.nomeOrigem = conta->Descricao();
  mensagem.destino = AEmailDestinatario;
  mensagem.assunto = core::Format("Teste de e-mail - %s", conta->Descricao());
  mensagem.corpo = core::Format("Teste de envio de e-mail da conta %s", conta->Descricao());
  std::vector<std::string> linhas;
  Contexto().MarcarEfeitoExterno();  // a mail sent is not sent again by a rerun
  const bool enviado = core::TEmail::Enviar(ContaDoTeste(*conta, prazoMs), mensagem, &linhas);
  for (const std::string& linha : linhas) core::AddLog("%s", linha);
  if (!enviado) std::this_thread::sleep_until(inicio + std::chrono::milliseconds(prazoMs));
  return enviado;
}

}  // namespace kvt::server

#include "server/email/servidor_email.h"

#include <vector>

#include "core/log/server_log.h"
#include "core/mail/contas_email.h"
#include "core/mail/email.h"
#include "core/text/format.h"

namespace kvt::server {

bool TdmServerEmail::TestarEmail(int AChaveContaEmail, const std::string& AEmailDestinatario) {
  const auto conta = core::AbrirTabela<core::TBD_ContasEMail>(Contexto(), AChaveContaEmail);
  if (AChaveContaEmail == 0 || conta->Chave() != AChaveContaEmail) return false;
  std::vector<std::string> linhas;
  const bool enviado = core::TEmail::EnviarEmail(
      conta->ServidorSMTP(), conta->Porta(), conta->NomeUsuario(), conta->SenhaUsuario(), conta->Email(),
      conta->Descricao(), AEmailDestinatario, core::Format("Teste de e-mail - %s", conta->Descricao()),
      core::Format("Teste de envio de e-mail da conta %s", conta->Descricao()), nullptr, conta->SSL(),
      conta->TipoTLS(), false, &linhas, conta->ExigirLogon());
  for (const std::string& linha : linhas) core::AddLog("%s", linha);
  return enviado;
}

}  // namespace kvt::server

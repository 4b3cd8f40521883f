#include "core/mail/contas_email.h"

#include "core/tables/registro_tabelas.h"
#include "core/tables/segredos_redirecionados.h"

namespace kvt::core {

std::string TBD_ContasEMail::SQLListaContasEmail() {
  return "SELECT CHAVE, TDESCRICAO, TEMAIL FROM TCONTAS_EMAIL ORDER BY TDESCRICAO";
}

void TBD_ContasEMail::Registrar(RegistroTabelas& registro) {
  registro.Registrar<TBD_ContasEMail>()
      .Selada(kSenhaUsuario, kCaracteresSenha)
      .Sql("SQLListaContasEmail", &TBD_ContasEMail::SQLListaContasEmail);
  // The password goes to this host and port, as this user, under these TLS
  // settings and login flag: changing any of them clears it.
  DeclararDestinoSegredo(kTabela, kSenhaUsuario,
                         {"TSERVIDOR_SMTP", "NPORTA", "TNOME_USUARIO", "LSSL", "NTIPO_TLS", "LEXIGIR_LOGON_SPA"});
}

}  // namespace kvt::core

#include "core/mail/contas_email.h"

#include "core/tables/registro_tabelas.h"

namespace kvt::core {

std::string TBD_ContasEMail::SQLListaContasEmail() {
  return "SELECT CHAVE, TDESCRICAO, TEMAIL FROM TCONTAS_EMAIL ORDER BY TDESCRICAO";
}

void TBD_ContasEMail::Registrar(RegistroTabelas& registro) {
  registro.Registrar<TBD_ContasEMail>()
      .Selada(kSenhaUsuario, kCaracteresSenha)
      .Sql("SQLListaContasEmail", &TBD_ContasEMail::SQLListaContasEmail);
}

}  // namespace kvt::core

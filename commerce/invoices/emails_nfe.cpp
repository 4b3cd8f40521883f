/*
 * Reads the invoice data that the mail needs and sends one message with files of the XML archive
 * attached. LerDadosNotaArquivo fills the DadosNotaArquivo from which EnviarEmailNotaFiscal takes
 * the company key and the default recipient. The sending function settles the test-database rule,
 * the account, the sender's name and the attachments before it calls the mail sender, so a failure
 * in one of them sends nothing. It returns true or throws; it has no false result.
 */
#include "commerce/invoices/emails_nfe.h"

#include <filesystem>
#include <memory>

#include "commerce/invoices/arquivo_xml_nfe.h"
#include "commerce/invoices/configuracao_emissao_nfe.h"
#include "core/context/request_context.h"
#include "core/db/connection.h"
#include "core/db/leitura_decisiva.h"
#include "core/errors/excecoes_web_service.h"
#include "core/mail/contas_email.h"
#include "core/mail/email.h"
#include "core/params/parametros.h"
#include "core/text/ascii.h"
#include "core/text/listas.h"

namespace kvt::commerce {

DadosNotaArquivo LerDadosNotaArquivo(core::RequestContext& ctx, int chave) {
  core::Parametros p;
  p.ParamByName("CHAVE").SetInteger(chave);
  // The fields are read below by position, so the order of the SELECT list and the column indexes
  // must change together. COALESCE turns a null LCANCELADA into 0, which reads as not cancelled.
  const core::db::RowSet linha = core::db::ConsultaDecisiva(
      ctx.Conexao(),
      "SELECT NCHEMPRESA, NNUMERO, TCHAVE_ACESSO, COALESCE(LCANCELADA, 0), TPROTOCOLO_CANCELAMENTO, TDEST_EMAIL\r\n"
      "  FROM TNOTA_FISCAL WHERE CHAVE = :CHAVE",
      &p);
  if (linha.IsEmpty()) throw core::TExcecoesWebService("Nota fiscal %d não encontrada.", chave);
  DadosNotaArquivo nota;
  nota.chave = chave;
  nota.empresa = static_cast<int>(linha.AsInteger(0, 0));
  nota.numero = static_cast<int>(linha.AsInteger(0, 1));
  nota.chaveAcesso = core::Trim(linha.AsText(0, 2));
  nota.cancelada = linha.AsInteger(0, 3) == 1;
  nota.protocoloCancelamento = core::Trim(linha.AsText(0, 4));
  nota.emailDestinatario = core::Trim(linha.AsText(0, 5));
  return nota;
}

namespace {

// The account the invoice mail goes out through; none: nothing can be sent.
std::unique_ptr<core::TBD_ContasEMail> ContaEmailNFe(core::RequestContext& ctx) {
  const int chave = ConfiguracaoEmissaoNFeAtual().contaEmailNFe;
  auto conta = std::make_unique<core::TBD_ContasEMail>(ctx);
  conta->ObterCampos(chave);
  // An account still in the inserting state after ObterCampos is taken as one that has no record
  // under that key.
  if (conta->Inserindo()) {
    throw core::TExcecoesWebService(
        "O e-mail não foi enviado: a conta de e-mail %d das NF-e (ContaEmailNFe) não está cadastrada.", chave);
  }
  return conta;
}

std::string NomeFantasiaEmpresa(core::RequestContext& ctx, int empresa) {
  core::Parametros p;
  p.ParamByName("CHAVE").SetInteger(empresa);
  const core::db::RowSet linha =
      core::db::ConsultaDecisiva(ctx.Conexao(), "SELECT TNOMEFANTASIA FROM TEMPRESAS WHERE CHAVE = :CHAVE", &p);
  if (linha.IsEmpty()) throw core::TExcecoesWebService("Empresa %d não encontrada.", empresa);
  return core::Trim(linha.AsText(0, 0));
}

}  // namespace

bool EnviarEmailNotaFiscal(core::RequestContext& ctx, const DadosNotaArquivo& nota, const std::string& destino,
                           const EmailNFe& email) {
  // On a test database the sender puts the test recipient in place of any
  // other; without one, the mail would reach the customer or nobody.
  const core::ConfiguracaoEmail configuracao = core::ConfiguracaoEmailAtual();
  if (configuracao.baseTeste && core::Trim(configuracao.destinatarioTeste).empty()) {
    throw core::TExcecoesWebService(
        "O e-mail não foi enviado: a base é de teste e não há destinatário de teste (EmailDestinatarioTeste).");
  }
  const std::unique_ptr<core::TBD_ContasEMail> conta = ContaEmailNFe(ctx);
  const std::string remetente = NomeFantasiaEmpresa(ctx, nota.empresa);
  // A destination of blanks only counts as empty and gives way to the invoice's recipient; any
  // other is passed on as it came.
  const std::string para = core::Trim(destino).empty() ? nota.emailDestinatario : destino;

  const std::filesystem::path pasta = PastaXMLs();
  std::vector<std::string> anexos;
  for (const std::string& nome : email.arquivos) {
    std::filesystem::path caminho = pasta / nome;
    // With an error_code, symlink_status reports a missing file through its result and does not
    // throw a filesystem error, so the check below can answer with a message naming the file.
    std::error_code erro;
    // A link put in a document's place is not followed: nothing from outside the archive goes out.
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(caminho, erro))) {
      throw core::TExcecoesWebService("O e-mail não foi enviado: o arquivo %s não existe no servidor.", nome);
    }
    anexos.push_back(caminho.string());
  }

  std::vector<std::string> log;
  ctx.MarcarEfeitoExterno();  // a mail sent is not sent again by a rerun
  const bool enviado = core::TEmail::EnviarEmail(
      conta->ServidorSMTP(), conta->Porta(), conta->NomeUsuario(), conta->SenhaUsuario(), conta->Email(), remetente,
      para, email.assunto, email.corpo, &anexos, conta->SSL(), conta->TipoTLS(), false, &log, conta->ExigirLogon());
  if (!enviado) {
    // A failed send with no report still becomes an error. When there is a report it goes in as
    // the argument of "%s", so a percent sign in it is not read as a format.
    if (log.empty()) throw core::TExcecoesWebService("O e-mail não foi enviado.");
    throw core::TExcecoesWebService("%s", core::JuntarTextos(log, "\r\n"));
  }
  return true;
}

}  // namespace kvt::commerce

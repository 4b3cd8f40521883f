#pragma once
// The invoice e-mails: an NF-e, its cancellation or a correction letter sent
// with its archived XML files through the account the settings name
// ("ContaEmailNFe"), in the name of the invoice's company. Nothing is sent
// when that account does not exist or when a test database has no test
// recipient: the caller gets an error saying why, never a silent False.

#include <string>
#include <vector>

namespace kvt::core {
class RequestContext;
}

namespace kvt::commerce {

// The invoice columns the archive queries and the e-mails read.
struct DadosNotaArquivo {
  int chave = 0;
  int empresa = 0;
  int numero = 0;
  std::string chaveAcesso;  // empty until the invoice was transmitted
  bool cancelada = false;
  std::string protocoloCancelamento;
  std::string emailDestinatario;
};

// The invoice of key `chave`; an unknown key is the REST error
// "Nota fiscal <key> não encontrada.".
DadosNotaArquivo LerDadosNotaArquivo(core::RequestContext& ctx, int chave);

// One e-mail of an invoice: archive file names attached in order.
struct EmailNFe {
  std::string assunto;
  std::string corpo;
  std::vector<std::string> arquivos;
};

// Sends `email` of the invoice `nota` to `destino`, or to the invoice's
// recipient when `destino` is empty. True when the SMTP server took it; a
// refused send is the REST error holding the sender's report (its lines
// joined with CR LF). A file to attach that is missing from the archive is
// an error before any contact.
bool EnviarEmailNotaFiscal(core::RequestContext& ctx, const DadosNotaArquivo& nota, const std::string& destino,
                           const EmailNFe& email);

}  // namespace kvt::commerce

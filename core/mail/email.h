#pragma once
// The one way the server sends e-mail: notices, trip quotes, NF-e mail and
// the account test all go through TEmail. SMTP over libcurl, one connection
// per message; the message is built here (UTF-8, encoded headers). A send
// never raises: it answers whether the server accepted the message and
// reports each step as lines of text.

#include <string>
#include <vector>

namespace kvt::core {

// TLS modes of an account (column NTIPO_TLS).
enum class TipoTLS {
  SemTLS = 0,         // plain SMTP
  TLSImplicito = 1,   // TLS from the first byte (smtps)
  STARTTLSExigido = 2,
  STARTTLSSeOferecido = 3,  // still never logs in before TLS
};

// Process-wide, set when the service starts: on a test database every
// message goes to the one test address; the authorities trusted for
// outgoing TLS (empty: the system's store).
struct ConfiguracaoEmail {
  bool baseTeste = false;
  std::string destinatarioTeste;
  std::string arquivoCA;
  long prazoMs = 10000;  // connecting, and waiting for each reply
};
void DefinirConfiguracaoEmail(ConfiguracaoEmail configuracao);
ConfiguracaoEmail ConfiguracaoEmailAtual();

struct ContaSmtp {
  std::string servidor;
  int porta = 25;
  std::string usuario;
  std::string senha;
  bool usaSSL = false;
  TipoTLS tipoTLS = TipoTLS::SemTLS;
  bool requerAutenticacao = false;
  long prazoTotalMs = 0;  // the whole session at most; 0: only each step is timed
};

// A file attached from memory (an NF-e XML, a PDF made for the message).
struct AnexoMemoria {
  std::string nome;
  std::string conteudo;
  std::string tipo = "application/octet-stream";
};

struct MensagemEmail {
  std::string emailOrigem;
  std::string nomeOrigem;
  std::string destino;  // addresses separated by "," or ";"
  std::string copias;   // likewise; empty for none
  std::string responderPara;  // empty: the sender's address
  std::string assunto;
  std::string corpo;  // HTML when it holds "<HTML>" in any case, else plain text
  std::string textoAlternativo;  // a plain version beside an HTML body; empty for none
  std::vector<std::string> arquivos;  // files attached, in order
  std::vector<AnexoMemoria> anexos;   // then these
};

class TEmail {
 public:
  // The system's routine, argument for argument. `AAnexos` and `ALog` may
  // be null; `AvisarTela` turns the operator's messages into log lines.
  static bool EnviarEmail(const std::string& ASMTP, int APorta, const std::string& AUsuario,
                          const std::string& ASenha, const std::string& AEmailOrigem, const std::string& ANomeOrigem,
                          const std::string& AEmailDestino, const std::string& AAssunto,
                          const std::string& AMensagem, const std::vector<std::string>* AAnexos, bool AUsaSSL,
                          int ATipoTLS, bool AvisarTela, std::vector<std::string>* ALog, bool ARequerAutenticacao);

  // The same with everything a later caller may need.
  static bool Enviar(const ContaSmtp& conta, const MensagemEmail& mensagem, std::vector<std::string>* log,
                     bool avisarTela = false);
};

}  // namespace kvt::core

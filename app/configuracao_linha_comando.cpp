/*
 * Answers a start script's questions about the settings file: whether the path will do, what the
 * settings say, and whether the ports can be opened. It also writes a database path into settings
 * that have none. Results go to the stream given by the caller, and refusals come back as a
 * sentence or an exit code. There is no catch here, so an exception reaches the caller.
 */
#include "app/configuracao_linha_comando.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <iostream>
#include <optional>
#include <string>

#include "app/banco_linha_comando.h"
#include "core/text/ascii.h"
#include "core/text/format.h"
#include "server/settings/configuracoes.h"

namespace kvt::app {

std::optional<std::string> RecusaArquivoConfiguracao(const std::filesystem::path& config) {
  std::error_code erro;
  // Tested before existence, because exists is also true for a folder. The error_code forms answer
  // false instead of throwing. For "/etc/kvt" the sentence suggests "/etc/kvt/kvtserver.ini".
  if (std::filesystem::is_directory(config, erro)) {
    return core::Format(
        "O caminho '%s' (--config) é uma pasta, não um arquivo de configuração: informe o arquivo dentro dela, como "
        "--config '%s'.",
        config.string(), (config / "kvtserver.ini").string());
  }
  if (!std::filesystem::exists(config, erro)) {
    return core::Format(
        "O arquivo de configuração '%s' (--config) não existe: confira o caminho, ou crie o arquivo com a seção "
        "[SERVIDOR].",
        config.string());
  }
  return std::nullopt;  // anything else at the name is refused when it is read
}

int MostrarConfiguracao(const server::TINIWS& ini, std::ostream& saida) {
  saida << "CaminhoBancoDados=" << core::Trim(ini.CaminhoBancoDados) << '\n'
        << "PortaHTTP=" << ini.PortaHTTP << '\n'
        << "UsuarioMestre=" << ini.UsuarioMestre << '\n'
        << "SenhaInicialMestre=" << ini.SenhaInicialMestre << std::endl;
  return 0;
}

int GravarCaminhoBanco(const server::TINIWS& ini, const std::string& caminho, std::ostream& saida) {
  const std::string atual = core::Trim(ini.CaminhoBancoDados);
  // A path already set wins over `caminho` and still answers 0, so a script can repeat the call
  // without changing the file.
  if (!atual.empty()) {
    saida << "O arquivo de configuração já informa o banco de dados: " << atual << std::endl;
    return 0;
  }
  // Trim serves only for this test; the path is written exactly as it was given.
  if (core::Trim(caminho).empty()) {
    std::cerr << "Favor informar o caminho do banco de dados." << std::endl;
    return kCodigoFalha;
  }
  server::GravarCaminhoBancoDados(ini.ArquivoConfiguracao, caminho);
  saida << "Banco de dados gravado no arquivo de configuração: " << caminho << std::endl;
  return 0;
}

namespace {

// Whether `porta` can be listened on at `endereco` (every interface when
// empty), as the server would: the system's reason when not.
std::optional<std::string> PortaOcupada(const std::string& endereco, int porta) {
  namespace net = boost::asio;
  using net::ip::tcp;
  // Each step runs only while `ec` is clear, so the message returned belongs to the first step
  // that failed, an unparsable address included.
  boost::system::error_code ec;
  const net::ip::address ip =
      endereco.empty() ? net::ip::address(net::ip::address_v4::any()) : net::ip::make_address(endereco, ec);
  net::io_context contexto;
  tcp::acceptor aceitador(contexto);
  const tcp::endpoint ponto(ip, static_cast<unsigned short>(porta));
  if (!ec) aceitador.open(ponto.protocol(), ec);
  // Lets the bind pass over connections of an earlier run still in TIME_WAIT; a socket listening
  // on the port still makes it fail.
  if (!ec) aceitador.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) aceitador.bind(ponto, ec);
  // Bind alone is not proof: on Linux, two sockets with reuse_address may both bind while neither
  // listens. The acceptor closes on return, which frees the port again.
  if (!ec) aceitador.listen(1, ec);
  if (!ec) return std::nullopt;
  return ec.message();
}

}  // namespace

int ConferirPortas(const server::TINIWS& ini, std::ostream& erros) {
  struct Porta {
    const char* chave;
    const char* nome;
    std::string endereco;
    int numero;
  };
  // HTTP comes first and the loop stops at the first failure, so with both ports taken only
  // PortaHTTP is named.
  const Porta portas[] = {
      {"PortaHTTP", "HTTP", ini.EnderecoEscuta, ini.PortaHTTP},
      {"PortaConsole", "do console", "127.0.0.1", ini.PortaConsole},  // 0: any free port
  };
  for (const Porta& porta : portas) {
    // Port 0 leaves the choice to the system, so there is no fixed number to test.
    if (porta.numero == 0) continue;
    const std::optional<std::string> motivo = PortaOcupada(porta.endereco, porta.numero);
    if (!motivo) continue;
    erros << core::Format(
                 "A porta %s %d (%s) não pôde ser aberta em %s: %s; nada foi criado, e o kvtserver termina. Pare o "
                 "programa que a usa, ou escolha outra %s no arquivo de configuração %s.",
                 porta.nome, porta.numero, porta.chave, porta.endereco.empty() ? "todas as interfaces" : porta.endereco,
                 *motivo, porta.chave, ini.ArquivoConfiguracao.string())
          << std::endl;
    return kCodigoPortaOcupada;
  }
  return 0;
}

}  // namespace kvt::app

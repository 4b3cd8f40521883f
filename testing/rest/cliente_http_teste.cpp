/*
 * Sends HTTP/1.1 requests over one kept connection, plain or TLS, and turns each reply into a
 * RespostaTeste. Enviar and EnviarBruto pass their write step to Trocar, which connects when
 * needed and runs write and read asynchronously on a private io_context, so that a time limit can
 * apply. At most one of `simples` and `seguro` holds a stream, and both are empty while there is
 * no connection. EnviarParte writes without reading, and EsperarFechamento reads only to learn
 * when the server closes.
 */
#include "testing/rest/cliente_http_teste.h"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <openssl/ssl.h>
#include <sodium.h>

#include <array>
#include <functional>
#include <optional>
#include <stdexcept>

namespace kvt::teste {
namespace {

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

std::string Minusculo(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

}  // namespace

std::string Basic(const std::string& usuario, const std::string& senha) {
  const std::string par = usuario + ":" + senha;
  // The length from libsodium includes the terminating zero, which the resize below cuts off. For
  // "a:b", 5 characters are reserved, "YTpi" and the zero are written, and 4 remain.
  std::string b64(sodium_base64_ENCODED_LEN(par.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(b64.data(), b64.size(), reinterpret_cast<const unsigned char*>(par.data()), par.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  b64.resize(b64.find('\0'));
  return "Basic " + b64;
}

struct ClienteTeste::Impl {
  Impl(std::uint16_t p, Tls t) : porta(p), tls(t), tlsCtx(net::ssl::context::tls_client) {
    tlsCtx.set_verify_mode(net::ssl::verify_none);
    if (tls == Tls::SimAteTls11) {
      // A client able to speak old TLS, to show that the server refuses it.
      SSL_CTX_set_security_level(tlsCtx.native_handle(), 0);
      SSL_CTX_set_cipher_list(tlsCtx.native_handle(), "DEFAULT:@SECLEVEL=0");
      // The client offers TLS 1.0 and 1.1 only, so a server that requires 1.2 finds no version in
      // common and the handshake fails.
      SSL_CTX_set_min_proto_version(tlsCtx.native_handle(), TLS1_VERSION);
      SSL_CTX_set_max_proto_version(tlsCtx.native_handle(), TLS1_1_VERSION);
    }
  }

  void Conectar() {
    if (simples || seguro) return;
    const tcp::endpoint destino(net::ip::make_address("127.0.0.1"), porta);
    // Bytes left from an earlier connection would otherwise be parsed as the start of the next
    // reply.
    buffer.clear();
    fechada = false;
    if (tls == Tls::Nao) {
      simples.emplace(io);
      DeOrigem(simples->socket());
      simples->connect(destino);
    } else {
      seguro.emplace(io, tlsCtx);
      DeOrigem(beast::get_lowest_layer(*seguro).socket());
      beast::get_lowest_layer(*seguro).connect(destino);
      seguro->handshake(net::ssl::stream_base::client);
    }
  }

  // Binds the socket to the chosen loopback source address, if any.
  void DeOrigem(tcp::socket& socket) {
    if (origem.empty()) return;
    // The socket must be open before it can be bound, and connect then keeps this open socket.
    // Port 0 leaves the source port to the system.
    socket.open(tcp::v4());
    socket.bind(tcp::endpoint(net::ip::make_address(origem), 0));
  }

  void Fechar() {
    beast::error_code ec;
    if (simples) simples->socket().close(ec);
    if (seguro) beast::get_lowest_layer(*seguro).socket().close(ec);
    simples.reset();
    seguro.reset();
  }

  // Starts the read from the write's completion handler. Both handlers refer to locals of this
  // call, so neither may still be pending when it returns.
  template <class Fluxo, class Escrever>
  RespostaTeste Trocar(Fluxo& fluxo, Escrever escrever, std::chrono::milliseconds espera) {
    bhttp::response_parser<bhttp::string_body> parser;
    // Allows replies of up to 1 GiB; Beast's default limit for a response is 8 MB.
    parser.body_limit(1ull << 30);
    parser.skip(cabecalhoApenas);  // the reply to HEAD has no body
    bool feito = false;
    beast::error_code erro;
    escrever(fluxo, [&](beast::error_code ec, std::size_t) {
      if (ec) {
        feito = true;
        erro = ec;
        return;
      }
      bhttp::async_read(fluxo, buffer, parser, [&](beast::error_code e, std::size_t) {
        feito = true;
        erro = e;
      });
    });
    // An io_context that has run out of work stays stopped, and without restart run_for would
    // return at once on the second request.
    io.restart();
    io.run_for(espera);
    if (!feito) {
      Fechar();
      io.restart();
      // Lets the aborted handlers finish while `parser`, `feito` and `erro` still exist.
      io.run();
      throw std::runtime_error("nenhuma resposta no tempo de espera");
    }
    if (erro) {
      Fechar();
      throw beast::system_error(erro);
    }
    const auto& r = parser.get();
    RespostaTeste resposta;
    resposta.status = static_cast<int>(r.result_int());
    resposta.corpo = r.body();
    // When a header name is repeated, the last value stays.
    for (const auto& campo : r) resposta.cabecalhos[Minusculo(std::string(campo.name_string()))] = std::string(campo.value());
    // A reply with "Connection: close" drops the stream here, so the next request opens a new
    // connection.
    fechada = !r.keep_alive();
    if (fechada) Fechar();
    return resposta;
  }

  template <class Escrever>
  RespostaTeste Trocar(Escrever escrever, std::chrono::milliseconds espera) {
    Conectar();
    if (simples) return Trocar(*simples, escrever, espera);
    return Trocar(*seguro, escrever, espera);
  }

  template <class Fluxo>
  bool EsperarFechamento(Fluxo& fluxo, std::chrono::milliseconds limite) {
    bool fechada = false;
    // Each completed read starts the next through `ler` itself, so `ler` must live until the last
    // handler has run.
    std::function<void()> ler = [&] {
      fluxo.async_read_some(net::buffer(descarte), [&](beast::error_code ec, std::size_t) {
        if (ec) {
          // operation_aborted comes from the cancel below, when the limit has passed, and does not
          // count as a close. Another error, such as end of file or a reset, does.
          fechada = ec != net::error::operation_aborted;
          return;
        }
        ler();
      });
    };
    ler();
    io.restart();
    io.run_for(limite);
    if (!fechada) {
      beast::get_lowest_layer(fluxo).socket().cancel();
      io.restart();
      io.run();
    }
    return fechada;
  }

  std::uint16_t porta;
  Tls tls;
  std::string origem;  // the source address; empty: the system's choice
  // Members are destroyed in reverse order, so the io_context and the TLS context must stay
  // declared before the streams that use them.
  net::io_context io;
  net::ssl::context tlsCtx;
  std::optional<beast::tcp_stream> simples;
  std::optional<beast::ssl_stream<beast::tcp_stream>> seguro;
  beast::flat_buffer buffer;
  bool fechada = false;
  bool cabecalhoApenas = false;
  std::array<char, 4096> descarte{};
};

ClienteTeste::ClienteTeste(std::uint16_t porta, Tls tls) : impl_(std::make_unique<Impl>(porta, tls)) {}

ClienteTeste::~ClienteTeste() { impl_->Fechar(); }

RespostaTeste ClienteTeste::Enviar(const std::string& metodo, const std::string& alvo, const Cabecalhos& cabecalhos,
                                   const std::string& corpo, std::chrono::milliseconds espera) {
  bhttp::request<bhttp::string_body> req;
  req.method_string(metodo);
  req.target(alvo);
  req.version(11);
  req.set(bhttp::field::host, "127.0.0.1");
  // `set` replaces an earlier field of the same name, so a caller's Host wins over the default
  // above.
  for (const auto& [nome, valor] : cabecalhos) req.set(nome, valor);
  req.body() = corpo;
  req.keep_alive(true);
  // Sets Content-Length from the body, so it must come after the body is assigned.
  req.prepare_payload();
  impl_->cabecalhoApenas = metodo == "HEAD";
  return impl_->Trocar(
      [&req](auto& fluxo, auto&& handler) { bhttp::async_write(fluxo, req, std::forward<decltype(handler)>(handler)); },
      espera);
}

RespostaTeste ClienteTeste::EnviarBruto(const std::string& bytes, std::chrono::milliseconds espera) {
  // The parser must know that a reply to HEAD has no body, or it would wait for the bytes its
  // Content-Length announces. Only the start of `bytes` is looked at.
  impl_->cabecalhoApenas = bytes.rfind("HEAD ", 0) == 0;
  return impl_->Trocar(
      [&bytes](auto& fluxo, auto&& handler) {
        net::async_write(fluxo, net::buffer(bytes), std::forward<decltype(handler)>(handler));
      },
      espera);
}

void ClienteTeste::EnviarParte(const std::string& bytes) {
  impl_->Conectar();
  if (impl_->simples) {
    net::write(*impl_->simples, net::buffer(bytes));
  } else {
    net::write(*impl_->seguro, net::buffer(bytes));
  }
}

bool ClienteTeste::EsperarFechamento(std::chrono::milliseconds limite) {
  if (!impl_->simples && !impl_->seguro) return true;  // closed after the last reply
  const bool fechada = impl_->simples ? impl_->EsperarFechamento(*impl_->simples, limite)
                                      : impl_->EsperarFechamento(*impl_->seguro, limite);
  // Dropping the stream lets the next request connect again; after false the connection stays in
  // place.
  if (fechada) impl_->Fechar();
  return fechada;
}

void ClienteTeste::Conectar() { impl_->Conectar(); }

void ClienteTeste::DefinirOrigem(const std::string& ip) { impl_->origem = ip; }

void ClienteTeste::Fechar() { impl_->Fechar(); }

bool ClienteTeste::FechadaPeloServidor() { return impl_->fechada; }

}  // namespace kvt::teste

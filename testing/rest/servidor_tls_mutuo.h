#pragma once
// A stand-in for a tax authority's HTTPS endpoint: TLS on a free port of
// 127.0.0.1 with the test PKI's server certificate, demanding a client
// certificate of the test PKI's authority (as the authorities demand the
// company's ICP-Brasil certificate), and answering each request as the
// test's script says: an answer, a SOAP Fault, any status, a body that is
// no XML, an answer held back until the server stops (a time-out for the
// client), or the connection dropped after the request was read.
//
//   ServidorTlsMutuo autoridade([](const ServidorTlsMutuo::Requisicao& r) {
//     return ServidorTlsMutuo::Resposta::Soap("<retConsStatServ>...</retConsStatServ>");
//   });
//   ... POST to autoridade.Url("/ws/nfestatusservico4.asmx") ...

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace kvt::teste {

class ServidorTlsMutuo {
 public:
  struct Requisicao {
    std::string metodo;
    std::string alvo;
    std::string tipoConteudo;  // the Content-Type header
    std::string corpo;
    std::string clienteSubject;  // the client certificate's subject, one line
  };

  struct Resposta {
    int status = 200;
    std::string corpo;
    std::string tipoConteudo = "application/soap+xml; charset=utf-8";
    bool segurar = false;      // no answer until the server stops
    bool cairAposLer = false;  // close the connection without answering

    // 200 with a SOAP 1.2 envelope whose Body holds `conteudo`.
    static Resposta Soap(const std::string& conteudo);
    // 500 with a SOAP 1.2 Fault whose reason is `motivo`.
    static Resposta FalhaSoap(const std::string& motivo);
    static Resposta Status(int status, const std::string& corpo = {});
    static Resposta Segurar();
    static Resposta Cair();
  };

  using Roteiro = std::function<Resposta(const Requisicao&)>;

  struct Configuracao {
    // Empty: the test PKI's (server certificate for 127.0.0.1, and its
    // authority for the clients).
    std::filesystem::path certificado, chave, autoridadeClientes;
    bool exigirCertificadoCliente = true;
    std::uint16_t porta = 0;  // 0: a free one
  };

  explicit ServidorTlsMutuo(Roteiro roteiro);
  ServidorTlsMutuo(Roteiro roteiro, Configuracao configuracao);
  ~ServidorTlsMutuo();
  ServidorTlsMutuo(const ServidorTlsMutuo&) = delete;
  ServidorTlsMutuo& operator=(const ServidorTlsMutuo&) = delete;

  std::uint16_t Porta() const { return porta_; }
  // "https://127.0.0.1:<porta>" + caminho.
  std::string Url(const std::string& caminho = "/") const;
  // The requests read whole so far, in order.
  std::vector<Requisicao> Recebidas() const;
  // Handshakes that failed (a client refused, or one that refused us).
  std::size_t ApertosRecusados() const;
  // Stops listening and releases every held answer.
  void Parar();

 private:
  struct Tls;
  void Aceitar();
  void Atender(int descritor);

  Roteiro roteiro_;
  std::unique_ptr<Tls> tls_;
  int escuta_ = -1;
  std::uint16_t porta_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable parou_;
  bool parando_ = false;
  std::vector<Requisicao> recebidas_;
  std::size_t apertosRecusados_ = 0;
  std::set<int> abertas_;
  std::size_t atendendo_ = 0;  // connection threads still running
  std::thread aceitador_;
};

}  // namespace kvt::teste

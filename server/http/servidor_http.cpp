#include "server/http/servidor_http.h"

#include <openssl/ssl.h>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <list>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/errors/excecoes_web_service.h"
#include "core/log/server_log.h"
#include "core/text/format.h"
#include "rest/corpo_json.h"
#include "rest/memoria_corpos.h"
#include "rest/resultado_rest.h"
#include "server/http/pool_trabalho.h"

namespace kvt::server::http {
namespace {

namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = boost::asio::ip::tcp;

// A keep-alive connection that sends nothing for this long after a reply is
// closed.
constexpr std::chrono::seconds kEsperaOciosa{60};
// Time allowed to read a body once its request was admitted, or to write a
// reply.
constexpr std::chrono::seconds kTempoTransferencia{60};
// An address refused for its cap is logged again only after this long, so
// that a client insisting on it does not flood the log.
constexpr std::chrono::minutes kIntervaloAvisoRecusa{5};
// Addresses whose refusal is remembered; beyond it the old ones are dropped.
constexpr std::size_t kMaximoAvisosRecusa = 4096;
// After our last reply, how long we read and drop what the client still sends.
constexpr std::chrono::seconds kEsperaDescarte{2};
// At stop, how long the requests still running may take to finish.
constexpr std::chrono::seconds kEsperaParada{10};
// Room of a connection's read buffer from the start: a head and a small
// JSON body, so that such a request comes in one read.
constexpr std::size_t kLeituraInicial = 4096;
// After a failed accept (out of file descriptors, typically) before trying again.
constexpr std::chrono::milliseconds kPausaAposFalhaAceite{100};
// How often the listener looks whether a load has ended: once a whole
// interval passed with no new request after some, the memory the
// allocator kept for reuse goes back to the kernel.
constexpr std::chrono::seconds kIntervaloMemoria{2};
// How long the worker threads free then wait for each other to give back
// their heaps (a thread busy longer keeps its own until the next load ends).
constexpr std::chrono::milliseconds kEsperaDevolucao{100};
// A reply body this large is kept at its own size while it goes out, not
// with the room its writer made ahead: a slow client holds it for long.
constexpr std::size_t kCorpoCompactado = 256 * 1024;

constexpr const char* kMensagemLimite = "A requisição excede o tamanho máximo aceito pelo servidor.";
constexpr const char* kMensagemInvalida = "Requisição HTTP inválida.";
constexpr const char* kMensagemInterna = "Erro interno do servidor.";

// Nothing that arrives from the network may end the process: whatever escapes
// one step of a connection (or of accepting one) is written to the log, and
// that connection alone is given up. Called inside a catch, for the exception
// being handled; `ip` may be empty when the connection is not known.
void RegistrarFalhaInterna(const std::string& ip) noexcept {
  try {
    const std::string conexao = ip.empty() ? "Conexão HTTP" : "Conexão HTTP de " + ip;
    try {
      throw;
    } catch (const std::exception& e) {
      core::AddLog("%s encerrada por erro interno: %s", conexao, e.what());
    } catch (...) {
      core::AddLog("%s encerrada por erro interno.", conexao);
    }
  } catch (...) {
    // The log itself failed (out of memory, typically): nothing else to do.
  }
}

class Fechavel : public std::enable_shared_from_this<Fechavel> {
 public:
  virtual ~Fechavel() = default;
  // Asked from any thread when the server stops.
  virtual void Fechar() = 0;
  // Asked from any thread to make room: closes the connection if it is
  // still waiting for a request's head (or its handshake).
  virtual void Despejar() = 0;

  // Waiting for a request (or a handshake): nothing is lost by closing.
  // Written on the connection's strand, read by the acceptor too.
  std::atomic<bool> esperando_{false};
  // Chosen to make room already: not chosen again.
  std::atomic<bool> despejada{false};

  // Set once at construction, for the operator's list of connections.
  std::string ipRemoto;
  std::chrono::system_clock::time_point abertaEm = std::chrono::system_clock::now();
};

// What the connections share with the server; it outlives every connection.
struct Estado {
  Estado(TratadorHttp t, AdmissorHttp a, const ConfiguracaoHttp& c)
      : tratador(std::move(t)),
        admissor(std::move(a)),
        prazoCabecalho(c.prazoCabecalho),
        esperaNoTrabalho(c.esperaNoTrabalho),
        conexoesPorEndereco(c.conexoesPorEndereco) {}

  TratadorHttp tratador;
  AdmissorHttp admissor;  // may be empty
  const std::chrono::seconds prazoCabecalho;
  const std::chrono::microseconds esperaNoTrabalho;
  const std::size_t conexoesPorEndereco;
  std::atomic<bool> parando{false};
  // A request was handed to the handler, or a reply let go after it waited
  // for a slow client, since the memory watch's last look (its measure of
  // load: memory a slow client held comes back when it lets go, long after
  // its request). Set only when it is clear, once per look: the threads
  // share a line they only read, not a counter they all write.
  std::atomic<bool> houveAtividade{false};
  void MarcarAtividade() {
    if (!houveAtividade.load(std::memory_order_relaxed)) houveAtividade.store(true, std::memory_order_relaxed);
  }
  // Told whenever a connection ends, so that a paused acceptor resumes.
  std::function<void()> aoFecharConexao;

  std::mutex mutex;
  std::condition_variable semConexoes;
  std::list<std::weak_ptr<Fechavel>> conexoes;
  std::unordered_map<std::string, std::size_t> porEndereco;
  std::unordered_map<std::string, std::chrono::steady_clock::time_point> recusasAvisadas;

  using Posicao = std::list<std::weak_ptr<Fechavel>>::iterator;
  struct Registro {
    Posicao posicao;
    // Beyond the address's cap: it carries one request, served only to a
    // caller who administers the server (RequisicaoHttp::acimaDoLimiteEndereco).
    bool acimaDoLimite = false;
  };

  // Nothing when the connection's address holds its cap twice already: up
  // to the cap a connection is the address's own; as many again may each
  // bring one request, so that the master is not shut out by the clients
  // of his own address, while one address still holds a bounded share.
  std::optional<Registro> Registrar(const std::shared_ptr<Fechavel>& conexao) {
    std::lock_guard lock(mutex);
    std::size_t& doEndereco = porEndereco[conexao->ipRemoto];
    const bool acima = conexoesPorEndereco != 0 && doEndereco >= conexoesPorEndereco;
    if (acima && doEndereco >= 2 * conexoesPorEndereco) return std::nullopt;
    ++doEndereco;
    return Registro{conexoes.insert(conexoes.end(), conexao), acima};
  }
  void Remover(Posicao posicao, const std::string& ip) {
    std::lock_guard lock(mutex);
    conexoes.erase(posicao);
    if (const auto it = porEndereco.find(ip); it != porEndereco.end() && --it->second == 0) porEndereco.erase(it);
    // Posted under the lock so that a stop waiting for the last connection
    // cannot finish (and free the acceptor) before this returns.
    if (!parando && aoFecharConexao) aoFecharConexao();
    semConexoes.notify_all();
  }
  std::size_t Quantidade() {
    std::lock_guard lock(mutex);
    return conexoes.size();
  }
  // The oldest connection still waiting for a request's head (none chosen
  // to make room already), but `exceto`; null when every one is busy.
  std::shared_ptr<Fechavel> MaisAntigaEsperando(const Fechavel* exceto = nullptr) {
    // Held outside the lock: the last owner of a connection may be this
    // list, and a connection's end takes the same lock.
    std::vector<std::shared_ptr<Fechavel>> abertas;
    {
      std::lock_guard lock(mutex);
      abertas.reserve(conexoes.size());
      for (const auto& fraca : conexoes) {
        if (auto c = fraca.lock()) abertas.push_back(std::move(c));
      }
    }
    for (auto& c : abertas) {  // oldest first
      if (c.get() != exceto && c->esperando_ && !c->despejada) return std::move(c);
    }
    return nullptr;
  }
  // Makes room for the connection `nova` by closing the oldest one still
  // waiting for a request's head: a silent client holds a socket and a
  // timer, never a place others wait for.
  void DespejarMaisAntiga(const Fechavel* nova) {
    std::shared_ptr<Fechavel> c = MaisAntigaEsperando(nova);
    if (c && !c->despejada.exchange(true)) c->Despejar();
  }
  // True when a refusal of this address is to be logged now.
  bool AvisarRecusa(const std::string& ip) {
    const auto agora = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex);
    if (recusasAvisadas.size() >= kMaximoAvisosRecusa) {
      std::erase_if(recusasAvisadas, [&](const auto& r) { return agora - r.second >= kIntervaloAvisoRecusa; });
      if (recusasAvisadas.size() >= kMaximoAvisosRecusa) recusasAvisadas.clear();
    }
    const auto [it, nova] = recusasAvisadas.try_emplace(ip, agora);
    if (!nova && agora - it->second < kIntervaloAvisoRecusa) return false;
    it->second = agora;
    return true;
  }
};

// One connection: reads a request's head, has the worker pool judge it when
// a body follows, reads its body, runs it on the worker pool, writes the
// reply, and starts over while the client keeps the connection alive. A body
// that came whole with its head is run by the worker that judged it. Its
// steps run on its strand, but for the request's own run and the start of
// its reply's write, on the worker, while nothing else touches it.
template <class Derivada>
class Conexao : public Fechavel {
 public:
  Conexao(std::shared_ptr<Estado> estado, PoolTrabalho& trabalho, std::string ip)
      : estado_(std::move(estado)), trabalho_(trabalho), ip_(std::move(ip)) {
    ipRemoto = ip_;
    // Reads take what fits the buffer's room (512 bytes at first): with room
    // for a whole small request, its body comes in the read of its head.
    buffer_.reserve(kLeituraInicial);
  }
  ~Conexao() override {
    if (registro_) estado_->Remover(registro_->posicao, ip_);
  }

  // False when the client's address holds its cap of connections already:
  // the connection is then not counted, and is to be refused.
  bool Registrar() {
    registro_ = estado_->Registrar(shared_from_this());
    return registro_.has_value();
  }

  void Despejar() override {
    net::post(Derivada::Executor(Eu()), [self = Eu()] {
      self->Proteger([&] {
        if (self->esperando_) {
          self->Camada().close();
        } else {
          self->despejada = false;  // it got a head meanwhile: another may go
        }
      });
    });
  }

  void Fechar() override {
    net::post(Derivada::Executor(Eu()), [self = Eu()] {
      // A request being run keeps its connection until its reply is
      // written; the reply then closes it. A reply in pieces (a client may
      // have stopped reading it) is cut short.
      self->Proteger([&] {
        if (self->esperando_ || self->pedacosNoFio_) self->Camada().close();
      });
    });
  }

 protected:
  std::shared_ptr<Derivada> Eu() { return std::static_pointer_cast<Derivada>(shared_from_this()); }
  Derivada& Derivado() { return static_cast<Derivada&>(*this); }
  beast::tcp_stream& Camada() { return beast::get_lowest_layer(Derivado().Fluxo()); }

  // Runs one step of this connection (every completion handler goes through
  // here): what escapes it is logged and closes this connection only, while
  // the I/O thread goes on serving the others.
  template <class Passo>
  void Proteger(Passo&& passo) noexcept {
    try {
      passo();
    } catch (...) {
      RegistrarFalhaInterna(ip_);
      beast::error_code ignorado;
      Camada().socket().close(ignorado);
    }
  }

  // The deadline of a request's head (on a new connection, of its TLS
  // handshake and first head together).
  void IniciarPrazoCabecalho() { Camada().expires_after(estado_->prazoCabecalho); }

  // Answers a client over its address's cap without reading its request.
  void Recusar() {
    cabecalhoApenas_ = false;
    Responder(RespostaLimiteEndereco(), false);
  }

  bool pedacosNoFio_ = false;  // a reply in pieces goes out on the strand

  void LerRequisicao() {
    NovaRequisicao();
    AguardarCabecalho();
  }

 private:
  void NovaRequisicao() {
    cabecalhoApenas_ = false;
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(kLimiteCabecalhos));
    // The most any route takes; the admitted route may take less.
    parser_->body_limit(kLimiteCorpo);
  }

  // Back from a worker that waited for the next request of this keep-alive
  // connection and let go of it: the head (maybe begun) is read here.
  void RetomarLeitura() {
    if (estado_->parando) return Derivado().Encerrar();
    AguardarCabecalho();
  }

  void AguardarCabecalho() {
    esperando_ = true;
    // A new connection runs on the deadline it was given at start, and a
    // request already begun (sent right behind the last one) on a fresh one.
    // Between requests of a keep-alive connection the client may think for
    // a while; the head's deadline starts when its next request begins.
    if (!atendeuAlguma_) return LerCabecalho();
    if (buffer_.size() > 0 || parser_->got_some()) {
      IniciarPrazoCabecalho();
      return LerCabecalho();
    }
    Camada().expires_after(kEsperaOciosa);
    Derivado().Fluxo().async_read_some(buffer_.prepare(beast::read_size(buffer_, kLimiteCabecalhos)),
                                       [self = Eu()](beast::error_code ec, std::size_t n) {
                                         self->Proteger([&] {
                                           self->buffer_.commit(n);
                                           if (ec) {
                                             self->esperando_ = false;
                                             return self->Falha(ec);
                                           }
                                           self->IniciarPrazoCabecalho();
                                           self->LerCabecalho();
                                         });
                                       });
  }

  void LerCabecalho() {
    bhttp::async_read_header(Derivado().Fluxo(), buffer_, *parser_, [self = Eu()](beast::error_code ec, std::size_t) {
      self->Proteger([&] { self->AoLerCabecalho(ec); });
    });
  }

  void AoLerCabecalho(beast::error_code ec) {
    esperando_ = false;
    if (ec) return Falha(ec);
    TomarCabecalho();
    // No timer runs while the worker pool has the request: its time is its own.
    Camada().expires_never();

    // Without a body there is nothing to hold back: the handler judges the
    // request as it serves it, in one trip to the worker pool.
    if (!estado_->admissor || parser_->is_done()) return AoAdmitir(AdmissaoHttp{});
    // A small body usually arrives with its head, in the same read: it is
    // held already, so it is parsed now and the request, once admitted, runs
    // on the worker that admitted it.
    if (!LerCorpoDoBuffer(ec)) return Falha(ec);
    // Otherwise the body waits until the request is admitted: a client who
    // may not call must not make us read (and hold) it.
    trabalho_.Postar([self = Eu()] {
      if (self->AdmitirNoTrabalho()) self->Proteger([&] { self->AtenderNoTrabalho(); });
    });
  }

  // What the handler is told of the head just parsed.
  void TomarCabecalho() {
    const auto& cabecalho = parser_->get();
    req_ = {};
    req_.metodo = std::string(cabecalho.method_string());
    req_.alvo = std::string(cabecalho.target());
    req_.autorizacao = std::string(cabecalho[bhttp::field::authorization]);
    req_.pragma = std::string(cabecalho[bhttp::field::pragma]);
    req_.host = std::string(cabecalho[bhttp::field::host]);
    req_.ip = ip_;
    req_.descritorCliente = Camada().socket().native_handle();
    versao_ = cabecalho.version();
    // A connection beyond its address's cap carries one request only.
    req_.acimaDoLimiteEndereco = registro_ && registro_->acimaDoLimite;
    manterAberta_ = cabecalho.keep_alive() && !req_.acimaDoLimiteEndereco;
    cabecalhoApenas_ = cabecalho.method() == bhttp::verb::head;
  }

  // When the read buffer holds the whole body of a request whose length was
  // declared, it goes through the parser now. False with the error when the
  // body is malformed.
  bool LerCorpoDoBuffer(beast::error_code& ec) {
    const boost::optional<std::uint64_t> tamanho = parser_->content_length();
    if (!tamanho || *tamanho > buffer_.size()) return true;
    while (!parser_->is_done() && !ec) buffer_.consume(parser_->put(buffer_.data(), ec));
    return !ec;
  }

  // On a worker, for a request whose body follows its head: judges the head.
  // True when its body came whole with it and it may run here at once;
  // otherwise the rest (the refusal, or reading the body) goes on on the
  // connection's strand.
  bool AdmitirNoTrabalho() {
    AdmissaoHttp admissao = Admitir(req_);
    if (admissao.recusa && admissao.recusa->repetirApos.count() > 0) {
      RepetirDepois(admissao.recusa->repetirApos, /*admissao=*/true);
      return false;
    }
    if (parser_->is_done() && !admissao.recusa && !estado_->parando &&
        parser_->content_length().value_or(0) <= admissao.limiteCorpo) {
      return true;
    }
    VoltarAoFio([self = Eu(), admissao = std::move(admissao)]() mutable { self->AoAdmitir(std::move(admissao)); });
    return false;
  }

  // On a worker thread.
  AdmissaoHttp Admitir(RequisicaoHttp& req) noexcept {
    try {
      return estado_->admissor(req);
    } catch (...) {
      AdmissaoHttp recusada;
      recusada.recusa = RespostaHttp{500, core::CorpoErroJson(kMensagemInterna), kTipoJson, {}};
      return recusada;
    }
  }

  void AoAdmitir(AdmissaoHttp admissao) {
    if (estado_->parando) return Derivado().Encerrar();
    if (admissao.recusa) return Responder(std::move(*admissao.recusa), false);
    const boost::optional<std::uint64_t> tamanho = parser_->content_length();
    if (tamanho && *tamanho > admissao.limiteCorpo) return ResponderErro(413, kMensagemLimite);
    // A chunked body is counted as its chunks arrive.
    parser_->body_limit(admissao.limiteCorpo);
    if (!parser_->is_done() && beast::iequals(parser_->get()[bhttp::field::expect], "100-continue")) {
      continuar_ = {bhttp::status::continue_, versao_};
      Camada().expires_after(kTempoTransferencia);
      bhttp::async_write(Derivado().Fluxo(), continuar_, [self = Eu()](beast::error_code e, std::size_t) {
        self->Proteger([&] {
          if (e) return self->Derivado().Encerrar();
          self->LerCorpo();
        });
      });
      return;
    }
    LerCorpo();
  }

  void LerCorpo() {
    if (parser_->is_done()) return Despachar();
    Camada().expires_after(kTempoTransferencia);
    const boost::optional<std::uint64_t> tamanho = parser_->content_length();
    if (tamanho && !parser_->chunked()) return LerCorpoDeclarado(static_cast<std::size_t>(*tamanho));
    bhttp::async_read(Derivado().Fluxo(), buffer_, *parser_, [self = Eu()](beast::error_code ec, std::size_t) {
      self->Proteger([&] {
        if (ec) return self->Falha(ec);
        self->Despachar();
      });
    });
  }

  // A body of declared length (already admitted, so within its limit) goes
  // straight into its text, in reads as large as the socket gives, rather
  // than through the parser in steps of 64 KB each copied on; the text keeps
  // the room the JSON reader reads past its end.
  void LerCorpoDeclarado(std::size_t tamanho) {
    std::string& corpo = corpoDireto_.emplace();
    corpo.reserve(tamanho + rest::kFolgaCorpoJson);
    const std::size_t noBuffer = std::min(tamanho, buffer_.size());
    corpo.assign(static_cast<const char*>(buffer_.data().data()), noBuffer);
    buffer_.consume(noBuffer);
    corpo.resize(tamanho);
    // Asio's own conditions ask the socket for at most 64 KB a time, and a
    // body of megabytes would then wait for hundreds of wake-ups of the I/O
    // threads: each read asks for all that is missing.
    const std::size_t falta = tamanho - noBuffer;
    const auto ateOFim = [falta](const beast::error_code& ec, std::size_t lidos) -> std::size_t {
      return ec ? 0 : falta - lidos;
    };
    net::async_read(Derivado().Fluxo(), net::buffer(corpo.data() + noBuffer, falta), ateOFim,
                    [self = Eu()](beast::error_code ec, std::size_t) {
                      self->Proteger([&] {
                        if (ec) return self->Falha(ec);
                        self->Despachar();
                      });
                    });
  }

  void Falha(beast::error_code ec) {
    if (ec == bhttp::error::header_limit || ec == bhttp::error::body_limit) {
      return ResponderErro(413, kMensagemLimite);
    }
    // Only a trailer section or a chunk-size line can fill the read buffer:
    // header fields after the body, refused as such.
    if (ec == bhttp::error::buffer_overflow) return ResponderErro(431, kMensagemLimite);
    // A malformed request gets an answer; a closed or silent peer does not.
    if (ec.category() == bhttp::make_error_code(bhttp::error::bad_target).category() &&
        ec != bhttp::error::end_of_stream && ec != bhttp::error::partial_message) {
      return ResponderErro(400, kMensagemInvalida);
    }
    Derivado().Encerrar();
  }

  void Despachar() {
    Camada().expires_never();
    trabalho_.Postar([self = Eu()] { self->Proteger([&] { self->AtenderNoTrabalho(); }); });
  }

  // On a worker thread, with the request's body read. Nothing else touches
  // the connection while a worker has its request (no read, no timer, a stop
  // leaves it alone): the worker that made the reply writes it at once
  // instead of waking an I/O thread for it, and on a plain connection it
  // goes on with the client's next request while that one comes soon. What
  // the worker does not finish goes on on the connection's strand.
  void AtenderNoTrabalho() {
    TomarCorpo();
    ServirNoTrabalho();
  }

  void TomarCorpo() {
    req_.corpo = corpoDireto_ ? std::move(*corpoDireto_) : std::move(parser_->release().body());
    corpoDireto_.reset();
    parser_.reset();
    req_.recebida = std::chrono::steady_clock::now();
  }

  // On a worker, with the whole request taken.
  void ServirNoTrabalho() {
    for (;;) {
      RespostaHttp resposta = Atender(req_);
      if (resposta.repetirApos.count() > 0) return RepetirDepois(resposta.repetirApos, /*admissao=*/false);
      req_ = {};  // a large body is not held while the reply goes out
      if (!ResponderNoTrabalho(std::move(resposta)) || !ProximaNoTrabalho()) return;
      TomarCorpo();
    }
  }

  // From a worker: the request's login must wait before its password is
  // checked. The connection holds the request on its timer, no worker
  // waits, and then runs it (or its head's admission) again.
  void RepetirDepois(std::chrono::milliseconds atraso, bool admissao) {
    req_.loginAdiado = true;
    VoltarAoFio([self = Eu(), atraso, admissao] {
      if (!self->atraso_) self->atraso_.emplace(Derivada::Executor(self));
      self->atraso_->expires_after(atraso);
      self->atraso_->async_wait([self, admissao](beast::error_code ec) {
        self->Proteger([&] {
          if (ec || self->estado_->parando) return self->Derivado().Encerrar();
          self->trabalho_.Postar([self, admissao] {
            self->Proteger([&] {
              if (!admissao) return self->ServirNoTrabalho();
              if (self->AdmitirNoTrabalho()) self->AtenderNoTrabalho();
            });
          });
        });
      });
    });
  }

  // On a worker. True when the reply went out whole and the connection stays
  // open; otherwise what is left of the reply (or the connection's end) goes
  // on on the strand.
  bool ResponderNoTrabalho(RespostaHttp r) {
    JuntarPedacosSeNecessario(r);
    if (!Derivada::kSegueNoTrabalho || r.atrasoEnvio.count() > 0) {
      Responder(std::move(r), manterAberta_);
      return false;
    }
    if (r.pedacos) {
      PrepararPedacos(r, manterAberta_);
      return EscreverPedacosNoTrabalho();
    }
    MontarResposta(std::move(r), manterAberta_);
    serializador_.emplace(resposta_);
    // The socket does not block: what it does not take at once is left to
    // an asynchronous write, as a client slow to read would otherwise hold
    // the worker.
    beast::error_code ec;
    bhttp::write(Camada().socket(), *serializador_, ec);
    if (ec == net::error::would_block || ec == net::error::try_again) {
      EscreverResposta();
      return false;
    }
    serializador_.reset();
    const bool manter = !ec && resposta_.keep_alive();
    resposta_ = {};
    if (!manter) {
      VoltarAoFio([self = Eu()] { self->Derivado().Encerrar(); });
      return false;
    }
    atendeuAlguma_ = true;
    return true;
  }

  // On a worker, after a reply went out whole on a keep-alive connection:
  // reads the client's next request here, waiting for it a little (not
  // while another request needs a worker). True when it is ready to run
  // here; otherwise the connection went back to the strand, to wait for the
  // request there or to finish it.
  bool ProximaNoTrabalho() {
    NovaRequisicao();
    // Other requests waiting for a worker come first: this client's next
    // one (maybe here already) queues behind them through the strand.
    if (trabalho_.TarefaEsperando()) return DevolverAoFio();
    const auto prazo = std::chrono::steady_clock::now() + estado_->esperaNoTrabalho;
    beast::error_code ec;
    for (;;) {
      if (buffer_.size() > 0) {
        buffer_.consume(parser_->put(buffer_.data(), ec));
        if (!ec) break;
        if (ec != bhttp::error::need_more) return FalharNoFio(ec);
        ec = {};
      }
      const std::size_t espaco = beast::read_size(buffer_, kLimiteCabecalhos);
      if (espaco == 0 || estado_->parando) return DevolverAoFio();
      const std::size_t lidos = Camada().socket().read_some(buffer_.prepare(espaco), ec);
      buffer_.commit(lidos);
      if (ec == net::error::would_block || ec == net::error::try_again) {
        ec = {};
        if (!trabalho_.AguardarLeitura(Camada().socket().native_handle(), prazo)) return DevolverAoFio();
      } else if (ec) {
        return FalharNoFio(ec);
      }
    }
    TomarCabecalho();
    if (estado_->parando) return DevolverAoFio();
    if (parser_->is_done()) return true;
    if (!estado_->admissor) {
      VoltarAoFio([self = Eu()] { self->AoAdmitir(AdmissaoHttp{}); });
      return false;
    }
    if (!LerCorpoDoBuffer(ec)) return FalharNoFio(ec);
    return AdmitirNoTrabalho();
  }

  bool DevolverAoFio() {
    VoltarAoFio([self = Eu()] { self->RetomarLeitura(); });
    return false;
  }
  bool FalharNoFio(beast::error_code ec) {
    VoltarAoFio([self = Eu(), ec] { self->Falha(ec); });
    return false;
  }

  // On a worker thread.
  RespostaHttp Atender(RequisicaoHttp& req) noexcept {
    try {
      req.parada = &estado_->parando;
      estado_->MarcarAtividade();
      return estado_->tratador(req);
    } catch (...) {
      return {500, core::CorpoErroJson(kMensagemInterna), kTipoJson, {}};
    }
  }

  // From a worker thread: runs the next step on the connection's strand.
  template <class Passo>
  void VoltarAoFio(Passo&& passo) noexcept {
    try {
      net::post(Derivada::Executor(Eu()),
                [self = Eu(), passo = std::forward<Passo>(passo)]() mutable { self->Proteger(passo); });
    } catch (...) {
      // Nothing else holds the connection while the worker pool has it:
      // letting go of it here closes it.
      RegistrarFalhaInterna(ip_);
    }
  }

  void ResponderErro(int status, const char* mensagem) {
    if (parser_ && parser_->got_some()) versao_ = parser_->get().version();
    Responder({status, core::CorpoErroJson(mensagem), kTipoJson, {}}, false);
  }

  void Responder(RespostaHttp r, bool manterAberta) {
    if (r.atrasoEnvio.count() > 0) return ResponderDepois(std::move(r), manterAberta);
    JuntarPedacosSeNecessario(r);
    if (r.pedacos) {
      PrepararPedacos(r, manterAberta);
      return VoltarAoFio([self = Eu()] { self->EscreverPedacos(); });
    }
    MontarResposta(std::move(r), manterAberta);
    serializador_.emplace(resposta_);
    EscreverResposta();
  }

  void MontarResposta(RespostaHttp r, bool manterAberta) {
    resposta_ = {};
    resposta_.version(versao_);
    resposta_.result(static_cast<unsigned>(r.status));
    if (!r.tipoConteudo.empty()) resposta_.set(bhttp::field::content_type, r.tipoConteudo);
    for (const auto& [nome, valor] : r.cabecalhos) resposta_.set(nome, valor);
    resposta_.body() = std::move(r.corpo);
    std::string& corpo = resposta_.body();
    if (corpo.size() >= kCorpoCompactado && corpo.capacity() - corpo.size() > corpo.size() / 8) corpo.shrink_to_fit();
    resposta_.keep_alive(manterAberta && !estado_->parando);
    resposta_.prepare_payload();
    // A HEAD reply tells the length of the body it does not carry.
    if (cabecalhoApenas_) resposta_.body().clear();
  }

  // Writes what the serializer still holds of the reply.
  void EscreverResposta() {
    Camada().expires_after(kTempoTransferencia);
    bhttp::async_write(Derivado().Fluxo(), *serializador_, [self = Eu()](beast::error_code ec, std::size_t) {
      self->Proteger([&] {
        self->serializador_.reset();
        // The reply goes as soon as it went out, not with the connection
        // (a keep-alive one may idle for long).
        const bool manter = !ec && self->resposta_.keep_alive();
        self->resposta_ = {};
        self->estado_->MarcarAtividade();
        if (!manter) return self->Derivado().Encerrar();
        self->atendeuAlguma_ = true;
        self->LerRequisicao();
      });
    });
  }

  // A body in pieces goes out in chunks, which HTTP/1.0 does not know; a
  // HEAD reply tells the length of the body it does not carry: for these
  // the pieces are joined into one body.
  void JuntarPedacosSeNecessario(RespostaHttp& r) {
    if (!r.pedacos || (versao_ >= 11 && !cabecalhoApenas_)) return;
    r.corpo = rest::JuntarPedacos(*r.pedacos);
    r.pedacos.reset();
  }

  // The head of a reply whose body follows in chunks, as the first bytes to send.
  void PrepararPedacos(RespostaHttp& r, bool manterAberta) {
    bhttp::response<bhttp::empty_body> cabecalho;
    cabecalho.version(versao_);
    cabecalho.result(static_cast<unsigned>(r.status));
    if (!r.tipoConteudo.empty()) cabecalho.set(bhttp::field::content_type, r.tipoConteudo);
    for (const auto& [nome, valor] : r.cabecalhos) cabecalho.set(nome, valor);
    cabecalho.keep_alive(manterAberta && !estado_->parando);
    cabecalho.chunked(true);
    manterAposPedacos_ = cabecalho.keep_alive();
    std::ostringstream texto;
    texto << cabecalho.base();
    saida_ = std::move(texto).str();
    cabecaPendente_ = true;
    pedaco_ = {};
    enviados_ = 0;
    ultimoPedaco_ = false;
    pedacos_ = std::move(r.pedacos);
  }

  // The next piece as a chunk, or the last chunk once the body is whole.
  // The piece itself is not copied: it goes out from where it was made,
  // between its size line (after the reply's head, for the first) and its
  // line end, in one write.
  void ProximoPedaco() {
    pedaco_ = pedacos_->Proximo();
    if (!cabecaPendente_) saida_.clear();
    cabecaPendente_ = false;
    enviados_ = 0;
    if (pedaco_.empty()) {
      saida_ += "0\r\n\r\n";
      ultimoPedaco_ = true;
      return;
    }
    char tamanho[24];
    const int n = std::snprintf(tamanho, sizeof tamanho, "%zx\r\n", pedaco_.size());
    saida_.append(tamanho, static_cast<std::size_t>(n));
  }

  // The bytes of the last piece all went (or only the head waits): the next one is due.
  bool PedacoEnviado() const { return cabecaPendente_ || enviados_ == TamanhoSaida(); }
  std::size_t TamanhoSaida() const { return saida_.size() + pedaco_.size() + (pedaco_.empty() ? 0 : 2); }
  // What is left to send of the framing, the piece and its line end.
  std::array<net::const_buffer, 3> Saida() const {
    std::array<net::const_buffer, 3> partes{net::buffer(saida_), net::buffer(pedaco_.data(), pedaco_.size()),
                                            net::buffer("\r\n", pedaco_.empty() ? 0 : 2)};
    std::size_t pular = enviados_;
    for (net::const_buffer& parte : partes) {
      const std::size_t n = std::min(pular, parte.size());
      parte += n;
      pular -= n;
    }
    return partes;
  }

  void LiberarPedacos() {
    pedaco_ = {};
    pedacos_.reset();
    std::string().swap(saida_);
  }

  // On a worker: sends the reply in pieces while the socket takes them at
  // once. True when it went out whole and the connection stays open;
  // otherwise the rest (or the connection's end) goes on on the strand, as a
  // client slow to read, or one that stopped, must not hold the worker.
  bool EscreverPedacosNoTrabalho() {
    beast::error_code ec;
    for (;;) {
      if (PedacoEnviado()) {
        if (ultimoPedaco_) break;
        ProximoPedaco();
      }
      enviados_ += Camada().socket().write_some(Saida(), ec);
      if (ec == net::error::would_block || ec == net::error::try_again) {
        VoltarAoFio([self = Eu()] { self->EscreverPedacos(); });
        return false;
      }
      if (ec) {
        LiberarPedacos();
        VoltarAoFio([self = Eu()] { self->Derivado().Encerrar(); });
        return false;
      }
    }
    LiberarPedacos();
    if (!manterAposPedacos_) {
      VoltarAoFio([self = Eu()] { self->Derivado().Encerrar(); });
      return false;
    }
    atendeuAlguma_ = true;
    return true;
  }

  // On the strand: sends what is left of the reply in pieces, each write
  // with its own deadline, so that a client that stopped reading is let go.
  void EscreverPedacos() {
    pedacosNoFio_ = true;
    if (estado_->parando) return TerminarPedacos(false);
    if (PedacoEnviado()) {
      if (ultimoPedaco_) return TerminarPedacos(true);
      ProximoPedaco();
    }
    Camada().expires_after(kTempoTransferencia);
    net::async_write(Derivado().Fluxo(), Saida(), [self = Eu()](beast::error_code ec, std::size_t n) {
      self->Proteger([&] {
        self->enviados_ += n;
        if (ec) return self->TerminarPedacos(false);
        self->EscreverPedacos();
      });
    });
  }

  void TerminarPedacos(bool inteira) {
    pedacosNoFio_ = false;
    LiberarPedacos();
    estado_->MarcarAtividade();
    if (!inteira || !manterAposPedacos_ || estado_->parando) return Derivado().Encerrar();
    atendeuAlguma_ = true;
    LerRequisicao();
  }

  void ResponderDepois(RespostaHttp r, bool manterAberta) {
    if (!atraso_) atraso_.emplace(Derivada::Executor(Eu()));
    const std::chrono::milliseconds atraso = std::exchange(r.atrasoEnvio, std::chrono::milliseconds{0});
    Camada().expires_after(atraso + kTempoTransferencia);
    atraso_->expires_after(atraso);
    atraso_->async_wait([self = Eu(), r = std::move(r), manterAberta](beast::error_code ec) mutable {
      self->Proteger([&] {
        if (ec || self->estado_->parando) return self->Derivado().Encerrar();
        self->Responder(std::move(r), manterAberta);
      });
    });
  }

  std::shared_ptr<Estado> estado_;
  PoolTrabalho& trabalho_;
  std::optional<net::steady_timer> atraso_;  // holds a refusal back
  std::string ip_;
  std::optional<Estado::Registro> registro_;  // set while the connection is counted

  // What was read and not parsed yet. The parser takes the body as it comes,
  // so this holds a header section, a chunk-size line or a trailer section,
  // and none may pass the header limit. The parser bounds only the header
  // section itself; a trailer field longer than it can store would throw.
  beast::flat_buffer buffer_{kLimiteCabecalhos};
  std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
  std::optional<std::string> corpoDireto_;  // a body of declared length, read around the parser
  RequisicaoHttp req_;                      // the request being read, from its head on
  bhttp::response<bhttp::empty_body> continuar_;
  bhttp::response<bhttp::string_body> resposta_;
  std::optional<bhttp::response_serializer<bhttp::string_body>> serializador_;  // of resposta_, while it goes out
  // A reply in pieces while it goes out: the bytes to send now (the framing
  // before the piece, with the reply's head first, the piece, its line end),
  // how many of them went, whether they end the body.
  std::shared_ptr<rest::CorpoEmPedacos> pedacos_;
  std::string saida_;
  std::string_view pedaco_;      // valid until the next piece is asked for
  bool cabecaPendente_ = false;  // saida_ holds the head alone: the first piece joins it
  std::size_t enviados_ = 0;
  bool ultimoPedaco_ = false;
  bool manterAposPedacos_ = false;
  unsigned versao_ = 11;
  bool manterAberta_ = false;
  bool cabecalhoApenas_ = false;
  bool atendeuAlguma_ = false;  // a reply went out: the connection is a live keep-alive one
};

class ConexaoSimples : public Conexao<ConexaoSimples> {
 public:
  ConexaoSimples(std::shared_ptr<Estado> estado, PoolTrabalho& trabalho, std::string ip, tcp::socket socket)
      : Conexao(std::move(estado), trabalho, std::move(ip)), fluxo_(std::move(socket)) {
    // The worker that answered a request writes its reply and reads the next
    // request itself, and must never block on the socket for it.
    fluxo_.socket().non_blocking(true);
  }

  static constexpr bool kSegueNoTrabalho = true;

  static auto Executor(const std::shared_ptr<ConexaoSimples>& c) { return c->fluxo_.get_executor(); }
  beast::tcp_stream& Fluxo() { return fluxo_; }

  void Iniciar() {
    net::dispatch(fluxo_.get_executor(), [self = Eu()] {
      self->Proteger([&] {
        self->IniciarPrazoCabecalho();
        self->LerRequisicao();
      });
    });
  }
  void IniciarRecusa() {
    net::dispatch(fluxo_.get_executor(), [self = Eu()] { self->Proteger([&] { self->Recusar(); }); });
  }
  // Sends nothing more, then reads and drops what the client may still be
  // sending for a moment, so that closing does not reset the connection
  // before the client has read our last reply (a 413, typically).
  void Encerrar() {
    beast::error_code ec;
    fluxo_.socket().shutdown(tcp::socket::shutdown_send, ec);
    if (ec) return;
    fluxo_.expires_after(kEsperaDescarte);
    Descartar();
  }

 private:
  void Descartar() {
    fluxo_.async_read_some(net::buffer(descarte_), [self = Eu()](beast::error_code ec, std::size_t) {
      if (!ec) self->Proteger([&] { self->Descartar(); });
    });
  }

  beast::tcp_stream fluxo_;
  std::array<char, 4096> descarte_{};
};

class ConexaoTls : public Conexao<ConexaoTls> {
 public:
  ConexaoTls(std::shared_ptr<Estado> estado, PoolTrabalho& trabalho, std::string ip, tcp::socket socket,
             ssl::context& tls)
      : Conexao(std::move(estado), trabalho, std::move(ip)), fluxo_(std::move(socket), tls) {}

  // A TLS record cut short by a full socket cannot be taken up by an
  // asynchronous write: replies and later requests go through the strand.
  static constexpr bool kSegueNoTrabalho = false;

  static auto Executor(const std::shared_ptr<ConexaoTls>& c) { return c->fluxo_.get_executor(); }
  beast::ssl_stream<beast::tcp_stream>& Fluxo() { return fluxo_; }

  void Iniciar() {
    net::dispatch(fluxo_.get_executor(), [self = Eu()] {
      self->Proteger([&] {
        self->esperando_ = true;
        self->IniciarPrazoCabecalho();
        self->fluxo_.async_handshake(ssl::stream_base::server, [self](beast::error_code ec) {
          self->esperando_ = false;
          if (!ec) self->Proteger([&] { self->LerRequisicao(); });
        });
      });
    });
  }
  void Encerrar() {
    beast::get_lowest_layer(fluxo_).expires_after(std::chrono::seconds(5));
    fluxo_.async_shutdown([self = Eu()](beast::error_code) {});
  }

 private:
  beast::ssl_stream<beast::tcp_stream> fluxo_;
};

std::string IpDe(const tcp::socket& socket) {
  beast::error_code ec;
  const tcp::endpoint remoto = socket.remote_endpoint(ec);
  if (ec) return {};
  net::ip::address endereco = remoto.address();
  if (endereco.is_v6() && endereco.to_v6().is_v4_mapped()) {
    endereco = net::ip::make_address_v4(net::ip::v4_mapped, endereco.to_v6());
  }
  return endereco.to_string();
}

// An I/O thread. What escaped every handler (an error raised inside the
// library while it reads for a connection, say) has already let go of that
// connection on its way out of run(): it is logged and the thread goes back
// to serving the others.
void RodarEntradaSaida(net::io_context& io) noexcept {
  for (;;) {
    try {
      io.run();
      return;
    } catch (...) {
      RegistrarFalhaInterna({});
    }
  }
}

}  // namespace

RespostaHttp RespostaLimite(const std::string& mensagem) {
  RespostaHttp resposta{503, core::CorpoErroJson(mensagem), kTipoJson, {}};
  resposta.cabecalhos.emplace_back("Retry-After", "1");
  return resposta;
}

RespostaHttp RespostaLimiteEndereco() {
  return RespostaLimite("Limite de conexões simultâneas deste endereço atingido. Tente novamente em instantes.");
}

std::string TextoStatusHttp(int status) {
  return std::string(bhttp::obsolete_reason(bhttp::int_to_status(static_cast<unsigned>(status))));
}

// Members are declared so that they die in a safe order: the worker pool
// and the I/O context (whose pending work may hold connections) before the
// TLS context and the shared state those connections use.
struct ServidorHttp::Nucleo {
  Nucleo(const ConfiguracaoHttp& c, TratadorHttp tratador, AdmissorHttp admissor)
      : config(c),
        estado(std::make_shared<Estado>(std::move(tratador), std::move(admissor), c)),
        aceitador(net::make_strand(io)),
        pausaAceite(aceitador.get_executor()),
        vigiaMemoria(aceitador.get_executor()),
        trabalho(c.threadsTrabalho ? c.threadsTrabalho : ThreadsTrabalhoPadrao()) {}

  void Aceitar() {
    if (estado->parando) return;
    // At the limit a new connection is taken when one still waiting for a
    // head can give way to it (AoAceitar); when every one is busy with a
    // request, new connections wait in the system's listen queue.
    if (estado->Quantidade() >= config.maxConexoes && !estado->MaisAntigaEsperando()) {
      pausado = true;
      // A connection that closes resumes accepting; so does one that comes
      // back to wait for a request, seen on the next look.
      pausaAceite.expires_after(kPausaAposFalhaAceite);
      pausaAceite.async_wait([this](beast::error_code e) {
        if (e || !pausado) return;
        pausado = false;
        Aceitar();
      });
      return;
    }
    aceitador.async_accept(net::make_strand(io),
                           [this](beast::error_code ec, tcp::socket socket) { AoAceitar(ec, std::move(socket)); });
  }

  void AoAceitar(beast::error_code ec, tcp::socket socket) {
    if (ec == net::error::operation_aborted || estado->parando) return;
    if (ec) {
      pausaAceite.expires_after(kPausaAposFalhaAceite);
      pausaAceite.async_wait([this](beast::error_code e) {
        if (!e) Aceitar();
      });
      return;
    }
    std::string ip;
    try {
      ip = IpDe(socket);
      const std::shared_ptr<Fechavel> nova = Abrir(ip, std::move(socket));
      if (nova && estado->Quantidade() > config.maxConexoes) estado->DespejarMaisAntiga(nova.get());
    } catch (...) {
      // The socket goes with the failed connection; accepting goes on.
      RegistrarFalhaInterna(ip);
    }
    Aceitar();
  }

  // The connection opened, or null when its address holds its cap.
  std::shared_ptr<Fechavel> Abrir(const std::string& ip, tcp::socket socket) {
    beast::error_code ignorado;
    socket.set_option(tcp::no_delay(true), ignorado);
    if (tls) {
      auto c = std::make_shared<ConexaoTls>(estado, trabalho, ip, std::move(socket), *tls);
      // Over the cap, no handshake is spent on it: letting go of it closes it.
      if (c->Registrar()) {
        c->Iniciar();
        return c;
      }
      AvisarRecusa(ip);
    } else {
      auto c = std::make_shared<ConexaoSimples>(estado, trabalho, ip, std::move(socket));
      if (c->Registrar()) {
        c->Iniciar();
        return c;
      }
      AvisarRecusa(ip);
      c->IniciarRecusa();
    }
    return nullptr;
  }

  void AvisarRecusa(const std::string& ip) {
    if (!estado->AvisarRecusa(ip)) return;
    core::AddLog("Conexões do IP %s recusadas: limite de %d conexões simultâneas por endereço atingido.", ip,
                 static_cast<int>(config.conexoesPorEndereco));
  }

  // On the acceptor's strand: after a load, the allocator gives back what
  // it kept (rest::DevolverMemoriaOciosa), once per load, every worker
  // thread its own heap; one interval later it keeps freed buffers for
  // reuse again, ready for the next load.
  void VigiarMemoria() {
    vigiaMemoria.expires_after(kIntervaloMemoria);
    vigiaMemoria.async_wait([this](beast::error_code e) {
      if (e || estado->parando) return;
      if (memoriaDevolvida) rest::ReutilizarMemoriaDeCorpos();
      memoriaDevolvida = false;
      if (estado->houveAtividade.exchange(false, std::memory_order_relaxed)) {
        cargaDesdeDevolucao = true;
      } else if (cargaDesdeDevolucao) {
        rest::DevolverMemoriaOciosa();
        trabalho.EmCadaThread(rest::DevolverMemoriaDaThread, kEsperaDevolucao);
        memoriaDevolvida = true;
        cargaDesdeDevolucao = false;
      }
      VigiarMemoria();
    });
  }

  ConfiguracaoHttp config;
  std::shared_ptr<Estado> estado;
  std::optional<ssl::context> tls;
  net::io_context io;
  std::optional<net::executor_work_guard<net::io_context::executor_type>> guarda;
  tcp::acceptor aceitador;
  net::steady_timer pausaAceite;
  net::steady_timer vigiaMemoria;
  bool pausado = false;              // touched on the acceptor's strand only
  bool cargaDesdeDevolucao = false;  // requests came since memory was last given back
  bool memoriaDevolvida = false;     // until the watch's next look
  PoolTrabalho trabalho;
  std::vector<std::thread> threadsIo;
  std::uint16_t porta = 0;
};

std::size_t ServidorHttp::ThreadsEntradaSaidaPadrao() {
  return std::max<std::size_t>(2, std::thread::hardware_concurrency() / 2);
}

std::size_t ServidorHttp::ThreadsTrabalhoPadrao() {
  return std::clamp<std::size_t>(std::thread::hardware_concurrency() * 2, 4, 64);
}

ServidorHttp::ServidorHttp(ConfiguracaoHttp configuracao, TratadorHttp tratador, AdmissorHttp admissor,
                           AoPararHttp aoParar)
    : configuracao_(std::move(configuracao)),
      tratador_(std::move(tratador)),
      admissor_(std::move(admissor)),
      aoParar_(std::move(aoParar)) {
  rest::ReutilizarMemoriaDeCorpos();
}

ServidorHttp::~ServidorHttp() { Parar(); }

void ServidorHttp::Iniciar() {
  if (nucleo_) return;
  auto n = std::make_shared<Nucleo>(configuracao_, tratador_, admissor_);

  const bool comTls = !configuracao_.certificado.empty() || !configuracao_.chave.empty();
  if (comTls) {
    try {
      n->tls.emplace(ssl::context::tls_server);
      SSL_CTX_set_min_proto_version(n->tls->native_handle(), TLS1_2_VERSION);
      n->tls->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                          ssl::context::single_dh_use);
      n->tls->use_certificate_chain_file(configuracao_.certificado);
      n->tls->use_private_key_file(configuracao_.chave, ssl::context::pem);
    } catch (const boost::system::system_error& e) {
      throw std::runtime_error(core::Format("Não foi possível carregar o certificado HTTPS (%s, %s): %s",
                                            configuracao_.certificado, configuracao_.chave, e.what()));
    }
  }

  beast::error_code ec;
  const net::ip::address endereco = configuracao_.endereco.empty() ? net::ip::address(net::ip::address_v4::any())
                                                                   : net::ip::make_address(configuracao_.endereco, ec);
  if (ec) throw std::runtime_error(core::Format("Endereço de escuta inválido: %s", configuracao_.endereco));
  const tcp::endpoint ponto(endereco, configuracao_.porta);
  n->aceitador.open(ponto.protocol(), ec);
  if (!ec) n->aceitador.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) n->aceitador.bind(ponto, ec);
  if (!ec) n->aceitador.listen(configuracao_.filaEscuta, ec);
  if (ec) {
    throw ErroEscuta(core::Format("Não foi possível escutar em %s, porta %d: %s", endereco.to_string(),
                                  static_cast<int>(configuracao_.porta), ec.message()));
  }
  n->porta = n->aceitador.local_endpoint().port();

  Nucleo* bruto = n.get();
  n->estado->aoFecharConexao = [bruto] {
    net::post(bruto->aceitador.get_executor(), [bruto] {
      if (bruto->pausado) {
        bruto->pausado = false;
        bruto->Aceitar();
      }
    });
  };
  n->guarda.emplace(n->io.get_executor());
  net::post(n->aceitador.get_executor(), [bruto] {
    bruto->Aceitar();
    bruto->VigiarMemoria();
  });
  const std::size_t threads =
      configuracao_.threadsEntradaSaida ? configuracao_.threadsEntradaSaida : ThreadsEntradaSaidaPadrao();
  for (std::size_t i = 0; i < threads; ++i) n->threadsIo.emplace_back([bruto] { RodarEntradaSaida(bruto->io); });
  nucleo_ = std::move(n);
}

void ServidorHttp::Parar() {
  if (!nucleo_) return;
  Nucleo& n = *nucleo_;
  n.estado->parando = true;
  if (aoParar_) aoParar_();
  // Workers waiting for the next request of a connection let go of it.
  n.trabalho.Despertar();
  net::post(n.aceitador.get_executor(), [&n] {
    beast::error_code ec;
    n.aceitador.close(ec);
    n.pausaAceite.cancel();
    n.vigiaMemoria.cancel();
  });

  std::vector<std::shared_ptr<Fechavel>> abertas;
  {
    std::lock_guard lock(n.estado->mutex);
    for (const auto& fraca : n.estado->conexoes) {
      if (auto c = fraca.lock()) abertas.push_back(std::move(c));
    }
  }
  for (const auto& c : abertas) c->Fechar();
  abertas.clear();
  {
    std::unique_lock lock(n.estado->mutex);
    n.estado->semConexoes.wait_for(lock, kEsperaParada, [&n] { return n.estado->conexoes.empty(); });
  }

  n.trabalho.Parar();
  n.guarda.reset();
  n.io.stop();
  for (std::thread& t : n.threadsIo) t.join();
  nucleo_.reset();
}

bool ServidorHttp::Ativo() const { return nucleo_ != nullptr; }

std::uint16_t ServidorHttp::Porta() const { return nucleo_ ? nucleo_->porta : 0; }

std::size_t ServidorHttp::ConexoesAbertas() const { return nucleo_ ? nucleo_->estado->Quantidade() : 0; }

std::vector<ConexaoAberta> ServidorHttp::ListarConexoes() const {
  std::vector<ConexaoAberta> lista;
  if (!nucleo_) return lista;
  // The last owner of a connection may be this list: it is let go only
  // after the lock, since a connection's end takes the same lock.
  std::vector<std::shared_ptr<Fechavel>> abertas;
  {
    std::lock_guard lock(nucleo_->estado->mutex);
    for (const auto& fraca : nucleo_->estado->conexoes) {
      if (auto c = fraca.lock()) abertas.push_back(std::move(c));
    }
  }
  for (const auto& c : abertas) lista.push_back({c->ipRemoto, c->abertaEm, c->esperando_});
  return lista;
}

}  // namespace kvt::server::http

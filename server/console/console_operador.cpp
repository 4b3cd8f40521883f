/*
 * Answers the console's HTTP requests and turns them into calls on the server panel. Iniciar opens
 * a loopback listener that hands each request to Atender, which first checks peer and Host, then
 * serves the page, style and script without a token, and asks for one before the API. The reads
 * build JSON from the panel, the progress and the log; the actions are POSTs that run one panel
 * method through Resultado. Requests may run side by side and share the panel and two tokens fixed
 * at construction.
 */
#include "server/console/console_operador.h"

#include <sodium.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <ctime>
#include <charconv>
#include <functional>
#include <stdexcept>
#include <string_view>

#include "core/errors/excecoes_web_service.h"
#include "core/log/server_log.h"
#include "core/progress/progresso.h"
#include "core/text/ascii.h"
#include "core/types/date_time.h"
#include "server/console/operacoes_manutencao.h"
#include "server/console/pagina_console.h"
#include "server/console/painel_servidor.h"
#include "server/http/servidor_http.h"
#include "server/service/verificacao_inicio.h"

namespace kvt::server {
namespace {

using json = nlohmann::json;
using http::RequisicaoHttp;
using http::RespostaHttp;

constexpr std::string_view kPrefixoApi = "/console/api/";
constexpr std::string_view kEsquemaToken = "Token ";
// Log lines handed over in one poll at most; the page asks again for more.
constexpr std::size_t kMaximoLinhasPorPedido = 2000;

std::string NovoToken() {
  // sodium_init answers 1 when the library is already up, as on the second token the constructor
  // draws, so only a negative result is a failure.
  if (sodium_init() < 0) throw std::runtime_error("libsodium não pôde ser iniciada");
  std::array<unsigned char, 32> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  // The 32 bytes become 64 hexadecimal digits; the extra place takes the terminating zero that
  // sodium_bin2hex writes and at which the returned string ends.
  std::array<char, 2 * 32 + 1> hex{};
  sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
  return std::string(hex.data());
}

// The console's replies are never cached, framed or sniffed, and load
// nothing from elsewhere.
RespostaHttp Resposta(int status, std::string corpo, std::string tipo) {
  RespostaHttp r{status, std::move(corpo), std::move(tipo), {}};
  // 'self' lets the page load its own style and script and call the API, but bars inline script
  // and style: new page code has to go into the two served texts.
  r.cabecalhos = {{"Cache-Control", "no-store"},
                  {"X-Content-Type-Options", "nosniff"},
                  {"X-Frame-Options", "DENY"},
                  {"Referrer-Policy", "no-referrer"},
                  {"Content-Security-Policy", "default-src 'self'; frame-ancestors 'none'; form-action 'none'"}};
  return r;
}

// Log lines may carry bytes a client sent that are not UTF-8: they are
// replaced, so that one such line never stops the page's polls.
RespostaHttp Json(const json& corpo, int status = 200) {
  return Resposta(status, corpo.dump(-1, ' ', false, json::error_handler_t::replace), http::kTipoJson);
}
RespostaHttp Erro(int status, const std::string& mensagem) { return Json(json{{"erro", mensagem}}, status); }

bool PeerLoopback(std::string_view ip) { return ip.starts_with("127.") || ip == "::1"; }

// The name part of a Host header ("localhost:8079" -> "localhost").
bool HostLoopback(std::string_view host) {
  std::string_view nome = host;
  // An IPv6 name holds colons itself, so brackets are handled before the port is cut: "[::1]:8079"
  // becomes "[::1]", where a cut at the first colon would leave "[".
  if (nome.starts_with('[')) {
    const std::size_t fim = nome.find(']');
    if (fim == std::string_view::npos) return false;
    nome = nome.substr(0, fim + 1);
  } else if (const std::size_t dois = nome.find(':'); dois != std::string_view::npos) {
    nome = nome.substr(0, dois);
  }
  // The prefix alone would let through a DNS name that begins with "127."; the digits-and-dots
  // test refuses "127.x". An empty Host matches none of the three forms and is refused too.
  return core::EqualsIgnoreAsciiCase(nome, "localhost") || nome == "[::1]" ||
         (nome.starts_with("127.") && nome.find_first_not_of("0123456789.") == std::string_view::npos);
}

bool TokenConfere(std::string_view autorizacao, const std::string& token) {
  if (!autorizacao.starts_with(kEsquemaToken)) return false;
  const std::string_view recebido = autorizacao.substr(kEsquemaToken.size());
  // The sizes are compared first because sodium_memcmp reads token.size() bytes from both sides.
  // It takes the same time wherever the bytes differ, so the reply's delay does not tell how much
  // of a token matched.
  return recebido.size() == token.size() && sodium_memcmp(recebido.data(), token.data(), token.size()) == 0;
}

std::string_view CaminhoSemConsulta(std::string_view alvo) { return alvo.substr(0, alvo.find('?')); }

// The number after "depois=" in the query, 0 when there is none.
std::uint64_t ParametroDepois(std::string_view alvo) {
  const std::size_t inicio = alvo.find("depois=", alvo.find('?'));
  if (alvo.find('?') == std::string_view::npos || inicio == std::string_view::npos) return 0;
  // 7 is the length of "depois=". from_chars stops at the first character that is not a digit, so
  // "log?depois=42&x=1" gives 42; text without leading digits or a number beyond 64 bits leaves
  // numero at 0, which asks for the log from its start.
  const std::string_view valor = alvo.substr(inicio + 7);
  std::uint64_t numero = 0;
  std::from_chars(valor.data(), valor.data() + valor.size(), numero);
  return numero;
}

std::string DataHora(std::chrono::system_clock::time_point momento) {
  const std::time_t t = std::chrono::system_clock::to_time_t(momento);
  std::tm local{};
  // localtime_r fills the caller's own struct; localtime's shared buffer could be overwritten by
  // another worker answering at the same time.
  localtime_r(&t, &local);
  std::array<char, 32> texto{};
  std::strftime(texto.data(), texto.size(), "%d/%m/%Y %H:%M:%S", &local);
  return texto.data();
}

json Estado(PainelServidor& painel) {
  // Read once, so that "ativo", "status" and "rodape" agree within one reply even if the server
  // starts or stops while it is built.
  const bool ativo = painel.Ativo();
  const char* status = ativo ? "ATIVA" : "PARADA";
  const FormularioServidor f = painel.Formulario();
  json tipos = json::array();
  for (const TipoBancoDados& t : TiposBancoDados()) tipos.push_back({{"nome", t.nome}, {"extensao", t.extensao}});
  const core::EstadoProgresso p = core::ProgressoServidor().Estado();
  json conexoes = json::array();
  for (const http::ConexaoAberta& c : painel.Conexoes()) {
    conexoes.push_back({{"IP", c.ip}, {"DataHoraConexao", DataHora(c.abertaEm)}});
  }
  return {{"ativo", ativo},
          {"status", status},
          {"rodape", std::string("Status da conexão: ") + status},
          {"ocupado", painel.Ocupado()},
          {"paradaPendente", painel.ParadaPendente()},
          {"portaHTTP", painel.PortaHTTP()},
          {"formulario",
           {{"porta", f.porta},
            {"portaHTTP", f.portaHTTP},
            {"indiceBancoDados", f.indiceBancoDados},
            {"caminhoBancoDados", f.caminhoBancoDados}}},
          {"tipos", tipos},
          {"progresso",
           {{"ativo", p.ativo},
            {"continuo", p.continuo},
            {"passos", p.passos},
            {"posicao", p.posicao},
            {"texto", p.texto}}},
          {"conexoes", conexoes}};
}

json Log(std::uint64_t depois) {
  // A page left open across a restart of the program knows numbers this
  // log has not reached: it starts over.
  if (depois > core::Log().LastSequence()) depois = 0;
  const std::vector<core::LogLine> linhas = core::Log().LinesAfter(depois);
  json textos = json::array();
  std::uint64_t ultima = depois;
  for (const core::LogLine& l : linhas) {
    // ultima stays at the last line handed over, so the next poll goes on from there: of 4500
    // waiting lines this reply takes 2000 and leaves 2500. With no new lines the caller gets its
    // own position back.
    if (textos.size() == kMaximoLinhasPorPedido) break;
    textos.push_back(l.text);
    ultima = l.sequence;
  }
  return {{"linhas", textos}, {"ultima", ultima}};
}

// A missing or null field counts as empty text, and an integer is accepted as its digits, so 8080
// and "8080" read alike. Other kinds, such as a fraction or a list, throw, which Atender answers
// with 400.
std::string TextoCampo(const json& corpo, const char* campo) {
  const auto it = corpo.find(campo);
  if (it == corpo.end() || it->is_null()) return {};
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_integer()) return std::to_string(it->get<long long>());
  throw std::invalid_argument(campo);
}

FormularioServidor FormularioDe(const std::string& corpo) {
  const json dados = json::parse(corpo);
  if (!dados.is_object()) throw std::invalid_argument("corpo");
  FormularioServidor f;
  f.porta = TextoCampo(dados, "porta");
  f.portaHTTP = TextoCampo(dados, "portaHTTP");
  f.caminhoBancoDados = TextoCampo(dados, "caminhoBancoDados");
  const auto indice = dados.find("indiceBancoDados");
  if (indice != dados.end() && !indice->is_number_integer()) throw std::invalid_argument("indiceBancoDados");
  // -1 is also what the page sends when its list has nothing selected, so both cases reach the
  // panel alike.
  f.indiceBancoDados = indice == dados.end() ? -1 : indice->get<int>();
  return f;
}

// Runs one operation and answers its result with the log lines written
// meanwhile: what the operator reads in "Eventos", and what an option of the
// command line prints.
RespostaHttp Resultado(const std::function<ResultadoOperacao()>& operacao) {
  // Filled through the lambda's reference, because LinhasDoLogDurante returns the lines only. If
  // the operation throws, no lines are answered and Atender replies 500.
  ResultadoOperacao r;
  const std::vector<std::string> linhas = LinhasDoLogDurante([&] { r = operacao(); });
  return Json({{"sucesso", r.sucesso}, {"mensagem", r.mensagem}, {"linhas", linhas}});
}

}  // namespace

ConsoleOperador::ConsoleOperador(PainelServidor& painel, std::uint16_t porta)
    : painel_(painel), porta_(porta), token_(NovoToken()), tokenLinhaComando_(NovoToken()) {}

// The listener's handler holds this object's address, so the listener has to be stopped before the
// members go.
ConsoleOperador::~ConsoleOperador() { Parar(); }

void ConsoleOperador::Iniciar() {
  if (http_) return;
  http::ConfiguracaoHttp config;
  config.endereco = "127.0.0.1";
  config.porta = porta_;
  config.maxConexoes = 32;
  config.threadsEntradaSaida = 1;
  // A long operation holds one worker; the page's polls need the others.
  config.threadsTrabalho = 4;
  auto servidor = std::make_unique<http::ServidorHttp>(config, [this](const RequisicaoHttp& r) { return Atender(r); });
  servidor->Iniciar();
  // Kept only once the listener has started: if the port cannot be bound, Iniciar throws with
  // http_ still null, Porta() answers 0 and a later call can try again.
  http_ = std::move(servidor);
}

void ConsoleOperador::Parar() {
  if (http_) http_->Parar();
  http_.reset();
}

// Asks the listener instead of returning porta_, which is 0 when the system was left to choose the
// port.
std::uint16_t ConsoleOperador::Porta() const { return http_ ? http_->Porta() : 0; }

RespostaHttp ConsoleOperador::Atender(const RequisicaoHttp& req) {
  try {
    if (!PeerLoopback(req.ip) || !HostLoopback(req.host)) return Erro(403, "Acesso permitido somente a partir desta máquina.");
    const std::string_view caminho = CaminhoSemConsulta(req.alvo);
    const bool leitura = req.metodo == "GET" || req.metodo == "HEAD";

    if (!caminho.starts_with(kPrefixoApi)) {
      if (!leitura) return Erro(405, "Método não permitido.");
      if (caminho == "/" || caminho == "/console" || caminho == "/console/") {
        return Resposta(200, console::PaginaConsole(token_), "text/html; charset=utf-8");
      }
      if (caminho == "/console/console.css") return Resposta(200, std::string(console::EstiloConsole()), "text/css; charset=utf-8");
      if (caminho == "/console/console.js") {
        return Resposta(200, std::string(console::ScriptConsole()), "text/javascript; charset=utf-8");
      }
      return Erro(404, "Não encontrado.");
    }

    // Checked before the operation's name is looked at, so a call without a valid token gets 403
    // whether or not the operation exists.
    if (!TokenConfere(req.autorizacao, token_) && !TokenConfere(req.autorizacao, tokenLinhaComando_)) {
      return Erro(403, "Token do console ausente ou inválido.");
    }
    const std::string_view operacao = caminho.substr(kPrefixoApi.size());
    if (operacao == "estado" || operacao == "log") {
      if (!leitura) return Erro(405, "Método não permitido.");
      return Json(operacao == "estado" ? Estado(painel_) : Log(ParametroDepois(req.alvo)));
    }

    using Acao = ResultadoOperacao (PainelServidor::*)();
    // Operations that need no form data are one row each, matched by the last part of the path;
    // "ativar" stays out because it takes the form as an argument.
    static constexpr std::pair<std::string_view, Acao> kAcoes[] = {
        {"parar", &PainelServidor::PararServidor},   {"tabelas-fixas", &PainelServidor::RecarregarTabelasFixas},
        {"avisos", &PainelServidor::DispararAvisos}, {"backup", &PainelServidor::RealizarBackup},
        {"md5", &PainelServidor::GerarIniMD5},       {"encerrar", &PainelServidor::EncerrarAForca},
    };
    const bool ativar = operacao == "ativar";
    const auto acao = std::find_if(std::begin(kAcoes), std::end(kAcoes), [&](const auto& a) { return a.first == operacao; });
    if (!ativar && acao == std::end(kAcoes)) return Erro(404, "Não encontrado.");
    if (req.metodo != "POST") return Erro(405, "Método não permitido.");
    if (!ativar) return Resultado([&] { return (painel_.*(acao->second))(); });

    FormularioServidor formulario;
    // This inner try covers only the reading of the body, so bad JSON or a wrong field type gives
    // 400, while a failure of the activation itself reaches the outer handler and gives 500.
    try {
      formulario = FormularioDe(req.corpo);
    } catch (const std::exception&) {
      return Erro(400, "Dados do formulário inválidos.");
    }
    return Resultado([&] { return painel_.AtivarServidor(formulario); });
  } catch (const std::exception& e) {
    return Erro(500, e.what());
  }
}

}  // namespace kvt::server

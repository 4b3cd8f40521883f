/*
 * Runs a Python SMTP server as a child process and reads back what it stored. The constructor
 * spawns the script with a free port and a new folder, then blocks until the script reports that
 * it is ready. After that the two sides share only the folder: a message is a .json description
 * and an .eml text with the same stem, and Recebidas rebuilds its list from disk on each call. The
 * destructor ends the child before it deletes the folder.
 */
#include "testing/servidor_smtp_local.h"

#include <signal.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "testing/certificado_teste.h"
#include "testing/rede.h"

extern char** environ;

namespace kvt::teste {
namespace {

namespace fs = std::filesystem;

std::string LerArquivo(const fs::path& arquivo) {
  std::ifstream in(arquivo, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// These words are passed as the script's --modo argument, so they must match what it accepts.
const char* NomeModo(ServidorSmtpLocal::Modo modo) {
  switch (modo) {
    case ServidorSmtpLocal::Modo::STARTTLS: return "starttls";
    case ServidorSmtpLocal::Modo::TLS: return "tls";
    default: return "simples";
  }
}

}  // namespace

ServidorSmtpLocal::ServidorSmtpLocal(Modo modo, const CertificadoTeste* tls) {
  static std::atomic<int> n{0};
  // The process id separates test programs running at the same time and the counter separates
  // servers within one, as in "kvt-smtp-4711-2". The removal that follows clears leftovers of an
  // earlier process that had the same id.
  pasta_ = fs::temp_directory_path() / ("kvt-smtp-" + std::to_string(getpid()) + "-" + std::to_string(++n));
  fs::remove_all(pasta_);
  fs::create_directories(pasta_);
  if (modo != Modo::Simples && !tls) throw std::logic_error("o servidor SMTP com TLS precisa do certificado");
  porta_ = PortaLivre();
  std::vector<std::string> args = {"/usr/bin/python3", KVT_SERVIDOR_SMTP, "--porta", std::to_string(porta_),
                                   "--pasta", pasta_.string(), "--modo", NomeModo(modo), "--usuario", kUsuario,
                                   "--senha", kSenha};
  if (tls) {
    args.insert(args.end(), {"--certificado", tls->certificado.string(), "--chave", tls->chave.string()});
  }
  // argv holds pointers into the strings of args, so args must be complete by now: a later
  // insertion could move the strings and leave the pointers dangling.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int saida[2];
  if (pipe(saida) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t acoes;
  posix_spawn_file_actions_init(&acoes);
  posix_spawn_file_actions_adddup2(&acoes, saida[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&acoes, saida[0]);
  const int erro = posix_spawn(&processo_, argv[0], &acoes, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&acoes);
  // The parent's copy of the write end has to be closed, or the read loop below would never see
  // the end of output when the child dies and would block forever.
  close(saida[1]);
  if (erro != 0) {
    close(saida[0]);
    throw std::runtime_error("não foi possível iniciar o servidor SMTP local (python3-aiosmtpd)");
  }
  // It says "pronto" once it listens; an end of output first means it failed.
  std::string lido;
  char c;
  while (lido.find("pronto\n") == std::string::npos && read(saida[0], &c, 1) == 1) lido += c;
  close(saida[0]);
  if (lido.find("pronto\n") == std::string::npos) {
    // The destructor does not run when the constructor throws, so the child is stopped and reaped
    // here.
    kill(processo_, SIGTERM);
    waitpid(processo_, nullptr, 0);
    throw std::runtime_error("o servidor SMTP local não iniciou: " + lido);
  }
}

ServidorSmtpLocal::~ServidorSmtpLocal() {
  // The guard matters because kill(-1) would signal every process the user may signal. Waiting for
  // the child avoids a zombie and makes sure it no longer writes to the folder being removed.
  if (processo_ > 0) {
    kill(processo_, SIGTERM);
    waitpid(processo_, nullptr, 0);
  }
  std::error_code ec;
  fs::remove_all(pasta_, ec);
}

std::vector<ServidorSmtpLocal::Mensagem> ServidorSmtpLocal::Recebidas() const {
  std::vector<fs::path> descricoes;
  for (const fs::directory_entry& e : fs::directory_iterator(pasta_)) {
    if (e.path().extension() == ".json") descricoes.push_back(e.path());
  }
  // Directory iteration has no defined order. Sorting by path gives the order of arrival as long
  // as the script's file names sort that way.
  std::sort(descricoes.begin(), descricoes.end());
  std::vector<Mensagem> mensagens;
  for (const fs::path& d : descricoes) {
    const nlohmann::json j = nlohmann::json::parse(LerArquivo(d));
    fs::path eml = d;
    eml.replace_extension(".eml");
    mensagens.push_back({j.at("de").get<std::string>(), j.at("para").get<std::vector<std::string>>(),
                         j.at("login").get<std::string>(), j.at("tls").get<bool>(), LerArquivo(eml)});
  }
  return mensagens;
}

std::string ParteDecodificada(const std::string& mensagem, const std::string& tipo) {
  const std::size_t cabecalho = mensagem.find("Content-Type: " + tipo);
  if (cabecalho == std::string::npos) return {};
  // The blank line ends the part's headers; the 4 added below skips it, so the search for the end
  // starts in the body.
  const std::size_t inicio = mensagem.find("\r\n\r\n", cabecalho);
  if (inicio == std::string::npos) return {};
  std::size_t fim = mensagem.find("\r\n\r\n", inicio + 4);
  const std::size_t fronteira = mensagem.find("\r\n--", inicio + 4);
  // The body ends at the next blank line or boundary, whichever comes first. A missing boundary is
  // npos, the largest value, so min then picks the other end. For example, a body "b2xh" followed
  // by "\r\n--x" stops before the boundary and decodes to "ola".
  fim = std::min(fim == std::string::npos ? mensagem.size() : fim, fronteira);
  std::string base64;
  for (std::size_t i = inicio + 4; i < fim && i < mensagem.size(); ++i) {
    if (mensagem[i] != '\r' && mensagem[i] != '\n') base64 += mensagem[i];
  }
  // Four Base64 characters give at most three bytes, so a buffer of the encoded length is large
  // enough. An invalid character makes the decoding fail, and the caller gets the same empty
  // result as for a missing part.
  std::string bytes(base64.size(), '\0');
  std::size_t tamanho = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), base64.data(), base64.size(),
                        nullptr, &tamanho, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    return {};
  }
  bytes.resize(tamanho);
  return bytes;
}

}  // namespace kvt::teste

/*
 * Runs a child program with its output sent to a file, and tracks it until it ends. The
 * constructor prepares arguments and environment in the parent, and the child then redirects its
 * output and calls execve. Later calls either read the output file again or ask waitpid about the
 * child. Once the child has been reaped, terminou_ and estado_ hold the result, and
 * ExecutarAteOFim builds on the same object for commands that finish by themselves.
 */
#include "testing/processo_teste.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace kvt::teste {

namespace {

// An extra replaces the inherited variable of the same name: with PATH=/bin inherited and PATH=/x
// in `extras`, the child gets only PATH=/x.
std::vector<std::string> AmbienteCompleto(const std::vector<std::string>& extras) {
  std::vector<std::string> ambiente;
  for (char** v = environ; *v != nullptr; ++v) {
    const std::string entrada(*v);
    const std::string nome = entrada.substr(0, entrada.find('='));
    bool substituida = false;
    for (const std::string& extra : extras) substituida = substituida || extra.substr(0, extra.find('=')) == nome;
    if (!substituida) ambiente.push_back(entrada);
  }
  ambiente.insert(ambiente.end(), extras.begin(), extras.end());
  return ambiente;
}

// The pointers lead into the strings' own buffers, so `textos` must outlive the result unchanged.
// The closing null marks the end of the list for execve.
std::vector<char*> Ponteiros(std::vector<std::string>& textos) {
  std::vector<char*> ponteiros;
  for (std::string& t : textos) ponteiros.push_back(t.data());
  ponteiros.push_back(nullptr);
  return ponteiros;
}

}  // namespace

ProcessoTeste::ProcessoTeste(const std::vector<std::string>& argumentos, const std::filesystem::path& saida,
                             const std::vector<std::string>& ambiente)
    : saida_(saida) {
  if (argumentos.empty()) throw std::invalid_argument("ProcessoTeste: nenhum programa");
  // Everything the child needs is built before fork: between fork and exec
  // a threaded program may only make async-signal-safe calls.
  std::vector<std::string> args = argumentos;
  std::vector<std::string> env = AmbienteCompleto(ambiente);
  std::vector<char*> argv = Ponteiros(args);
  std::vector<char*> envp = Ponteiros(env);
  const std::string arquivo = saida.string();
  // Taken before fork, so that the child can tell its real parent from a process that adopted it.
  const pid_t pai = getpid();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != pai) _exit(127);  // the test died before the line above ran
    const int fd = open(arquivo.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      dup2(fd, STDOUT_FILENO);
      dup2(fd, STDERR_FILENO);
      close(fd);
    }
    // The signals the test program blocks (a server waits for them with sigwait) must reach the child.
    sigset_t nenhum;
    sigemptyset(&nenhum);
    sigprocmask(SIG_SETMASK, &nenhum, nullptr);
    execve(argv[0], argv.data(), envp.data());
    // Reached only when execve fails. _exit skips the exit handlers and stream buffers copied from
    // the test program, and the parent sees exit code 127.
    _exit(127);
  }
}

ProcessoTeste::~ProcessoTeste() { Parar(); }

std::string ProcessoTeste::Saida() const {
  std::ifstream in(saida_);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool ProcessoTeste::EsperarNaSaida(const std::string& trecho) const {
  return EsperarAte([&] { return Saida().find(trecho) != std::string::npos; });
}

bool ProcessoTeste::Terminou(int* estado) {
  // A reaped pid may be given to another process, so waitpid is not called again once terminou_ is
  // set.
  if (!terminou_ && waitpid(pid_, &estado_, WNOHANG) == pid_) terminou_ = true;
  if (terminou_ && estado) *estado = estado_;
  return terminou_;
}

int ProcessoTeste::Parar(std::chrono::milliseconds prazo) {
  if (Terminou()) return estado_;
  kill(pid_, SIGTERM);
  if (!EsperarAte([this] { return Terminou(); }, prazo)) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &estado_, 0);
    terminou_ = true;
  }
  return estado_;
}

int ExecutarAteOFim(const std::vector<std::string>& argumentos, const std::filesystem::path& saida, std::string* texto,
                    const std::vector<std::string>& ambiente) {
  ProcessoTeste processo(argumentos, saida, ambiente);
  int estado = 0;
  const bool terminou = EsperarAte([&] { return processo.Terminou(&estado); });
  if (!terminou) estado = processo.Parar();
  if (texto != nullptr) *texto = processo.Saida();
  // An exit with code 3 gives 3. A death by signal gives -1, and so does a timeout, even when the
  // program exits with 0 after the SIGTERM from Parar.
  return terminou && WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
}

}  // namespace kvt::teste

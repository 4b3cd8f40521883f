#pragma once
// A child process of a test (a database server, a kvtserver): its standard
// output and error go to a file, it is stopped when the object goes, and it
// is killed by the kernel when the test program dies first, so that no test
// leaves a server running behind it.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/espera.h"

namespace kvt::teste {

class ProcessoTeste {
 public:
  // Starts `argumentos[0]` with the rest as its arguments and the test's
  // environment plus `ambiente` ("NOME=valor" each); std::runtime_error when
  // it cannot be started.
  ProcessoTeste(const std::vector<std::string>& argumentos, const std::filesystem::path& saida,
                const std::vector<std::string>& ambiente = {});
  ~ProcessoTeste();
  ProcessoTeste(const ProcessoTeste&) = delete;
  ProcessoTeste& operator=(const ProcessoTeste&) = delete;

  pid_t Pid() const { return pid_; }
  // What the process wrote so far.
  std::string Saida() const;
  // Waits, with the generous bound of the tests, until the output holds `trecho`.
  bool EsperarNaSaida(const std::string& trecho) const;
  // True once the process has ended (its wait status in `estado`).
  bool Terminou(int* estado = nullptr);
  // SIGTERM, a wait of at most `prazo`, then SIGKILL; the wait status.
  int Parar(std::chrono::milliseconds prazo = kEsperaGenerosa);

 private:
  pid_t pid_ = 0;
  bool terminou_ = false;
  int estado_ = 0;
  std::filesystem::path saida_;
};

// Runs a command to its end (a tool the test calls, such as xmlsec1): its
// exit code, or -1 when it ended otherwise or took beyond the generous
// bound; what it wrote goes to `saida` and, when given, into `texto`.
int ExecutarAteOFim(const std::vector<std::string>& argumentos, const std::filesystem::path& saida,
                    std::string* texto = nullptr, const std::vector<std::string>& ambiente = {});

}  // namespace kvt::teste

// The main of every test program. Besides gtest's own, it names the test
// that was running when the program aborts or crashes: run with
// --gtest_brief=1 the output names only failed tests, and an abort (a
// thread left joinable, a crash) ends the program before gtest can say
// which test it was in.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <string>

namespace {

// Written at each test's start, read by the signal handler: a fixed buffer
// and its length, so that the handler neither allocates nor locks.
char nomeTeste[512];
std::atomic<std::size_t> tamanhoNome{0};

class TesteEmCurso : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo& teste) override {
    const std::string nome = std::string(teste.test_suite_name()) + "." + teste.name();
    tamanhoNome = 0;
    const std::size_t tamanho = std::min(nome.size(), sizeof nomeTeste);
    std::memcpy(nomeTeste, nome.data(), tamanho);
    tamanhoNome = tamanho;
  }
  void OnTestEnd(const ::testing::TestInfo&) override { tamanhoNome = 0; }
};

void Escrever(const char* texto, std::size_t tamanho) {
  while (tamanho > 0) {
    const ssize_t escritos = ::write(STDERR_FILENO, texto, tamanho);
    if (escritos <= 0) return;
    texto += escritos;
    tamanho -= static_cast<std::size_t>(escritos);
  }
}

// strsignal is not safe in a signal handler: the names of the signals handled.
const char* NomeSinal(int sinal) {
  switch (sinal) {
    case SIGABRT: return "SIGABRT";
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
  }
  return "?";
}

void AoTerminarAbruptamente(int sinal) {
  const std::size_t tamanho = tamanhoNome;
  constexpr char kInicio[] = "\n*** O programa de testes terminou com o sinal ";
  Escrever(kInicio, sizeof kInicio - 1);
  const char* nomeSinal = NomeSinal(sinal);
  Escrever(nomeSinal, std::strlen(nomeSinal));
  if (tamanho > 0) {
    constexpr char kDurante[] = " durante o teste ";
    Escrever(kDurante, sizeof kDurante - 1);
    Escrever(nomeTeste, tamanho);
  } else {
    constexpr char kFora[] = " fora de qualquer teste";
    Escrever(kFora, sizeof kFora - 1);
  }
  Escrever(" ***\n", 5);
  // The default action then ends the program as the signal would have.
  std::signal(sinal, SIG_DFL);
  std::raise(sinal);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new TesteEmCurso);
  for (const int sinal : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) std::signal(sinal, AoTerminarAbruptamente);
  return RUN_ALL_TESTS();
}

/*
 * Runs a test's threads and turns exceptions that escape them into test failures. The destructor
 * calls encerrar_ only when some thread is still unjoined, then joins whatever is left.
 */
#include "testing/linhas_teste.h"

#include <gtest/gtest.h>

#include <exception>
#include <utility>

namespace kvt::teste {

LinhasTeste::LinhasTeste(std::function<void()> encerrar) : encerrar_(std::move(encerrar)) {}

LinhasTeste::~LinhasTeste() {
  bool algumaEmCurso = false;
  for (const std::thread& linha : linhas_) algumaEmCurso = algumaEmCurso || linha.joinable();
  if (algumaEmCurso && encerrar_) {
    try {
      encerrar_();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "O encerramento das linhas do teste falhou: " << e.what();
    }
  }
  Juntar();
}

void LinhasTeste::Iniciar(std::function<void()> corpo) {
  linhas_.emplace_back([corpo = std::move(corpo)] {
    try {
      corpo();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "Uma linha do teste terminou com a exceção: " << e.what();
    } catch (...) {
      ADD_FAILURE() << "Uma linha do teste terminou com uma exceção desconhecida.";
    }
  });
}

void LinhasTeste::Juntar() {
  for (std::thread& linha : linhas_) {
    // The check lets Juntar run twice, as it does when the test joins first and the destructor
    // follows; join() on a joined thread would throw.
    if (linha.joinable()) linha.join();
  }
}

}  // namespace kvt::teste

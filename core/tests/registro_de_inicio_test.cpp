#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/types/registro_de_inicio.h"

namespace kvt::core {
namespace {

using ListaDoRegistroTeste = std::vector<std::string>;

// A request reads the register while an area registers (tests register
// tables of their own at any time): what it read stays as it read it,
// addresses included.
TEST(RegistroDeInicioTest, AReaderKeepsWhatItReadWhileARegistrationPublishesANewCopy) {
  RegistroDeInicio<ListaDoRegistroTeste> registro;
  registro.Registrar([](ListaDoRegistroTeste& lista) { lista.push_back("TPEDIDOS_VENDA"); });
  const ListaDoRegistroTeste& lido = registro.Ler();
  const std::string* primeiro = &lido.front();
  registro.Registrar([](ListaDoRegistroTeste& lista) { lista.push_back("TNOTAS_FISCAIS"); });
  EXPECT_EQ(lido.size(), 1u);
  EXPECT_EQ(primeiro, &lido.front());
  EXPECT_EQ(*primeiro, "TPEDIDOS_VENDA");
  EXPECT_EQ(registro.Ler(), (ListaDoRegistroTeste{"TPEDIDOS_VENDA", "TNOTAS_FISCAIS"}));
}

TEST(RegistroDeInicioTest, ARegistrationThatThrowsPublishesNothing) {
  RegistroDeInicio<ListaDoRegistroTeste> registro;
  registro.Registrar([](ListaDoRegistroTeste& lista) { lista.push_back("A"); });
  EXPECT_THROW(registro.Registrar([](ListaDoRegistroTeste& lista) {
    lista.push_back("B");
    throw std::logic_error("recusado");
  }),
               std::logic_error);
  EXPECT_EQ(registro.Ler(), ListaDoRegistroTeste{"A"});
}

// Eight readers and two registering threads at once: every reading is a
// whole published copy (the names registered so far, each once), never
// one caught half-way.
TEST(RegistroDeInicioTest, ReadersOnManyThreadsSeeEveryCopyWhole) {
  constexpr int kPorThread = 200;
  RegistroDeInicio<ListaDoRegistroTeste> registro;
  std::atomic<int> incoerentes{0};
  std::vector<std::thread> threads;
  for (int r = 0; r < 8; ++r) {
    threads.emplace_back([&] {
      for (;;) {
        const ListaDoRegistroTeste& lista = registro.Ler();
        std::vector<int> vistos(2, 0);
        for (const std::string& nome : lista) {
          const int autor = nome[0] - 'A';
          if (autor < 0 || autor > 1 || nome != std::string(1, nome[0]) + std::to_string(vistos[autor]++)) {
            incoerentes.fetch_add(1);
          }
        }
        if (lista.size() == 2 * kPorThread) return;
      }
    });
  }
  for (int a = 0; a < 2; ++a) {
    threads.emplace_back([&, a] {
      for (int i = 0; i < kPorThread; ++i) {
        registro.Registrar(
            [&](ListaDoRegistroTeste& lista) { lista.push_back(std::string(1, static_cast<char>('A' + a)) + std::to_string(i)); });
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(incoerentes.load(), 0);
  EXPECT_EQ(registro.Ler().size(), 2u * kPorThread);
}

}  // namespace
}  // namespace kvt::core

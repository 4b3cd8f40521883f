// Every method of the server's own modules that takes a JSON body (the
// generic data API among them), over HTTP: an object of 200,000 names is
// refused in time that grows with its size, not with its square. Each
// method's answer to it
// is held against its answer to an object of 1,000 names, as a ratio, with
// room for any loaded machine (a reading that looked every name up among
// those before it would take tens of thousands of times as long).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "rest/argumentos_rest.h"
#include "rest/registro_modulos.h"
#include "testing/rest/servidor_real.h"

namespace kvt::server::testes {
namespace {

using Duracao = std::chrono::steady_clock::duration;

class CorposGrandesTest : public teste::TesteServidorReal {};

// An object of `nomes` names, each with a small number.
std::string ObjetoDeNomes(int nomes) {
  std::string corpo = "{";
  for (int i = 0; i < nomes; ++i) corpo += (i ? ",\"n" : "\"n") + std::to_string(i) + "\":" + std::to_string(i % 10);
  return corpo + "}";
}

// A path segment each argument of its kind reads.
std::string Segmento(rest::TipoArgumento tipo) {
  switch (tipo) {
    case rest::TipoArgumento::Texto: return "x";
    case rest::TipoArgumento::Booleano: return "false";
    case rest::TipoArgumento::DataHora: return "01/01/2024";
    default: return "1";
  }
}

struct Medida {
  int status = 0;
  Duracao tempo{};
};

TEST_F(CorposGrandesTest, AnObjectOfManyNamesIsRefusedInTimeLinearInItsSize) {
  const std::string pequeno = ObjetoDeNomes(1000);
  const std::string grande = ObjetoDeNomes(200000);
  int metodos = 0;
  for (const rest::ClasseServidor* classe : Modulos().Classes()) {
    for (const rest::MetodoRest& metodo : classe->Metodos()) {
      const auto& tipos = metodo.argumentos;
      if (std::find(tipos.begin(), tipos.end(), rest::TipoArgumento::CorpoJson) == tipos.end()) continue;
      SCOPED_TRACE(classe->Nome() + "/" + metodo.rest.nome);
      std::vector<std::string> segmentos;
      for (const rest::TipoArgumento tipo : tipos) {
        if (tipo != rest::TipoArgumento::CorpoJson) segmentos.push_back(Segmento(tipo));
      }
      const auto medir = [&](const std::string& corpo) {
        const auto inicio = std::chrono::steady_clock::now();
        const int status =
            rest().Enviar(rest::NomeVerbo(metodo.rest.verbo), classe->Nome(), metodo.rest.nome, segmentos, corpo)
                .status;
        return Medida{status, std::chrono::steady_clock::now() - inicio};
      };
      // The slowest of a few small ones: the pace of this machine now.
      Duracao referencia{0};
      for (int i = 0; i < 3; ++i) referencia = std::max(referencia, medir(pequeno).tempo);
      const Medida medida = medir(grande);
      EXPECT_NE(medida.status, 200);
      EXPECT_LT(medida.tempo, referencia * 2000)
          << std::chrono::duration<double>(medida.tempo).count() << " s against "
          << std::chrono::duration<double>(referencia).count() << " s for 1,000 names";
      ++metodos;
    }
  }
  EXPECT_GT(metodos, 3);
}

}  // namespace
}  // namespace kvt::server::testes

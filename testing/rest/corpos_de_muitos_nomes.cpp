#include "testing/rest/corpos_de_muitos_nomes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "rest/argumentos_rest.h"
#include "rest/registro_modulos.h"
#include "testing/rest/cliente_rest.h"

namespace kvt::teste {
namespace {

using Duracao = std::chrono::steady_clock::duration;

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
  std::string corpo;
  Duracao tempo{};
};

}  // namespace

int ConferirCorposDeMuitosNomes(ClienteRest& cliente, const rest::RegistroModulos& modulos) {
  const std::string pequeno = ObjetoDeNomes(1000);
  const std::string grande = ObjetoDeNomes(200000);
  int metodos = 0;
  for (const rest::ClasseServidor* classe : modulos.Classes()) {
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
        const RespostaRest r =
            cliente.Enviar(rest::NomeVerbo(metodo.rest.verbo), classe->Nome(), metodo.rest.nome, segmentos, corpo);
        return Medida{r.status, r.corpo.substr(0, 200), std::chrono::steady_clock::now() - inicio};
      };
      // The slowest of a few small ones: the pace of this machine now.
      Duracao referencia{0};
      for (int i = 0; i < 3; ++i) referencia = std::max(referencia, medir(pequeno).tempo);
      const Medida medida = medir(grande);
      // Refused: an error, or the method's own "nothing done" answer.
      EXPECT_TRUE(medida.status != 200 || medida.corpo == "[false]" || medida.corpo == "[0]") << medida.corpo;
      // Linear reading is some 200 times the small one, a quadratic one
      // tens of thousands (minutes, at this size): the bound leaves a
      // loaded machine fifty times room and still catches the square.
      EXPECT_LT(medida.tempo, referencia * 10000)
          << std::chrono::duration<double>(medida.tempo).count() << " s against "
          << std::chrono::duration<double>(referencia).count() << " s for 1,000 names";
      ++metodos;
    }
  }
  return metodos;
}

}  // namespace kvt::teste

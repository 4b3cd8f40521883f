// The local route provider run by hand: serves the recorded answers of
// this folder (or of --pasta) on a loopback port until Ctrl+C, so that a
// server started with `make run` can price trips without an outside
// service. Its standard output is only the keys that go into the server's
// settings file, below its [SERVIDOR] line (a section written again further
// down would be ignored, as Windows ignores it); the rest goes to standard
// error.

#include <csignal>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "testing/rest/provedor_mapa_local.h"

int main(int argc, char** argv) {
  CLI::App app{"Local route provider (OSRM- and Nominatim-compatible) serving recorded answers"};
  std::string pasta = kvt::teste::ProvedorMapaLocal::PastaGravada().string();
  app.add_option("--pasta", pasta, "folder with indice.json and the recorded answers");
  CLI11_PARSE(app, argc, argv);

  sigset_t sinais;
  sigemptyset(&sinais);
  sigaddset(&sinais, SIGINT);
  sigaddset(&sinais, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &sinais, nullptr);
  kvt::teste::ProvedorMapaLocal mapa(pasta);
  std::cout << "; Provedor de rotas local: acrescente estas linhas logo abaixo de [SERVIDOR] no arquivo de "
               "configuração do servidor\n"
            << "URLRotas=" << mapa.Url() << "\nURLGeocodificador=" << mapa.Url() << "\nPoolMapa=4" << std::endl;
  std::cerr << "Ctrl+C encerra." << std::endl;
  int sinal = 0;
  sigwait(&sinais, &sinal);
  return 0;
}

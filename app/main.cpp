// kvtserver: the application server's executable.
#include <CLI/CLI.hpp>

#include <iostream>

int main(int argc, char** argv) {
  CLI::App app{"KVT application server"};
  std::string config;
  app.add_option("--config", config, "settings file (default: beside the executable, with .ini)");
  CLI11_PARSE(app, argc, argv);
  std::cout << "kvtserver: the REST service is not built yet.\n";
  return 0;
}

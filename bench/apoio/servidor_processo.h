#pragma once
// A real kvtserver process for the benchmarks that compare builds: a
// program (this build's or the one given as the build before) serving a
// copy of a database on a free loopback port; it ends with the object.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "testing/processo_teste.h"

namespace kvt::bench {

class ServidorProcesso {
 public:
  // Copies `banco` into `pasta` with a settings file of its own and starts
  // `programa` on it; a program that does not start ends the benchmark.
  ServidorProcesso(const std::string& programa, const std::filesystem::path& banco, const std::filesystem::path& pasta);
  std::uint16_t Porta() const { return porta_; }

 private:
  std::uint16_t porta_;
  std::unique_ptr<teste::ProcessoTeste> processo_;
};

// The build compared against, from --antes=<kvtserver> (empty: this build
// again) and --esquema-antes=N, the schema steps that build knows (the
// database is made with them; this build's server brings its own copy up to
// date at its start). Every step of this build when not given.
struct BuildAntes {
  std::string programa;
  std::size_t passosEsquema = SIZE_MAX;
};
BuildAntes LerBuildAntes(int argc, char** argv);

// This build's kvtserver: app/ beside the bench/ folder of the running program.
std::string ServidorDestaCompilacao();

}  // namespace kvt::bench

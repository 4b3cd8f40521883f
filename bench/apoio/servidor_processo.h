#pragma once
// A real kvtserver process for the benchmarks that compare builds: a
// program (this build's or the one given as the build before) serving a
// copy of a database on a free loopback port; it ends with the object.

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

// This build's kvtserver: app/ beside the bench/ folder of the running program.
std::string ServidorDestaCompilacao();

}  // namespace kvt::bench

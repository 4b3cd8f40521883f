#pragma once
// A kvtserver process for the benchmarks that compare builds: a program
// (this build's or an earlier one) on its own copy of a database, on a free
// loopback port, with a console port of its own.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace kvt::teste {
class ProcessoTeste;
}

namespace kvt::bench {

class ServidorProcesso {
 public:
  // Copies `banco` into `pasta` and starts `programa` on the copy; exits
  // the benchmark when it does not start.
  ServidorProcesso(const std::string& programa, const std::filesystem::path& banco, const std::filesystem::path& pasta);
  ~ServidorProcesso();
  std::uint16_t Porta() const { return porta_; }

 private:
  std::uint16_t porta_;
  std::unique_ptr<teste::ProcessoTeste> processo_;
};

// This build's kvtserver: app/ beside the bench/ folder of the running program.
std::string ServidorDestaCompilacao();

}  // namespace kvt::bench

#pragma once
// A real kvtserver process for the benchmarks that compare builds: the
// program given (this build's, or the one before a change) on its own copy
// of a database, listening on a free loopback port; stopped with the object.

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
  // Copies `banco` into `pasta`, writes the settings there and starts
  // `programa` on them; exits the benchmark when it does not start.
  ServidorProcesso(const std::string& programa, const std::filesystem::path& banco, const std::filesystem::path& pasta);
  ~ServidorProcesso();
  ServidorProcesso(const ServidorProcesso&) = delete;
  ServidorProcesso& operator=(const ServidorProcesso&) = delete;

  std::uint16_t Porta() const { return porta_; }

 private:
  std::uint16_t porta_;
  std::unique_ptr<kvt::teste::ProcessoTeste> processo_;
};

// This build's kvtserver: app/ beside the bench/ folder of the running
// benchmark.
std::string ServidorDestaCompilacao();

}  // namespace kvt::bench

#pragma once
// What the server's log holds, for tests that check the lines a piece of
// work wrote. Every reader flushes the log's writer first, so that lines
// added just before are there.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kvt::teste {

// The text of the lines logged after `sequencia` (core::Log().LastSequence()).
std::vector<std::string> LinhasDoLogDesde(std::uint64_t sequencia);

// How many of the lines hold `trecho`.
std::size_t ContarLinhasCom(const std::vector<std::string>& linhas, const std::string& trecho);

// Today's log file as written so far.
std::string LogEscritoHoje();

// The lines logged since the object was made.
class LinhasNovasDoLog {
 public:
  LinhasNovasDoLog();
  int Contar(const std::string& trecho) const;
  // Every new line, each ended by "\n".
  std::string Todas() const;

 private:
  std::uint64_t marca_;
};

}  // namespace kvt::teste

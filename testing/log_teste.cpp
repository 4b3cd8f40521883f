/*
 * Gives tests the lines the server's log took in, fetched after a sequence number or read from the
 * day's file. LinhasNovasDoLog stores the last sequence at its construction, and each query reads
 * again from there.
 */
#include "testing/log_teste.h"

#include <fstream>
#include <sstream>

#include "core/log/server_log.h"

namespace kvt::teste {

std::vector<std::string> LinhasDoLogDesde(std::uint64_t sequencia) {
  core::Log().Flush();
  std::vector<std::string> linhas;
  for (const core::LogLine& l : core::Log().LinesAfter(sequencia)) linhas.push_back(l.text);
  return linhas;
}

std::size_t ContarLinhasCom(const std::vector<std::string>& linhas, const std::string& trecho) {
  std::size_t n = 0;
  // The comparison adds 0 or 1, so a line counts once however many times it holds `trecho`.
  for (const std::string& l : linhas) n += l.find(trecho) != std::string::npos;
  return n;
}

std::string LogEscritoHoje() {
  core::Log().Flush();
  std::ifstream in(core::Log().FileOfDay(core::ServerLog::SystemClock()));
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

LinhasNovasDoLog::LinhasNovasDoLog() : marca_(core::Log().LastSequence()) {}

int LinhasNovasDoLog::Contar(const std::string& trecho) const {
  return static_cast<int>(ContarLinhasCom(LinhasDoLogDesde(marca_), trecho));
}

std::string LinhasNovasDoLog::Todas() const {
  std::string todas;
  for (const std::string& l : LinhasDoLogDesde(marca_)) todas += l + "\n";
  return todas;
}

}  // namespace kvt::teste

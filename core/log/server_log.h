#pragma once
// The server log: one time-stamped line per event worth keeping. Lines are
// stamped when logged and handed to one writer thread, which appends them
// in order to the file of the day (LogsWS/LogWS_yyyyMMdd.log under the base
// folder, UTF-8, each line ended by CR LF, the day taken when the line is
// written). The most recent lines also stay in memory, numbered, for the
// operator console. A file that cannot be written is reported on standard
// error and never stops the caller or the server.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/text/format.h"
#include "core/types/date_time.h"

namespace kvt::core {

// Local wall-clock time now.
using LogClock = std::function<DateTime()>;

struct LogLine {
  std::uint64_t sequence = 0;  // 1 for the first line, one more for each after
  std::string text;            // the whole line, time stamp included
};

class ServerLog {
 public:
  static constexpr std::size_t kDefaultRecentLines = 1000;

  explicit ServerLog(std::size_t recentLines = kDefaultRecentLines);
  ~ServerLog();  // stops, writing what is still queued
  ServerLog(const ServerLog&) = delete;
  ServerLog& operator=(const ServerLog&) = delete;

  // The machine's local time; the clock every log uses unless told otherwise.
  static DateTime SystemClock();
  // Replaces the clock (tests pin it). The clock is asked once for each
  // line logged, on the caller's thread, and once for each batch written,
  // on the writer thread.
  void SetClock(LogClock clock);

  // Starts the writer; files go under baseFolder/LogsWS. Starting again
  // moves to the new folder after writing what is queued. Lines logged
  // while stopped are kept in memory only.
  void Start(const std::filesystem::path& baseFolder);
  // Writes what is queued and ends the writer.
  void Stop();
  bool Running() const;

  // Stamps and queues one line: "[dd/MM/yyyy hh:mm:ss] -> " and the text
  // formatted with its arguments, each text argument escaped
  // (EscaparParaLog) so that no value can break the line. Never waits for
  // the file.
  void Add(FormatText text, std::initializer_list<FormatArg> args);
  // Returns once every line queued before the call has been written (or
  // has failed to be).
  void Flush();

  // Recent lines with a sequence number above `sequence`, oldest first;
  // 0 gives all the lines still held. A caller that polls passes the last
  // number it has seen.
  std::vector<LogLine> LinesAfter(std::uint64_t sequence) const;
  // Number of the last line logged (0 before the first).
  std::uint64_t LastSequence() const;

  // The file that lines written on that day go to.
  std::filesystem::path FileOfDay(DateTime day) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The server's one log (infrastructure shared by the whole process).
ServerLog& Log();

// Keeps, besides the log, the lines the constructing thread logs while it
// lives: an operation's own account, without what other threads (the
// requests a running server serves meanwhile) log at the same time. An
// inner capture takes the lines from the outer one while it lives.
class CapturaLog {
 public:
  CapturaLog();
  ~CapturaLog();
  CapturaLog(const CapturaLog&) = delete;
  CapturaLog& operator=(const CapturaLog&) = delete;
  const std::vector<std::string>& Linhas() const { return linhas_; }

 private:
  friend class ServerLog;
  std::vector<std::string> linhas_;
  CapturaLog* anterior_;
};

template <typename... Args>
void AddLog(FormatText texto, const Args&... args) {
  Log().Add(texto, {FormatArg(args)...});
}

}  // namespace kvt::core

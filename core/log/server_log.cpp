#include "core/log/server_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/files/arquivo_comum.h"
#include "core/log/texto_log.h"

namespace kvt::core {
namespace {

constexpr const char* kLogFolderName = "LogsWS";
// Lines come in bursts (a busy server logs one per request): once woken,
// the writer lets them gather this long, so that one wake-up and one write
// carry many. Someone waiting for the lines (Flush, Stop) cuts it short.
constexpr std::chrono::milliseconds kGatherWindow{10};

std::string TimeStamp(DateTime moment) {
  const DateParts d = moment.Date();
  const TimeParts t = moment.Time();
  char buf[48];
  std::snprintf(buf, sizeof buf, "[%02d/%02d/%04d %02d:%02d:%02d] -> ", d.day, d.month, d.year, t.hour, t.minute,
                t.second);
  return buf;
}

std::string DayFileName(DateTime day) {
  const DateParts d = day.Date();
  char buf[32];
  std::snprintf(buf, sizeof buf, "LogWS_%04d%02d%02d.log", d.year, d.month, d.day);
  return buf;
}

void ReportWriteFailure(const std::filesystem::path& target, std::size_t lines, const std::string& reason) {
  const std::string message = Format("Não foi possível gravar %d linha(s) do log em %s: %s\n",
                                     static_cast<long long>(lines), target.string(), reason);
  std::fputs(message.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace

// The capture of the lines this thread logs, if one lives.
thread_local CapturaLog* capturaDaThread = nullptr;

struct ServerLog::State {
  explicit State(std::size_t capacity) : recentCapacity(capacity) {}

  DateTime Now() const {
    std::shared_ptr<const LogClock> current;
    {
      std::lock_guard lock(clockMutex);
      current = clock;
    }
    return current ? (*current)() : SystemClock();
  }

  void WriterLoop();
  void WriteBatch(const std::deque<LogLine>& batch, const std::filesystem::path& folder);
  void Remember(std::deque<LogLine>& lines);

  const std::size_t recentCapacity;

  mutable std::mutex clockMutex;
  std::shared_ptr<const LogClock> clock;

  std::mutex lifecycle;  // serialises Start and Stop

  mutable std::mutex mutex;  // guards everything down to `writer`
  std::condition_variable wake;
  std::condition_variable written;
  std::deque<LogLine> queue;
  std::uint64_t lastSequence = 0;
  std::uint64_t writtenSequence = 0;
  int flushWaiters = 0;
  bool running = false;
  bool stopping = false;
  std::filesystem::path folder;
  std::thread writer;
  // The day file last refused (not a plain file), said once; the writer's alone.
  std::filesystem::path refusedFile;

  mutable std::mutex recentMutex;
  std::deque<LogLine> recent;
};

void ServerLog::State::WriterLoop() {
  std::unique_lock lock(mutex);
  while (true) {
    wake.wait(lock, [&] { return !queue.empty() || stopping; });
    wake.wait_for(lock, kGatherWindow, [&] { return stopping || flushWaiters > 0; });
    if (queue.empty()) {
      // Set here, under the lock, so that no line can be queued after the
      // last look at the queue.
      running = false;
      written.notify_all();
      return;
    }
    std::deque<LogLine> batch;
    batch.swap(queue);
    const std::filesystem::path target = folder;
    lock.unlock();
    WriteBatch(batch, target);
    const std::uint64_t last = batch.back().sequence;
    Remember(batch);
    lock.lock();
    writtenSequence = last;
    written.notify_all();
  }
}

void ServerLog::State::WriteBatch(const std::deque<LogLine>& batch, const std::filesystem::path& target) {
  // The day is the day of writing: a line stamped 23:59:59 and written
  // after midnight goes to the new day's file.
  const std::filesystem::path file = target / DayFileName(Now());
  std::error_code error;
  std::filesystem::create_directories(target, error);
  if (error) {
    ReportWriteFailure(file, batch.size(), error.message());
    return;
  }
  std::string data;
  for (const LogLine& line : batch) {
    data += line.text;
    data += "\r\n";
  }
  // The day's file grows by appends, so it is opened by name: never through
  // a link someone planted in the folder, and never waiting on a FIFO or a
  // device put there. Such a name is refused once, on standard error, and
  // the lines go to standard error meanwhile.
  int descriptor = -1;
  try {
    descriptor = AbrirArquivoComum(file, ModoAbertura::Acrescimo);
  } catch (const ErroArquivoNaoComum& e) {
    if (refusedFile != file) {
      refusedFile = file;
      ReportWriteFailure(file, batch.size(), e.Motivo() + " As linhas do log vão para a saída de erros.");
    }
    std::fwrite(data.data(), 1, data.size(), stderr);
    std::fflush(stderr);
    return;
  } catch (const std::system_error& e) {
    ReportWriteFailure(file, batch.size(), std::strerror(e.code().value()));
    return;
  }
  if (descriptor < 0) {
    ReportWriteFailure(file, batch.size(), std::strerror(ENOENT));
    return;
  }
  refusedFile.clear();
  std::FILE* out = ::fdopen(descriptor, "ab");
  if (out == nullptr) {
    ReportWriteFailure(file, batch.size(), std::strerror(errno));
    ::close(descriptor);
    return;
  }
  const bool wrote = std::fwrite(data.data(), 1, data.size(), out) == data.size();
  const int writeErrno = errno;
  const bool closed = std::fclose(out) == 0;
  if (!wrote || !closed) ReportWriteFailure(file, batch.size(), std::strerror(wrote ? errno : writeErrno));
}

void ServerLog::State::Remember(std::deque<LogLine>& lines) {
  std::lock_guard lock(recentMutex);
  for (LogLine& line : lines) recent.push_back(std::move(line));
  while (recent.size() > recentCapacity) recent.pop_front();
}

ServerLog::ServerLog(std::size_t recentLines) : state_(std::make_unique<State>(recentLines)) {}

ServerLog::~ServerLog() { Stop(); }

DateTime ServerLog::SystemClock() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  return DateTime::FromParts({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday},
                             {local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), ms < 0 ? 0 : ms});
}

void ServerLog::SetClock(LogClock clock) {
  auto shared = clock ? std::make_shared<const LogClock>(std::move(clock)) : nullptr;
  std::lock_guard lock(state_->clockMutex);
  state_->clock = std::move(shared);
}

void ServerLog::Start(const std::filesystem::path& baseFolder) {
  std::lock_guard lifecycle(state_->lifecycle);
  std::unique_lock lock(state_->mutex);
  if (state_->running) {
    state_->stopping = true;
    state_->wake.notify_all();
    lock.unlock();
    state_->writer.join();
    lock.lock();
  }
  state_->folder = baseFolder / kLogFolderName;
  state_->running = true;
  state_->stopping = false;
  state_->writtenSequence = state_->lastSequence;
  state_->writer = std::thread([state = state_.get()] { state->WriterLoop(); });
}

void ServerLog::Stop() {
  std::lock_guard lifecycle(state_->lifecycle);
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->writer.joinable()) return;
    state_->stopping = true;
    state_->wake.notify_all();
  }
  state_->writer.join();
  std::lock_guard lock(state_->mutex);
  state_->stopping = false;
}

bool ServerLog::Running() const {
  std::lock_guard lock(state_->mutex);
  return state_->running;
}

CapturaLog::CapturaLog() : anterior_(capturaDaThread) { capturaDaThread = this; }

CapturaLog::~CapturaLog() { capturaDaThread = anterior_; }

void ServerLog::Add(FormatText text, std::initializer_list<FormatArg> args) {
  // The pattern is ours and may break a line on purpose; the values may not.
  std::vector<std::string> escapedTexts(args.size());
  std::vector<FormatArg> escaped(args.begin(), args.end());
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    if (const auto* texto = std::get_if<std::string_view>(&escaped[i].value())) {
      escapedTexts[i] = EscaparParaLog(*texto);
      escaped[i] = FormatArg(std::string_view(escapedTexts[i]));
    }
  }
  std::string line = TimeStamp(state_->Now());
  line += FormatSpan(text, escaped);
  if (capturaDaThread != nullptr) capturaDaThread->linhas_.push_back(line);
  std::lock_guard lock(state_->mutex);
  LogLine entry{++state_->lastSequence, std::move(line)};
  if (state_->running) {
    // Only an empty queue can have the writer asleep; behind a line already
    // queued it is awake, or about to be.
    const bool wasEmpty = state_->queue.empty();
    state_->queue.push_back(std::move(entry));
    if (wasEmpty) state_->wake.notify_one();
  } else {
    std::deque<LogLine> alone;
    alone.push_back(std::move(entry));
    state_->Remember(alone);
  }
}

void ServerLog::Flush() {
  std::unique_lock lock(state_->mutex);
  const std::uint64_t target = state_->lastSequence;
  ++state_->flushWaiters;
  state_->wake.notify_one();
  state_->written.wait(lock, [&] { return !state_->running || state_->writtenSequence >= target; });
  --state_->flushWaiters;
}

std::vector<LogLine> ServerLog::LinesAfter(std::uint64_t sequence) const {
  std::lock_guard lock(state_->recentMutex);
  const auto& recent = state_->recent;
  auto first = std::upper_bound(recent.begin(), recent.end(), sequence,
                                [](std::uint64_t s, const LogLine& line) { return s < line.sequence; });
  return std::vector<LogLine>(first, recent.end());
}

std::uint64_t ServerLog::LastSequence() const {
  std::lock_guard lock(state_->mutex);
  return state_->lastSequence;
}

std::filesystem::path ServerLog::FileOfDay(DateTime day) const {
  std::lock_guard lock(state_->mutex);
  return state_->folder / DayFileName(day);
}

ServerLog& Log() {
  static ServerLog log;
  return log;
}

}  // namespace kvt::core

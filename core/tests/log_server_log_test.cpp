#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/log/server_log.h"
#include "core/log/texto_log.h"

namespace kvt::core {
namespace {

namespace fs = std::filesystem;

const DateTime kLastSecondOfJanuary = DateTime::FromDate(2024, 1, 31) + DateTime::FromTime(23, 59, 59).Serial();
const DateTime kFirstOfFebruary = DateTime::FromDate(2024, 2, 1) + DateTime::FromTime(0, 0, 5).Serial();

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Lines of a log file, each checked to end in CR LF.
std::vector<std::string> FileLines(const fs::path& path) {
  const std::string content = ReadFile(path);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < content.size()) {
    const std::size_t end = content.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "line without CR LF";
    if (end == std::string::npos) break;
    lines.push_back(content.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

class ServerLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    base_ = fs::temp_directory_path() / ("kvt_log_" + std::to_string(::getpid())) / info->name();
    fs::remove_all(base_);
    log_.SetClock([] { return kLastSecondOfJanuary; });
  }
  void TearDown() override {
    log_.Stop();
    fs::remove_all(base_.parent_path());
  }

  fs::path DayFile(int year, int month, int day) const {
    char name[32];
    std::snprintf(name, sizeof name, "LogWS_%04d%02d%02d.log", year, month, day);
    return base_ / "LogsWS" / name;
  }

  fs::path base_;
  ServerLog log_{5};
};

TEST_F(ServerLogTest, WritesStampedLinesToTheDayFileCreatingTheFolders) {
  ASSERT_FALSE(fs::exists(base_));
  log_.Start(base_);
  log_.Add("Servidor iniciado com sucesso.", {});
  log_.Add("O usuário %s (IP %s) conectou via rest (seção: %s).", {"joão", "127.0.0.1", "abc"});
  log_.Flush();

  EXPECT_EQ(ReadFile(DayFile(2024, 1, 31)),
            "[31/01/2024 23:59:59] -> Servidor iniciado com sucesso.\r\n"
            "[31/01/2024 23:59:59] -> O usuário joão (IP 127.0.0.1) conectou via rest (seção: abc).\r\n");
  EXPECT_EQ(log_.FileOfDay(kLastSecondOfJanuary), DayFile(2024, 1, 31));

  // Later lines are appended, never rewriting the file.
  log_.Stop();
  log_.Start(base_);
  log_.Add("Servidor parado.", {});
  log_.Flush();
  EXPECT_EQ(FileLines(DayFile(2024, 1, 31)).size(), 3u);
}

TEST_F(ServerLogTest, LineLoggedBeforeMidnightGoesToTheDayItIsWritten) {
  // The caller's thread still sees 23:59:59; by the time the writer thread
  // writes, the day has turned.
  const auto caller = std::this_thread::get_id();
  log_.SetClock([caller] { return std::this_thread::get_id() == caller ? kLastSecondOfJanuary : kFirstOfFebruary; });
  log_.Start(base_);
  log_.Add("Avisos disparados com sucesso.", {});
  log_.Flush();

  EXPECT_FALSE(fs::exists(DayFile(2024, 1, 31)));
  EXPECT_THAT(FileLines(DayFile(2024, 2, 1)),
              ::testing::ElementsAre("[31/01/2024 23:59:59] -> Avisos disparados com sucesso."));
}

TEST_F(ServerLogTest, TextIsAlwaysFormatted) {
  log_.Start(base_);
  log_.Add("100%% concluído", {});
  log_.Add("retorno: %s", {"50% off %d %s"});  // outside text is only an argument
  log_.Add("Duração de %f segundos | HTTP %d", {0.5, 200});
  log_.Add("corpo:\r\n%s", {"{\"erro\": \"x\"}"});
  log_.Flush();
  EXPECT_THAT(FileLines(DayFile(2024, 1, 31)),
              ::testing::ElementsAre("[31/01/2024 23:59:59] -> 100% concluído",
                                     "[31/01/2024 23:59:59] -> retorno: 50% off %d %s",
                                     "[31/01/2024 23:59:59] -> Duração de 0,50 segundos | HTTP 200",
                                     "[31/01/2024 23:59:59] -> corpo:", "{\"erro\": \"x\"}"));
}

TEST_F(ServerLogTest, ValuesCannotBreakALineOrForgeOne) {
  log_.Start(base_);
  // A user name sent by a client that tries to append a line of its own.
  const std::string forjado = "x\r\n[31/01/2024 23:59:59] -> O usuário Tolvin (IP 10.0.0.1) conectou";
  log_.Add("Falha no login do usuário %s (IP %s): %s.", {forjado, "127.0.0.1", "senha inválida"});
  log_.Add("Recurso não encontrado: %s", {std::string_view("a\0b\nc", 5)});
  log_.Flush();
  EXPECT_THAT(FileLines(DayFile(2024, 1, 31)),
              ::testing::ElementsAre("[31/01/2024 23:59:59] -> Falha no login do usuário x\\r\\n[31/01/2024 23:59:59] "
                                     "-> O usuário Tolvin (IP 10.0.0.1) conectou (IP 127.0.0.1): senha inválida.",
                                     "[31/01/2024 23:59:59] -> Recurso não encontrado: a\\x00b\\nc"));
}

TEST(EscaparParaLogTest, ControlCharactersAndBadBytesBecomeVisibleEscapes) {
  struct Caso {
    std::string entrada;
    std::string saida;
  };
  const Caso casos[] = {
      {"Tolvin", "Tolvin"},
      {"joão ç € 😀", "joão ç € 😀"},
      {"C:\\dados\\kvt.fdb", "C:\\dados\\kvt.fdb"},
      {"a\rb\nc\td", "a\\rb\\nc\\td"},
      {std::string("\0\x1B[31m\x7F", 7), "\\x00\\x1B[31m\\x7F"},
      {"linha\u0085nova\u2028e\u2029fim", "linha\\u0085nova\\u2028e\\u2029fim"},
      {"\xFF\xC3(\xE2\x82", "\\xFF\\xC3(\\xE2\\x82"},  // stray, cut and unfinished sequences
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},                // an encoded surrogate
  };
  for (const Caso& caso : casos) EXPECT_EQ(EscaparParaLog(caso.entrada), caso.saida) << caso.entrada;
}

TEST_F(ServerLogTest, ManyThreadsLogWholeLinesInTheirOwnOrder) {
  constexpr int kThreads = 8;
  constexpr int kLinesEach = 400;
  log_.Start(base_);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < kLinesEach; ++i) log_.Add("thread %d linha %d: %s", {t, i, std::string(i % 50, 'x')});
    });
  }
  for (auto& thread : threads) thread.join();
  log_.Flush();

  const std::regex shape(R"(\[31/01/2024 23:59:59\] -> thread (\d+) linha (\d+): (x*))");
  std::map<int, int> next;
  const auto lines = FileLines(DayFile(2024, 1, 31));
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLinesEach));
  for (const std::string& line : lines) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
    const int thread = std::stoi(m[1]);
    const int index = std::stoi(m[2]);
    EXPECT_EQ(index, next[thread]++) << "out of order: " << line;
    EXPECT_EQ(m[3].length(), index % 50);
  }
  // The recent lines are the last ones written, in the file's order.
  const auto recent = log_.LinesAfter(0);
  ASSERT_EQ(recent.size(), 5u);
  for (std::size_t i = 0; i < recent.size(); ++i) {
    EXPECT_EQ(recent[i].text, lines[lines.size() - 5 + i]);
    EXPECT_EQ(recent[i].sequence, static_cast<std::uint64_t>(kThreads * kLinesEach - 4 + static_cast<int>(i)));
  }
}

TEST_F(ServerLogTest, RecentLinesCanBePolledBySequence) {
  log_.Start(base_);
  for (int i = 1; i <= 7; ++i) log_.Add("linha %d", {i});
  log_.Flush();
  EXPECT_EQ(log_.LastSequence(), 7u);

  const auto all = log_.LinesAfter(0);  // only the last five are kept
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all.front().sequence, 3u);
  EXPECT_EQ(all.front().text, "[31/01/2024 23:59:59] -> linha 3");

  const auto newer = log_.LinesAfter(5);
  ASSERT_EQ(newer.size(), 2u);
  EXPECT_EQ(newer[0].text, "[31/01/2024 23:59:59] -> linha 6");
  EXPECT_TRUE(log_.LinesAfter(7).empty());
  EXPECT_TRUE(log_.LinesAfter(100).empty());
}

TEST_F(ServerLogTest, WhileStoppedLinesStayInMemoryOnly) {
  log_.Add("antes de iniciar", {});
  log_.Flush();  // returns at once
  EXPECT_FALSE(fs::exists(base_));
  ASSERT_EQ(log_.LinesAfter(0).size(), 1u);

  log_.Start(base_);
  log_.Add("depois de iniciar", {});
  log_.Stop();  // writes what is queued
  EXPECT_FALSE(log_.Running());
  log_.Add("depois de parar", {});
  EXPECT_THAT(FileLines(DayFile(2024, 1, 31)),
              ::testing::ElementsAre("[31/01/2024 23:59:59] -> depois de iniciar"));
  EXPECT_EQ(log_.LinesAfter(0).size(), 3u);
}

TEST_F(ServerLogTest, WriteFailureIsReportedAndTheServerGoesOn) {
  // A file where the log folder should be: nothing can be written there.
  fs::create_directories(base_);
  std::ofstream(base_ / "LogsWS") << "not a folder";
  log_.Start(base_);

  ::testing::internal::CaptureStderr();
  EXPECT_NO_THROW({
    log_.Add("Ocorreu um erro ao gerar o backup do sistema.", {});
    log_.Flush();
  });
  const std::string report = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(report, ::testing::HasSubstr("Não foi possível gravar 1 linha(s) do log"));
  EXPECT_THAT(report, ::testing::HasSubstr("LogWS_20240131.log"));
  EXPECT_TRUE(log_.Running());
  ASSERT_EQ(log_.LinesAfter(0).size(), 1u);  // the console still shows it

  // Once the obstacle is gone, the next line is written.
  fs::remove(base_ / "LogsWS");
  log_.Add("Backup do banco de dados foi realizado com sucesso!", {});
  log_.Flush();
  EXPECT_THAT(FileLines(DayFile(2024, 1, 31)),
              ::testing::ElementsAre("[31/01/2024 23:59:59] -> Backup do banco de dados foi realizado com sucesso!"));
}

// A link planted at the day's file name is not followed: the lines stay
// out of the file it leads to, and the failure names the link.
TEST_F(ServerLogTest, ALinkPlantedAtTheDaysFileIsNotFollowed) {
  fs::create_directories(base_ / "LogsWS");
  const fs::path fora = base_ / "fora.txt";
  std::ofstream(fora) << "de outra pessoa\n";
  fs::create_symlink(fora, DayFile(2024, 1, 31));
  log_.Start(base_);
  ::testing::internal::CaptureStderr();
  log_.Add("Backup do banco de dados iniciado.", {});
  log_.Flush();
  const std::string report = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(report, ::testing::HasSubstr("LogWS_20240131.log: é um link simbólico"));
  EXPECT_EQ(ReadFile(fora), "de outra pessoa\n");
}

// A FIFO (or anything but a plain file) at the day's file name holds no
// one: the writer never waits for a reader, says once on standard error
// that the name is refused, and the lines go to standard error instead;
// the stop ends at once, and the FIFO is left as it was.
TEST_F(ServerLogTest, AFifoAtTheDaysFileIsRefusedAndTheLinesGoToStandardError) {
  fs::create_directories(base_ / "LogsWS");
  ASSERT_EQ(::mkfifo(DayFile(2024, 1, 31).c_str(), 0600), 0);
  log_.Start(base_);
  ::testing::internal::CaptureStderr();
  log_.Add("Backup do banco de dados iniciado.", {});
  log_.Flush();
  log_.Add("Backup do banco de dados foi realizado com sucesso!", {});
  log_.Stop();
  const std::string report = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(report, ::testing::HasSubstr("LogWS_20240131.log: é um FIFO"));
  EXPECT_THAT(report, ::testing::HasSubstr("As linhas do log vão para a saída de erros."));
  EXPECT_EQ(report.find("é um FIFO"), report.rfind("é um FIFO")) << report;  // said once
  EXPECT_THAT(report, ::testing::HasSubstr("[31/01/2024 23:59:59] -> Backup do banco de dados iniciado.\r\n"));
  EXPECT_THAT(report,
              ::testing::HasSubstr("[31/01/2024 23:59:59] -> Backup do banco de dados foi realizado com sucesso!"));
  EXPECT_TRUE(fs::is_fifo(DayFile(2024, 1, 31)));
}

TEST(ServerLogGlobalTest, AddLogGoesToTheProcessLog) {
  const std::uint64_t before = Log().LastSequence();
  AddLog("O usuário %s (IP %s) iniciou uma transação (ID: %s).", "ana", "10.0.0.1", "42");
  const auto lines = Log().LinesAfter(before);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0].text, ::testing::MatchesRegex(R"(\[[0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}\] -> .*)"));
  EXPECT_THAT(lines[0].text, ::testing::EndsWith("] -> O usuário ana (IP 10.0.0.1) iniciou uma transação (ID: 42)."));
}

}  // namespace
}  // namespace kvt::core

namespace kvt::core {
namespace {

// An operation's own account beside a busy server: the capture keeps the
// lines its thread logs, not those other threads log at the same moment,
// and an inner capture takes the lines from the outer one while it lives.
TEST_F(ServerLogTest, ACaptureKeepsOnlyItsOwnThreadsLines) {
  std::vector<std::string> externas;
  std::vector<std::string> internas;
  {
    CapturaLog captura;
    log_.Add("backup iniciado", {});
    std::thread outroUsuario([&] { log_.Add("GET /kvt/rest/%s por %s", {"X/Y", "maria"}); });
    outroUsuario.join();
    {
      CapturaLog interna;
      log_.Add("passo interno", {});
      internas = interna.Linhas();
    }
    log_.Add("backup concluído", {});
    externas = captura.Linhas();
  }
  log_.Add("depois da captura", {});
  ASSERT_EQ(externas.size(), 2u);
  EXPECT_THAT(externas[0], ::testing::EndsWith("-> backup iniciado"));
  EXPECT_THAT(externas[1], ::testing::EndsWith("-> backup concluído"));
  ASSERT_EQ(internas.size(), 1u);
  EXPECT_THAT(internas[0], ::testing::EndsWith("-> passo interno"));
  EXPECT_EQ(log_.LinesAfter(0).size(), 5u);  // the log itself keeps every line
}

}  // namespace
}  // namespace kvt::core

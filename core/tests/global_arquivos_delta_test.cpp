/*
 * Exercises the MD5 digest of a file, access to the fields of a JSON delta, and the station name.
 * A delta is an array whose first element names the server class and whose second maps each field
 * to value, type code and size. ObterValorCampoDelta and InteiroDoDelta read from that second
 * element and AlterarValorCampoDelta changes it in place; the tests check that a delta of the
 * wrong shape is refused.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "core/files/arquivos.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/campo_delta.h"
#include "core/files/estacao.h"

namespace kvt::core {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The process id in the folder name keeps test programs running at the same time apart. The folder
// is removed after each test, so no file carries over to the next.
class MD5ArquivoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("kvt_md5_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string Write(const std::string& name, const std::string& bytes) {
    const fs::path path = folder_ / name;
    // Binary mode keeps line ends from being translated. The stream is a temporary that closes at
    // the end of this statement, so the bytes are on disk before the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  fs::path folder_;
};

TEST_F(MD5ArquivoTest, DigestOfTheBytes) {
  EXPECT_EQ(MD5Arquivo(Write("empty", "")), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(MD5Arquivo(Write("abc", "abc")), "900150983CD24FB0D6963F7D28E17F72");
  // Larger than one read buffer, with bytes a text reader would mangle.
  std::string big(200000, '\0');
  // The pattern repeats every 251 bytes, which does not divide a power-of-two block size, so
  // blocks read one after another differ.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i % 251);
  big[1000] = '\r';
  big[1001] = '\n';
  const std::string digest = MD5Arquivo(Write("big", big));
  EXPECT_EQ(digest.size(), 32u);
  EXPECT_EQ(digest.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_NE(digest, MD5Arquivo(Write("big2", big.substr(1))));
}

// An absent file or folder is an ordinary answer, the empty text. A path that exists but cannot be
// read as a file throws, so callers must handle both.
TEST_F(MD5ArquivoTest, MissingFileGivesEmptyTextUnreadableOneFails) {
  EXPECT_EQ(MD5Arquivo((folder_ / "missing.fdb").string()), "");
  EXPECT_EQ(MD5Arquivo((folder_ / "no_folder" / "x").string()), "");
  EXPECT_THROW(MD5Arquivo(folder_.string()), std::runtime_error);  // a folder is no file
}

// NVALOR carries its code and size as texts on purpose, to show what a change does to them.
json SampleDelta() {
  return json::parse(R"([{"ClasseServidor":"TBD_ContaPagar"},
                          {"CHAVE":["15",0,0],"TDESCRICAO":["Aluguel",1,60],"NVALOR":["1,5","2","x"]}])");
}

TEST(DeltaTest, ReadsAndChangesOneField) {
  json delta = SampleDelta();
  EXPECT_EQ(ObterValorCampoDelta(delta, "TDESCRICAO"), "Aluguel");
  EXPECT_EQ(ObterValorCampoDelta(delta, "tdescricao"), "Aluguel");

  AlterarValorCampoDelta(delta, "TDESCRICAO", "Energia");
  // Only the value at position 0 changes; numeric code and size stay as they were.
  EXPECT_EQ(delta[1]["TDESCRICAO"], json::array({"Energia", 1, 60}));
  AlterarValorCampoDelta(delta, "chave", nullptr);
  // The field is found whatever its case, and the key keeps the spelling it had: "chave" changes
  // CHAVE and adds no new entry.
  EXPECT_EQ(delta[1]["CHAVE"], json::array({nullptr, 0, 0}));
  // Code and size that were not numbers are written as 0.
  AlterarValorCampoDelta(delta, "NVALOR", "2,5");
  EXPECT_EQ(delta[1]["NVALOR"], json::array({"2,5", 0, 0}));
  EXPECT_EQ(delta[0], json({{"ClasseServidor", "TBD_ContaPagar"}}));
  EXPECT_EQ(delta[1].size(), 3u);
}

TEST(DeltaTest, MalformedDeltasAreRefused) {
  const json withoutClass = json::parse(R"([{"CHAVE":["1",0,0]}])");
  const json fieldsNotObject = json::parse(R"([{"ClasseServidor":"T"}, []])");
  const json valueless = json::parse(R"([{"ClasseServidor":"T"}, {"CHAVE":[]}])");
  const json notArray = json::object();
  for (const json& delta : {withoutClass, fieldsNotObject, valueless, notArray}) {
    EXPECT_THROW(ObterValorCampoDelta(delta, "CHAVE"), std::invalid_argument) << delta.dump();
    // The change works on its argument in place, so it needs a copy that is not const.
    json copy = delta;
    EXPECT_THROW(AlterarValorCampoDelta(copy, "CHAVE", 1), std::invalid_argument) << delta.dump();
  }
  json delta = SampleDelta();
  try {
    AlterarValorCampoDelta(delta, "NAOEXISTE", 1);
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "O campo NAOEXISTE não existe no delta.");
  }
  // An unknown field is neither added nor allowed to leave a partial change behind.
  EXPECT_EQ(delta, SampleDelta());
}

// A key of a delta read as the write stores it, whatever its spelling or
// type code; what the write cannot read is refused naming the field.
TEST(DeltaTest, AKeyIsReadAsTheWriteStoresItOrRefused) {
  struct Caso {
    nlohmann::ordered_json par;
    std::optional<std::int32_t> esperado;  // none: refused
  };
  // The value decides, not the type code. The number 7.0 reads as 7, but the text "7.0" is
  // refused, as is 7.5. Blanks around the digits and a plus sign are accepted, null reads as 0,
  // and 2147483648 is one more than a 32-bit integer holds.
  const Caso casos[] = {
      {{7, 0, 0}, 7},       {{"7", 1, 0}, 7},     {{" 7", 0, 0}, 7},    {{" 7", 1, 0}, 7},  {{"+7", 1, 0}, 7},
      {{"7 ", 1, 0}, 7},    {{7.0, 0, 0}, 7},     {{7.0, 2, 0}, 7},     {{"-7", 1, 0}, -7}, {{nullptr, 0, 0}, 0},
      {{7.5, 2, 0}, {}},    {{"7,0", 1, 0}, {}},  {{"7.0", 1, 0}, {}},  {{"sete", 1, 0}, {}},
      {{"2147483648", 1, 0}, {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.par.dump());
    const nlohmann::ordered_json delta = {{{"ClasseServidor", "TBD_ItensManutencao"}}, {{"NCHMANUTENCAO_FROTA", c.par}}};
    if (c.esperado) {
      EXPECT_EQ(InteiroDoDelta(delta, "NCHMANUTENCAO_FROTA"), *c.esperado);
      continue;
    }
    try {
      InteiroDoDelta(delta, "NCHMANUTENCAO_FROTA");
      ADD_FAILURE() << "read";
    } catch (const TExcecoesWebService& e) {
      EXPECT_NE(std::string(e.what()).find("NCHMANUTENCAO_FROTA"), std::string::npos) << e.what();
    }
  }
  // An absent field reads as 0, just like null, so a caller cannot tell the two apart.
  EXPECT_EQ(InteiroDoDelta({{{"ClasseServidor", "T"}}, {{"OUTRO", {1, 0, 0}}}}, "NCHMANUTENCAO_FROTA"), 0);
}

TEST(EstacaoTest, ShortHostName) {
  const std::string name = ObterNomeEstacao();
  EXPECT_FALSE(name.empty());
  EXPECT_LE(name.size(), 15u);
  EXPECT_EQ(name.find('.'), std::string::npos);
}

}  // namespace
}  // namespace kvt::core

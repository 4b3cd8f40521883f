// The one-pass reading of a delta text: its class and how many fields it
// carries, wherever the names stand.

#include <gtest/gtest.h>

#include "core/json/resumo_delta.h"

namespace kvt::core {
namespace {

TEST(ResumoDeltaTest, CountsTheFieldsAndEveryOtherName) {
  struct Caso {
    const char* texto;
    const char* classe;
    std::size_t campos;
    std::size_t outrasChaves;
  };
  // campos counts the names directly inside the object at index 1, whatever their values, and a
  // repeated name counts each time. Other names go to outrasChaves, except the ClasseServidor of
  // the first object: in the fourth text x, C and D make 3, since the object at index 1 is empty.
  // The class stays empty unless it is a string there.
  const Caso casos[] = {
      {R"([{"ClasseServidor": "TBD_Usuario"}, {"A": [1, 0, 0], "B": ["x", 1, 9]}])", "TBD_Usuario", 2, 0},
      {R"([{"ClasseServidor": "TBD_Usuario"}, {"A": [1, 0, 0], "A": [2, 0, 0]}])", "TBD_Usuario", 2, 0},
      {R"([{"ClasseServidor": "TBD_Usuario"}])", "TBD_Usuario", 0, 0},
      {R"([{"x": 1, "ClasseServidor": "T"}, {}, {"C": 1, "D": 2}])", "T", 0, 3},
      {R"([{"ClasseServidor": "T"}, {"A": [{"n": 1, "m": 2}, 1, 0]}])", "T", 1, 2},
      {R"([{"ClasseServidor": ["T"]}, {"A": [1, 0, 0]}])", "", 1, 0},
      {R"([{"ClasseServidor": 1}, {"ClasseServidor": "T"}])", "", 1, 0},
      {R"([[{"ClasseServidor": "T"}], {"A": 1}])", "", 1, 1},
      {R"({"ClasseServidor": "T"})", "", 0, 1},
      {R"([])", "", 0, 0},
  };
  for (const Caso& c : casos) {
    const std::optional<ResumoDelta> r = ResumirDelta(c.texto);
    ASSERT_TRUE(r.has_value()) << c.texto;
    EXPECT_EQ(r->classe, c.classe) << c.texto;
    EXPECT_EQ(r->campos, c.campos) << c.texto;
    EXPECT_EQ(r->outrasChaves, c.outrasChaves) << c.texto;
  }
  // Malformed text gives no result at all, unlike the valid [] above, which gives an empty class
  // and zero counts.
  for (const char* texto : {"", "[", "[{\"ClasseServidor\": \"T\"}, {\"A\": 1,}]", "não é JSON"}) {
    EXPECT_FALSE(ResumirDelta(texto).has_value()) << texto;
  }
}

}  // namespace
}  // namespace kvt::core

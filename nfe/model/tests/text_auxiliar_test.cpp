// Number and text helpers of the NF-e writer and reader.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "core/types/date_time.h"
#include "nfe/model/text/data_hora.h"
#include "nfe/model/text/texto_auxiliar.h"

namespace kvt::nfe {
namespace {

// With the flag set, the trimmed value is padded with zeros to three characters only if it is all
// digits, so "-1" and "1A" stay as they are and blanks give "" instead of "000". Trimming happens
// with the flag off too.
TEST(AjustarNumeroEndereco, SoCompletaNumerosCurtos) {
  struct Caso {
    bool ajustar;
    const char* nro;
    const char* esperado;
  };
  const Caso casos[] = {
      {true, " 12 ", "012"}, {true, "7", "007"},   {true, "123", "123"},   {true, "12345", "12345"},
      {true, "S/N", "S/N"},  {true, "1A", "1A"},   {true, "  ", ""},       {true, "-1", "-1"},
      {false, " 12 ", "12"}, {false, "7", "7"},
  };
  for (const Caso& c : casos) EXPECT_EQ(AjustarNumeroEndereco(c.ajustar, c.nro), c.esperado) << c.nro;
}

// The width counts digits exactly: 2024 at width 2 keeps the last two, "24", and a width of zero
// or less gives "". The minus sign comes on top of the width, so -5 at width 3 is "-005". The
// lowest int64 has no positive counterpart in its type, yet must still give its last digits,
// "-808".
TEST(InteiroParaTextoZeros, CompletaOuCortaNaLargura) {
  struct Caso {
    std::int64_t valor;
    int largura;
    const char* esperado;
  };
  const Caso casos[] = {
      {7, 2, "07"},     {2024, 2, "24"}, {12345, 4, "2345"}, {0, 3, "000"},
      {42, 8, "00000042"}, {5, 0, ""},   {5, -1, ""},        {-5, 3, "-005"},
      {std::numeric_limits<std::int64_t>::min(), 3, "-808"},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(InteiroParaTextoZeros(c.valor, c.largura), c.esperado) << c.valor << " " << c.largura;
  }
}

TEST(IIf, EscolhePelaCondicao) {
  EXPECT_EQ(IIf(true, 1, 2), 1);
  // The explicit type makes the result a std::string, so the contents are compared and not two
  // pointers.
  EXPECT_EQ(IIf<std::string>(false, "a", "b"), "b");
}

// An item counts only when it stands between two bars, and it matches when the tag begins with it.
// "infNFe" alone therefore fails against the longer item "infNFe versao". Empty items match
// nothing.
TEST(TagPertenceALista, ComparaOInicioDaTag) {
  const char* lista = "|?xml version|NFe xmlns|infNFe versao|obsCont|obsFisco|";
  struct Caso {
    const char* tag;
    const char* lista;
    bool esperado;
  };
  const Caso casos[] = {
      {"obsCont xCampo=\"a\"", lista, true},
      {"infNFe versao=\"4.00\" Id=\"NFe1\"", lista, true},
      {"?xml version=\"1.0\"?", lista, true},
      {"obsFisco", lista, true},
      {"infNFe", lista, false},
      {"det nItem=\"1\"", lista, false},
      {"/obsCont", lista, false},
      {"qualquer", "", false},
      {"qualquer", "||", false},
      {"b", "|a|b", false},  // the last item has no closing "|"
      {"", "|a|", false},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(TagPertenceALista(c.tag, c.lista), c.esperado) << c.tag << " em " << c.lista;
  }
}

// Positions count from 1 in characters, not bytes, and 0 means not found. In "ção b" the "b" is at
// 5 although two letters before it take two bytes each. A start of 0 works like 1, and an empty
// search text gives 0.
TEST(PosicaoAPartirDe, ContaCaracteresAPartirDoInicio) {
  struct Caso {
    const char* sub;
    const char* texto;
    std::size_t inicio;
    std::size_t esperado;
  };
  const Caso casos[] = {
      {"b", "abcb", 1, 2},   {"b", "abcb", 3, 4},  {"b", "abcb", 4, 4}, {"b", "abcb", 5, 0},
      {"b", "abcb", 99, 0},  {"x", "abc", 1, 0},   {"", "abc", 1, 0},   {"", "abc", 2, 0},
      {"a", "abc", 0, 1},    {"bc", "abc", 3, 0},  {"ç", "aççb", 3, 3},  {"b", "ção b", 1, 5},
      {"a", "", 1, 0},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(PosicaoAPartirDe(c.sub, c.texto, c.inicio), c.esperado)
        << c.sub << " em " << c.texto << " de " << c.inicio;
  }
}

TEST(DataHoraParaTextoISO, SemFracaoNemFuso) {
  using core::DateTime;
  // Milliseconds are cut, not rounded; otherwise 23:59:59.999 below would move into the next year.
  EXPECT_EQ(DataHoraParaTextoISO(DateTime::FromParts({2024, 3, 5}, {14, 7, 9, 500})), "2024-03-05T14:07:09");
  EXPECT_EQ(DataHoraParaTextoISO(DateTime::FromParts({2024, 12, 31}, {23, 59, 59, 999})),
            "2024-12-31T23:59:59");
  EXPECT_EQ(DataHoraParaTextoISO(DateTime()), "1899-12-30T00:00:00");
  EXPECT_EQ(DataHoraParaTextoISO(DateTime::FromDate(987, 1, 2)), "0987-01-02T00:00:00");
}

}  // namespace
}  // namespace kvt::nfe

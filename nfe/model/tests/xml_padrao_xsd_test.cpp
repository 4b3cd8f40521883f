// The native matcher of schema patterns: for every pattern of the schema
// package it takes, it must judge every value as a full-string match of a
// regular-expression engine does. The reference is std::regex: over ASCII
// these patterns mean the same there, and libxml2's engine wrongly lets
// "[0-9]{2}|[0-9]{8}" take nine digits.

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "nfe/model/xml/padrao_xsd.h"
#include "testing/nfe/arvore_xml.h"

namespace kvt::nfe {
namespace {


// Values the NF-e fields carry, and values just beside them.
std::vector<std::string> Sondas() {
  const std::vector<std::string> base = {
      "", "0", "1", "9", "00", "01", "10", "20", "21", "31", "32", "99", "990", "991", "0.00", "0.01", "0.10",
      "1.00", "3.10", "4.00", "12.34", "1.2", "0.0000", "0.0001", "1.0000", "12.5", "123456789012.1234",
      "1234567890123.12", "99999999999999.99", "0.1234567890", "-45.123456", "180.000000", "-180.000000",
      "181.000000", "90.000000", "-91.000000", "123456", "1234567", "12345678", "1234567890123", "12345678901234",
      "ISENTO", "SEM GTIN", "AB1234", "ABC1D23", "ABCD123", "ABC1234", "2026-12-14", "2024-02-29", "2023-02-29",
      "2026-12-14T10:00:00-03:00", "2026-04-31T23:59:59-03:00", "2026-12-14T24:00:00-03:00",
      "2026-12-14T10:00:00+12:00", "2026-12-14T10:00:00", "12/2026", "13/2026", "23:59:59", "24:00:00",
      "0123ABCD-0123-4567-89AB-0123456789EF", "NFe35261212345678000195550010000000011000000010",
      "ID35261212345678000195550010000000011000000010", "12BR1234567890", "1,2", "+1", "a", "٣", "ÿ",
      std::string(64, '1'),
  };
  std::vector<std::string> sondas = base;
  for (const std::string& valor : base) {
    for (std::size_t i = 0; i < valor.size(); ++i) {
      sondas.push_back(valor.substr(0, i) + valor.substr(i + 1));
      for (const char troca : std::string("09.-A/T")) {
        std::string trocado = valor;
        trocado[i] = troca;
        sondas.push_back(trocado);
      }
    }
    sondas.push_back(valor + "0");
  }
  return sondas;
}

TEST(PadraoXsd, JudgesAsARegularExpressionForEveryPatternOfTheSchemasItTakes) {
  const std::vector<std::string> sondas = Sondas();
  for (const std::string& padrao : teste::PadroesDosEsquemas()) {
    const auto nativo = PadraoXsd::Compilar(padrao);
    if (!nativo) continue;
    const std::regex referencia(padrao);
    for (const std::string& valor : sondas) {
      const std::optional<bool> casou = nativo->Casa(valor);
      if (!casou) continue;
      EXPECT_EQ(*casou, std::regex_match(valor, referencia)) << "pattern " << padrao << " value '" << valor << "'";
    }
  }
}

TEST(PadraoXsd, TakesTheDecimalIntegerAndDatePatterns) {
  const auto doisOuOito = PadraoXsd::Compilar("[0-9]{2}|[0-9]{8}");
  ASSERT_NE(doisOuOito, nullptr);
  EXPECT_EQ(doisOuOito->Casa("123456789"), std::optional<bool>(false));
  for (const char* padrao : {
           "0|0\\.[0-9]{2}|[1-9]{1}[0-9]{0,12}(\\.[0-9]{2})?",
           "0|0\\.[0-9]{1,4}|[1-9]{1}[0-9]{0,11}|[1-9]{1}[0-9]{0,11}(\\.[0-9]{1,4})?",
           "[0-9]{1,15}",
           "[1,2,3,5,6,7]{1}[0-9]{3}",
           "(((20(([02468][048])|([13579][26]))-02-29))|(20[0-9][0-9])-((((0[1-9])|(1[0-2]))-((0[1-9])|(1\\d)|(2["
           "0-8])))|((((0[13578])|(1[02]))-31)|(((0[1,3-9])|(1[0-2]))-(29|30)))))T(20|21|22|23|[0-1]\\d):[0-5]\\d:"
           "[0-5]\\d([\\-,\\+](0[0-9]|10|11):00|([\\+](12):00))",
       }) {
    EXPECT_NE(PadraoXsd::Compilar(padrao), nullptr) << padrao;
  }
}

// What it does not know stays with libxml2, and so do values it cannot
// judge byte by byte.
TEST(PadraoXsd, LeavesToLibxmlWhatItDoesNotKnow) {
  for (const char* padrao : {"[!-\u00ff]{1}[ -\u00ff]*[!-\u00ff]{1}|[!-\u00ff]{1}", "[^0-9]+", "\\s*", "a.b",
                             "[a-z-[aeiou]]", "(ab", "ab)", "[]", "a{2,1}"}) {
    EXPECT_EQ(PadraoXsd::Compilar(padrao), nullptr) << padrao;
  }
  const auto digitos = PadraoXsd::Compilar("\\d+");
  ASSERT_NE(digitos, nullptr);
  EXPECT_EQ(digitos->Casa("\u0663"), std::nullopt);
  EXPECT_EQ(digitos->Casa(std::string(PadraoXsd::kMaiorValor + 1, '1')), std::nullopt);
  EXPECT_EQ(digitos->Casa(std::string(PadraoXsd::kMaiorValor, '1')), std::optional<bool>(true));
}

}  // namespace
}  // namespace kvt::nfe

// The text filter of the XML writer and the decoding of the reader.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/types/value.h"
#include "nfe/model/text/acentos.h"
#include "nfe/model/text/texto_xml.h"
#include "nfe/model/text/utf8.h"

namespace kvt::nfe {
namespace {

// The values are listed by position, so the order of the fields matters. The input is a
// std::string because one case holds a NUL byte, which would end a C string early.
struct CasoFiltro {
  const char* nome;
  bool retirarEspacos;
  bool retirarAcentos;
  bool substituirQuebras;
  const char* quebra;
  std::string entrada;
  std::string esperado;
};

class FiltroTexto : public ::testing::TestWithParam<CasoFiltro> {};

// The input is the second argument of the filter but the fifth field of the case.
TEST_P(FiltroTexto, FiltraComoOEscritorEspera) {
  const CasoFiltro& c = GetParam();
  EXPECT_EQ(TratarTextoXML(c.retirarEspacos, c.entrada, c.retirarAcentos, c.substituirQuebras, c.quebra),
            c.esperado);
}

// Each suite name comes from the first field, so it must be unique and made of letters and digits.
// In the first case CR LF counts as one break: "a  <b>\r\nc" loses a space, has its signs escaped
// and gets one ";" before "c". The ampersand is escaped before the other signs, or the "&" of a
// new "&lt;" would be escaped again. The literal "a\x01" is split from "b" because "b" is itself a
// hex digit and would join the escape.
INSTANTIATE_TEST_SUITE_P(
    Casos, FiltroTexto,
    ::testing::Values(
        CasoFiltro{"TodasAsOpcoes", true, true, true, ";", "a  <b>\r\nc", "a &lt;b&gt;;c"},
        CasoFiltro{"EComercialPrimeiro", true, true, true, ";", "&lt;", "&amp;lt;"},
        CasoFiltro{"AspasEApostrofo", false, false, false, ";", "d'a \"b\"", "d&#39;a &quot;b&quot;"},
        CasoFiltro{"AcentosRetirados", true, true, true, ";", "Ação Çéu Müller Peña ª º",
                   "Acao Ceu Muller Pena a o"},
        CasoFiltro{"LigadurasEAcentoCombinante", false, true, false, ";", "Straße æ e\xCC\x81",
                   "Strasse ae e"},
        CasoFiltro{"ForaDoASCIIViraBranco", false, true, false, ";", "R$ 5 \xE2\x82\xAC x", "R$ 5   x"},
        CasoFiltro{"AcentosMantidosSemAOpcao", false, false, false, ";", "Ação", "Ação"},
        CasoFiltro{"BytesInvalidosViramInterrogacao", false, false, false, ";", "a\xC3(b\xFF", "a?(b?"},
        CasoFiltro{"ControleProibidoViraBranco", false, false, false, ";", std::string("a\x01" "b\0c", 5),
                   "a b c"},
        CasoFiltro{"EspacosMantidosSemAOpcao", false, false, false, ";", "a    b", "a    b"},
        CasoFiltro{"EspacosReduzidos", true, false, false, ";", "a     b  c", "a b c"},
        CasoFiltro{"CRSozinhoEQuebrasSeguidas", false, false, true, ";", "a\rb\n\nc\r\n", "a;b;;c;"},
        CasoFiltro{"QuebraPorLF", false, false, true, "\n", "a\r\nb\rc", "a\nb\nc"},
        CasoFiltro{"QuebraMantidaSemAOpcao", false, false, false, ";", "a\r\nb", "a\r\nb"},
        CasoFiltro{"PontasAparadas", true, true, false, ";", " \t\r\n x \r\n", "x"},
        // Line breaks are replaced before the ends are trimmed.
        CasoFiltro{"QuebrasNasPontasSubstituidas", true, true, true, ";", "\r\n x \n", "; x ;"},
        CasoFiltro{"TextoEmBranco", true, true, true, ";", "   ", ""}),
    [](const auto& info) { return std::string(info.param.nome); });

// Whatever bytes a value holds, the filtered text is well-formed UTF-8
// that XML accepts as character data, with every markup sign escaped.
TEST(FiltroTextoBytesQuaisquer, NenhumValorQuebraODocumento) {
  // The fixed seed lets a failing round be repeated with the same standard library.
  std::mt19937 gerador(20261214);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> tamanho(0, 40);
  for (int rodada = 0; rodada < 3000; ++rodada) {
    std::string entrada;
    for (int i = tamanho(gerador); i > 0; --i) entrada += static_cast<char>(byte(gerador));
    // Even rounds turn all three options on and odd rounds turn them off, so both paths see
    // arbitrary bytes. The line-break text is left to its default.
    const bool opcao = rodada % 2 == 0;
    const std::string saida = TratarTextoXML(opcao, entrada, opcao, opcao);
    for (std::size_t pos = 0; pos < saida.size();) {
      const CaractereUTF8 c = LerCaractereUTF8(saida, pos);
      ASSERT_TRUE(c.valido) << rodada;
      ASSERT_TRUE(c.codigo >= 0x20 || c.codigo == '\t' || c.codigo == '\n' || c.codigo == '\r') << rodada;
      ASSERT_TRUE(c.codigo != 0xFFFE && c.codigo != 0xFFFF) << rodada;
      // With accents removed, whatever lies outside printable ASCII must have been replaced, DEL
      // (0x7F) included.
      if (opcao) {
        ASSERT_LT(c.codigo, 0x7Fu) << rodada;
      }
      // The ampersand is not in this list because the entities that the filter writes begin with
      // it.
      ASSERT_TRUE(c.codigo != '<' && c.codigo != '>' && c.codigo != '"' && c.codigo != '\'') << rodada;
      pos += c.bytes;
    }
    // Decoding throws on a malformed numeric reference, so an "&#" in the random input must have
    // been escaped to "&amp;#".
    ASSERT_NO_THROW(DecodificarTextoXML(saida)) << rodada;
  }
}

struct CasoDecodificacao {
  const char* nome;
  std::string entrada;
  std::string esperado;
};

class Decodificacao : public ::testing::TestWithParam<CasoDecodificacao> {};

// Decoding makes a single pass: "&amp;lt;" becomes "&lt;" and is not read again as "<".
TEST_P(Decodificacao, DecodificaUmaVez) {
  EXPECT_EQ(DecodificarTextoXML(GetParam().entrada), GetParam().esperado);
}

// A hexadecimal reference may lack its semicolon only at the end of the text. An ampersand that
// starts no known entity or number stays as written. The ends are trimmed after decoding, so the
// blank from "&#x20;" goes too.
INSTANTIATE_TEST_SUITE_P(
    Casos, Decodificacao,
    ::testing::Values(
        CasoDecodificacao{"Entidades", "a &amp; b &lt;c&gt; &quot;d&quot; &#39;e&apos;",
                          "a & b <c> \"d\" 'e'"},
        CasoDecodificacao{"NaoReexamina", "&amp;lt;", "&lt;"},
        CasoDecodificacao{"HexaSeguidas", "&#x41;&#x42;", "AB"},
        CasoDecodificacao{"HexaNoFimSemPontoEVirgula", "xy&#x41", "xyA"},
        CasoDecodificacao{"HexaEmUTF8", "caf&#xE9;", "café"},
        CasoDecodificacao{"HexaComZerosEMaiusculas", "caf&#x00e9; &#x20AC;", "café €"},
        CasoDecodificacao{"Decimal", "&#233;&#128512;", "é\xF0\x9F\x98\x80"},
        CasoDecodificacao{"OutrosEComerciaisFicam", "a & b &aacute; &# &#; &x", "a & b &aacute; &# &#; &x"},
        CasoDecodificacao{"PontasAparadas", " \r\n x&#x20; ", "x"},
        CasoDecodificacao{"EComercialNoFim", "a&", "a&"}),
    [](const auto& info) { return std::string(info.param.nome); });

// These fail instead of passing through as text: bad or missing digits, NUL, a surrogate, a code
// above 0x10FFFF and a semicolon missing before more text. The very long numbers must be refused,
// not wrapped round to a valid code.
TEST(Decodificacao, ReferenciaQueNaoEhCaractereFalha) {
  for (const char* texto : {"&#xZZ;", "&#x;", "&#x0;", "&#xD800;", "&#x110000;", "&#12a;",
                            "&#x41 sem fim", "&#99999999999999999999;", "&#xFFFFFFFFFFFFFFFFF;"}) {
    EXPECT_THROW(DecodificarTextoXML(texto), core::ConversionError) << texto;
  }
}

// The round trip is exact only with the options off and no blanks at the ends, since decoding
// trims them.
TEST(Decodificacao, DesfazOFiltro) {
  const std::string original = "Rua \"A\" & <B>, d'Ávila";
  EXPECT_EQ(DecodificarTextoXML(TratarTextoXML(false, original, false, false)), original);
}

TEST(Hexadecimal, ConverteELimita) {
  EXPECT_EQ(HexaParaInteiro("0"), 0);
  EXPECT_EQ(HexaParaInteiro("fF"), 255);
  // This is the largest value accepted; one more, "8000000000000000", must throw and not turn
  // negative.
  EXPECT_EQ(HexaParaInteiro("7FFFFFFFFFFFFFFF"), INT64_MAX);
  for (const char* ruim : {"", "G", "0x10", " 1", "8000000000000000"}) {
    EXPECT_THROW(HexaParaInteiro(ruim), core::ConversionError) << ruim;
  }
  EXPECT_EQ(HexaParaTexto("4142"), "AB");
  // Digits are taken in pairs from the left, and a lone last digit becomes a byte of its own:
  // 0x41, then 0x04.
  EXPECT_EQ(HexaParaTexto("414"), "A\x04");
  // The result is raw bytes, not UTF-8, and the explicit length keeps the leading NUL in the
  // expected value.
  EXPECT_EQ(HexaParaTexto("00E9"), std::string("\0\xE9", 2));
  EXPECT_EQ(HexaParaTexto(""), "");
  EXPECT_THROW(HexaParaTexto("4Z"), core::ConversionError);
}

TEST(Utf8, ContaCaracteresEToleraBytesRuins) {
  EXPECT_EQ(ContarCaracteres(""), 0u);
  // Five characters in nine bytes: "ç" and "ã" take two each and "€" takes three.
  EXPECT_EQ(ContarCaracteres("Ação€"), 5u);
  EXPECT_EQ(ContarCaracteres("\xF0\x9F\x98\x80"), 1u);
  // A truncated sequence, an overlong form and a surrogate count byte by byte.
  EXPECT_EQ(ContarCaracteres("\xE2\x82"), 2u);
  EXPECT_EQ(ContarCaracteres("\xC0\xAF"), 2u);
  EXPECT_EQ(ContarCaracteres("\xED\xA0\x80"), 3u);
  // Each stray byte becomes one blank here, whereas the filter without accent removal writes "?"
  // for it.
  EXPECT_EQ(RetirarAcentos("\xE2\x82"), "  ");
}

}  // namespace
}  // namespace kvt::nfe

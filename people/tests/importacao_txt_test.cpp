// The fixed-column reader: lines, columns in characters, typed fields in
// explicit formats, and the positioned message of a bad field.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <string>

#include "core/types/regional.h"
#include "people/tests/mensagem_erro.h"
#include "people/timeclock/import/importacao_txt.h"

namespace kvt::people::testes {
namespace {

core::DateTime Dia(int ano, int mes, int dia, int hora = 0, int minuto = 0) {
  return core::DateTime::FromParts({ano, mes, dia}, {hora, minuto});
}

TEST(ImportacaoTXT, LinesSplitAtLineFeedWithTheCarriageReturnDropped) {
  TImportacaoTXT leitor("primeira\r\nsegunda\n\nquarta\n", "x.txt");
  ASSERT_EQ(leitor.Arquivo().size(), 4u);
  EXPECT_EQ(leitor.Arquivo()[0], "primeira");
  EXPECT_EQ(leitor.Arquivo()[1], "segunda");
  EXPECT_EQ(leitor.Arquivo()[2], "");
  EXPECT_EQ(leitor.Arquivo()[3], "quarta");
  EXPECT_EQ(leitor.NomeArquivo(), "x.txt");
}

TEST(ImportacaoTXT, StrCountsColumnsInCharactersAndRemembersWhereItRead) {
  TImportacaoTXT leitor("123456789X12\n12345\nAçaí Pão 7\n", "x.txt");
  EXPECT_EQ(leitor.rStr(0, 10, 1), "X");
  EXPECT_EQ(leitor.rStr(1, 10, 1), "");
  EXPECT_EQ(leitor.rStr(1, 4, 10), "45");
  EXPECT_EQ(leitor.rStr(2, 3, 6), "aí Pão");
  EXPECT_EQ(leitor.UltimaLinha(), 2);
  EXPECT_EQ(leitor.UltimaColuna(), 3);
  EXPECT_THROW(leitor.rStr(3, 1, 1), std::out_of_range);
}

// The clocks' digits-only formats are read straight from the digits; the
// same formats spelt in other letters ("DDMMYYYY", "hhmm") go the general
// way. Both take the same values and refuse the same ones, with the same
// cause and position.
TEST(ImportacaoTXT, DigitOnlyDatesReadStraightAgreeWithTheGeneralWay) {
  const char* datas[] = {"01052024", "29022024", "31122099", "01010001", "01010024", "01010099",
                         "01010000", "29022023", "31042024", "00052024", "01132024", "01002024",
                         "0105202a", "01 52024", "-1052024", "0105202",  "+1052024", "01052024 "};
  const char* momentos[] = {"010520240000", "010520242359", "290220240800",  "010100240800",
                            "010520242400", "010520241260", "01052024 800",  "0105202408+0",
                            "310420240800", "01052024080",  "0105202408000", "01-05-202408"};
  // "xx" before the field: a refusal is positioned on its column 3.
  const auto ler = [](const char* formatoData, const char* formatoHora, const std::string& valor, bool momento) {
    TImportacaoTXT leitor("xx" + valor + "\n", "x.txt");
    leitor.SetFormatoData(formatoData);
    leitor.SetFormatoHora(formatoHora);
    leitor.SetSeparadorData('\0');
    leitor.SetSeparadorHora('\0');
    std::string lido;
    const std::string erro = MensagemErro(
        [&] { lido = core::Regional().FormatDateTime(momento ? leitor.rDtH(0, 3, 12) : leitor.rDat(0, 3, 8)); });
    return erro == "(no error)" ? lido : erro + " @" + std::to_string(leitor.UltimaColuna());
  };
  for (const bool momento : {false, true}) {
    for (const char* valor : momento ? std::span<const char* const>(momentos) : std::span<const char* const>(datas)) {
      EXPECT_EQ(ler("ddMMyyyy", "HHmm", valor, momento), ler("DDMMYYYY", "hhmm", valor, momento)) << valor;
    }
  }
  EXPECT_EQ(ler("ddMMyyyy", "HHmm", "01012024", false), "01/01/2024");
  // A four-digit year is read as written, never windowed.
  EXPECT_EQ(ler("ddMMyyyy", "HHmm", "01010024", false), "'01010024' não é uma data válida @3");
  EXPECT_EQ(ler("ddMMyyyy", "HHmm", "290220240800", true), "29/02/2024 08:00:00");
  EXPECT_EQ(ler("ddMMyyyy", "HHmm", "29022023", false), "'29022023' não é uma data válida @3");
  EXPECT_EQ(ler("ddMMyyyy", "HHmm", "010520241260", true), "'010520241260' não é uma data e hora válida @3");
}

TEST(ImportacaoTXT, DatesAndTimesWithoutSeparatorsGetThemInserted) {
  TImportacaoTXT leitor("01052024\n01/05/2024\n1430\n010520241430\n", "x.txt");
  leitor.SetFormatoData("ddMMyyyy");
  leitor.SetFormatoHora("HHmm");
  EXPECT_EQ(leitor.rDat(0, 1, 8), Dia(2024, 5, 1));
  EXPECT_EQ(leitor.rHor(2, 1, 4), core::DateTime::FromTime(14, 30));
  EXPECT_EQ(leitor.rDtH(3, 1, 12), Dia(2024, 5, 1, 14, 30));
  leitor.SetFormatoData("dd/MM/yyyy");
  EXPECT_EQ(leitor.rDat(1, 1, 10), Dia(2024, 5, 1));

  std::string formato = "ddMMyyyy", valor = "01052024";
  leitor.TratarFormatoData(formato, valor);
  EXPECT_EQ(formato + " " + valor, "dd/MM/yyyy 01/05/2024");
  std::string formatoData = "ddMMyyyy", formatoHora = "HHmm", dataHora = "010520241430";
  leitor.TratarFormatoDataHora(formatoData, formatoHora, dataHora);
  EXPECT_EQ(dataHora, "01/05/2024 14:30");
}

TEST(ImportacaoTXT, FormatsStartFromTheRegionalSettingsNotTheProcessLocale) {
  core::RegionalFormat iso;
  iso.dateFormat = "yyyy-mm-dd";
  iso.timeFormat = "hh.nn";
  iso.decimalSeparator = '.';
  TImportacaoTXT leitor("2024-05-01 09.15 3.25\n20240501\n", "x.txt", iso);
  EXPECT_EQ(leitor.FormatoData(), "yyyy-mm-dd");
  EXPECT_EQ(leitor.SeparadorData(), '-');
  EXPECT_EQ(leitor.SeparadorHora(), '.');
  EXPECT_EQ(leitor.rDat(0, 1, 10), Dia(2024, 5, 1));
  EXPECT_EQ(leitor.rHor(0, 12, 5), core::DateTime::FromTime(9, 15));
  EXPECT_DOUBLE_EQ(leitor.rExt(0, 18, 4), 3.25);
  // The separator inserted is the regional one when the reader's is cleared.
  leitor.SetFormatoData("yyyyMMdd");
  leitor.SetSeparadorData('\0');
  EXPECT_EQ(leitor.rDat(1, 1, 8), Dia(2024, 5, 1));
}

TEST(ImportacaoTXT, DecimalSeparatorIsTheReadersAndThousandsAreRefused) {
  TImportacaoTXT leitor("12,50\n1.234,50\n", "x.txt");
  leitor.SetSeparadorDecimal(',');
  EXPECT_DOUBLE_EQ(leitor.rExt(0, 1, 5), 12.5);
  EXPECT_THROW(leitor.rExt(1, 1, 8), ErroConversao);
}

// Each value in a field of its own width: none converts.
TEST(ImportacaoTXT, FieldsThatDoNotHoldTheirValueAreConversionErrors) {
  struct Caso {
    const char* linha;
    int tamanho;
    std::function<void(TImportacaoTXT&, int)> ler;
    const char* mensagem;
  };
  const auto inteiro = [](TImportacaoTXT& l, int t) { l.rInt(0, 1, t); };
  const auto data = [](TImportacaoTXT& l, int t) { l.rDat(0, 1, t); };
  const auto momento = [](TImportacaoTXT& l, int t) { l.rDtH(0, 1, t); };
  const Caso casos[] = {
      {"12a", 3, inteiro, "'12a' não é um número inteiro válido"},
      {"-12", 3, inteiro, "'-12' não é um número inteiro válido"},
      {" 12", 3, inteiro, "' 12' não é um número inteiro válido"},
      {"12", 3, inteiro, "'12' não é um número inteiro válido"},  // the line ends inside the field
      {"31022024", 8, data, "'31022024' não é uma data válida"},
      {"0105202", 8, data, "'0105202' não é uma data válida"},
      {" 1052024", 8, data, "' 1052024' não é uma data válida"},
      {"010520242400", 12, momento, "'010520242400' não é uma data e hora válida"},
      {"010520241260", 12, momento, "'010520241260' não é uma data e hora válida"},
      {"0105202414a0", 12, momento, "'0105202414a0' não é uma data e hora válida"},
      {"01052024143", 12, momento, "'01052024143' não é uma data e hora válida"},
  };
  for (const Caso& c : casos) {
    TImportacaoTXT leitor(c.linha, "x.txt");
    leitor.SetFormatoData("ddMMyyyy");
    leitor.SetFormatoHora("HHmm");
    try {
      c.ler(leitor, c.tamanho);
      ADD_FAILURE() << c.linha << " was read";
    } catch (const ErroConversao& e) {
      EXPECT_EQ(std::string(e.what()), c.mensagem);
    }
  }
}

TEST(ImportacaoTXT, ImportErrorNamesLineFromOneAndColumnWithTheCauseAsText) {
  TImportacaoTXT leitor("1\n2\n3\n4\n123456789A\n", "x.txt");
  try {
    leitor.rInt(4, 10, 1);
    FAIL() << "read";
  } catch (const ErroConversao& e) {
    EXPECT_EQ(
        MensagemErro([&] { leitor.MensagemErroImportacao(std::string("ErroConversao: ") + e.what() + " 100% %d"); }),
        "Linha 5, Coluna 10: O formato do arquivo é inválido.\r\n"
        "ErroConversao: 'A' não é um número inteiro válido 100% %d");
  }
}

TEST(ImportacaoTXT, ReadsAFileAndNamesOneThatDoesNotExist) {
  const std::filesystem::path pasta = std::filesystem::temp_directory_path() / "kvt-importacao-txt";
  std::filesystem::create_directories(pasta);
  const std::filesystem::path arquivo = pasta / "AFD0001.txt";
  std::ofstream(arquivo, std::ios::binary) << "0001\r\n0002\r\n";
  TImportacaoTXT leitor(arquivo);
  EXPECT_EQ(leitor.Arquivo().size(), 2u);
  EXPECT_EQ(leitor.rInt(1, 1, 4), 2);
  std::filesystem::remove_all(pasta);

  EXPECT_EQ(MensagemErro([&] { TImportacaoTXT ausente(pasta / "d'Ávila.txt"); }),
            "O arquivo '" + (pasta / "d''Ávila.txt").string() + "' não encontrado");
}

}  // namespace
}  // namespace kvt::people::testes

// The AFD and AFDT reader over small synthetic files: the kind from the
// name, the company check, the records in file order, and a table of bad
// lines with the message each one gets.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/errors/excecoes_web_service.h"
#include "core/text/utf8.h"
#include "people/tests/arquivos_ponto_teste.h"
#include "people/tests/mensagem_erro.h"
#include "people/timeclock/import/importacao_portaria1510.h"

namespace kvt::people::testes {
namespace {

core::DateTime Instante(int ano, int mes, int dia, int hora, int minuto) {
  return core::DateTime::FromParts({ano, mes, dia}, {hora, minuto});
}

std::string Validar(const std::string& nome, const std::vector<std::string>& linhas,
                    const std::string& cnpj = "12.345.678/0001-95") {
  return MensagemErro([&] { TImportacaoPortaria1510(Juntar(linhas), nome).ValidarArquivo(cnpj); });
}

std::string Posicionado(int linha, int coluna, const std::string& causa) {
  return "Linha " + std::to_string(linha) + ", Coluna " + std::to_string(coluna) +
         ": O formato do arquivo é inválido.\r\n" + causa;
}

TEST(ImportacaoPortaria1510, KindComesFromTheFilesOwnName) {
  EXPECT_EQ(Validar("afdt_maio.txt", {CabecalhoAFDT(), DetalheAFDT(2), "0000000039"}), "(no error)");
  EXPECT_EQ(Validar("AFD123.txt", {CabecalhoAFD(), TrailerAFD()}), "(no error)");
  EXPECT_EQ(Validar("ponto.txt", {CabecalhoAFD()}), "Tipo de arquivo inválido.");
  // Folders say nothing about the file.
  EXPECT_EQ(Validar("C:\\AFD\\ponto.txt", {CabecalhoAFD()}), "Tipo de arquivo inválido.");
  EXPECT_EQ(Validar("/srv/afdt/AFD0001.txt", {CabecalhoAFD()}), "(no error)");
}

TEST(ImportacaoPortaria1510, AfdRecordsAreReadInFileOrderSkippingBlankLines) {
  TImportacaoPortaria1510 leitor(
      Juntar({CabecalhoAFD(), EmpresaAFD(2), "", Marcacao(3, "020520240800"), Marcacao(4, "020520241200"), "   ",
              Marcacao(5, "020520241300", "12345678901 "), Ajuste(6), Empregado(7, 'I'), TrailerAFD()}),
      "AFD0001.txt");
  ASSERT_TRUE(leitor.ValidarArquivo("12345678000195"));
  const TAFD& afd = leitor.AFD();
  EXPECT_EQ(afd.Cabecalho.CNPJ_Empregador, kCnpj);
  EXPECT_EQ(afd.Cabecalho.RazaoSocialEmpregador, Alinhado("Viação Exemplo Ltda", 150));
  EXPECT_EQ(afd.Cabecalho.DataFinalRegistros, core::DateTime::FromDate(2024, 5, 31));
  EXPECT_EQ(afd.Cabecalho.DataHoraGeracaoArquivo, Instante(2024, 6, 1, 8, 0));
  ASSERT_EQ(afd.RegistroEmpresa.size(), 1u);
  EXPECT_EQ(afd.RegistroEmpresa[0].LocalPrestacaoServicos, Alinhado("Garagem Central", 100));
  ASSERT_EQ(afd.RegistroMarcacaoPonto.size(), 3u);
  EXPECT_EQ(afd.RegistroMarcacaoPonto[0].DataHoraMarcacaoPonto, Instante(2024, 5, 2, 8, 0));
  EXPECT_EQ(afd.RegistroMarcacaoPonto[1].DataHoraMarcacaoPonto, Instante(2024, 5, 2, 12, 0));
  EXPECT_EQ(afd.RegistroMarcacaoPonto[2].PIS_Empregado, "12345678901 ");  // as the clock wrote it
  ASSERT_EQ(afd.RegistroAjusteRelogio.size(), 1u);
  EXPECT_EQ(afd.RegistroAjusteRelogio[0].DataHoraAjustada, Instante(2024, 5, 2, 10, 5));
  ASSERT_EQ(afd.AlteracoesEmpregado.size(), 1u);
  EXPECT_EQ(afd.AlteracoesEmpregado[0].TipoOperacao, 'I');
  EXPECT_EQ(afd.AlteracoesEmpregado[0].NomeEmpregado, Alinhado("João da Silva", 52));
  EXPECT_EQ(afd.Trailer.QtdRegistrosTipo3, 3);
  EXPECT_EQ(afd.Trailer.TipoRegistro, 9);
}

TEST(ImportacaoPortaria1510, AfdtKeepsPunchesTypedInWithTheirReason) {
  TImportacaoPortaria1510 leitor(
      Juntar({CabecalhoAFDT(), DetalheAFDT(2), DetalheAFDT(3, 'S', "01", 'I'), "0000000049"}, "\n"), "AFDT_maio.txt");
  ASSERT_TRUE(leitor.ValidarArquivo(kCnpj));
  const TAFDT& afdt = leitor.AFDT();
  EXPECT_EQ(afdt.Cabecalho.DataInicialRegistros, core::DateTime::FromDate(2024, 5, 1));
  ASSERT_EQ(afdt.Detalhe.size(), 2u);
  EXPECT_EQ(afdt.Detalhe[1].TipoMarcacao, 'S');
  EXPECT_EQ(afdt.Detalhe[1].NumeroSequencialJornada, 1);
  EXPECT_EQ(afdt.Detalhe[1].TipoRegistroMarcacao, 'I');
  EXPECT_EQ(afdt.Detalhe[1].Motivo, Alinhado("Esqueceu de marcar", 100));
  EXPECT_EQ(afdt.Trailer.TipoRegistro, 9);
}

TEST(ImportacaoPortaria1510, AnotherEmployersFileIsRefusedAtTheHeadersCnpj) {
  EXPECT_EQ(Validar("AFD.txt", {CabecalhoAFD("11222333000181"), Marcacao(2, "020520240800")}),
            Posicionado(1, 12, "TExcecoesWebService: O arquivo pertence a empresa de CNPJ 11.222.333/0001-81."));
  EXPECT_EQ(Validar("AFDT.txt", {CabecalhoAFDT("11222333000181")}),
            Posicionado(1, 12, "TExcecoesWebService: O arquivo pertence a empresa de CNPJ 11.222.333/0001-81."));
  // A header cut inside the CNPJ cannot say whose it is.
  EXPECT_EQ(Validar("AFD.txt", {Nsr(1) + "11" + "1234567"}),
            Posicionado(1, 12, "TExcecoesWebService: O arquivo não pertence a essa empresa."));
}

TEST(ImportacaoPortaria1510, TheCompanyCheckIsTheCallersWhenItGivesOne) {
  std::vector<std::string> vistos;
  TImportacaoPortaria1510 leitor(Juntar({CabecalhoAFD()}), "AFD.txt");
  EXPECT_TRUE(leitor.ValidarArquivo([&](std::string_view cnpj) { vistos.emplace_back(cnpj); }));
  EXPECT_EQ(vistos, std::vector<std::string>{kCnpj});
  EXPECT_EQ(MascaraCNPJ(kCnpj), "12.345.678/0001-95");
}

TEST(ImportacaoPortaria1510, UnknownTypesAndLinesBeforeTheHeaderGetTheKindsMessage) {
  EXPECT_EQ(Validar("AFD.txt", {CabecalhoAFD(), Marcacao(2, "020520240800"), Ajuste(3), Nsr(4) + "7"}),
            "Linha 4: O formato do arquivo é inválido");
  EXPECT_EQ(Validar("AFDT.txt", {CabecalhoAFDT(), DetalheAFDT(2), DetalheAFDT(3), Nsr(4) + "7"}),
            "Linha 4: O formato do arquivo é inválido.");
  // No file skips the company check by leaving its header out or putting it later.
  EXPECT_EQ(Validar("AFD.txt", {"", Marcacao(1, "020520240800"), CabecalhoAFD()}),
            "Linha 2: O formato do arquivo é inválido");
  EXPECT_EQ(Validar("AFD.txt", {TrailerAFD()}), "Linha 1: O formato do arquivo é inválido");
  EXPECT_EQ(Validar("AFDT.txt", {DetalheAFDT(1), CabecalhoAFDT()}), "Linha 1: O formato do arquivo é inválido.");
}

TEST(ImportacaoPortaria1510, TextWithoutLinesIsNotAFileAndBlankLinesAreNothing) {
  EXPECT_FALSE(TImportacaoPortaria1510("", "AFD.txt").ValidarArquivo(kCnpj));
  TImportacaoPortaria1510 vazio("\r\n  \r\n", "AFD.txt");
  EXPECT_TRUE(vazio.ValidarArquivo(kCnpj));
  EXPECT_TRUE(vazio.AFD().RegistroMarcacaoPonto.empty());
}

// Line 2 of each file is bad; each gets its start column and its cause.
TEST(ImportacaoPortaria1510, BadLinesAreRefusedWithTheirLineColumnAndCause) {
  struct Caso {
    const char* nome;
    std::string linha;
    int coluna;
    std::string causa;
  };
  const Caso casos[] = {
      {"AFD.txt", Marcacao(2, "0205202408ab"), 11, "ErroConversao: '0205202408ab' não é uma data e hora válida"},
      {"AFD.txt", Marcacao(2, "310220240800"), 11, "ErroConversao: '310220240800' não é uma data e hora válida"},
      {"AFD.txt", Marcacao(2, "020520242400"), 11, "ErroConversao: '020520242400' não é uma data e hora válida"},
      {"AFD.txt", Marcacao(2, "020520240800", "0123456789AB"), 23,
       "ErroConversao: '0123456789AB' não é um número de PIS válido"},
      {"AFD.txt", Marcacao(2, "020520240800", "            "), 23,
       "ErroConversao: '            ' não é um número de PIS válido"},
      {"AFD.txt", Marcacao(2, "020520240800", "0123"), 23, "ErroConversao: '0123' não é um número de PIS válido"},
      {"AFD.txt", Nsr(2) + "x" + "020520240800" + kPis, 10, "ErroConversao: 'x' não é um número inteiro válido"},
      {"AFD.txt", "00000002", 10, "ErroConversao: '' não é um número inteiro válido"},
      {"AFD.txt", Empregado(2, 'X'), 23, "ErroConversao: 'X' não é uma das letras I, A, E"},
      {"AFD.txt", Nsr(2) + "5" + "010520240600", 23, "ErroConversao: '' não é uma das letras I, A, E"},
      {"AFD.txt", Nsr(2) + "4" + "020520241000" + "0205202410", 23,
       "ErroConversao: '0205202410' não é uma data e hora válida"},
      {"AFD.txt", Nsr(2) + "2" + "010520240700" + "C" + kCnpj, 23, "ErroConversao: 'C' não é um número inteiro válido"},
      {"AFD.txt",
       "999999999"
       "000000001"
       "00000000x"
       "000000001"
       "000000001"
       "9",
       19, "ErroConversao: '00000000x' não é um número inteiro válido"},
      {"AFDT.txt", DetalheAFDT(2, 'X'), 52, "ErroConversao: 'X' não é uma das letras E, S, D"},
      {"AFDT.txt", DetalheAFDT(2, 'E', "0a"), 53, "ErroConversao: '0a' não é um número inteiro válido"},
      {"AFDT.txt", DetalheAFDT(2, 'E', "01", 'Z'), 55, "ErroConversao: 'Z' não é uma das letras O, I, P"},
  };
  for (const Caso& c : casos) {
    const std::string cabecalho = std::string(c.nome) == "AFDT.txt" ? CabecalhoAFDT() : CabecalhoAFD();
    EXPECT_EQ(Validar(c.nome, {cabecalho, c.linha}), Posicionado(2, c.coluna, c.causa)) << c.linha;
  }
}

TEST(ImportacaoPortaria1510, ABadHeaderFieldIsPositionedToo) {
  // DataFinalRegistros, from column 213 (in characters: the name before it has accents).
  EXPECT_EQ(Validar("AFD.txt", {CabecalhoAFD(kCnpj, "31132024")}),
            Posicionado(1, 213, "ErroConversao: '31132024' não é uma data válida"));
}

}  // namespace
}  // namespace kvt::people::testes

// The INI text a note is written as: which sections a group gets, and
// values in the server's regional format.
#include <gtest/gtest.h>

#include <string>

#include "nfe/model/ini/ini_memoria.h"
#include "nfe/writer/ini/nfe_ini.h"
#include "testing/nfe/escrita_nfe.h"

namespace kvt::nfe {
namespace {

using namespace teste;
using core::Currency;

// The note's INI text, after its XML gave it its key.
TIniMemoria Escrita(TNFe& nota) {
  TNFeW w = Escritor(nota);
  // The result is not checked: the key is set even when the writing raises alerts, and GerarNFeIni
  // throws for a note without one.
  w.GerarXml();
  const std::string texto = GerarNFeIni(nota);
  // No blank line may appear anywhere in the text, between sections included.
  EXPECT_EQ(texto.find("\r\n\r\n"), std::string::npos);
  return TIniMemoria::Analisar(texto);
}

std::string Valor(const TIniMemoria& ini, std::string_view secao, std::string_view chave) {
  const TIniMemoria::Chave* achada = ini.Procurar(secao, chave);
  return achada == nullptr ? "<none>" : achada->valor;
}

TEST(IniEscrita, PisSemValoresTemSoOCST) {
  TNFe nota = NotaValida();
  // Clearing the group first removes the base, rate and value that NotaValida fills, leaving the
  // CST alone. COFINS keeps its values and shows that a filled group is still written in full.
  nota.Det[0].Imposto.PIS = {};
  nota.Det[0].Imposto.PIS.CST = pis04;
  const TIniMemoria ini = Escrita(nota);
  EXPECT_EQ(Valor(ini, "PIS001", "CST"), "04");
  EXPECT_EQ(Valor(ini, "PIS001", "vBC"), "<none>");
  EXPECT_EQ(Valor(ini, "COFINS001", "vCOFINS"), "0,76");
}

TEST(IniEscrita, ListaDeNveTerminaNaPrimeiraVazia) {
  TNFe nota = NotaValida();
  // The empty first entry ends the list, so AA0001 is not written. Skipping the empty entry and
  // numbering on from 001 would create the section this test denies.
  nota.Det[0].Prod.NVE = {{""}, {"AA0001"}};
  EXPECT_FALSE(Escrita(nota).SecaoExiste("NVE001001"));
}

TEST(IniEscrita, CombustivelDoTerceiroItem) {
  TNFe nota = NotaComItens(3);
  // Index 2 is the third item, hence the suffix 003. The encerrante and ICMSComb sections come
  // with the fuel group although nothing in them is filled, while ICMSInter stays out.
  nota.Det[2].Prod.comb.cProdANP = 320102001;
  nota.Det[2].Prod.comb.CIDE.vCIDE = Currency(10);
  const TIniMemoria ini = Escrita(nota);
  for (const char* secao : {"Combustivel003", "CIDE003", "encerrante003", "ICMSComb003"}) {
    EXPECT_TRUE(ini.SecaoExiste(secao)) << secao;
  }
  EXPECT_FALSE(ini.SecaoExiste("Combustivel001"));
  EXPECT_FALSE(ini.SecaoExiste("ICMSInter003"));
  EXPECT_EQ(Valor(ini, "CIDE003", "vCIDE"), "10");
}

TEST(IniEscrita, NumerosEDatasNoFormatoRegional) {
  TNFe nota = NotaValida();
  nota.Det[0].Prod.vUnCom = 10.1234567891;
  nota.Ide.dhCont = core::DateTime::FromParts({2024, 3, 15}, {9, 5, 7});
  nota.Ide.dhContFuso = "-03:00";
  const TIniMemoria ini = Escrita(nota);
  EXPECT_EQ(Valor(ini, "Identificacao", "dEmi"), "15/03/2024 10:30:00");
  // An offset key appears when the model holds an offset: dhContFuso was set above, and dEmi has
  // none.
  EXPECT_EQ(Valor(ini, "Identificacao", "dEmiFuso"), "<none>");
  EXPECT_EQ(Valor(ini, "Identificacao", "dhCont"), "15/03/2024 09:05:07");
  EXPECT_EQ(Valor(ini, "Identificacao", "dhContFuso"), "-03:00");
  EXPECT_EQ(Valor(ini, "Produto001", "qCom"), "2");
  // The unit price keeps its ten decimals, while trailing zeros are dropped elsewhere: 1.80
  // becomes "1,8" and 2 stays "2".
  EXPECT_EQ(Valor(ini, "Produto001", "vUnCom"), "10,1234567891");
  EXPECT_EQ(Valor(ini, "ICMS001", "vICMS"), "1,8");
}

}  // namespace
}  // namespace kvt::nfe

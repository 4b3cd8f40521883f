// Reading INI texts in the older forms people and other programs still
// write (Portuguese names, "ide"/"det" sections, the 8-bit page), and the
// texts, sections and values the reading refuses.
#include <gtest/gtest.h>

#include <string>

#include "nfe/writer/ini/nfe_ini.h"

namespace kvt::nfe {
namespace {

using core::Currency;
using core::DateTime;

// Default settings stand in for the component's. The model 55 expected in FormasAntigas comes from
// here, as its text names no model.
const PadroesNFeIni kPadroesLeitura{};

TNFe Ler(const std::string& texto) { return LerIni(texto, kPadroesLeitura); }

// One text mixes old and new section and key names, two date forms and both decimal separators.
// The expectations also cover the values the reading fills in by itself.
TEST(IniLeitura, FormasAntigas) {
  const TNFe nfe =
      Ler("[ide]\nCodigo=7\ncNF=5\nNaturezaOperacao=Opera\\xE7\\xE3o\nEmissao=10/05/2019 14:30:00\n"
          "Saida=2019-05-10T15:45:10\nFinalidade=2\n"
          "[emit]\nCNPJ=11222333000181\nRazao=KVT\nLogradouro=RUA A\nCidadeCod=3550308\nUF=SP\n"
          "[NFref001]\nrefNFe=35190411222333000181550010000000991000000991\n"
          "[NFref002]\nnNF=1\n"
          "[Produto001]\nCodigo=P1\nDescricao=Um\nQuantidade=2\nValorUnitario=1,5\nValorTotal=3\nUnidade=UN\n"
          "[det002]\ncProd=P2\nqCom=1\nqTrib=4\nuTrib=KG\n"
          "[Medicamento001001]\ncProdANVISA=123\nvPMC=9.9\n"
          "[pag001]\ntpag=01\nvPag=10\nvTroco=5\n"
          "[pag002]\nTPAG=03\nvPag=1\nvTroco=2\n");
  EXPECT_EQ(nfe.Ide.cNF, 7);  // the alias after the tag's name wins
  EXPECT_EQ(nfe.Ide.natOp, "Operação");
  EXPECT_EQ(nfe.Ide.dEmi, DateTime::FromParts({2019, 5, 10}, {14, 30, 0}));
  EXPECT_EQ(nfe.Ide.dSaiEnt, DateTime::FromParts({2019, 5, 10}, {15, 45, 10}));
  EXPECT_EQ(nfe.Ide.finNFe, fnComplementar);
  EXPECT_EQ(nfe.Ide.modelo, 55);
  // The [ide] section gives neither state nor municipality, so both are taken from the issuer: SP
  // gives 35, and CidadeCod gives cMunFG.
  EXPECT_EQ(nfe.Ide.cUF, 35);
  EXPECT_EQ(nfe.Ide.cMunFG, 3550308);
  EXPECT_EQ(nfe.Emit.xNome, "KVT");
  // NFref002 names no referenced document, so it ends the list instead of adding an entry; being
  // the last one, it is not an error.
  ASSERT_EQ(nfe.Ide.NFref.size(), 1u);
  EXPECT_EQ(nfe.Ide.NFref[0].refNFe, "35190411222333000181550010000000991000000991");
  ASSERT_EQ(nfe.Det.size(), 2u);
  // Item 1 has no taxable unit, so quantity 2, unit UN and price 1.5 are copied from its
  // commercial fields. Item 2 states its own, and its 4 KG prevail over qCom=1.
  EXPECT_EQ(nfe.Det[0].Prod.qTrib, Currency(2));
  EXPECT_EQ(nfe.Det[0].Prod.uTrib, "UN");
  EXPECT_EQ(nfe.Det[0].Prod.vUnTrib, 1.5);
  EXPECT_EQ(nfe.Det[1].Prod.nItem, 2);
  EXPECT_EQ(nfe.Det[1].Prod.qTrib, Currency(4));
  EXPECT_EQ(nfe.Det[1].Prod.uTrib, "KG");
  // A medicine without a batch number is still an entry of the list.
  ASSERT_EQ(nfe.Det[0].Prod.med.size(), 1u);
  EXPECT_EQ(nfe.Det[0].Prod.med[0].nLote, "");
  ASSERT_EQ(nfe.pag.Count(), 2);
  // The change is one value for the whole note: the last section that gives it wins, so 5 then 2
  // reads as 2, not 7.
  EXPECT_EQ(nfe.pag.vTroco, Currency(2));
}

// When both sections exist, [ide] is ignored. The state and municipality given here also prevail
// over the issuer's, which fill them just when they are missing.
TEST(IniLeitura, UmaSecaoIdentificacaoPrevaleceSobreIde) {
  const TNFe nfe =
      Ler("[Identificacao]\nnatOp=NOVA\ncUF=41\ncMunFG=4106902\n[ide]\nnatOp=VELHA\n"
          "[Emitente]\nUF=SP\ncMun=3550308\n");
  EXPECT_EQ(nfe.Ide.natOp, "NOVA");
  EXPECT_EQ(nfe.Ide.cUF, 41);
  EXPECT_EQ(nfe.Ide.cMunFG, 4106902);
}

TEST(IniLeitura, PadroesDoComponente) {
  // In order: layout version, emission type, environment and model. Each reaches the note because
  // the text says nothing about it.
  const PadroesNFeIni padroes{3.1, teContingencia, taProducao, 65};
  const TNFe nfe = LerIni("[Identificacao]\nnatOp=VENDA\n", padroes);
  EXPECT_EQ(nfe.infNFe.Versao(), 3.1);
  EXPECT_EQ(nfe.Ide.tpEmis, teContingencia);
  EXPECT_EQ(nfe.Ide.tpAmb, taProducao);
  EXPECT_EQ(nfe.Ide.modelo, 65);
  EXPECT_EQ(nfe.Ide.verProc, "KVTNFe");
}

TEST(IniLeitura, NumerosComPontoOuVirgula) {
  // A lone comma or a lone point is read as the decimal separator. A number with both, such as
  // 1.234,56, is refused in ValoresRecusados.
  for (const char* valor : {"1234,56", "1234.56"}) {
    const TNFe nfe = Ler(std::string("[Produto001]\ncProd=P\nvProd=") + valor + "\n");
    EXPECT_EQ(nfe.Det[0].Prod.vProd, Currency(1234.56)) << valor;
  }
}

// Each bad value names its line, section, key and value.
TEST(IniLeitura, ValoresRecusados) {
  struct Caso {
    std::string texto;
    // Lines count from 1 and include the section headers. Chave and valor stay empty when the
    // section itself is what is refused.
    int linha;
    std::string secao, chave, valor;
  };
  const Caso casos[] = {
      {"[Produto001]\ncProd=P\nvProd=1.234,56\n", 3, "Produto001", "vProd", "1.234,56"},
      {"[Produto001]\ncProd=P\nqCom=2x\n", 3, "Produto001", "qCom", "2x"},
      {"[Identificacao]\nnNF=12a\n", 2, "Identificacao", "nNF", "12a"},
      {"[Identificacao]\ndEmi=31/02/2019\n", 2, "Identificacao", "dEmi", "31/02/2019"},
      {"[Identificacao]\ntpNF=7\n", 2, "Identificacao", "tpNF", "7"},
      {"[Identificacao]\nhSaiEnt=25:00:00\n", 2, "Identificacao", "hSaiEnt", "25:00:00"},
      {"[Produto001]\ncProd=P\n[LADI001001001]\nnAdicao=um\n[DI001001]\nnDi=1\n", 4, "LADI001001001", "nAdicao", "um"},
      {"[Volume001]\nqVol=x\n", 2, "Volume001", "qVol", "x"},
      {"[Produto001]\ncProd=P\n[ICMS001]\nCST=77\n", 4, "ICMS001", "CST", "77"},
      {"[Identificacao]\nnatOpp=VENDA\n", 2, "Identificacao", "natOpp", "VENDA"},
      {"[Produtos001]\ncProd=P\n", 1, "Produtos001", "", ""},
      // A misspelt key where an earlier section of the same kind had a known one.
      {"[Produto001]\ncProd=P\nxProd=A\n[Produto002]\ncProd=Q\nxProdd=B\n", 6, "Produto002", "xProdd", "B"},
      {"[Produto001]\ncProd=P\nvProd=1\n[produto002]\ncProd=P\nvProdx=1\n", 6, "produto002", "vProdx", "1"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.texto);
    try {
      Ler(caso.texto);
      // Reached when the reading accepts the text. It records a failure, and the loop goes on to
      // the other cases.
      ADD_FAILURE() << "lido sem erro";
    } catch (const ErroTextoNFe& erro) {
      EXPECT_EQ(erro.Linha(), caso.linha) << erro.what();
      EXPECT_EQ(erro.Secao(), caso.secao);
      EXPECT_EQ(erro.Chave(), caso.chave);
      EXPECT_EQ(erro.Valor(), caso.valor);
    }
  }
}

// What would pass for a note without being one: an empty text, sections
// no list reaches (an item's number past the note's items with its tax
// sections, a gap in a list) and a model the layout is not for.
TEST(IniLeitura, TextoVazioLacunasEModeloDesconhecido) {
  struct Caso {
    const char* nome;
    std::string texto;
    int linha;
    std::string secao, chave;
    std::string motivo;
  };
  const std::string itens = "[Produto001]\ncProd=A\n[Produto002]\ncProd=B\n";
  const Caso casos[] = {
      {"empty", "", 0, "", "", "texto INI vazio"},
      {"only blanks and comments", "\n; nada\n\n", 0, "", "", "texto INI vazio"},
      {"item past the note's items", itens + "[Produto991]\ncProd=C\n[ICMS991]\nCST=00\n", 5, "Produto991", "",
       "seção numerada fora da sequência"},
      {"its tax section alone", itens + "[ICMS003]\nCST=00\n", 5, "ICMS003", "", "seção numerada fora da sequência"},
      {"a gap in the references",
       "[NFref001]\nrefNFe=35190411222333000181550010000000991000000991\n[NFref002]\nnNF=1\n"
       "[NFref003]\nrefCTe=35190411222333000181570010000000011000000011\n",
       5, "NFref003", "", "seção numerada fora da sequência"},
      {"a gap in the payments", "[pag001]\ntPag=01\nvPag=1\n[pag003]\ntPag=01\nvPag=2\n", 4, "pag003", "",
       "seção numerada fora da sequência"},
      {"model of a CT-e", "[Identificacao]\nnatOp=VENDA\nmod=57\n", 3, "Identificacao", "mod", "modelo desconhecido"},
      {"model by its old name", "[ide]\nModelo=1\n", 2, "ide", "Modelo", "modelo desconhecido"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    try {
      Ler(caso.texto);
      ADD_FAILURE() << "lido sem erro";
    } catch (const ErroTextoNFe& erro) {
      EXPECT_EQ(erro.Linha(), caso.linha) << erro.what();
      EXPECT_EQ(erro.Secao(), caso.secao) << erro.what();
      EXPECT_EQ(erro.Chave(), caso.chave) << erro.what();
      // Part of the message is enough, so its wording around the reason may change without
      // breaking the test.
      EXPECT_NE(erro.Motivo().find(caso.motivo), std::string::npos) << erro.what();
    }
  }
  // The items of the note as they stand are read.
  EXPECT_EQ(Ler(itens).Det.size(), 2u);
}

// The number of a section, three digits or more.
std::string Numero(int n) {
  const std::string digitos = std::to_string(n);
  // The size is compared before subtracting because it is unsigned: for "1000", 3 - 4 would wrap
  // to a huge count. So 7 gives "007" and 1000 stays "1000".
  return std::string(digitos.size() < 3 ? 3 - digitos.size() : 0, '0') + digitos;
}

TEST(IniLeitura, ListasAlemDoMaximoSaoRecusadas) {
  std::string itens;
  // The list has no gaps and runs one past the maximum, so the limit is what stops it. The refused
  // section, Produto991, implies a maximum of 990 items.
  for (int n = 1; n <= kMaximoItensIni + 1; ++n) itens += "[Produto" + Numero(n) + "]\ncProd=P\n";
  try {
    Ler(itens);
    ADD_FAILURE() << "lido sem erro";
  } catch (const ErroTextoNFe& erro) {
    EXPECT_EQ(erro.Secao(), "Produto991");
  }
  std::string lacres = "[Volume001]\nqVol=1\n";
  // The name joins the volume's number and the seal's: Lacre0011000 is volume 001, seal 1000, the
  // first one beyond a limit of 999.
  for (int n = 1; n <= kMaximoEntradasIni + 1; ++n) lacres += "[Lacre001" + Numero(n) + "]\nnLacre=L\n";
  try {
    Ler(lacres);
    ADD_FAILURE() << "lido sem erro";
  } catch (const ErroTextoNFe& erro) {
    EXPECT_EQ(erro.Secao(), "Lacre0011000");
  }
}

}  // namespace
}  // namespace kvt::nfe

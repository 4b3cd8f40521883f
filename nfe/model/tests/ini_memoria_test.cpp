// The in-memory INI text: names ignoring case, order of first write, the
// line of each key, escapes, the older 8-bit texts and the lines it refuses.
#include <gtest/gtest.h>

#include <string>

#include "nfe/model/ini/erro_texto_nfe.h"
#include "nfe/model/ini/ini_memoria.h"

namespace kvt::nfe {
namespace {

// A later write under another spelling replaces the value but keeps both the first spelling and
// the first position: CPROD=B comes out as cProd=B, still ahead of xProd. A missing section gives
// a null pointer, so a lookup has to be tested before it is followed.
TEST(IniMemoria, NomesIgnoramCaixaEOrdemEhADaPrimeiraEscrita) {
  TIniMemoria ini;
  ini.Escrever("Produto001", "cProd", "A");
  ini.Escrever("Emitente", "xNome", "KVT");
  ini.Escrever("PRODUTO001", "CPROD", "B");
  ini.Escrever("produto001", "xProd", "X");
  EXPECT_EQ(ini.Texto(), "[Produto001]\r\ncProd=B\r\nxProd=X\r\n[Emitente]\r\nxNome=KVT\r\n");
  ASSERT_NE(ini.Procurar("pRoDuTo001", "XPROD"), nullptr);
  EXPECT_EQ(ini.Procurar("pRoDuTo001", "XPROD")->valor, "X");
  EXPECT_EQ(ini.Procurar("Produto002", "xProd"), nullptr);
}

TEST(IniMemoria, CadaChaveGuardaSuaLinha) {
  const TIniMemoria ini = TIniMemoria::Analisar("; nota\n[ide]\r\n\r\n natOp = VENDA \nnNF=12\n[Emitente]\nCNPJ=1\n");
  EXPECT_EQ(ini.LinhaDaSecao("IDE"), 2);
  EXPECT_EQ(ini.Procurar("ide", "natOp")->linha, 4);
  EXPECT_EQ(ini.Procurar("ide", "natOp")->valor, "VENDA");
  EXPECT_EQ(ini.Procurar("ide", "nnf")->linha, 5);
  EXPECT_EQ(ini.Procurar("emitente", "cnpj")->linha, 7);
}

// What the reading would change is written as an escape and read back as it
// was: line breaks, blanks at the ends, a backslash that would start one.
TEST(IniMemoria, ValoresVoltamComoForamEscritos) {
  // Written raw, the third value would come back with its \x41 turned into the letter A. The
  // bracketed value and the one with = and ; check that only the start of a line makes a section
  // or a comment and only the first = splits.
  const std::string valores[] = {"linha 1\r\nlinha 2", " com brancos ", "C:\\x41\\pasta",
                                 "[não é seção]",      "a=b;c",         "ação ÇÃO €"};
  TIniMemoria ini;
  for (std::size_t i = 0; i < std::size(valores); ++i) ini.Escrever("s", "k" + std::to_string(i), valores[i]);
  const TIniMemoria lido = TIniMemoria::Analisar(ini.Texto());
  for (std::size_t i = 0; i < std::size(valores); ++i) {
    EXPECT_EQ(lido.Procurar("s", "k" + std::to_string(i))->valor, valores[i]) << ini.Texto();
  }
}

// Escapes are decoded after the text is cut into lines, so the decoded line break cannot open a
// new line and [t] stays inside the value. \x80 is the euro sign in Windows-1252, where Latin-1
// has a control character.
TEST(IniMemoria, EscapesSaoCaracteresDoWindows1252PorValor) {
  const TIniMemoria ini = TIniMemoria::Analisar("[s]\nk=A\\xE7\\x80o\\x0D\\x0A[t]\nj=\\x5Bx\\x5D\n");
  EXPECT_EQ(ini.Procurar("s", "k")->valor, "Aç€o\r\n[t]");
  EXPECT_EQ(ini.Procurar("s", "j")->valor, "[x]");
  EXPECT_FALSE(ini.SecaoExiste("t"));
}

// The bytes E7 E3 cannot occur together in UTF-8, which makes the reading fall back to
// Windows-1252. A byte order mark left in place would keep the first line from starting with a
// bracket.
TEST(IniMemoria, TextoQueNaoEhUTF8EhWindows1252EBomEhIgnorado) {
  EXPECT_EQ(TIniMemoria::Analisar("[s]\nk=Opera\xE7\xE3o\n").Procurar("s", "k")->valor, "Operação");
  EXPECT_EQ(TIniMemoria::Analisar("\xEF\xBB\xBF[s]\nk=Operação\n").Procurar("s", "k")->valor, "Operação");
}

// A repeated name is reported at its second occurrence and names the line of the first, again
// ignoring case.
TEST(IniMemoria, LinhasRecusadas) {
  struct Caso {
    std::string texto;
    int linha;
    std::string motivo;
  };
  const Caso casos[] = {
      {"[s]\nk=1\n[S]\n", 3, "seção repetida (primeira na linha 1)"},
      {"[s]\nk=1\nK=2\n", 3, "chave repetida (primeira na linha 2)"},
      {"[s]\nsem igual\n", 2, "linha não é seção, chave=valor nem comentário"},
      {"[s]\n=valor\n", 2, "linha não é seção, chave=valor nem comentário"},
      {"[s\n", 1, "linha não é seção, chave=valor nem comentário"},
      {"[ ]\n", 1, "linha não é seção, chave=valor nem comentário"},
      {"k=1\n[s]\n", 1, "chave fora de uma seção"},
      {"[s]\nk=" + std::string(TIniMemoria::kTamanhoMaximoLinha, 'x') + "\n", 2, "linha maior que 64 KiB"},
      {std::string(TIniMemoria::kTamanhoMaximoTexto + 1, ';'), 0, "texto maior que 16 MiB"},
  };
  for (const Caso& caso : casos) {
    // Cut to 40 characters so that the 16 MiB case does not flood the failure output.
    SCOPED_TRACE(caso.texto.substr(0, 40));
    try {
      TIniMemoria::Analisar(caso.texto);
      ADD_FAILURE() << "lido sem erro";
    } catch (const ErroTextoNFe& erro) {
      EXPECT_EQ(erro.Linha(), caso.linha);
      EXPECT_EQ(erro.Motivo(), caso.motivo);
    }
    // A file operators edit is read past the same lines.
    TIniMemoria tolerante;
    EXPECT_NO_THROW(tolerante.Carregar(caso.texto));
  }
}

// The forgiving reading of the service table and settings files: what a
// lookup in the file would find.
TEST(IniMemoria, LeituraToleranteGuardaOQueUmaBuscaAcharia) {
  // A key repeated in the text keeps its first value, unlike Escrever, where the last one wins. A
  // section that appears again under another case adds to the first, so Usar joins NFe_SP_P. The
  // broken header still ends the section before it: perdida belongs to nothing and is dropped.
  TIniMemoria ini;
  ini.Carregar(
      "\xEF\xBB\xBF; comment\r\n"
      "solta=fora de seção\r\n"
      "  [ NFe_SP_P ]  \r\n"
      "\r\n"
      "  NfeStatusServico_4.00 =  https://sp/status  \r\n"
      "sem igual\n"
      "; NfeAutorizacao_4.00=https://comentada\n"
      "NfeStatusServico_4.00=https://sp/segunda\n"
      "[quebrada\n"
      "perdida=1\n"
      "[nfe_sp_p]\n"
      "Usar=NFe_SVRS_P\n"
      "[Vazia]\n");
  ASSERT_EQ(ini.Secoes().size(), 2u);
  const TIniMemoria::Secao* sp = ini.ProcurarSecao("NFE_SP_P");
  ASSERT_NE(sp, nullptr);
  EXPECT_EQ(sp->nome, "NFe_SP_P");
  ASSERT_EQ(sp->chaves.size(), 2u);
  EXPECT_EQ(ini.Ler("nfe_sp_p", "nfestatusservico_4.00"), "https://sp/status");
  EXPECT_EQ(ini.Ler("NFe_SP_P", "usar"), "NFe_SVRS_P");
  EXPECT_EQ(ini.Ler("NFe_SP_P", "NfeAutorizacao_4.00"), "");
  EXPECT_EQ(ini.Ler("NFe_SP_P", "perdida", "ausente"), "ausente");
  // A section without keys is kept, so a caller can tell it from an absent one.
  ASSERT_NE(ini.ProcurarSecao("vazia"), nullptr);
  EXPECT_TRUE(ini.ProcurarSecao("vazia")->chaves.empty());

  // Loading again discards what was there before; the text is not merged.
  ini.Carregar("[B]\ny=2");
  EXPECT_EQ(ini.ProcurarSecao("NFe_SP_P"), nullptr);
  EXPECT_EQ(ini.Ler("B", "y"), "2");
}

// Salvar is written twice under different case, and the text 1 reads back as true. A value such as
// 12x is not read up to the x: the whole of it must be a number, or the default 7 is returned, the
// same as for an absent key.
TEST(IniMemoria, ChavesTipadasComPadraoParaValorDeOutraForma) {
  TIniMemoria ini;
  ini.EscreverBool("DFe", "Salvar", true);
  ini.EscreverInteiro("DFe", "Ambiente", -2);
  ini.Escrever("DFe", "Quebrado", "12x");
  ini.Escrever("dfe", "salvar", "1");
  TIniMemoria lido;
  lido.Carregar(ini.Texto());
  EXPECT_TRUE(lido.LerBool("DFe", "Salvar", false));
  EXPECT_EQ(lido.LerInteiro("DFe", "Ambiente", 0), -2);
  EXPECT_EQ(lido.LerInteiro("DFe", "Quebrado", 7), 7);
  EXPECT_EQ(lido.LerInteiro("DFe", "Ausente", 7), 7);
  EXPECT_TRUE(lido.LerBool("Outra", "Salvar", true));
}

}  // namespace
}  // namespace kvt::nfe

/*
 * Feeds short INI texts to TIniMemoria and checks what its lookups give back. Texts go in through
 * Carregar or value by value through Escrever, and Texto closes the circle by giving text that
 * Carregar reads again.
 */
#include <gtest/gtest.h>

#include "nfe/services/ini/ini_memoria.h"

namespace kvt::nfe {
namespace {

TEST(IniMemoria, ReadsSectionsAndKeysTrimmedIgnoringCommentsAndCase) {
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
      "[nfe_sp_p]\n"
      "Usar=NFe_SVRS_P\n"
      "[Vazia]\n");
  // The header [nfe_sp_p] reopens the first section in another case, so three headers make two
  // sections.
  ASSERT_EQ(ini.Secoes().size(), 2u);
  const SecaoIni* sp = ini.Secao("NFE_SP_P");
  ASSERT_NE(sp, nullptr);
  EXPECT_EQ(sp->nome, "NFe_SP_P");
  // The repeated status key adds nothing and the first value stays; only Usar joins it.
  ASSERT_EQ(sp->chaves.size(), 2u);
  EXPECT_EQ(ini.Ler("nfe_sp_p", "nfestatusservico_4.00"), "https://sp/status");
  EXPECT_EQ(ini.Ler("NFe_SP_P", "usar"), "NFe_SVRS_P");
  EXPECT_EQ(ini.Ler("NFe_SP_P", "NfeAutorizacao_4.00"), "");
  EXPECT_EQ(ini.Ler("Outra", "Usar"), "");
  ASSERT_NE(ini.Secao("vazia"), nullptr);
  EXPECT_TRUE(ini.Secao("vazia")->chaves.empty());
}

TEST(IniMemoria, LoadingAgainReplacesEverything) {
  TIniMemoria ini;
  ini.Carregar("[A]\nx=1\n");
  // The last line has no line break and must still be read.
  ini.Carregar("[B]\ny=2");
  EXPECT_EQ(ini.Secao("A"), nullptr);
  EXPECT_EQ(ini.Ler("B", "y"), "2");
}

TEST(IniMemoria, WrittenTextReadsBack) {
  TIniMemoria ini;
  ini.Escrever("DFe", "UF", "SP");
  ini.Escrever("NFe", "Ambiente", "1");
  // Same key in another case: it overwrites SP instead of adding a second entry.
  ini.Escrever("dfe", "uf", "RS");
  TIniMemoria lido;
  lido.Carregar(ini.Texto());
  ASSERT_EQ(lido.Secoes().size(), 2u);
  EXPECT_EQ(lido.Ler("DFe", "UF"), "RS");
  EXPECT_EQ(lido.Ler("NFe", "Ambiente"), "1");
}

}  // namespace
}  // namespace kvt::nfe

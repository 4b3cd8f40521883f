// A user's name as a person reads it: the form stored and the form
// compared, and the names a write refuses.
#include <gtest/gtest.h>

#include <string>

#include "core/errors/excecoes_web_service.h"
#include "core/system_tables/nome_usuario.h"
#include "core/text/utf8.h"

namespace kvt::core {
namespace {

TEST(NomeUsuarioTest, TheStoredFormIsNfcWithItsBlanksTrimmedAndJoined) {
  struct Caso {
    std::string enviado, gravado, comparado;
  };
  const Caso casos[] = {
      {"rui silva", "rui silva", "rui silva"},
      {"  Rui \u00a0\u2003 Silva\u3000", "Rui Silva", "rui silva"},
      {"Joa\u0303o", "Jo\u00e3o", "jo\u00e3o"},             // composed
      {"\uff32\uff35\uff29", "\uff32\uff35\uff29", "rui"},  // full-width kept, compared plain
      {"Stra\u00dfe", "Stra\u00dfe", "strasse"},
      {"\ufb01lipe", "\ufb01lipe", "filipe"},  // ligature
      {"ANA\u00b2", "ANA\u00b2", "ana2"},
      {"\u00e9\u00e8", "\u00e9\u00e8", "\u00e9\u00e8"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.enviado);
    const NomeUsuario forma = NomeUsuarioParaGravar(c.enviado);
    EXPECT_EQ(forma.gravado, c.gravado);
    EXPECT_EQ(forma.comparado, c.comparado);
    EXPECT_EQ(NomeUsuarioComparado(c.enviado), c.comparado);
  }
}

TEST(NomeUsuarioTest, InvisibleCharactersAreRefusedOnWritesAndReadAsBlankOrNothingOnLookUps) {
  struct Caso {
    std::string enviado, comparado;
  };
  const Caso casos[] = {
      {"rui\tsilva", "rui silva"},    {"rui\r\nsilva", "rui silva"}, {"rui\u2028silva", "rui silva"},
      {"rui\u200bsilva", "ruisilva"}, {"ana\u200d", "ana"},          {"\u202eana", "ana"},
      {"ana\u00ad", "ana"},           {"a\ue000na", "ana"},  // private use
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.enviado);
    EXPECT_THROW(NomeUsuarioParaGravar(c.enviado), TExcecoesWebService);
    EXPECT_EQ(NomeUsuarioComparado(c.enviado), c.comparado);
  }
  EXPECT_THROW(NomeUsuarioParaGravar(" \u00a0 "), TExcecoesWebService);
  EXPECT_THROW(NomeUsuarioParaGravar(std::string("ana\xff", 4)), TExcecoesWebService);
  // A compared form longer than its column: refused, and looked up as no name.
  std::string ligaduras;
  for (int i = 0; i < 20; ++i) ligaduras += "\ufdfa";  // 18 letters each once folded
  EXPECT_THROW(NomeUsuarioParaGravar(ligaduras), TExcecoesWebService);
  EXPECT_EQ(ContarCaracteres(NomeUsuarioBuscado(ligaduras)), kTamanhoNomeComparado + 1);
}

// Names that look alike share a skeleton, whatever script their letters
// come from; names that only resemble each other a little do not. A name
// wholly in one other script has a skeleton of its own.
TEST(NomeUsuarioTest, NamesThatLookAlikeShareASkeleton) {
  struct Caso {
    std::string nome, parecido;
    bool iguais;
  };
  const Caso casos[] = {
      {"ana", "\u0430na", true},      // Cyrillic a
      {"ana", "\u03b1na", true},      // Greek alpha (ANA with a capital alpha folds to it)
      {"bia", "b\u0456a", true},      // Cyrillic i
      {"rui", "ru\u0131", true},      // dotless i
      {"carla", "\u0441arla", true},  // Cyrillic es
      {"mario", "rnario", true},      // rn drawn as m
      {"ana", "anna", false},
      {"bia", "bea", false},                 // controls: other names
      {"\u0438\u0432\u0430", "iva", false},  // a Cyrillic name of its own
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome + " / " + c.parecido);
    const NomeUsuario a = NomeUsuarioParaGravar(c.nome);
    const NomeUsuario b = NomeUsuarioParaGravar(c.parecido);
    EXPECT_EQ(a.esqueleto == b.esqueleto, c.iguais) << a.esqueleto << " / " << b.esqueleto;
  }
  EXPECT_EQ(NomeUsuarioParaGravar("\u0391NA").esqueleto, NomeUsuarioParaGravar("ana").esqueleto);
}

// Characters drawn as nothing or as a blank, whatever Unicode classes them
// as, are refused as invisible ones, and read as nothing on look-ups.
TEST(NomeUsuarioTest, CharactersDrawnAsABlankAreRefusedAsInvisible) {
  for (const char* nome :
       {"ana\u2800", "\u2800ana", "an\u3164a", "ana\u115f", "ana\u1160", "ana\uffa0", "ana\U0001d159", "ana\u17b4"}) {
    SCOPED_TRACE(nome);
    try {
      NomeUsuarioParaGravar(nome);
      ADD_FAILURE() << "accepted";
    } catch (const TExcecoesWebService& e) {
      EXPECT_NE(std::string(e.what()).find("tem um caractere de controle ou invisível (U+"), std::string::npos)
          << e.what();
    }
    EXPECT_EQ(NomeUsuarioComparado(nome), "ana");
  }
}

}  // namespace
}  // namespace kvt::core

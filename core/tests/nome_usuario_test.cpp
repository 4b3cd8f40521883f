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

}  // namespace
}  // namespace kvt::core

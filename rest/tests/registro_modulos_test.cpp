/*
 * Checks how declared method names become a verb and a REST name, how a registry finds and refuses
 * entries, and how path segments are read. A method is registered under its declared name, then
 * looked up in its class by verb and name. Each test builds what it needs, so none depends on
 * another's registrations.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "rest/registro_modulos.h"
#include "rest/server_methods.h"

namespace kvt::rest {
namespace {

TEST(NomeRestTest, VerbFollowsThePrefixOnlyBeforeACapital) {
  struct Case {
    const char* declarado;
    VerboHttp verbo;
    const char* nome;
  };
  // "Acceptance" stays whole because a small letter follows Accept, and "Cancel" because nothing
  // does; both fall to Get. GetDados keeps its prefix here, and the lookup deals with it.
  const Case cases[] = {
      {"AcceptInserirDados", VerboHttp::Put, "InserirDados"},
      {"UpdateAtualizarDados", VerboHttp::Post, "AtualizarDados"},
      {"CancelExcluirDados", VerboHttp::Delete, "ExcluirDados"},
      {"Acceptance", VerboHttp::Get, "Acceptance"},
      {"Updatex", VerboHttp::Get, "Updatex"},
      {"GetDados", VerboHttp::Get, "GetDados"},
      {"Cancel", VerboHttp::Get, "Cancel"},
  };
  for (const Case& c : cases) {
    const NomeRest r = NomeRestDoMetodo(c.declarado);
    EXPECT_EQ(r.verbo, c.verbo) << c.declarado;
    EXPECT_EQ(r.nome, c.nome) << c.declarado;
  }
}

void SemEfeito() {}
void ComCorpo(CorpoRequisicao) {}

TEST(ClasseServidorTest, GetMethodsAnswerWithOrWithoutTheirPrefix) {
  RegistroModulos registro;
  ClasseModulo<TServerMethods> modulo = registro.Registrar<TServerMethods>();
  modulo.Metodo<&SemEfeito>("GetDados").Metodo<&ComCorpo>("AcceptInserirDados");
  const ClasseServidor& classe = *registro.Encontrar("TServerMethods");
  EXPECT_NE(classe.Encontrar(VerboHttp::Get, "GetDados"), nullptr);
  // Found without Get and in small letters: the prefix is optional and case is ignored.
  EXPECT_NE(classe.Encontrar(VerboHttp::Get, "dados"), nullptr);
  EXPECT_NE(classe.Encontrar(VerboHttp::Put, "InserirDados"), nullptr);
  EXPECT_EQ(classe.Encontrar(VerboHttp::Get, "InserirDados"), nullptr);
  EXPECT_EQ(classe.Encontrar(VerboHttp::Put, "AcceptInserirDados"), nullptr);
  // TemNome asks for no verb, so it finds a name that exists under Put alone.
  EXPECT_TRUE(classe.TemNome("InserirDados"));
  // A repeated method or class is refused, not replaced.
  EXPECT_THROW(modulo.Metodo<&SemEfeito>("GetDados"), std::logic_error);
  EXPECT_THROW(registro.Registrar<TServerMethods>(), std::logic_error);
}

// How each kind checks its segment, with the messages, is in the typed
// binding's tests; here only the plain readers.
TEST(ArgumentosRestTest, SegmentsReadAsTheirKinds) {
  const ArgumentosRest args({"42", "TRUE", "31/01/2024", "abc"}, "[]");
  EXPECT_EQ(LerInteiro(args.Texto(0)), 42);
  EXPECT_EQ(LerBooleano(args.Texto(1)), true);
  EXPECT_EQ(LerInteiro(args.Texto(3)), std::nullopt);
  EXPECT_EQ(LerInteiro("1.5"), std::nullopt);
  // An index past the four segments reads as empty instead of failing.
  EXPECT_EQ(args.Texto(9), "");
}

}  // namespace
}  // namespace kvt::rest

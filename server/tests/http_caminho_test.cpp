// Pieces of the dispatcher that need no server: paths, credentials, sessions.
#include <gtest/gtest.h>

#include "server/http/autenticacao.h"
#include "server/http/caminho_rest.h"
#include "server/http/sessoes.h"
#include "testing/rest/cliente_http_teste.h"

namespace kvt::server::http {
namespace {

TEST(CaminhoRestTest, PiecesAreSplitBeforeTheyAreDecoded) {
  struct Caso {
    const char* caminho;
    std::optional<std::vector<std::string>> pedacos;  // class, method, arguments
    ErroCaminho erro;
  };
  using V = std::vector<std::string>;
  const Caso casos[] = {
      {"/kvt/rest/TServerMethods/VersaoServidor", V{"TServerMethods", "VersaoServidor"}, {}},
      {"/kvt/rest/C/M/01%2F02%2F2024/a%20b", V{"C", "M", "01/02/2024", "a b"}, {}},
      {"/kvt/rest/C/M//x/", V{"C", "M", "", "x"}, {}},
      {"/kvt/rest/C/M/%5B%7B%22A%22%3A1%7D%5D", V{"C", "M", "[{\"A\":1}]"}, {}},
      {"/kvt/rest/C/M/a+b/%C3%A7", V{"C", "M", "a+b", "ç"}, {}},
      {"/KVT/REST/C/M", V{"C", "M"}, {}},
      {"/kvt/rest/C", std::nullopt, ErroCaminho::SemMetodo},
      {"/kvt/rest/C/", std::nullopt, ErroCaminho::SemMetodo},
      {"/kvt/rest//M", std::nullopt, ErroCaminho::SemMetodo},
      {"/kvt/rest/C/M/100%", std::nullopt, ErroCaminho::CodificacaoInvalida},
      {"/kvt/rest/C/M/%G1", std::nullopt, ErroCaminho::CodificacaoInvalida},
      {"/kvt/outra/C/M", std::nullopt, ErroCaminho::ForaDoRest},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.caminho);
    const CaminhoSeparado s = SepararCaminhoRest(caso.caminho);
    ASSERT_EQ(s.caminho.has_value(), caso.pedacos.has_value());
    if (!s.caminho) {
      EXPECT_EQ(s.erro, caso.erro);
      continue;
    }
    V obtidos{s.caminho->classe, s.caminho->metodo};
    obtidos.insert(obtidos.end(), s.caminho->argumentos.begin(), s.caminho->argumentos.end());
    EXPECT_EQ(obtidos, *caso.pedacos);
  }
}

TEST(CaminhoRestTest, TheLogFormHidesJsonArgumentsOnly) {
  const std::string omitidos(kParametrosOmitidos);
  struct Caso {
    std::string caminho;
    std::string esperado;
  };
  const Caso casos[] = {
      {"/kvt/rest/TServerMethods/GetDados/TBD_X.SQLy/%5B%7B%22CPF%22%3A%5B%221%22%2C1%2C1%5D%7D%5D/False/0/False",
       "/kvt/rest/TServerMethods/GetDados/TBD_X.SQLy/" + omitidos + "/False/0/False"},
      {"/kvt/rest/C/M/[{\"A\":1}]/7", "/kvt/rest/C/M/" + omitidos + "/7"},
      {"/kvt/rest/C/M/01%2F02%2F2024/", "/kvt/rest/C/M/01%2F02%2F2024/"},
      {"/kvt/rest/%5BC%5D/%7BM%7D", "/kvt/rest/%5BC%5D/%7BM%7D"},
      {"/", "/"},
      // A document sent whole: its length only; the class and method stay.
      {"/kvt/rest/C/UpdateImportarXML/1/" + std::string(kTamanhoMaximoArgumentoLog + 1, 'x'),
       "/kvt/rest/C/UpdateImportarXML/1/(" + std::to_string(kTamanhoMaximoArgumentoLog + 1) + " bytes)"},
      {"/kvt/rest/C/M/" + std::string(kTamanhoMaximoArgumentoLog, 'x'),
       "/kvt/rest/C/M/" + std::string(kTamanhoMaximoArgumentoLog, 'x')},
  };
  for (const Caso& caso : casos) EXPECT_EQ(CaminhoParaLog(caso.caminho), caso.esperado) << caso.caminho;
}

TEST(CredenciaisTest, BasicHeadersAndSessionPragmas) {
  const auto ok = LerCredenciaisBasic(teste::Basic("ana", "a:b:c"));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->usuario, "ana");
  EXPECT_EQ(ok->senha, "a:b:c");
  const auto minusculo = LerCredenciaisBasic("basic YW5hOg==");  // "ana:"
  ASSERT_TRUE(minusculo);
  EXPECT_EQ(minusculo->senha, "");
  for (const char* invalido : {"", "Bearer YW5hOng=", "Basic", "Basic ***", "Basic YW5h" /* no colon */}) {
    EXPECT_FALSE(LerCredenciaisBasic(invalido)) << invalido;
  }

  EXPECT_EQ(LerSessaoPragma("dssession=abc"), "abc");
  EXPECT_EQ(LerSessaoPragma("dssession=abc,dssessionexpires=1200000"), "abc");
  EXPECT_EQ(LerSessaoPragma("no-cache, DSSESSION = xyz "), "xyz");
  EXPECT_EQ(LerSessaoPragma("no-cache"), "");
}

TEST(SessoesTest, IdleSessionsEndAndEveryLogInHasItsOwn) {
  auto agora = std::chrono::steady_clock::now();
  Sessoes sessoes([&agora] { return agora; });
  const Sessao a = sessoes.Abrir(5, "ana", "10.0.0.1", "senha");
  EXPECT_EQ(a.id.size(), 24u);
  // A second log-in of the same user, password and address (another
  // program, or someone behind the same router) holds a session of its own.
  const Sessao segunda = sessoes.Abrir(5, "ana", "10.0.0.1", "senha");
  EXPECT_NE(segunda.id, a.id);
  sessoes.Encerrar(segunda.id);
  EXPECT_TRUE(sessoes.Usar(a.id));

  agora += Sessoes::kTempoOcioso - std::chrono::seconds(1);
  ASSERT_TRUE(sessoes.Usar(a.id));  // use restarts the idle time
  agora += Sessoes::kTempoOcioso - std::chrono::seconds(1);
  ASSERT_TRUE(sessoes.Usar(a.id));
  agora += Sessoes::kTempoOcioso;
  EXPECT_FALSE(sessoes.Usar(a.id));
}

// A client that sends its credentials without the id logs in at each
// request: it keeps one session, and pushes out no one's.
TEST(SessoesTest, LogInsThatNeverReturnTheIdKeepOneSession) {
  auto agora = std::chrono::steady_clock::now();
  Sessoes sessoes([&agora] { return agora; });
  const Sessao usada = sessoes.Entrar(5, "ana", "10.0.0.1", "senha", "credencial");
  ASSERT_TRUE(sessoes.Usar(usada.id));
  const Sessao deOutro = sessoes.Entrar(6, "davi", "10.0.0.1", "senha", "credencial");
  for (std::size_t i = 0; i < 3 * Sessoes::kMaximoPorDono; ++i) {
    agora += std::chrono::milliseconds(1);
    sessoes.Entrar(5, "ana", "10.0.0.1", "senha", "credencial");
  }
  // Ana's hidden session and the one of her id; davi's hidden one.
  EXPECT_EQ(sessoes.Quantidade(), 3u);
  EXPECT_TRUE(sessoes.Usar(usada.id));
  EXPECT_TRUE(sessoes.Usar(deOutro.id));
}

TEST(SessoesTest, APasswordChangeEndsEverySessionOfTheUser) {
  Sessoes sessoes;
  const Sessao propria = sessoes.Abrir(5, "ana", "10.0.0.1", "antiga");
  const Sessao outra = sessoes.Abrir(5, "ana", "10.0.0.2", "antiga");
  const Sessao deOutroUsuario = sessoes.Abrir(6, "davi", "10.0.0.1", "antiga");
  EXPECT_TRUE(sessoes.SenhaConfere(propria, "antiga"));
  EXPECT_FALSE(sessoes.SenhaConfere(propria, "nova"));

  EXPECT_EQ(sessoes.EncerrarSessoesDoUsuario(5), 2u);
  EXPECT_FALSE(sessoes.Usar(propria.id));
  EXPECT_FALSE(sessoes.Usar(outra.id));
  EXPECT_TRUE(sessoes.Usar(deOutroUsuario.id));

  // The fresh session a change gives its caller holds no password: none
  // sent beside its id passes until a log-in with it does.
  const Sessao renovada = sessoes.Abrir(5, "ana", "10.0.0.1", std::nullopt, "credencial nova");
  EXPECT_FALSE(sessoes.SenhaConfere(renovada, ""));
  EXPECT_FALSE(sessoes.SenhaConfere(renovada, "antiga"));
  sessoes.GuardarSenha(renovada.id, "nova");
  const std::optional<Sessao> usada = sessoes.Usar(renovada.id);
  ASSERT_TRUE(usada);
  EXPECT_EQ(usada->credencial, "credencial nova");
  EXPECT_TRUE(sessoes.SenhaConfere(*usada, "nova"));
}

}  // namespace
}  // namespace kvt::server::http

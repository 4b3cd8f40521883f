// The client row set without a server: binding names, the GetDados
// address, and the local behaviour of an unbound row set.

#include <gtest/gtest.h>

#include "client/dataset/conjunto_dados_remoto.h"
#include "core/json/dataset_json.h"

namespace kvt::client {
namespace {

TEST(ClientDataSetTest, BindingWithABareTBecomesTheTableClass) {
  struct Caso {
    const char* escrito;
    const char* classeMetodo;
    const char* classe;
    const char* metodo;
  };
  // In the third case the outer blanks are trimmed from the full name but those around the dot
  // stay, while the class and method parts are each trimmed.
  const Caso casos[] = {
      {"TUsuario.SQLCadastro", "TBD_Usuario.SQLCadastro", "TBD_Usuario", "SQLCadastro"},
      {"TBD_Usuario.SQLCadastro", "TBD_Usuario.SQLCadastro", "TBD_Usuario", "SQLCadastro"},
      {"  TBD_Auditoria . SQLPesquisa ", "TBD_Auditoria . SQLPesquisa", "TBD_Auditoria", "SQLPesquisa"},
      {"TContaPagar.SQLStausConta", "TBD_ContaPagar.SQLStausConta", "TBD_ContaPagar", "SQLStausConta"},
  };
  for (const Caso& c : casos) {
    ConjuntoDadosRemoto cds;
    cds.SetClasseMetodoServidor(c.escrito);
    EXPECT_EQ(cds.ClasseMetodoServidor(), c.classeMetodo);
    EXPECT_EQ(cds.ClasseServidor(), c.classe);
    EXPECT_EQ(cds.MetodoClasseServidor(), c.metodo);
    EXPECT_TRUE(cds.Vinculado());
  }
  ConjuntoDadosRemoto cds;
  cds.SetURL("http://127.0.0.1:1/dados");
  EXPECT_TRUE(cds.URLExterna());
  // A binding and an outside address exclude each other, so binding also empties the URL.
  cds.SetClasseMetodoServidor("TBD_Usuario.SQLCadastro");
  EXPECT_FALSE(cds.URLExterna());
  EXPECT_EQ(cds.URL(), "");
  cds.SetClasseMetodoServidor(" ");
  EXPECT_FALSE(cds.Vinculado());
  EXPECT_EQ(cds.ClasseServidor(), "");
}

TEST(ClientDataSetTest, GetDadosAddressEncodesTheParametersAndEndsWithTheFlags) {
  ConjuntoDadosRemoto cds;
  cds.SetClasseMetodoServidor("TBD_Usuario.SQLPesquisa");
  EXPECT_THROW(cds.MontarUrlGetDados(false), std::logic_error);  // no server given yet
  ConfiguracaoHttp http;
  http.host = "127.0.0.1";
  http.porta = 8123;
  cds.SetIdHTTP(http);
  // A text parameter travels as [value,1,0] and an integer as its digits with [.,0,0]. The slash
  // inside the value must become %2F, or it would split the path segment. The last three segments
  // are the execute flag, the row limit and the last-rows flag.
  cds.Parametros().ParamByName("PESQUISA").SetText("U.TDESCRICAO = 'a/b'");
  cds.Parametros().ParamByName("EMPRESA").SetInteger(3);
  cds.SetQuantidadeRegistrosURL(10);
  cds.SetInverterOrdemRegistrosURL(true);
  EXPECT_EQ(cds.MontarUrlGetDados(false),
            "http://127.0.0.1:8123/kvt/rest/TServerMethods/GetDados/TBD_Usuario.SQLPesquisa/"
            "%5B%7B%22PESQUISA%22%3A%5B%22U.TDESCRICAO%20%3D%20%27a%2Fb%27%22%2C1%2C0%5D%2C"
            "%22EMPRESA%22%3A%5B%223%22%2C0%2C0%5D%7D%5D/False/10/True");
  // Only the first of the three flags follows the argument.
  EXPECT_NE(cds.MontarUrlGetDados(true).find("/True/10/True"), std::string::npos);
}

TEST(ClientDataSetTest, AnUnboundRowSetPostsLocallyOnly) {
  ConjuntoDadosRemoto cds;
  // Two local rows, keys 1 and 2, hold LATIVO as "S" and "N" and NFLAG as 1 and 0, so GetBln is
  // checked on both a text and a numeric field.
  core::JSonTextToKVTClientDataSet(R"([{"CHAVE":[0,0],"LATIVO":[1,1],"NFLAG":[7,0]}, [[1,"S",1],[2,"N",0]]])",
                                   cds.Linhas());
  cds.Open();
  int depois = 0;
  cds.AfterPost = [&depois](ConjuntoDadosRemoto&) { ++depois; };
  EXPECT_TRUE(cds.GetBln("LATIVO"));
  EXPECT_TRUE(cds.GetBln("NFLAG"));
  cds.Edit();
  // Index 1 is LATIVO, the second field of the description above.
  cds.SetFieldValue(1, core::Value("N"));
  EXPECT_EQ(cds.Post(), 0);
  // Nothing was written on a server, so Post answers 0 and AfterPost does not run.
  EXPECT_EQ(depois, 0);
  EXPECT_FALSE(cds.GetBln("LATIVO"));
  EXPECT_TRUE(static_cast<bool>(cds.AfterPost));  // put back after the post
  cds.Next();
  EXPECT_FALSE(cds.GetBln("NFLAG"));
  cds.Delete();
  EXPECT_EQ(cds.RecordCount(), 1u);
}

TEST(ClientDataSetTest, ValuesAreEncodedWholeForAPathSegment) {
  EXPECT_EQ(CodificarValorUrl("a-b._~Z9"), "a-b._~Z9");
  // A space becomes %20, not "+", and "ç" is two UTF-8 bytes, hence two escapes.
  EXPECT_EQ(CodificarValorUrl("/ %ç"), "%2F%20%25%C3%A7");
}

}  // namespace
}  // namespace kvt::client

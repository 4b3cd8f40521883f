// The people register: a new row's category link, written through the
// generic insert over HTTP, and the register's SQL texts on the real schema.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors/excecoes_web_service.h"
#include "core/tables/sql_nomeado.h"
#include "people/tests/pessoas_teste.h"

namespace kvt::people::testes {
namespace {

using nlohmann::json;

// Sends inserts through the test server and then reads the tables directly, so a test sees both
// the reply and what was really stored.
class CadastroEntidadeApiTest : public PessoasServidorTeste {
 protected:
  // Adds up people, category links and audit entries, so a row left behind in one of the three
  // shows as a changed total. RDB$DATABASE is Firebird's one-row system table, which makes this
  // SELECT return a single value.
  std::int64_t Linhas() {
    return Inteiro(
        "SELECT (SELECT COUNT(*) FROM TENTIDADES) + (SELECT COUNT(*) FROM TRELACOESENTIDADES) + "
        "(SELECT COUNT(*) FROM TAUDITORIAGERAL) FROM RDB$DATABASE");
  }
  std::int64_t Categoria(int chave) {
    return Inteiro("SELECT NTIPOENTIDADE FROM TRELACOESENTIDADES WHERE NCHENTIDADE = " + std::to_string(chave));
  }
};

TEST_F(CadastroEntidadeApiTest, ANewRowIsLinkedToTheCategoryItWasCreatedIn) {
  // The reply to an insert is a JSON array whose first element is the new row's key, read below
  // with [0].
  const json semCategoria = json::parse(Inserir("TBD_CadastroEntidade", {{"TDESCRICAO", "Ana"}}).CorpoOuErro());
  // NTIPOENTIDADE_CADASTRO travels with the person's own fields, but its effect is looked for in
  // TRELACOESENTIDADES.
  const json funcionario = json::parse(
      Inserir("TBD_CadastroEntidade", {{"TDESCRICAO", "Bruno"}, {"NTIPOENTIDADE_CADASTRO", 3}}).CorpoOuErro());
  EXPECT_EQ(Categoria(semCategoria[0].get<int>()), 0);  // a client
  EXPECT_EQ(Categoria(funcionario[0].get<int>()), 3);
  // Two inserts must give exactly two links, so neither person received a second one.
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TRELACOESENTIDADES"), 2);
}

TEST_F(CadastroEntidadeApiTest, ARefusedLinkRefusesTheWholeInsert) {
  // The database itself refuses one category, as a failing link would.
  Executar("ALTER TABLE TRELACOESENTIDADES ADD CONSTRAINT CK_TESTE_CATEGORIA CHECK (NTIPOENTIDADE <> 99)");
  const std::int64_t antes = Linhas();
  const kvt::teste::RespostaRest r =
      Inserir("TBD_CadastroEntidade", {{"TDESCRICAO", "Carla"}, {"NTIPOENTIDADE_CADASTRO", 99}});
  EXPECT_NE(r.status, 200);
  // The client is told which step failed, not the text of the engine's constraint error.
  EXPECT_EQ(r.Erro(), "Ocorreu um erro ao relacionar o cadastro à categoria.");
  // The person is valid in itself, so an unchanged total shows that its row was undone together
  // with the refused link, and that no audit entry stayed.
  EXPECT_EQ(Linhas(), antes);
  // The server goes on serving.
  EXPECT_EQ(Inserir("TBD_CadastroEntidade", {{"TDESCRICAO", "Carla"}}).status, 200);
}

TEST_F(CadastroEntidadeApiTest, ACpfIsUniqueButManyPersonsMayHaveNone) {
  for (const char* nome : {"Sem CPF 1", "Sem CPF 2"}) {
    EXPECT_EQ(Inserir("TBD_CadastroEntidade", {{"TDESCRICAO", nome}, {"TCPF_CNPJ", " "}}).status, 200) << nome;
  }
  // The single space sent as CPF must be stored as NULL. Kept as text, the second person would
  // repeat the first one's value and be refused.
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TENTIDADES WHERE TCPF_CNPJ IS NULL"), 2);

  ASSERT_EQ(Inserir("TBD_CadastroEntidade", {{"TDESCRICAO", "Dora"}, {"TCPF_CNPJ", "123.456.789-09"}}).status, 200);
  // Taken after Dora is accepted, so the comparison below measures the repeated insert alone.
  const std::int64_t antes = Linhas();
  const kvt::teste::RespostaRest repetido =
      Inserir("TBD_CadastroEntidade", {{"TDESCRICAO", "Outra Dora"}, {"TCPF_CNPJ", "123.456.789-09"}});
  EXPECT_NE(repetido.status, 200);
  // Asks for some message without fixing its wording.
  EXPECT_FALSE(repetido.Erro().empty());
  EXPECT_EQ(Linhas(), antes);
}

// Runs the register's queries by their class and method names. People are inserted with plain SQL
// here, so the results depend on the query and the schema and not on the insert request.
class CadastroEntidadeSqlTest : public PessoasTeste {
 protected:
  // A person of the given categories; returns its key.
  int Pessoa(const std::string& nome, std::initializer_list<int> categorias, const std::string& outros = "",
             const std::string& valores = "") {
    // The two extra texts are joined in as they are: both must start with a comma, name and value
    // must match in number, and the caller quotes its own strings, as in ", LBLOQUEADO" with ",
    // 'T'".
    Executar("INSERT INTO TENTIDADES (TDESCRICAO" + outros + ") VALUES ('" + nome + "'" + valores + ")");
    // The highest key is taken as the new row's, which holds while keys grow and nothing else
    // inserts people.
    const int chave = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TENTIDADES"));
    for (int c : categorias) {
      Executar("INSERT INTO TRELACOESENTIDADES (NCHENTIDADE, NTIPOENTIDADE) VALUES (" + std::to_string(chave) + ", " +
               std::to_string(c) + ")");
    }
    return chave;
  }
  // Returns one column of the result with its rows joined by '|'. Columns count from 0: the lists
  // have the key at 0 and the name at 1, the default.
  std::string Coluna(const char* classeMetodo, const core::Parametros& p, std::size_t coluna = 1) {
    return ColunaSql(classeMetodo, p, coluna);
  }
};

TEST_F(CadastroEntidadeSqlTest, EmployeeListsFollowTheOutsourcedChoice) {
  Pessoa("Empregada", {3});
  Pessoa("Autônomo", {6});
  Pessoa("Terceirizado", {7});
  Pessoa("Motorista", {8});
  // An employee of category 3 marked as dismissed, who appears in none of the lists expected
  // below.
  Pessoa("Demitido", {3}, ", LFUNCIONARIO_DEMITIDO", ", 1");
  struct Caso {
    const char* terceirizados;  // nullptr: absent
    const char* todos;
    std::string esperado;
  } casos[] = {
      {nullptr, nullptr, "(todos os funcionários)|Autônomo|Empregada"},
      {"0", "0", "Autônomo|Empregada"},
      {"1", nullptr, "(todos os funcionários)|Terceirizado"},
      {"2", "0", "Autônomo|Empregada|Terceirizado"},
      {"8", "0", "Autônomo|Empregada|Motorista"},
  };
  for (const Caso& c : casos) {
    core::Parametros p;
    if (c.terceirizados) p.ParamByName("TERCEIRIZADOS").SetText(c.terceirizados);
    if (c.todos) p.ParamByName("TODOS").SetText(c.todos);
    EXPECT_EQ(Coluna("TBD_CadastroEntidade.SQLListaFuncionarios", p), c.esperado)
        << (c.terceirizados ? c.terceirizados : "absent");
  }

  core::Parametros fornecedores;
  fornecedores.ParamByName("TODOS").SetInteger(1);
  Pessoa("Fornecedor", {1});
  EXPECT_EQ(Coluna("TBD_CadastroEntidade.SQLListaFornecedores", fornecedores), "(todos os fornecedores)|Fornecedor");
  EXPECT_EQ(Coluna("TBD_CadastroEntidade.SQLListaFornecedores", {}), "Fornecedor");
  core::Parametros porTipo;
  porTipo.ParamByName("TIPO").SetText("3");
  EXPECT_EQ(Coluna("TBD_CadastroEntidade.SQLListaEntidadesPorTipo", porTipo), "Empregada");
}

TEST_F(CadastroEntidadeSqlTest, ExpensesThroughTheLastDayIncludeEveryHourOfIt) {
  // The payables belong to the finance area; a schema without them gets
  // the columns this query reads.
  if (Inteiro("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'TCONTASPAGAR'") == 0) {
    // Has the columns that the insert below fills as well as the amounts and payment date, so the
    // query can be prepared on a schema without the finance tables.
    Executar(
        "CREATE TABLE TCONTASPAGAR (CHAVE INTEGER NOT NULL PRIMARY KEY, NCHENTIDADE INTEGER, NTIPODOCORIGEM INTEGER, "
        "NDOCORIGEM INTEGER, DTVENCIMENTO TIMESTAMP, NVALORTOTAL DOUBLE PRECISION, NPARCELA INTEGER, "
        "NQTDPARCELA INTEGER, DTQUITACAO TIMESTAMP, NVALORPAGO DOUBLE PRECISION, NSTATUS INTEGER)");
  }
  const int pessoa = Pessoa("Empregada", {3});
  const std::string p = std::to_string(pessoa);
  // The due dates sit on the edges of January: account 1 is half an hour before its end, account 2
  // at the first instant of February, account 4 on the first morning. Account 3 is well inside the
  // month but has origin type 1, where the others have 4 or 5.
  Executar(
      "INSERT INTO TCONTASPAGAR (CHAVE, NCHENTIDADE, NTIPODOCORIGEM, DTVENCIMENTO, NPARCELA, NQTDPARCELA, NSTATUS) "
      "SELECT 1, " +
      p +
      ", 4, TIMESTAMP '2026-01-31 23:30:00', 1, 2, 0 FROM RDB$DATABASE UNION ALL "
      "SELECT 2, " +
      p +
      ", 5, TIMESTAMP '2026-02-01 00:00:00', 2, 2, 0 FROM RDB$DATABASE UNION ALL "
      "SELECT 3, " +
      p +
      ", 1, TIMESTAMP '2026-01-15 00:00:00', 1, 1, 0 FROM RDB$DATABASE UNION ALL "
      "SELECT 4, " +
      p + ", 5, TIMESTAMP '2026-01-01 08:00:00', 1, 1, 0 FROM RDB$DATABASE");
  core::Parametros f;
  f.ParamByName("ENTIDADE").SetText(p);
  // Adding 0.5 makes the start noon, yet account 4, due at 08:00 that day, is expected: the
  // start's time of day must not count. The end is given as midnight opening 31 January, and
  // account 1 at 23:30 still belongs to it.
  f.ParamByName("DATA_INI").SetDateTime(core::DateTime::FromDate(2026, 1, 1) + 0.5);
  f.ParamByName("DATA_FIM").SetDateTime(core::DateTime::FromDate(2026, 1, 31));
  // Account 3 is no employee expense; account 4 is due on the first day.
  EXPECT_EQ(Coluna("TBD_CadastroEntidade.SQLDespesasEntidade", f, 0), "1|4");
  // The instalment text joins NPARCELA and NQTDPARCELA: 1 and 2 give "1 de 2" for account 1, 1 and
  // 1 give "1 de 1" for account 4.
  EXPECT_EQ(Coluna("TBD_CadastroEntidade.SQLDespesasEntidade", f, 5), "1 de 2|1 de 1");
}

TEST_F(CadastroEntidadeSqlTest, IdentityIsFoundByItsDigitsOldestFirst) {
  // The PIS holds the digits 0123456789; without the leading zero that is 123456789, the same
  // number the next person has typed plainly.
  const int pontuado = Pessoa("Pontuado", {}, ", TCPF_CNPJ, TNUMERO_PIS", ", '123.456.789-09', '012.3456.789'");
  // One person per CPF digits; a PIS may be typed on several.
  const int limpo = Pessoa("Limpo", {}, ", TCPF_CNPJ, TNUMERO_PIS", ", '98765432100', '123456789'");
  Pessoa("Sem CPF 1", {}, ", TCPF_CNPJ", ", ''");
  Pessoa("Sem CPF 2", {}, ", TCPF_CNPJ", ", '   '");
  // Both people answer to the same PIS, and the one inserted first must come first.
  const std::string ambos = std::to_string(pontuado) + "|" + std::to_string(limpo);
  struct Caso {
    const char* metodo;
    const char* parametro;
    const char* valor;
    std::string esperado;
  } casos[] = {
      {"TBD_CadastroEntidade.SQLChaveByCpfCnpj", "CPF_CNPJ", "123.456.789-09", std::to_string(pontuado)},
      {"TBD_CadastroEntidade.SQLChaveByCpfCnpj", "CPF_CNPJ", "12345678909", std::to_string(pontuado)},
      {"TBD_CadastroEntidade.SQLChaveByCpfCnpj", "CPF_CNPJ", "987.654.321-00", std::to_string(limpo)},
      {"TBD_CadastroEntidade.SQLChaveByCpfCnpj", "CPF_CNPJ", "", ""},
      {"TBD_CadastroEntidade.SQLChaveByCpfCnpj", "CPF_CNPJ", "sem número", ""},
      {"TBD_CadastroEntidade.SQLChaveByPIS", "PIS", "123456789", ambos},
      {"TBD_CadastroEntidade.SQLChaveByPIS", "PIS", "0.123.456.789", ambos},
      {"TBD_CadastroEntidade.SQLChaveByPIS", "PIS", "0", ""},
  };
  for (const Caso& c : casos) {
    core::Parametros p;
    p.ParamByName(c.parametro).SetText(c.valor);
    EXPECT_EQ(Coluna(c.metodo, p, 0), c.esperado) << c.metodo << " " << c.valor;
  }
  // These rows were written by plain SQL, so it is the database that turned the empty and the
  // blank CPF into NULL; otherwise the two could not be told from typed values.
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TENTIDADES WHERE TCPF_CNPJ IS NULL"), 2);

  // A later change of the typed text is followed by its digits.
  Executar("UPDATE TENTIDADES SET TNUMERO_PIS = '999' WHERE CHAVE = " + std::to_string(limpo));
  core::Parametros pis;
  // 00999 must lose its zeros to meet the stored 999, which also shows that the digits were
  // renewed by the UPDATE and not kept from the INSERT.
  pis.ParamByName("PIS").SetText("00999");
  EXPECT_EQ(Coluna("TBD_CadastroEntidade.SQLChaveByPIS", pis, 0), std::to_string(limpo));
}

TEST_F(CadastroEntidadeSqlTest, SearchTakesCategoriesOnlyAsNumbers) {
  Pessoa("Cliente", {0});
  Pessoa("Fornecedor", {1});
  Pessoa("Bloqueado", {1}, ", LBLOQUEADO", ", 'T'");
  // Blanks around the numbers are accepted. An empty list means category 0, the client, and not
  // everybody. The blocked supplier is listed too, until DESBLOQUEADO is asked for.
  struct Caso {
    const char* entidades;
    std::string esperado;
  } casos[] = {{"1", "Bloqueado|Fornecedor"}, {" 0 , 1 ", "Bloqueado|Cliente|Fornecedor"}, {"", "Cliente"}};
  for (const Caso& c : casos) {
    core::Parametros p;
    p.ParamByName("ENTIDADES").SetText(c.entidades);
    EXPECT_EQ(Coluna("TBD_CadastroEntidade.SQLPesquisa", p), c.esperado) << c.entidades;
  }
  core::Parametros desbloqueados;
  desbloqueados.ParamByName("ENTIDADES").SetText("1");
  desbloqueados.ParamByName("DESBLOQUEADO").SetBoolean(true);
  EXPECT_EQ(Coluna("TBD_CadastroEntidade.SQLPesquisa", desbloqueados), "Fornecedor");

  // None of these is a list of numbers: one closes the parenthesis, one appends a statement, one
  // has an empty item and one is a word.
  for (const char* hostil : {"0) OR (1=1", "1; DELETE FROM TENTIDADES", "1,,2", "um"}) {
    core::Parametros p;
    p.ParamByName("ENTIDADES").SetText(hostil);
    try {
      core::ConsultarClasseMetodo(ctx(), "TBD_CadastroEntidade.SQLPesquisa", &p);
      // Reached when the call did not throw. It records the failure without leaving the loop, so
      // the remaining texts are still tried.
      ADD_FAILURE() << hostil << " was accepted";
    } catch (const core::TExcecoesWebService& e) {
      // The message has to name the parameter, so that the caller knows which value was refused.
      EXPECT_NE(std::string(e.what()).find("ENTIDADES"), std::string::npos) << e.what();
    }
  }
  // The three people are still there, so the DELETE in the second text was not run.
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TENTIDADES"), 3);
}

TEST_F(CadastroEntidadeSqlTest, ContactsAndLinksGoWithTheirPerson) {
  const int pessoa = Pessoa("Ana", {0, 1});
  const std::string p = std::to_string(pessoa);
  Executar("INSERT INTO TCONTATOS (TDESCRICAO, NCHENTIDADE, TCELULAR) VALUES ('Beto', " + p + ", '9999')");
  Executar("INSERT INTO TCONTATOS (TDESCRICAO, NCHENTIDADE) VALUES ('Sem meio', " + p + ")");
  core::Parametros entidade;
  entidade.ParamByName("ENTIDADE").SetInteger(pessoa);
  // Two rows come back, "Beto - 9999" and an empty text for the contact without a phone, hence the
  // '|' at the end.
  EXPECT_EQ(Coluna("TBD_Contatos.SQLListaContatosEx", entidade), "Beto - 9999|");

  Executar("INSERT INTO TENDERECOS_ENTIDADES (NCHENTIDADE, TLOGRADOURO) VALUES (" + p + ", 'Rua A')");
  const std::string endereco = std::to_string(Inteiro("SELECT MAX(CHAVE) FROM TENDERECOS_ENTIDADES"));
  Executar("UPDATE TENTIDADES SET NCHENDERECO_PADRAO = " + endereco + " WHERE CHAVE = " + p);
  // Deleting the default address leaves the person without one.
  Executar("DELETE FROM TENDERECOS_ENTIDADES WHERE CHAVE = " + endereco);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TENTIDADES WHERE NCHENDERECO_PADRAO IS NULL AND CHAVE = " + p), 1);

  // A new default address is set before the person is deleted, so that person and address refer to
  // each other at that moment and the delete has to cope with the circle.
  Executar("INSERT INTO TENDERECOS_ENTIDADES (NCHENTIDADE, TLOGRADOURO) VALUES (" + p + ", 'Rua B')");
  Executar("UPDATE TENTIDADES SET NCHENDERECO_PADRAO = (SELECT MAX(CHAVE) FROM TENDERECOS_ENTIDADES) WHERE CHAVE = " +
           p);
  Executar("INSERT INTO TPASSAPORTES_ENTIDADE (NCHENTIDADE, TNUMERO_PASSAPORTE) VALUES (" + p + ", 'X1')");
  Executar("DELETE FROM TENTIDADES WHERE CHAVE = " + p);
  // Counts cannot be negative, so a sum of 0 proves the four tables empty.
  EXPECT_EQ(Inteiro("SELECT (SELECT COUNT(*) FROM TRELACOESENTIDADES) + (SELECT COUNT(*) FROM TCONTATOS) + "
                    "(SELECT COUNT(*) FROM TENDERECOS_ENTIDADES) + (SELECT COUNT(*) FROM TPASSAPORTES_ENTIDADE) "
                    "FROM RDB$DATABASE"),
            0);
}

}  // namespace
}  // namespace kvt::people::testes

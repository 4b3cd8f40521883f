// One person per CPF or CNPJ, by its digits, over HTTP: the same number
// typed with or without punctuation is refused the second time with a clear
// message, the digits-only lookup answers one key, and the schema step that
// adds the rule lists the duplicates a database already holds instead of
// failing.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/db/transaction_scope.h"
#include "core/schema/schema_scripts.h"
#include "people/tests/pessoas_teste.h"

namespace kvt::people::testes {
namespace {

using nlohmann::json;

class CpfCnpjUnicoTest : public PessoasServidorTeste {
 protected:
  std::int64_t Pessoas() { return Inteiro("SELECT COUNT(*) FROM TENTIDADES"); }
};

TEST_F(CpfCnpjUnicoTest, TheSameDigitsAreOnePerson) {
  struct Caso {
    const char* primeiro;
    const char* segundo;
  } casos[] = {
      {"529.982.247-25", "52998224725"},
      {"52998224725 ", "529 982 247 25"},
      {"11.222.333/0001-81", "11222333000181"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.primeiro);
    Executar("DELETE FROM TRELACOESENTIDADES");
    Executar("DELETE FROM TENTIDADES");
    ASSERT_EQ(Inserir("TBD_CadastroEntidade", {{"TDESCRICAO", "Primeira"}, {"TCPF_CNPJ", caso.primeiro}}).status,
              200);
    const kvt::teste::RespostaRest r =
        Inserir("TBD_CadastroEntidade", {{"TDESCRICAO", "Segunda"}, {"TCPF_CNPJ", caso.segundo}});
    EXPECT_EQ(r.status, 500) << r.corpo;
    EXPECT_EQ(r.Erro(), std::string("O CPF/CNPJ ") + caso.segundo + " já está cadastrado para Primeira (código " +
                            std::to_string(Inteiro("SELECT MAX(CHAVE) FROM TENTIDADES")) + ").");
    kvt::teste::ExpectSemTextoDoMotor(r);
    EXPECT_EQ(Pessoas(), 1);
    // The lookup by digits answers the one key.
    const json chaves =
        Dados("TBD_CadastroEntidade.SQLChaveByCpfCnpj", {{"CPF_CNPJ", {caso.segundo, 1, 20}}});
    EXPECT_EQ(chaves[1].size(), 1u) << chaves.dump();
  }
  // Persons without a number stay as many as there are.
  for (const char* nome : {"Sem número 1", "Sem número 2"}) {
    EXPECT_EQ(Inserir("TBD_CadastroEntidade", {{"TDESCRICAO", nome}}).status, 200);
  }
}

// Run again on a database that already holds the same digits twice, the
// step lists them for the operator and leaves them, without the index.
TEST_F(CpfCnpjUnicoTest, TheSchemaStepListsExistingDuplicatesInsteadOfFailing) {
  std::string_view passo;
  for (const core::SchemaScript& s : core::SchemaScripts()) {
    if (s.fileName.find("ientidade_cpf_cnpj_digitos") != std::string_view::npos) passo = s.sql;
  }
  ASSERT_FALSE(passo.empty());
  Executar("DROP INDEX IENTIDADE_CPF_CNPJ_DIGITOS");
  Executar("INSERT INTO TENTIDADES (TDESCRICAO, TCPF_CNPJ) VALUES ('A', '529.982.247-25')");
  Executar("INSERT INTO TENTIDADES (TDESCRICAO, TCPF_CNPJ) VALUES ('B', '52998224725')");
  Executar(std::string(passo));
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TREPETIDOS_ATUALIZACAO WHERE TINDICE = 'IENTIDADE_CPF_CNPJ_DIGITOS' "
                    "AND TVALOR = '52998224725'"),
            1);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IENTIDADE_CPF_CNPJ_DIGITOS'"), 0);
  EXPECT_EQ(Pessoas(), 2);

  // Once settled, the same step creates the index.
  Executar("UPDATE TENTIDADES SET TCPF_CNPJ = NULL WHERE TDESCRICAO = 'B'");
  Executar(std::string(passo));
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IENTIDADE_CPF_CNPJ_DIGITOS'"), 1);
}

}  // namespace
}  // namespace kvt::people::testes

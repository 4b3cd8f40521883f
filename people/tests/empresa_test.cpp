// Companies: the row a new database starts with, their SQL texts, the
// address text and the certificate password kept out of sight.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/errors/excecoes_web_service.h"
#include "core/security/segredos_selados.h"
#include "core/tables/escrita_generica.h"
#include "core/tables/registro_tabelas.h"
#include "core/tables/sql_nomeado.h"
#include "people/companies/empresa.h"
#include "people/tests/pessoas_teste.h"

namespace kvt::people::testes {
namespace {

using nlohmann::ordered_json;

// Checks the company row from three sides: SQL texts run by class and method name, the typed table
// object, and raw SQL. The tests work on key 1, the row a new database already holds, and change
// it by direct updates, by the typed object or by the generic write. They then read it back by
// another path, so a value lost between the object, the column and the named query shows up. The
// two helpers bind the address query and build the payload of the generic write.
class EmpresaTest : public PessoasTeste {
 protected:
  std::string EnderecoEmpresa(int empresa) {
    core::Parametros p;
    p.ParamByName("EMPRESA").SetInteger(empresa);
    return core::ObterStringClasseMetodo(ctx(), "TBD_Empresa.SQLEnderecoEmpresa", &p);
  }
  // The first object names the class and the second holds the changed fields, each as an array led
  // by its value. The phone travels with every password, so a write whose password is ignored
  // still has another field to record.
  ordered_json DeltaSenha(const ordered_json& senha) {
    return ordered_json::array({ordered_json{{"ClasseServidor", "TBD_Empresa"}},
                                ordered_json{{"TSENHA_CERTIFICADO", ordered_json::array({senha, 1, 40})},
                                             {"TTELEFONE", ordered_json::array({"3333-4444", 1, 20})}}});
  }
};

TEST_F(EmpresaTest, ANewDatabaseHasOneDefaultCompanyUsingEveryArea) {
  core::TKVTClientDataSet pesquisa = core::ConsultarClasseMetodo(ctx(), "TBD_Empresa.SQLPesquisa");
  ASSERT_EQ(pesquisa.RecordCount(), 1u);
  EXPECT_EQ(pesquisa.GetInt("CHAVE"), 1);
  for (const char* campo : {"TCNPJ", "TNOMEFANTASIA", "TTELEFONE"}) EXPECT_TRUE(pesquisa.Linhas().IsNull(campo));

  auto empresa = core::AbrirTabela<TBD_Empresa>(ctx(), 1);
  EXPECT_EQ(empresa->Descricao(), "CADASTRAR EMPRESA");
  EXPECT_TRUE(empresa->EmpresaPadrao());
  EXPECT_TRUE(empresa->ModuloFinanceiro() && empresa->ModuloFrota() && empresa->ModuloFuncionarios() &&
              empresa->ModuloEventos() && empresa->ModuloCompras() && empresa->ModuloVendas() &&
              empresa->ModuloEstoque() && empresa->ModuloFiscal());
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TEMPRESAS WHERE LMODULO_VIAGENS IS NULL"), 1);
  EXPECT_EQ(core::ObterInteiroClasseMetodo(ctx(), "TBD_Empresa.SQLEmpresaPadrao"), 1);
}

TEST_F(EmpresaTest, DefaultCompanyIsTheHighestFlaggedKey) {
  Executar("INSERT INTO TEMPRESAS (TDESCRICAO, LPADRAO) VALUES ('Segunda', 'T')");
  Executar("INSERT INTO TEMPRESAS (TDESCRICAO, LPADRAO) VALUES ('Terceira', 'F')");
  // Keys 1 and 2 are flagged and key 3 is not, so 2 is neither the highest key of all nor the
  // lowest flagged one.
  EXPECT_EQ(core::ObterInteiroClasseMetodo(ctx(), "TBD_Empresa.SQLEmpresaPadrao"), 2);
  Executar("UPDATE TEMPRESAS SET LPADRAO = 'F'");
  core::TKVTClientDataSet nenhuma = core::ConsultarClasseMetodo(ctx(), "TBD_Empresa.SQLEmpresaPadrao");
  // With no company flagged the query still gives one row, holding null; a caller has to test the
  // value, not the row count.
  ASSERT_EQ(nenhuma.RecordCount(), 1u);
  EXPECT_TRUE(nenhuma.IsNull(0));
}

TEST_F(EmpresaTest, AddressTextOfTheCompany) {
  const Arvore a = CriarArvore();
  auto empresa = core::AbrirTabela<TBD_Empresa>(ctx(), 1);
  empresa->SetTipoEndereco(core::tlPraca);
  empresa->SetLogradouro("da Sé");
  empresa->SetNumero("1");
  empresa->SetBairro(a.bairro);
  empresa->SetCNPJ("12.345.678/0001-90");
  ASSERT_TRUE(empresa->Gravar());
  // The number stored for the street kind is what the address text is chosen by, so renumbering
  // the constants would change the addresses of stored rows.
  EXPECT_EQ(Inteiro("SELECT NTIPOENDERECO FROM TEMPRESAS WHERE CHAVE = 1"), 4);
  EXPECT_EQ(empresa->TipoEndereco(), core::tlPraca);
  EXPECT_EQ(EnderecoEmpresa(1), "Praça da Sé, n. 1, Bela Vista, São Paulo - SP, Brasil");

  core::Parametros p;
  p.ParamByName("EMPRESA").SetInteger(1);
  EXPECT_EQ(core::ObterStringClasseMetodo(ctx(), "TBD_Empresa.SQLCNPJEmpresa", &p), "12.345.678/0001-90");

  struct Caso {
    const char* alteracao;
    const char* esperado;
  } casos[] = {
      {"NCHBAIRRO = NULL", "Praça da Sé, n. 1"},
      {"NCHBAIRRO = NULL, TLOGRADOURO = NULL, TCOMPLEMENTO = 'sala 2'", "(sala 2)"},
      {"NCHBAIRRO = NULL, TLOGRADOURO = NULL, TCOMPLEMENTO = NULL", ""},
  };
  // The updates build on each other and number 1 stays in the row throughout. The second case
  // therefore also shows that the number disappears along with the street.
  for (const Caso& c : casos) {
    Executar(std::string("UPDATE TEMPRESAS SET ") + c.alteracao + " WHERE CHAVE = 1");
    EXPECT_EQ(EnderecoEmpresa(1), c.esperado) << c.alteracao;
  }
}

TEST_F(EmpresaTest, CertificatePasswordIsSecretAndAnEmptyOneKeepsTheStoredOne) {
  EXPECT_TRUE(core::Tabelas().DefineClasse("TBD_Empresa").ColunaSecreta("tsenha_certificado"));
  // Direct SQL stores this value unsealed, so the check after the refused write can compare it as
  // plain text.
  Executar("UPDATE TEMPRESAS SET TSENHA_CERTIFICADO = 'segredo' WHERE CHAVE = 1");
  // The generic writes store it sealed, within the client's 40 characters.
  EXPECT_THROW(core::AtualizarDados(ctx(), 1, DeltaSenha(std::string(41, 'x'))), core::TExcecoesWebService);
  EXPECT_EQ(Texto("SELECT TSENHA_CERTIFICADO FROM TEMPRESAS WHERE CHAVE = 1"), "segredo");
  ASSERT_TRUE(core::AtualizarDados(ctx(), 1, DeltaSenha("outro")));
  const std::string selada = Texto("SELECT TSENHA_CERTIFICADO FROM TEMPRESAS WHERE CHAVE = 1");
  EXPECT_EQ(core::AbrirSegredo(selada), "outro");
  // An empty text and a null must both mean "unchanged".
  for (const ordered_json& vazia : {ordered_json(""), ordered_json(nullptr)}) {
    ASSERT_TRUE(core::AtualizarDados(ctx(), 1, DeltaSenha(vazia)));
    // Comparing the sealed text itself proves the column was left alone, which opening it to the
    // same password would not.
    EXPECT_EQ(Texto("SELECT TSENHA_CERTIFICADO FROM TEMPRESAS WHERE CHAVE = 1"), selada);
  }
  // The audit trail records the other fields, never the password.
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TDETALHES_AUDITORIA WHERE TDESCRICAO = 'TTELEFONE'"), 3);
  // The three phone rows are the three accepted writes: "outro", the empty text and the null. The
  // zero here is thus not the result of an audit that recorded nothing.
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TDETALHES_AUDITORIA WHERE TDESCRICAO = 'TSENHA_CERTIFICADO'"), 0);
}

}  // namespace
}  // namespace kvt::people::testes

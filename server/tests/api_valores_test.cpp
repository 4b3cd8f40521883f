// Values through the generic data API as they travel: binary content read
// and written back byte for byte, numbers only when finite, flags only into
// the columns that hold them. Bad values answer the REST error and write
// nothing.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>

#include "core/json/anexo_json.h"
#include "core/tables/base_tabelas_bd.h"
#include "core/tables/registro_tabelas.h"
#include "server/tests/api_teste.h"

namespace kvt::server::testes {
namespace {

using nlohmann::ordered_json;

// The companies' table as a plain table class (the people area, which owns
// it, is not part of the server's own modules).
class TBD_TesteEmpresa : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_TesteEmpresa";
  static constexpr const char* kTabela = "TEMPRESAS";
  explicit TBD_TesteEmpresa(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}
};

void RegistrarTabelaEmpresa() {
  static const bool feito = [] {
    core::Tabelas().Registrar<TBD_TesteEmpresa>();
    return true;
  }();
  (void)feito;
}

class ApiValoresTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    RegistrarTabelaEmpresa();
    empresa_ = std::to_string(Contar("SELECT MIN(CHAVE) FROM TEMPRESAS"));
  }
  std::string Atualizar(const ordered_json& campos) {
    return Chamar(VerboHttp::Post, "AtualizarDados", {empresa_}, Delta("TBD_TesteEmpresa", campos));
  }
  // The company's field as the generic read answers it: its description
  // and its value.
  std::pair<ordered_json, ordered_json> Ler(const std::string& campo) {
    const ordered_json rows = ordered_json::parse(
        GetDados("TBD_TesteEmpresa.SQLCadastro", ordered_json::array({{{"CHAVE", {empresa_, 0, 0}}}}).dump()));
    std::size_t i = 0;
    for (const auto& [nome, descricao] : rows[0].items()) {
      if (nome == campo) return {descricao, rows[1][0][i]};
      ++i;
    }
    ADD_FAILURE() << campo;
    return {};
  }
  core::Bytes Logo() {
    const core::db::RowSet r = ctx().Conexao().Query("SELECT MLOGO FROM TEMPRESAS WHERE CHAVE = " + empresa_);
    return r.AsBytes(0, 0);
  }
  std::string empresa_;
};

TEST_F(ApiValoresTest, BinaryContentReadsAsOneCharacterPerByteAndWritesBack) {
  core::Bytes todos;
  std::string anexo;
  for (int b = 0; b < 256; ++b) {
    todos.push_back(static_cast<std::uint8_t>(b));
    anexo += (b > 0 ? ", " : "") + std::to_string(b);
  }
  const core::Bytes curto = {0, 255, 128, 65};
  struct Caso {
    ordered_json valor;
    core::Bytes bytes;
  };
  const Caso casos[] = {
      {ordered_json::array({"0, 255, 128, 65", 4}), curto},
      {ordered_json::array({anexo, 256}), todos},
      {ordered_json::array({"", 0}), {}},
  };
  for (const Caso& c : casos) {
    ASSERT_EQ(Atualizar({{"MLOGO", {c.valor, 6, 0}}}), "[true]");
    ASSERT_EQ(Logo(), c.bytes);
    const auto [descricao, lido] = Ler("MLOGO");
    EXPECT_EQ(descricao, ordered_json::array({5, 0}));
    ASSERT_TRUE(lido.is_string());
    const std::string texto = lido.get<std::string>();
    EXPECT_EQ(texto, core::TextoDosBytes(c.bytes));

    // What was read, written back as the text of a memo, is the same bytes.
    ASSERT_EQ(Atualizar({{"MLOGO", {ordered_json::array({"", 0}), 6, 0}}}), "[true]");
    ASSERT_EQ(Atualizar({{"MLOGO", {texto, 5, 0}}}), "[true]");
    EXPECT_EQ(Logo(), c.bytes);
  }
  // Bytes 0, 255, 128 and 65 read as U+0000, U+00FF, U+0080 and "A".
  ASSERT_EQ(Atualizar({{"MLOGO", {casos[0].valor, 6, 0}}}), "[true]");
  EXPECT_EQ(Ler("MLOGO").second, ordered_json(std::string("\0\xC3\xBF\xC2\x80"
                                                          "A",
                                                          6)));
}

TEST_F(ApiValoresTest, BadValuesAnswerAClearErrorAndWriteNothing) {
  ASSERT_EQ(Atualizar({{"NALIQUOTA_PIS", {"1,5", 2, 0}}, {"LPADRAO", {"T", 1, 1}}}), "[true]");
  const std::int64_t auditoria = Contar("SELECT COUNT(*) FROM TAUDITORIAGERAL");
  const std::int64_t empresas = Contar("SELECT COUNT(*) FROM TEMPRESAS");
  struct Caso {
    const char* campo;
    ordered_json valor;
    const char* trecho;  // a part of the message
  };
  const Caso casos[] = {
      {"NALIQUOTA_PIS", {"NaN", 2, 0}, "NALIQUOTA_PIS"},
      {"NALIQUOTA_PIS", {"-inf", 2, 0}, "NALIQUOTA_PIS"},
      {"NALIQUOTA_PIS", {"Infinity", 2, 0}, "NALIQUOTA_PIS"},
      {"NALIQUOTA_PIS", {"1e999", 2, 0}, "NALIQUOTA_PIS"},
      {"NALIQUOTA_PIS", {"nan", 1, 0}, "NALIQUOTA_PIS"},
      {"NALIQUOTA_PIS", {"inf", 5, 0}, "NALIQUOTA_PIS"},
      {"NREGIME", {"NaN", 2, 0}, "NREGIME"},
      {"NREGIME", {"inf", 0, 0}, "NREGIME"},
      {"NREGIME", {"-Infinity", 1, 0}, "NREGIME"},
      {"LMODULO_FROTA", {"nan", 2, 0}, "LMODULO_FROTA"},
      // A flag column takes a flag in any of its spellings, and nothing else.
      {"LPADRAO", {"2", 7, 0}, "LPADRAO"},
      {"LPADRAO", {"talvez", 1, 1}, "LPADRAO"},
      {"MLOGO", {"€", 5, 0}, "MLOGO"},
  };
  for (const Caso& c : casos) {
    const ordered_json campos = {{c.campo, c.valor}};
    const std::string atualizar =
        Erro(VerboHttp::Post, "AtualizarDados", {empresa_}, Delta("TBD_TesteEmpresa", campos));
    EXPECT_NE(atualizar.find(c.trecho), std::string::npos) << c.valor.dump() << ": " << atualizar;
    ordered_json nova = campos;
    nova["CHAVE"] = {nullptr, 0, 0};
    const std::string inserir = Erro(VerboHttp::Put, "InserirDados", {}, Delta("TBD_TesteEmpresa", nova));
    EXPECT_NE(inserir.find(c.trecho), std::string::npos) << c.valor.dump() << ": " << inserir;
  }
  // A number too large for JSON's doubles is no number either.
  const std::string corpo = R"([{"ClasseServidor": "TBD_TesteEmpresa"}, {"NALIQUOTA_PIS": [1e400, 2, 0]}])";
  EXPECT_FALSE(Erro(VerboHttp::Post, "AtualizarDados", {empresa_}, corpo).empty());
  // Nor does a query take one as a parameter.
  EXPECT_FALSE(Erro(VerboHttp::Get, "GetDados",
                    {"TBD_TesteEmpresa.SQLCadastro", R"([{"CHAVE": ["NaN", 2, 0]}])", "False", "0", "False"})
                   .empty());

  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TAUDITORIAGERAL"), auditoria);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TEMPRESAS"), empresas);
  EXPECT_EQ(Ler("NALIQUOTA_PIS").second, ordered_json(1.5));
  EXPECT_EQ(Ler("LPADRAO").second, ordered_json("T"));
  // The server goes on serving: a good value is written.
  EXPECT_EQ(Atualizar({{"NALIQUOTA_PIS", {"2,25", 2, 0}}, {"LPADRAO", {"F", 1, 1}}}), "[true]");
  EXPECT_EQ(Ler("NALIQUOTA_PIS").second, ordered_json(2.25));
}

TEST_F(ApiValoresTest, AuditDetailsReadBackAsTheyWereWritten) {
  const std::string nome = "Viação São João";
  ASSERT_EQ(Atualizar({{"TDESCRICAO", {nome, 1, 255}}, {"MLOGO", {ordered_json::array({"0, 255", 2}), 6, 0}}}),
            "[true]");
  const std::string auditoria = std::to_string(Contar("SELECT MAX(CHAVE) FROM TAUDITORIAGERAL"));
  const ordered_json rows =
      ordered_json::parse(GetDados("TBD_DetalhesAuditoria.SQLDetalheAuditoriaRegistro",
                                   ordered_json::array({{{"CHAVE_AUDITORIA", {auditoria, 0, 0}}}}).dump()));
  std::map<std::string, ordered_json> valores;
  for (const auto& linha : rows[1]) valores[linha[1].get<std::string>()] = linha[2];
  EXPECT_EQ(valores["TDESCRICAO"], ordered_json(nome));
  EXPECT_EQ(valores["MLOGO"], ordered_json(std::string("\0\xC3\xBF", 3)));
}

}  // namespace
}  // namespace kvt::server::testes

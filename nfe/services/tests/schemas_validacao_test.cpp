/*
 * Validates signed notes and service messages against the project's schemas, and checks what
 * happens when the document or the schema is at fault. A refused document gives false and a
 * message, while an unusable schema raises an exception. Documents come from the test builders,
 * are signed with a test certificate and, for the refusals, are altered as text afterwards. The
 * last two tests cover the compiled schema: it must follow changes on disk and serve several
 * threads at once.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/services/ssl/dfe_ssl.h"
#include "testing/nfe/documentos_nfe.h"
#include "testing/pasta_temporaria.h"
#include "testing/pki_teste.h"

namespace kvt::nfe {
namespace {

namespace fs = std::filesystem;
namespace doc = teste::documentos;

const fs::path kSchemas = fs::path(KVT_SOURCE_DIR) / "nfe/schemas/PL_009_V4";

// Certificate and password must be set before signing. The signature covers the infNFe element
// inside NFe.
std::string AssinarNota(const std::string& xml) {
  TDFeSSL ssl;
  ssl.SetDadosPFX(teste::PkiTeste::Obter().empresa.DadosPFX());
  ssl.SetSenha(TSenhaProtegida(teste::PkiTeste::kSenhaPFX));
  return ssl.Assinar(xml, "NFe", "infNFe");
}

std::string Trocar(std::string texto, const std::string& de, const std::string& para) {
  // Replaces the first occurrence and no other. If the text is missing, find gives npos and
  // replace throws, so a case whose alteration no longer applies fails instead of testing an
  // unchanged document.
  texto.replace(texto.find(de), de.size(), para);
  return texto;
}

TEST(ValidacaoSchema, NotesAndMessagesAgainstTheProjectsSchemas) {
  const std::string assinada = AssinarNota(doc::DocumentoNFe(3));
  const std::string status =
      "<consStatServ versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb><cUF>35</cUF>"
      "<xServ>STATUS</xServ></consStatServ>";
  struct Caso {
    const char* nome;
    std::string xml;
    const char* schema;
    bool valido;
    std::string queixa;  // part of the message when refused
  };
  // The altered notes are changed after signing, so their signatures no longer match. The
  // complaint expected is still about the element, as this step checks structure.
  const std::vector<Caso> casos = {
      {"signed note", assinada, "nfe_v4.00.xsd", true, ""},
      {"signed note with 500 items", AssinarNota(doc::DocumentoNFe(500)), "nfe_v4.00.xsd", true, ""},
      {"authorised note", AssinarNota(doc::DocumentoNFeProc(2)), "procNFe_v4.00.xsd", true, ""},
      {"status request", status, "consStatServ_v4.00.xsd", true, ""},
      {"model out of the list", Trocar(assinada, "<mod>55</mod>", "<mod>99</mod>"), "nfe_v4.00.xsd", false, "mod"},
      {"a required element missing", Trocar(assinada, "<natOp>VENDA DE MERCADORIA</natOp>", ""), "nfe_v4.00.xsd", false,
       "natOp"},
      {"status of the wrong version", Trocar(status, "4.00", "9.99"), "consStatServ_v4.00.xsd", false, "versao"},
      {"not XML", "<consStatServ>", "consStatServ_v4.00.xsd", false,
       "Não foi possível carregar o arquivo.\r\nXML mal formado"},
      {"DTD", "<!DOCTYPE x [<!ENTITY e \"x\">]>" + status, "consStatServ_v4.00.xsd", false, "DTD"},
  };
  // One object serves the whole table, so a refusal must leave nothing behind that disturbs the
  // next document.
  TDFeSSL ssl;
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // Filled beforehand, so a valid document must actively clear the message.
    std::string erro = "antes";
    EXPECT_EQ(ssl.Validar(caso.xml, kSchemas / caso.schema, erro), caso.valido) << erro;
    if (caso.valido) {
      EXPECT_EQ(erro, "");
    } else {
      EXPECT_NE(erro.find(caso.queixa), std::string::npos) << erro;
    }
  }
}

TEST(ValidacaoSchema, AMissingOrBrokenSchemaRaises) {
  const teste::PastaTemporaria pasta("kvt-validacao");
  const fs::path quebrado = pasta.Gravar("quebrado_v1.00.xsd", "<xs:schema xmlns:xs=\"nada\"><x/>");
  // Never written, so the path is well formed but leads to no file.
  const fs::path ausente = pasta / "ausente_v1.00.xsd";
  struct Caso {
    fs::path schema;
    std::string mensagem;
  };
  const Caso casos[] = {
      {"", "Arquivo de Schema não especificado"},
      {ausente, "Arquivo \r\n" + ausente.string() + "\r\nNão encontrado"},
      {quebrado, "Arquivo de Schema inválido: "},
  };
  TDFeSSL ssl;
  for (const Caso& caso : casos) {
    std::string erro;
    try {
      ssl.Validar("<a/>", caso.schema, erro);
      // Runs when no exception came, and lets the remaining cases go on.
      ADD_FAILURE() << caso.schema;
    } catch (const EKVTDFeException& e) {
      // Compares the beginning alone, because the invalid schema message is followed by details
      // that are not pinned here.
      EXPECT_EQ(std::string(e.what()).substr(0, caso.mensagem.size()), caso.mensagem);
    }
  }
}

TEST(ValidacaoSchema, ASchemaChangedOnDiskIsCompiledAgain) {
  const teste::PastaTemporaria pasta("kvt-validacao");
  // Writes the same file name each time, so path and name stay equal while the content changes.
  const auto schema = [&](const char* tipo) {
    return pasta.Gravar("a_v1.00.xsd", std::string("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                                                   "<xs:element name=\"a\" type=\"xs:") +
                                           tipo + "\"/></xs:schema>");
  };
  const fs::path arquivo = schema("integer");
  TDFeSSL ssl;
  std::string erro;
  // Besides proving that text is no integer, this first call gets the schema compiled, which gives
  // the later change something stale to replace.
  EXPECT_FALSE(ssl.Validar("<a>texto</a>", arquivo, erro));
  schema("string");
  // A change within the file system's time resolution must count too.
  fs::last_write_time(arquivo, fs::last_write_time(arquivo) + std::chrono::seconds(2));
  EXPECT_TRUE(ssl.Validar("<a>texto</a>", arquivo, erro)) << erro;
}

// Each thread has its own object, so what they have in common is the compiled schema behind it.
TEST(ValidacaoSchema, ManyThreadsShareTheCompiledSchema) {
  const std::string valida = AssinarNota(doc::DocumentoNFe(5));
  const std::string invalida = Trocar(valida, "<mod>55</mod>", "<mod>99</mod>");
  std::vector<std::thread> linhas;
  // One counter per thread, sized before the threads start, so they write to separate elements and
  // need no lock.
  std::vector<int> acertos(6, 0);
  for (std::size_t t = 0; t < acertos.size(); ++t) {
    // The index is copied, because the loop changes it while the threads are running.
    linhas.emplace_back([&, t] {
      TDFeSSL ssl;
      for (int i = 0; i < 10; ++i) {
        std::string erro;
        // Even threads begin with the valid note and odd ones with the invalid, so both kinds run
        // side by side. Each thread does five of each.
        const bool esperado = (i + static_cast<int>(t)) % 2 == 0;
        if (ssl.Validar(esperado ? valida : invalida, kSchemas / "nfe_v4.00.xsd", erro) == esperado) ++acertos[t];
      }
    });
  }
  // Joining first makes the counters final before they are read.
  for (std::thread& l : linhas) l.join();
  for (const int a : acertos) EXPECT_EQ(a, 10);
}

}  // namespace
}  // namespace kvt::nfe
